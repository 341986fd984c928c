// The table's columns after a reconciliation: as they were before it, but
// for an amount column that the rows now need wider.

#include "register/model/money_text.h"
#include "register/table/amount_columns.h"
#include "register/window/reconcile_pane.h"
#include "tests/register/window/register_window_test_support.h"

#include <QPushButton>

#include <vector>

namespace register_testing {
namespace {

// Takes the widths of all columns before a reconciliation, widens one by typing a large payment
// during it, and compares the widths once Finish or Cancel has been clicked. Undoing the payment
// first must bring back every width exactly; keeping it must leave its column wide enough.
class RegisterReconcileColumnsTest : public RegisterWindowTest {
  protected:
    // Widths stand in column order, so a column's constant is also its index in the result.
    std::vector<int> columnWidths() const {
        std::vector<int> widths;
        for (int column = 0; column < kColumnCount; ++column) {
            widths.push_back(table().columnWidth(column));
        }
        return widths;
    }
};

constexpr Money kWidePayment = -9999999999;  // $99,999,999.99

TEST_F(RegisterReconcileColumnsTest, TheColumnsComeBackAsTheyWereAfterAReconciliation) {
    struct Case {
        const char* name;
        // A pointer to member, since the button can be looked up only in the pane of the window
        // that the case has opened.
        QPushButton* PRReconcilePane::*end;
        bool keepsTheWideAmount;
    };
    const Case cases[] = {
        {"Finish, the wide amount undone", &PRReconcilePane::finishButton, false},
        {"Cancel, the wide amount undone", &PRReconcilePane::cancelButton, false},
        {"Finish, the wide amount kept", &PRReconcilePane::finishButton, true},
        {"Cancel, the wide amount kept", &PRReconcilePane::cancelButton, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reopened register, and the steps below take row 1 to be the
        // payment of -15000.
        reopenIn("en_US");
        addRows({MakeRow(100000, 20240201, "Opening", kTypeDeposit), MakeRow(-15000, 20240205, "Power"),
                 MakeRow(-2500, 20240210, "Books")});
        const std::vector<int> before = columnWidths();
        const Money balance = checking().balance();
        controller->reconciliation()->begin({balance, balance, 20240101, 20240301});
        settle();
        ASSERT_TRUE(doc().reconciling());

        // While reconciling, a payment too wide for its column is typed in.
        doubleClickCell(1, kColumnPayment);
        // Typed without its sign: the payment column takes 9999999999 and the row stores
        // -9999999999.
        type(FormatMoney(-kWidePayment));
        press(Qt::Key_Return);
        ASSERT_EQ(doc().displayTrans()[1]->amount(), kWidePayment);
        const int wide = PRAmountColumns::widthFor(FormatMoney(-kWidePayment), table().font());
        ASSERT_GE(table().columnWidth(kColumnPayment), wide);
        // The description column must have given up room. Otherwise the comparison at the end
        // could pass with no width ever having changed.
        ASSERT_LT(table().columnWidth(kColumnDescription), before[kColumnDescription]);
        if (!c.keepsTheWideAmount) {
            controller->undoEdit();
            settle();
            ASSERT_EQ(doc().displayTrans()[1]->amount(), -15000);
        }

        QPushButton* button = controller->reconciliation()->pane()->*c.end;
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        ASSERT_FALSE(doc().reconciling());

        // With the amount kept, the columns cannot all match the earlier widths, so only the least
        // width of the payment column is checked.
        if (c.keepsTheWideAmount) {
            EXPECT_GE(table().columnWidth(kColumnPayment), wide) << "the amount is shown whole";
        } else {
            EXPECT_EQ(columnWidths(), before);
        }
    }
}

}  // namespace
}  // namespace register_testing
