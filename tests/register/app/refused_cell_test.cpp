// A cell whose text the commit refuses keeps what was typed, however the
// edit is ended: after the refusal the editor is open with exactly the text
// and the keyboard in it, nothing is committed, and a close or a quit that
// asked is called off, with no question about saving.

#include "platform/keys/action_dispatch.h"
#include "register/window/register_commands.h"
#include "shell/services/alert_controller.h"
#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/event_waits.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <ostream>

namespace register_testing {
namespace {

class RefusedCellTest;

struct RefusedText {
    const char* what;
    RegisterColumn column;
    QString text;
    const char* message;
};

struct EndOfEdit {
    const char* how;
    std::function<void(RefusedCellTest& test)> end;
};

struct RefusedCellCase {
    RefusedText refused;
    EndOfEdit ending;
};

void PrintTo(const RefusedCellCase& c, std::ostream* out) {
    *out << c.refused.what << ", then " << c.ending.how;
}

// One register open in front, its cells typed into.
class CellTypingTest : public WindowTabsTest {
  public:
    void SetUp() override {
        WindowTabsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        paths.append(copyOfFixture(QStringLiteral("A")));
        ASSERT_TRUE(app->openFile(paths.back(), true));
        Settle();
        windows.append(app->windowForFile(paths.back()));
        ASSERT_NE(windows.back(), nullptr);
        controller = controllerOf(windows.back());
        ASSERT_TRUE(testing_support::Eventually([&] { return QApplication::activeWindow() == windows[0]; }));
    }

    PRTableView& table() const { return *controller->transactionTable(); }
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(table().currentEditor()); }

    void typeIntoFirstRow(const RefusedText& refused) {
        doubleClickCell(table(), 0, refused.column);
        ASSERT_NE(editor(), nullptr);
        editor()->selectAll();
        editor()->insert(refused.text);
    }

    void clickRow(int row) {
        const QPoint cell = table().visualRect(table().model()->index(row, kColumnDescription)).center();
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, cell);
        Settle();
    }

    // The row's date, amount and memo, as text.
    QString rowValues(const PRTransactionRef& row) const {
        return QStringLiteral("%1 %2 %3")
            .arg(row->date())
            .arg(row->amount())
            .arg(row->memo().value_or(QString()));
    }

    // A command of the menus, as a click on its item sends it.
    void sendCommand(const char* command) {
        action_dispatch::sendAction(QString::fromLatin1(command), controller->window(), nullptr);
    }

    QPointer<PRWindowController> controller;
};

class RefusedCellTest : public CellTypingTest, public testing::WithParamInterface<RefusedCellCase> {};

const RefusedText kRefusedTexts[] = {
    {"an impossible date", kColumnDate, QStringLiteral("2/30/2026"), "Invalid date."},
    {"an amount with two points", kColumnPayment, QStringLiteral("18..50"), "Invalid amount value."},
    {"a memo past the limit", kColumnMemo, QString(kMaxTextLength, u'm') + u'!', "The memo is too long."},
};

const EndOfEdit kEndsOfEdit[] = {
    {"Return", [](RefusedCellTest& test) { QTest::keyClick(test.editor(), Qt::Key_Return); }},
    {"Tab", [](RefusedCellTest& test) { QTest::keyClick(test.editor(), Qt::Key_Tab); }},
    {"a click on another row", [](RefusedCellTest& test) { test.clickRow(2); }},
    {"Ctrl+W", [](RefusedCellTest& test) { QTest::keyClick(test.editor(), Qt::Key_W, Qt::ControlModifier); }},
    {"Ctrl+Q", [](RefusedCellTest& test) { QTest::keyClick(test.editor(), Qt::Key_Q, Qt::ControlModifier); }},
    {"View > Sort Now", [](RefusedCellTest& test) { test.sendCommand(register_command::kSortNow); }},
    {"Transaction > Highlight",
     [](RefusedCellTest& test) { test.sendCommand(register_command::kHighlight); }},
    {"File > Export",
     [](RefusedCellTest& test) {
         // A folder panel that comes up is closed, and told.
         bool panelShown = false;
         QTimer closer;
         closer.setInterval(10);
         QObject::connect(&closer, &QTimer::timeout, [&] {
             if (QWidget* panel = QApplication::activeModalWidget()) {
                 panelShown = true;
                 panel->close();
             }
         });
         closer.start();
         test.sendCommand(register_command::kExport);
         EXPECT_FALSE(panelShown) << "no folder is asked for before the refusal";
     }},
};

std::vector<RefusedCellCase> AllCases() {
    std::vector<RefusedCellCase> cases;
    for (const RefusedText& refused : kRefusedTexts) {
        for (const EndOfEdit& ending : kEndsOfEdit) {
            cases.push_back({refused, ending});
        }
    }
    return cases;
}

