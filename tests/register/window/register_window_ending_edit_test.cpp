// The cell being edited when the program is ended from outside: its text
// goes into the register where that needs no answer of the user; a refusal
// or a question is answered no without being shown, and the text is left out
// and named for the next launch to tell.

#include "shell/services/alert.h"
#include "tests/register/window/register_window_test_support.h"

#include <QTimer>

#include <ostream>

namespace register_testing {
namespace {

class EndingEditTest : public RegisterWindowTest {};

TEST_F(EndingEditTest, CommitsWhatNeedsNoAnswerAndLeavesOutTheRestWithoutAsking) {
    struct Case {
        RegisterColumn column;
        const char* text;
        ClearState clearState;
        bool committed;
    };
    const Case cases[] = {
        {kColumnDescription, "Zebra Stores", kNotCleared, true},
        {kColumnPayment, "30", kNotCleared, true},
        {kColumnDate, "not a date", kNotCleared, false},
        {kColumnPayment, "-5", kNotCleared, false},
        {kColumnPayment, "30", kReconciled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << int(c.column) << " text " << c.text);
        PRTransactionRef row = editFreshRow(c.clearState, c.column, QString::fromUtf8(c.text));
        alerts.alerts.clear();
        alerts.answer = 0;

        const QString leftOut = controller->commitEditingWithoutAsking();

        // What was left out is told for the next launch to name.
        EXPECT_EQ(leftOut.isEmpty(), c.committed) << leftOut.toStdString();
        if (!c.committed) {
            EXPECT_TRUE(
                leftOut.startsWith(QStringLiteral("\"%1\" in the %2 column (")
                                       .arg(QString::fromUtf8(c.text), g_columNames[size_t(c.column)])))
                << leftOut.toStdString();
        }
        EXPECT_TRUE(alerts.alerts.empty())
            << "nothing was shown: " << alerts.messages().join(u' ').toStdString();
        EXPECT_EQ(doc().isDirty(), c.committed);
        const bool changed =
            row->name() != QStringLiteral("Fuel") || row->amount() != -2500 || row->date() != 20240302;
        EXPECT_EQ(changed, c.committed);
        // The register's own alerts are shown again afterwards.
        GiveRegisterAlert(QStringLiteral("Later."), QString());
        EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Later.")});
    }
}

struct AlertUpCase {
    const char* name;
    // Typed into the open cell; null: nothing is typed.
    const char* typed;
    const char* leftOut;
};

void PrintTo(const AlertUpCase& c, std::ostream* out) {
    *out << c.name;
}

class AlertUpTest : public EndingEditTest, public testing::WithParamInterface<AlertUpCase> {};

// An alert of another step is up (a paste refused, say) while a cell is
// open: what was typed there is named, a cell only opened never is.
TEST_P(AlertUpTest, OnlyWhatWasTypedIsNamedAsLeftOut) {
    const AlertUpCase& c = GetParam();
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    doubleClickCell(0, kColumnDescription);
    if (c.typed) {
        type(QString::fromUtf8(c.typed));
    }
    QString leftOut = QStringLiteral("not asked");
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(KLAlert::isAlertActive());
        leftOut = controller->commitEditingWithoutAsking();
        if (QWidget* alert = QApplication::activeModalWidget()) {
            alert->close();
        }
    });
    KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Can't paste."), QString(), {}, nullptr, false);

    EXPECT_EQ(leftOut, QString::fromUtf8(c.leftOut));
    EXPECT_FALSE(doc().isDirty());
}

INSTANTIATE_TEST_SUITE_P(
    Cells, AlertUpTest,
    testing::Values(AlertUpCase{"OnlyOpened", nullptr, ""}, AlertUpCase{"TypedAsItWas", "Fuel", ""},
                    AlertUpCase{"Typed", "Zebra Stores", "\"Zebra Stores\" in the Description column"}),
    [](const testing::TestParamInfo<AlertUpCase>& info) { return std::string(info.param.name); });

TEST_F(EndingEditTest, WithoutAnEditChangesNothing) {
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    controller->commitEditingWithoutAsking();
    EXPECT_FALSE(doc().isDirty());
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
}

}  // namespace
}  // namespace register_testing
