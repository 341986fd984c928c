/*
 * Checks that the table model answers multiData, which fills many roles in one call, exactly as it
 * answers data, which takes one role. The test adds rows that differ in highlight, void state,
 * clear state, tax and check number, then walks the grid cell by cell and compares the two answers
 * role by role. A count of valid answers guards against a run where both ways agree only because
 * both return nothing.
 */
#include "tests/register/window/register_window_test_support.h"

#include <QModelRoleData>

namespace {

using register_testing::MakeRow;
using register_testing::RegisterWindowTest;

class RegisterTableModelTest : public RegisterWindowTest {};

// A painted cell asks for its roles all at once; every answer is the one the
// role alone gets, in every column of every kind of row and the blank row.
TEST_F(RegisterTableModelTest, RolesAskedTogetherAnswerAsEachAlone) {
    PRTransactionRef voided = MakeRow(-2500, 20240302, "Voided lunch");
    voided->setVoided(true);
    PRTransactionRef highlighted = MakeRow(120000, 20240303, "Salary", kTypeDeposit);
    highlighted->setHighlighted(true);
    PRTransactionRef check = MakeRow(-4000000, 20240306, "Corner Grocer", kTypeCheck);
    check->setCheckNumber(1001);
    check->setTax(true);
    check->setClearState(kClearedNow);
    PRTransactionRef again = MakeRow(-100, 20240307, "Again", kTypeCheck);
    again->setCheckNumber(1001);
    addRows({MakeRow(-500000, 20240301, "Rent"), voided, highlighted, check, again});
    const int roles[] = {Qt::FontRole,       Qt::TextAlignmentRole, Qt::ForegroundRole,
                         Qt::CheckStateRole, Qt::DecorationRole,    Qt::DisplayRole,
                         Qt::BackgroundRole, Qt::EditRole,          Qt::ToolTipRole};
    int answered = 0;
    for (int row = 0; row < model().rowCount(); ++row) {
        for (int column = 0; column < kColumnCount; ++column) {
            const QModelIndex cell = model().index(row, column);
            // Built anew for each cell, because an entry holds the answer beside its role and must
            // not carry the last cell's value along.
            std::vector<QModelRoleData> together;
            for (const int role : roles) {
                together.emplace_back(role);
            }
            model().multiData(cell, together);
            for (const QModelRoleData& answer : together) {
                SCOPED_TRACE(testing::Message()
                             << "row " << row << " column " << column << " role " << answer.role());
                const QVariant alone = model().data(cell, answer.role());
                EXPECT_EQ(answer.data(), alone);
                // Adds 1 for a valid answer and 0 for an empty one; nine roles are asked per cell,
                // and the final check wants more than two on average.
                answered += alone.isValid();
            }
        }
    }
    // Most of the answers are something.
    EXPECT_GT(answered, model().rowCount() * kColumnCount * 2);
}

}  // namespace
