// Every refusal in a register dialog is told and keeps the dialog open, with
// the keyboard in the refused field and its text selected for mending; the
// dialog's work is not done. A button that waits for typing is enabled as
// soon as what was typed can be refused with a reason.

#include "tests/register/dialogs/dialog_test_support.h"

#include "register/dialogs/balance_dialog.h"
#include "register/dialogs/find_dialog.h"
#include "register/dialogs/formatted_field.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/dialogs/rename_dialog.h"
#include "register/dialogs/transfer_dialog.h"
#include "register/model/account.h"
#include "register/model/find_criteria.h"
#include "register/model/register_document.h"
#include "register/model/transaction.h"

#include <QPushButton>

#include <functional>
#include <optional>
#include <ostream>

namespace {

using register_testing::SheetTest;

// What the window answers to the dialog's values in a case.
struct WindowAnswer {
    // Given back on a call by the openers whose dialogs take an answer, transfer and balances;
    // empty means the window accepts the values.
    std::optional<ValueRefusal> refusal;
    // How often the dialog got as far as handing over its values or being accepted.
    int calls = 0;
};

// What an opener hands back: the open dialog and the fields a case may type into. The dialog owns
// the fields, so these pointers are good only while it lives.
struct Opened {
    PRRegisterDialog* dialog = nullptr;
    // The fields in the order a case names them.
    QList<QLineEdit*> fields;
};

using Opener = std::function<Opened(QWidget* window, WindowAnswer& answer)>;

// The callback keeps a reference to the answer, here and in the openers below, so the answer has
// to outlive the open dialog.
Opened OpenTransfer(QWidget* window, WindowAnswer& answer) {
    auto* dialog = PRTransferDialog::runSheetForWindow(window, [&answer](Money, bool, DayIndex) {
        ++answer.calls;
        return answer.refusal;
    });
    return {dialog, {dialog->amountField, dialog->dateField}};
}

Opened OpenBalances(QWidget* window, WindowAnswer& answer) {
    // Static because the dialog is still open when this function returns; a local document would
    // be gone by then.
    static PRDocument document;
    auto* dialog = PRBalanceDialog::runSheetForWindow(window, document, [&answer](Money, Money) {
        ++answer.calls;
        return answer.refusal;
    });
    return {dialog, {dialog->checkingField, dialog->savingField}};
}

// This dialog's callback returns nothing, so the window has no say and a case for it can only
// expect the dialog's own refusals.
Opened OpenReconcile(QWidget* window, WindowAnswer& answer) {
    static PRAccount account;
    auto* dialog = PRReconcileDialog::runSheetForWindow(
        window, account, [&answer](const ReconcileStatement&) { ++answer.calls; });
    return {
        dialog,
        {dialog->openAmountField, dialog->openDateField, dialog->closeAmountField, dialog->closeDateField}};
}

// There is no callback to count here, so being accepted stands for the work done: a refused search
// must not emit the signal.
Opened OpenFind(QWidget* window, WindowAnswer& answer) {
    static PRFindCriteria criteria;
    // The criteria are shared by all openings, so they are reset to keep one case from starting
    // with the values of another.
    criteria.reset();
    auto* dialog = new PRFindDialog(criteria, window);
    // Created with new and opened without blocking, so the dialog has to delete itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, [&answer] { ++answer.calls; });
    dialog->open();
    return {dialog, {dialog->firstDateField, dialog->firstAmountField, dialog->descriptionField}};
}

Opened OpenRename(QWidget* window, WindowAnswer& answer) {
    auto* dialog = PRRenameDialog::runSheetForWindow(window, [&answer](const QString&) { ++answer.calls; });
    return {dialog, {dialog->nameField}};
}

// One refusal: what to open, what to type, and what must be told about which field. The typed list
// may be shorter than the opener's fields; those past its end are left as they opened.
struct RefusalCase {
    const char* name;
    Opener open;
    // The text typed into each field, by the opener's order; null leaves it.
    std::vector<const char*> typed;
    // What the window refuses, if anything.
    std::optional<ValueRefusal> windowRefusal;
    // The alert's message, compared whole, while the reason below need only occur in the
    // explanation.
    const char* message;
    // A part of the explanation.
    const char* reason;
    // Index into the opener's fields of the one that must end up with the keyboard: 3 for
    // Reconcile is the closing date.
    int refusedField;
};

// GoogleTest finds this by the argument's type and names the case in its output, where it would
// otherwise print raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

// The number after the alert is the index of the field the window blames: for the balances 0 is
// checking and 1 savings. Both constants stand before the case table because it copies them while
// it is being initialized, and that runs in order of definition.
const ValueRefusal kTooLargeFor0{InvalidAmountAlert(QStringLiteral("$1.00"), BalancesPastLargestReason()), 0};
const ValueRefusal kTooLargeFor1{InvalidAmountAlert(QStringLiteral("$1.00"), BalancesPastLargestReason()), 1};
// Stands for a name longer than a description holds, pasted whole.
constexpr char kLongName[] = "(a long name)";

// Where a window refusal is given, the typed values pass the dialog's own checks and the window is
// asked. In the other cases the dialog refuses by itself, before any values are handed over.
const RefusalCase kCases[] = {
    {"Transfer, too large",
     OpenTransfer,
     {"1", "3/1/2024"},
     kTooLargeFor0,
     "Invalid amount value.",
     "would grow larger than any amount can be",
     0},
    {"Transfer, too large to read",
     OpenTransfer,
     {"99999999999999999999", "3/1/2024"},
     std::nullopt,
     "Invalid amount value.",
     "value is too large",
     0},
    {"Transfer, negative",
     OpenTransfer,
     {"-5", "3/1/2024"},
     std::nullopt,
     "Invalid amount value.",
     "The amount you entered, -5, can't be used: value is negative.",
     0},
    {"Transfer, zero",
     OpenTransfer,
     {"0", "3/1/2024"},
     std::nullopt,
     "Invalid amount value.",
     "can't be used: a transfer moves at least $0.01.",
     0},
    {"Transfer, impossible date",
     OpenTransfer,
     {"1", "2/30/2026"},
     std::nullopt,
     "Invalid date.",
     "2/30/2026",
     1},
    {"Transfer, text",
     OpenTransfer,
     {"abc", "3/1/2024"},
     std::nullopt,
     "Invalid amount value.",
     "illegal character",
     0},
    {"Balances, checking too large",
     OpenBalances,
     {"1", "2"},
     kTooLargeFor0,
     "Invalid amount value.",
     "would grow larger than any amount can be",
     0},
    {"Balances, savings too large",
     OpenBalances,
     {"1", "2"},
     kTooLargeFor1,
     "Invalid amount value.",
     "would grow larger than any amount can be",
     1},
    {"Balances, too large to read",
     OpenBalances,
     {nullptr, "99999999999999999999"},
     std::nullopt,
     "Invalid amount value.",
     "value is too large",
     1},
    {"Balances, text",
     OpenBalances,
     {"abc", nullptr},
     std::nullopt,
     "Invalid amount value.",
     "illegal character",
     0},
    {"Reconcile, impossible date",
     OpenReconcile,
     {"1", "2/1/2026", "2", "2/30/2026"},
     std::nullopt,
     "Invalid date.",
     "2/30/2026",
     3},
    {"Reconcile, closing before opening",
     OpenReconcile,
     {"1", "3/1/2026", "2", "2/1/2026"},
     std::nullopt,
     "Invalid date.",
     "The closing date, 2/1/2026, must come after the opening date, 3/1/2026.",
     3},
    {"Reconcile, too large",
     OpenReconcile,
     {"1", "2/1/2026", "99999999999999999999", "3/1/2026"},
     std::nullopt,
     "Invalid amount value.",
     "value is too large",
     2},
    {"Reconcile, text",
     OpenReconcile,
     {"abc", "2/1/2026", "2", "3/1/2026"},
     std::nullopt,
     "Invalid amount value.",
     "illegal character",
     0},
    {"Find, only an impossible date", OpenFind, {"2/30/2026"}, std::nullopt, "Invalid date.", "2/30/2026", 0},
    {"Find, text for an amount",
     OpenFind,
     {nullptr, "abc"},
     std::nullopt,
     "Invalid amount value.",
     "illegal character",
     1},
    {"Find, too large",
     OpenFind,
     {nullptr, "99999999999999999999"},
     std::nullopt,
     "Invalid amount value.",
     "value is too large",
     1},
    {"Rename, too long",
     OpenRename,
     {kLongName},
     std::nullopt,
     "The description is too long.",
     "has 4,097 characters, more than the 4,096 a description can hold.",
     0},
};

// Joins the sheet fixture, with its window and recorded alerts, to the case table.
class DialogRefusalTest : public SheetTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(DialogRefusalTest, TheDialogStaysWithTheReasonToldAndTheKeyboardInTheRefusedField) {
    const RefusalCase& c = GetParam();
    // The fixture lasts for both rounds, so each opens a new dialog with a new answer and clears
    // the alerts; otherwise the second round would also find the message of the first.
    for (const bool byReturn : {false, true}) {
        SCOPED_TRACE(byReturn ? "Return" : "a click on the button");
        alerts_.alerts.clear();
        WindowAnswer answer{c.windowRefusal};
        const Opened opened = c.open(window_.get(), answer);
        // Turns null if the dialog is deleted, so the test can tell that it closed without
        // touching a dead object.
        const QPointer<PRRegisterDialog> dialog(opened.dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
        for (size_t i = 0; i < c.typed.size(); ++i) {
            QLineEdit* field = opened.fields[qsizetype(i)];
            // Compares addresses, not text: the case holds a pointer to this very array, so an
            // equal string written out elsewhere would not match and would be typed as it stands.
            if (c.typed[i] == kLongName) {
                field->setFocus();
                // One character over the limit, put in at one stroke like a paste. Inserting does
                // not move the keyboard, hence the focus set first.
                field->insert(QString(kMaxTextLength + 1, u'n'));
            } else if (c.typed[i]) {
                retype(field, QString::fromUtf8(c.typed[i]));
            }
        }
        QLineEdit* refused = opened.fields[c.refusedField];
        EXPECT_TRUE(dialog->okButton()->isEnabled()) << "the button tells why, never greyed without a word";
        if (byReturn) {
            // Return goes to the widget that has the keyboard, as it would for a person, or to the
            // dialog if none has it.
            QWidget* focus = dialog->focusWidget();
            QTest::keyClick(focus ? focus : dialog.data(), Qt::Key_Return);
        } else {
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        }
        settle();

        ASSERT_FALSE(dialog.isNull()) << "the dialog stays";
        EXPECT_TRUE(dialog->isVisible());
        // Stops the test on a mismatch, because the next line reads the first alert and there may
        // be none.
        ASSERT_EQ(alerts_.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(alerts_.alerts[0].moreInfo.contains(QString::fromUtf8(c.reason)))
            << alerts_.alerts[0].moreInfo.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), refused) << "the keyboard is in the refused field";
        EXPECT_EQ(refused->selectedText(), refused->text()) << "its text selected for mending";
        EXPECT_FALSE(refused->text().isEmpty()) << "nothing typed is dropped";
        // One call when the window itself refuses, and none when the dialog refuses first.
        EXPECT_EQ(answer.calls, c.windowRefusal ? 1 : 0);
        // Closed and settled within the round, while the answer its callback refers to still
        // exists and before the next dialog opens over the same window.
        dialog->reject();
        settle();
    }
}

// Makes a separate test of each case, with its own window and alerts.
INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogRefusalTest, testing::ValuesIn(kCases));

}  // namespace