TEST_P(RefusedCellTest, TheEditorStaysOpenWithTheTextTypedAndNothingCommitted) {
    const RefusedText& refused = GetParam().refused;
    const PRTransactionRef row = controller->document()->displayTrans().front();
    const QString before = rowValues(row);
    ASSERT_NO_FATAL_FAILURE(typeIntoFirstRow(refused));
    alerts.alerts.clear();

    GetParam().ending.end(*this);
    Settle();

    EXPECT_EQ(alerts.messages(), QStringList{QString::fromUtf8(refused.message)}) << "told once";
    ASSERT_FALSE(controller.isNull());
    EXPECT_FALSE(controller->isClosed());
    EXPECT_TRUE(windows[0]->isVisible()) << "the window is still open";
    EXPECT_EQ(AttachedSheet(windows[0]), nullptr) << "no question about saving";
    EXPECT_FALSE(app->quitCoordinator().isQuitting()) << "the quit is called off";
    ASSERT_NE(editor(), nullptr) << "the editor is still open";
    EXPECT_EQ(editor()->text(), refused.text) << "with exactly the text typed";
    EXPECT_EQ(table().currentIndex().row(), 0);
    EXPECT_EQ(table().currentIndex().column(), refused.column);
    EXPECT_TRUE(testing_support::Eventually([&] { return QApplication::focusWidget() == editor(); }))
        << "the keyboard is in the cell";
    EXPECT_EQ(rowValues(row), before) << "nothing was committed";
    EXPECT_FALSE(controller->document()->isDirty());

    // Typing goes on in the cell; Esc throws the text away, and the window
    // closes as before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(rowValues(row), before);
}

INSTANTIATE_TEST_SUITE_P(EveryTextAndEveryEnd, RefusedCellTest, testing::ValuesIn(AllCases()));

struct RowsReadAgain {
    const char* command;
};

void PrintTo(const RowsReadAgain& c, std::ostream* out) {
    *out << c.command;
}

class RowsReadAgainTest : public CellTypingTest, public testing::WithParamInterface<RowsReadAgain> {};

// A command that draws the rows again (Sort Now, Show All, Highlight, Void)
// takes the text being typed first: it no longer puts the row's old value
// back into the open editor, the text typed gone without a word (and after a
// sort the editor stood over another row).
TEST_P(RowsReadAgainTest, TheTextBeingTypedGoesInFirst) {
    const PRTransactionRef row = controller->document()->displayTrans().front();
    ASSERT_NO_FATAL_FAILURE(
        typeIntoFirstRow({"a description", kColumnDescription, QStringLiteral("Groceries"), ""}));
    alerts.alerts.clear();

    sendCommand(GetParam().command);
    Settle();

    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(row->displayTextForColumn(kColumnDescription), QStringLiteral("Groceries"));
    EXPECT_TRUE(controller->document()->isDirty());
}

INSTANTIATE_TEST_SUITE_P(EveryCommandThatDrawsTheRowsAgain, RowsReadAgainTest,
                         testing::Values(RowsReadAgain{register_command::kSortNow},
                                         RowsReadAgain{register_command::kShowAll},
                                         RowsReadAgain{register_command::kHighlight},
                                         RowsReadAgain{register_command::kToggleVoid}));

// A modal alert over the cell being typed ("Can't paste." for a text the
// field can't take) neither commits nor ends the edit: once it is answered
// the keyboard is back in the cell, the text as it was.
TEST_F(RefusedCellTest, AnAlertOverTheCellGivesTheKeyboardBackToIt) {
    ASSERT_NO_FATAL_FAILURE(
        typeIntoFirstRow({"a description", kColumnDescription, QStringLiteral("Gro"), ""}));
    // Here the cell holds no more than it shows, so that the paste is refused.
    editor()->setMaxLength(3);
    QApplication::clipboard()->setText(QStringLiteral("ceries"));
    alerts.alerts.clear();
    QString told;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* alert = qobject_cast<KLAlertController*>(QApplication::activeModalWidget())) {
            answer.stop();
            told = alert->message();
            QTest::mouseClick(alert->button(0), Qt::LeftButton);
        }
    });
    answer.start();

    QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
    answer.stop();
    Settle();

    EXPECT_EQ(told, QStringLiteral("Can't paste."));
    EXPECT_TRUE(alerts.alerts.empty()) << "nothing was committed, so nothing refused";
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), QStringLiteral("Gro"));
    EXPECT_TRUE(testing_support::Eventually([&] { return QApplication::focusWidget() == editor(); }));
    QTest::keyClick(editor(), Qt::Key_Escape);
}

}  // namespace
}  // namespace register_testing
