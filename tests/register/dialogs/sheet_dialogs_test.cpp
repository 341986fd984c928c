/*
 * Drives the register's sheets with keystrokes and clicks, and checks what they hand back, refuse
 * or leave alone. The early fixtures each open one dialog with a callback that records its
 * results; a test types, presses a key, calls settle() and then reads the record and whether the
 * QPointer went null. The later suites run shared checks over the kDialogs table: first focus,
 * button placement, Tab order, Alt letters, and Return or Enter on a button. The help handler is
 * shared by the whole program, so tests that install one clear it again.
 */
#include "tests/register/dialogs/dialog_test_support.h"

#include "register/dialogs/balance_dialog.h"
#include "register/dialogs/find_dialog.h"
#include "register/dialogs/formatted_field.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/dialogs/rename_dialog.h"
#include "register/dialogs/transfer_dialog.h"
#include "register/model/find_criteria.h"
#include "register/model/register_document.h"

#include "platform/keys/menu_mnemonics.h"
#include "tests/support/control_letter_checks.h"
#include "tests/support/event_waits.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>

#include <optional>

using register_testing::SheetTest;

namespace {

// One call of the transfer callback. The defaulted comparison lets a whole vector of calls be
// checked at once, so an extra or a missing call fails too.
struct Transfer {
    Money amount;
    bool toSavings;
    DayIndex date;
    bool operator==(const Transfer&) const = default;
};

class TransferDialogTest : public SheetTest {
  protected:
    PRTransferDialog* open() {
        // The callback records the values before it answers. refusal_ is left empty in these
        // tests, and with an empty answer the sheet closes.
        dialog_ = PRTransferDialog::runSheetForWindow(window_.get(),
                                                      [this](Money amount, bool toSavings, DayIndex date) {
                                                          transfers_.push_back({amount, toSavings, date});
                                                          return refusal_;
                                                      });
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.data()));
        return dialog_;
    }

    QPointer<PRTransferDialog> dialog_;
    std::vector<Transfer> transfers_;
    // What the window answers to a transfer.
    std::optional<ValueRefusal> refusal_;
};

TEST_F(TransferDialogTest, RunsAsASheetOnTheWindowAndStartsDatedToday) {
    PRTransferDialog* dialog = open();
    EXPECT_EQ(dialog->parentWidget(), window_.get());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->date(), DayIndexForToday());
    EXPECT_EQ(dialog->amount(), 0);
    EXPECT_FALSE(dialog->toSavings());
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    EXPECT_FALSE(dialog->helpButton()->isEnabled());
    EXPECT_EQ(dialog->helpTopic(), kHelpTransfer);
}

// What can't be moved (less than a cent, text that does not read) is told
// when the button is pressed; the button waits only for something typed.
TEST_F(TransferDialogTest, OKNeedsAnAmountAndADate) {
    struct Case {
        const char* amount;
        const char* date;
        bool enabled;
    } cases[] = {
        {"0.00", "3/1/2024", true}, {"-5", "3/1/2024", true},    {"0.01", "3/1/2024", true},
        {"12.50", "", false},       {"", "3/1/2024", false},     {"3a", "3/1/2024", true},
        {"3a", "", true},           {"12.50", "3/1/2024", true},
    };
    PRTransferDialog* dialog = open();
    // Each row retypes both fields of the one open sheet. The date matters only once the amount
    // reads: "12.50" without a date keeps OK disabled, while "3a" without one enables it, so the
    // press can report the amount.
    for (const Case& c : cases) {
        retype(dialog->amountField, QString::fromUtf8(c.amount));
        retype(dialog->dateField, QString::fromUtf8(c.date));
        EXPECT_EQ(dialog->okButton()->isEnabled(), c.enabled) << c.amount << " " << c.date;
    }
}

TEST_F(TransferDialogTest, ReturnTransfersTheTypedValues) {
    PRTransferDialog* dialog = open();
    retype(dialog->amountField, QStringLiteral("50.00"));
    retype(dialog->dateField, QStringLiteral("3/1/2024"));
    QTest::mouseClick(dialog->toSavingsButton, Qt::LeftButton);
    QTest::keyClick(dialog->dateField, Qt::Key_Return);
    settle();
    // 50.00 becomes 5000 cents and 3/1/2024 becomes 20240301; the true comes from the click on
    // toSavingsButton, as the sheet starts with toSavings() false.
    EXPECT_EQ(transfers_, (std::vector<Transfer>{{5000, true, 20240301}}));
    EXPECT_TRUE(dialog_.isNull()) << "the sheet goes away when it ends";
}

TEST_F(TransferDialogTest, EscapeTransfersNothing) {
    PRTransferDialog* dialog = open();
    retype(dialog->amountField, QStringLiteral("50.00"));
    QTest::keyClick(dialog->amountField, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(transfers_.empty());
    EXPECT_TRUE(dialog_.isNull());
    EXPECT_TRUE(alerts_.alerts.empty());
}

TEST_F(TransferDialogTest, ReturnOnTextThatDoesNotReadSaysWhyAndStays) {
    PRTransferDialog* dialog = open();
    retype(dialog->amountField, QStringLiteral("3a"));
    QTest::keyClick(dialog->amountField, Qt::Key_Return);
    settle();
    ASSERT_EQ(alerts_.alerts.size(), 1u);
    EXPECT_EQ(alerts_.alerts[0].message, QStringLiteral("Invalid amount value."));
    EXPECT_EQ(alerts_.alerts[0].moreInfo,
              QStringLiteral("The number you entered, \"3a\", is not a valid amount: illegal character."));
    ASSERT_FALSE(dialog_.isNull());
    EXPECT_TRUE(dialog->isVisible());
    // The rejected text is left selected, so the next key typed replaces it.
    EXPECT_EQ(dialog->amountField->selectedText(), QStringLiteral("3a"));
    EXPECT_TRUE(transfers_.empty());
}

TEST_F(TransferDialogTest, ADateThatDoesNotReadSaysWhy) {
    PRTransferDialog* dialog = open();
    // A readable amount is needed here, so that the date is what the press stumbles on.
    retype(dialog->amountField, QStringLiteral("1"));
    retype(dialog->dateField, QStringLiteral("13/45/2024"));
    QTest::keyClick(dialog->dateField, Qt::Key_Return);
    ASSERT_EQ(alerts_.messages(), QStringList{QStringLiteral("Invalid date.")});
    EXPECT_TRUE(
        alerts_.alerts[0].moreInfo.startsWith(QStringLiteral("The value you entered, \"13/45/2024\"")));
    EXPECT_TRUE(transfers_.empty());
}

TEST_F(TransferDialogTest, HelpFollowsAnInstalledHandler) {
    std::optional<int32_t> topic;
    // Installed before the sheet opens, as Help is disabled without a handler. The lambda holds a
    // reference to the local topic, so it has to be removed before the test returns.
    SetRegisterHelpHandler([&topic](int32_t t) { topic = t; });
    PRTransferDialog* dialog = open();
    ASSERT_TRUE(dialog->helpButton()->isEnabled());
    QTest::mouseClick(dialog->helpButton(), Qt::LeftButton);
    SetRegisterHelpHandler({});
    EXPECT_EQ(topic, std::optional<int32_t>(kHelpTransfer));
}

class BalanceDialogTest : public SheetTest {
  protected:
    PRBalanceDialog* open() {
        // The balances must be in the document before the sheet is made, because its fields start
        // from them. One is filled and one is 0, to cover both ways a field can start.
        document_.checkingAccount().setBalance(125000);
        document_.savingAccount().setBalance(0);
        dialog_ = PRBalanceDialog::runSheetForWindow(window_.get(), document_,
                                                     [this](Money checking, Money saving) {
                                                         results_.push_back({checking, saving});
                                                         return refusal_;
                                                     });
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.data()));
        return dialog_;
    }

    PRDocument document_;
    QPointer<PRBalanceDialog> dialog_;
    std::vector<std::pair<Money, Money>> results_;
    std::optional<ValueRefusal> refusal_;
};

TEST_F(BalanceDialogTest, StartsWithBothEndingBalances) {
    PRBalanceDialog* dialog = open();
    EXPECT_EQ(dialog->checkingField->text(), QStringLiteral("$1,250.00"));
    EXPECT_EQ(dialog->savingField->text(), QString()) << "0 shows as an empty field";
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    EXPECT_EQ(dialog->helpTopic(), kHelpBalances);
}

TEST_F(BalanceDialogTest, ReturnHandsBackBothBalances) {
    PRBalanceDialog* dialog = open();
    // A sign, a single decimal digit and a thousands separator are all read: -20.5 is -2050 cents
    // and 1,000 is 100000.
    retype(dialog->checkingField, QStringLiteral("-20.5"));
    retype(dialog->savingField, QStringLiteral("1,000"));
    QTest::keyClick(dialog->savingField, Qt::Key_Return);
    settle();
    EXPECT_EQ(results_, (std::vector<std::pair<Money, Money>>{{-2050, 100000}}));
    EXPECT_TRUE(dialog_.isNull());
}

TEST_F(BalanceDialogTest, OKWithABalanceThatDoesNotReadChangesNothing) {
    PRBalanceDialog* dialog = open();
    // Only savings is made unreadable; results_ staying empty shows that the good checking balance
    // isn't handed over by itself.
    retype(dialog->savingField, QStringLiteral("1.2.3"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(alerts_.messages(), QStringList{QStringLiteral("Invalid amount value.")});
    EXPECT_TRUE(alerts_.alerts[0].moreInfo.endsWith(QStringLiteral("two decimal separators.")));
    EXPECT_TRUE(results_.empty());
    EXPECT_FALSE(dialog_.isNull());
}

TEST_F(BalanceDialogTest, CancelChangesNothing) {
    PRBalanceDialog* dialog = open();
    retype(dialog->checkingField, QStringLiteral("1"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(results_.empty());
    EXPECT_TRUE(dialog_.isNull());
}

class RenameDialogTest : public SheetTest {
  protected:
    // This callback has no answer to give, so a name, unlike a transfer or a balance, can't be
    // refused through it.
    PRRenameDialog* open() {
        dialog_ = PRRenameDialog::runSheetForWindow(window_.get(),
                                                    [this](const QString& name) { names_.append(name); });
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.data()));
        return dialog_;
    }

    QPointer<PRRenameDialog> dialog_;
    QStringList names_;
};

TEST_F(RenameDialogTest, OKNeedsANameWithSomethingInIt) {
    PRRenameDialog* dialog = open();
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    retype(dialog->nameField, QStringLiteral("   "));
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    // Return must respect the disabled button: no name is handed over, and the test goes on typing
    // in the same sheet.
    QTest::keyClick(dialog->nameField, Qt::Key_Return);
    EXPECT_TRUE(names_.isEmpty());
    retype(dialog->nameField, QStringLiteral("A"));
    EXPECT_TRUE(dialog->okButton()->isEnabled());
}

TEST_F(RenameDialogTest, ReturnGivesTheTidiedName) {
    PRRenameDialog* dialog = open();
    // Spaces at both ends go and a run inside shrinks to one, so the three between the words come
    // out as one.
    retype(dialog->nameField, QStringLiteral("  Corner   Grocer  "));
    QTest::keyClick(dialog->nameField, Qt::Key_Return);
    settle();
    EXPECT_EQ(names_, QStringList{QStringLiteral("Corner Grocer")});
    EXPECT_TRUE(dialog_.isNull());
}

TEST_F(RenameDialogTest, EscapeRenamesNothing) {
    PRRenameDialog* dialog = open();
    retype(dialog->nameField, QStringLiteral("Corner Grocer"));
    QTest::keyClick(dialog->nameField, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(names_.isEmpty());
    EXPECT_TRUE(dialog_.isNull());
}

// Uses no fixture, so it keeps its own AlertRecorder. The document is declared before the dialogs
// and so destroyed after them, which matters because the balance dialog is built on it.
TEST(RegisterDialogLayout, EachDialogIsUsableAtItsMinimumSize) {
    register_testing::AlertRecorder alerts;
    PRDocument document;
    std::vector<std::unique_ptr<PRRegisterDialog>> dialogs;
    dialogs.push_back(std::make_unique<PRTransferDialog>());
    dialogs.push_back(std::make_unique<PRBalanceDialog>(document));
    dialogs.push_back(std::make_unique<PRRenameDialog>());
    for (const auto& dialog : dialogs) {
        dialog->show();
        dialog->resize(dialog->minimumSizeHint());
        QCoreApplication::processEvents();
        for (QWidget* child : dialog->findChildren<QWidget*>()) {
            if (child->isVisible() && qobject_cast<QLineEdit*>(child)) {
                EXPECT_GE(child->width(), child->minimumSizeHint().width())
                    << dialog->windowTitle().toStdString();
                EXPECT_TRUE(dialog->rect().contains(child->geometry()));
            }
        }
        EXPECT_TRUE(dialog->rect().contains(dialog->okButton()->mapTo(dialog.get(), QPoint(0, 0))));
    }
}

// Every register dialog, opened on a window, with the field that takes the
// keyboard focus first.
struct DialogCase {
    const char* name;
    // Makes and shows the dialog and returns at once with it and its first field. The document is
    // passed by reference and has to stay alive until the dialog is gone.
    std::function<std::pair<PRRegisterDialog*, QWidget*>(QWidget* window, PRDocument& document)> open;
};

const DialogCase kDialogs[] = {
    {"Transfer",
     [](QWidget* window, PRDocument&) -> std::pair<PRRegisterDialog*, QWidget*> {
         auto* dialog = PRTransferDialog::runSheetForWindow(window, {});
         return {dialog, dialog->amountField};
     }},
    {"Balances",
     [](QWidget* window, PRDocument& document) -> std::pair<PRRegisterDialog*, QWidget*> {
         auto* dialog = PRBalanceDialog::runSheetForWindow(window, document, {});
         return {dialog, dialog->checkingField};
     }},
    {"Rename",
     [](QWidget* window, PRDocument&) -> std::pair<PRRegisterDialog*, QWidget*> {
         auto* dialog = PRRenameDialog::runSheetForWindow(window, {});
         return {dialog, dialog->nameField};
     }},
    {"Reconcile",
     [](QWidget* window, PRDocument& document) -> std::pair<PRRegisterDialog*, QWidget*> {
         auto* dialog = PRReconcileDialog::runSheetForWindow(window, document.checkingAccount(), {});
         return {dialog, dialog->closeAmountField};
     }},
    {"Find",
     [](QWidget* window, PRDocument&) -> std::pair<PRRegisterDialog*, QWidget*> {
         // This row does the steps of opening a sheet itself: a parent window, deletion on close,
         // and open(), which shows the dialog window modal without blocking the test.
         auto* dialog = new PRFindDialog(PRFindCriteria::sharedInstance(), window);
         dialog->setAttribute(Qt::WA_DeleteOnClose);
         dialog->open();
         return {dialog, dialog->descriptionField};
     }},
};

// gtest finds this by its name and argument type. Without it a failure would print the case as raw
// bytes.
void PrintTo(const DialogCase& dialog, std::ostream* out) {
    *out << dialog.name;
}

// Becomes the last part of the test's name, as in
// Dialogs/FirstFieldTest.TheFirstFieldHasTheKeyboardFocus/Transfer. gtest needs these names unique
// and made of letters, digits and underscores, which a new row in kDialogs must keep to.
std::string DialogName(const testing::TestParamInfo<DialogCase>& info) {
    return info.param.name;
}

// Every dialog opens ready for typing: the keyboard focus in its first field
// (or the one the dialog chose), and Tab reaches the buttons last.
class FirstFieldTest : public SheetTest, public testing::WithParamInterface<DialogCase> {};

TEST_P(FirstFieldTest, TheFirstFieldHasTheKeyboardFocus) {
    PRDocument document;
    const auto [dialog, field] = GetParam().open(window_.get(), document);
    QPointer<PRRegisterDialog> guard(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // focusWidget() answers for the application's active window, so the dialog is made active
    // first.
    QApplication::setActiveWindow(dialog);
    EXPECT_EQ(QApplication::focusWidget(), field);
    const QWidget* buttonRow = dialog->okButton()->parentWidget();
    bool pastTheButtons = false;
    // The focus chain is a ring that runs through the dialog itself, so coming back to it ends the
    // walk. It also holds widgets Tab doesn't stop at, such as labels, hence the policy test.
    for (QWidget* widget = dialog->nextInFocusChain(); widget != dialog;
         widget = widget->nextInFocusChain()) {
        if (!(widget->focusPolicy() & Qt::TabFocus)) {
            continue;
        }
        const bool button = buttonRow->isAncestorOf(widget);
        EXPECT_FALSE(pastTheButtons && !button) << "a control after the buttons";
        pastTheButtons = pastTheButtons || button;
    }
    // The sheet is closed and settled while the document it was opened with still exists.
    dialog->reject();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FirstFieldTest, testing::ValuesIn(kDialogs), DialogName);

// The buttons of every dialog stand by their roles, as the desktop's own
// dialogs place them: under each of Qt's button layouts, Help is on the same
// side of the other buttons as in a plain box of OK, Cancel and Help.
class DialogButtonsTest : public SheetTest, public testing::WithParamInterface<DialogCase> {};

class ButtonLayoutStyle : public QProxyStyle {
  public:
    // QProxyStyle takes ownership of the Fusion style. Both boxes compared get the same base, so
    // the layout is what differs from round to round.
    explicit ButtonLayoutStyle(QDialogButtonBox::ButtonLayout layout)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), layout_(layout) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        return hint == SH_DialogButtonLayout ? int(layout_)
                                             : QProxyStyle::styleHint(hint, option, widget, answer);
    }

  private:
    QDialogButtonBox::ButtonLayout layout_;
};

enum class HelpSide { First, Last, Between };

// Positions are compared in the box's own coordinates, and hidden buttons are left out because
// their place means nothing to the user. With OK at 0, Cancel at 80 and Help at 160, buttons stand
// before Help and none after it, so the answer is Last. With no other visible button it is First.
HelpSide HelpSideIn(const QDialogButtonBox& box, const QAbstractButton* help) {
    bool before = false;
    bool after = false;
    for (const QAbstractButton* other : box.buttons()) {
        if (other != help && other->isVisible()) {
            before = before || other->x() < help->x();
            after = after || other->x() > help->x();
        }
    }
    return before && after ? HelpSide::Between : before ? HelpSide::Last : HelpSide::First;
}

TEST_P(DialogButtonsTest, HelpStandsWhereTheDesktopsLayoutPutsIt) {
    PRDocument document;
    PRRegisterDialog* dialog = GetParam().open(window_.get(), document).first;
    QPointer<PRRegisterDialog> guard(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* box = qobject_cast<QDialogButtonBox*>(dialog->helpButton()->parentWidget());
    ASSERT_NE(box, nullptr) << "Help is not in the dialog's button box";
    for (const auto layout :
         {QDialogButtonBox::WinLayout, QDialogButtonBox::MacLayout, QDialogButtonBox::KdeLayout,
          QDialogButtonBox::GnomeLayout, QDialogButtonBox::AndroidLayout}) {
        SCOPED_TRACE(testing::Message() << "layout " << int(layout));
        ButtonLayoutStyle style(layout);
        // The expected side isn't written down per layout; a plain box under the same style
        // supplies it, so the test follows Qt's own placement.
        QDialogButtonBox plain(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
        plain.setStyle(&style);
        plain.show();
        box->setStyle(&style);
        QCoreApplication::processEvents();
        EXPECT_EQ(HelpSideIn(*box, dialog->helpButton()),
                  HelpSideIn(plain, plain.button(QDialogButtonBox::Help)));
        EXPECT_TRUE(box->rect().contains(dialog->helpButton()->geometry()));
        // setStyle() doesn't take ownership and the style is local to this round, so the box must
        // let go of it here. The plain box is declared after the style and so is destroyed before
        // it.
        box->setStyle(nullptr);
    }
    dialog->reject();
    settle();
}

// Tab crosses the row as the user reads it, Help included wherever it stands.
TEST_P(DialogButtonsTest, TabCrossesTheButtonsInTheOrderTheyStand) {
    PRDocument document;
    PRRegisterDialog* dialog = GetParam().open(window_.get(), document).first;
    QPointer<PRRegisterDialog> guard(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QWidget* buttonRow = dialog->okButton()->parentWidget();
    // The left edges in the order Tab visits them, in dialog coordinates. Disabled buttons are
    // included, since the walk looks at the focus policy alone; in the transfer sheet OK and Help
    // both start disabled.
    QList<int> lefts;
    for (QWidget* widget = dialog->nextInFocusChain(); widget != dialog;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && buttonRow->isAncestorOf(widget)) {
            lefts.append(widget->mapTo(dialog, QPoint(0, 0)).x());
        }
    }
    ASSERT_GE(lefts.size(), 3);
    for (qsizetype i = 1; i < lefts.size(); ++i) {
        EXPECT_LT(lefts[i - 1], lefts[i]) << "button " << i << " of the row comes out of its place";
    }
    dialog->reject();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogButtonsTest, testing::ValuesIn(kDialogs), DialogName);

}  // namespace

// Alt with a letter reaches the controls of every dialog: each button of the
// row has a letter, every other control has one by its label, no two labels
// or buttons share one, and Alt with Cancel's letter closes the dialog.
class DialogLettersTest : public SheetTest, public testing::WithParamInterface<DialogCase> {};

// The text whose marked letter works for this control. A label counts only with a buddy, as Qt
// then passes the focus on to that widget; anything else gives an empty string.
QString MarkedText(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    const auto* label = qobject_cast<const QLabel*>(control);
    return label && label->buddy() ? label->text() : QString();
}

TEST_P(DialogLettersTest, EachButtonHasALetterThatNoOtherControlHas) {
    PRDocument document;
    PRRegisterDialog* dialog = GetParam().open(window_.get(), document).first;
    QPointer<PRRegisterDialog> guard(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QWidget* buttonRow = dialog->okButton()->parentWidget();
    QHash<QChar, QString> owners;
    for (const QWidget* control : dialog->findChildren<QWidget*>()) {
        const QString text = MarkedText(control);
        const QChar letter = mnemonics::letterOf(text);
        if (letter.isNull()) {
            // A control outside the button row may lack a letter here, because a field gets its
            // letter from its label; a button in the row may not.
            EXPECT_FALSE(qobject_cast<const QAbstractButton*>(control) && buttonRow->isAncestorOf(control))
                << text.toStdString() << " has no letter";
            continue;
        }
        EXPECT_FALSE(owners.contains(letter))
            << owners.value(letter).toStdString() << " and " << text.toStdString() << " share "
            << QString(letter).toStdString();
        owners.insert(letter, text);
    }
    // Every field and pop-up is reached too, by the label that names it.
    EXPECT_TRUE(testing_support::EveryControlHasALetterOfItsOwn(dialog));
    const QChar cancel = mnemonics::letterOf(dialog->cancelButton()->text());
    ASSERT_FALSE(cancel.isNull());
    // Qt's key codes for Latin letters are the uppercase character codes, so the letter becomes a
    // key by a cast. The key goes to the focused widget, as a user's would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(cancel.toUpper().unicode()), Qt::AltModifier);
    // A null guard means the dialog was closed and destroyed; otherwise it must be hidden, and its
    // result then shows it was rejected.
    EXPECT_TRUE(testing_support::Eventually([&guard] { return !guard || !guard->isVisible(); }));
    if (guard) {
        EXPECT_EQ(guard->result(), QDialog::Rejected);
        guard->reject();
    }
    settle();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogLettersTest, testing::ValuesIn(kDialogs), DialogName);

// Return and the keypad's Enter press the button of the row that has the
// focus, reached with Tab as the user does, and only it is drawn as the
// default; from a field they press the default button.
class DialogReturnTest : public SheetTest, public testing::WithParamInterface<DialogCase> {};

TEST_P(DialogReturnTest, ReturnAndEnterPressTheButtonThatHasTheFocus) {
    int helps = 0;
    SetRegisterHelpHandler([&helps](int32_t) { ++helps; });
    // The keypad's Enter arrives with KeypadModifier, so it is sent that way.
    for (const auto& [key, modifiers] :
         {std::pair(Qt::Key_Return, Qt::KeyboardModifiers()),
          std::pair(Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier))}) {
        // A press can close the sheet, so each round opens a new one and presses the button at
        // index row. The list of reachable buttons is built afresh; when row runs past its end,
        // the round only closes the sheet and the loop stops. With two reachable buttons, rounds 0
        // and 1 press and round 2 ends it.
        for (int row = 0;; ++row) {
            PRDocument document;
            const auto [dialog, field] = GetParam().open(window_.get(), document);
            QPointer<PRRegisterDialog> guard(dialog);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            QApplication::setActiveWindow(dialog);
            auto* box = qobject_cast<QDialogButtonBox*>(dialog->okButton()->parentWidget());
            ASSERT_NE(box, nullptr);
            QList<QAbstractButton*> reachable;
            for (QAbstractButton* button : box->buttons()) {
                // A disabled button, such as OK in a transfer sheet with nothing typed, can't take
                // the focus and is left out.
                if (button->isEnabled() && (button->focusPolicy() & Qt::TabFocus)) {
                    reachable.append(button);
                }
            }
            if (row >= reachable.size()) {
                dialog->reject();
                settle();
                break;
            }
            QAbstractButton* target = reachable[row];
            SCOPED_TRACE(mnemonics::plainText(target->text()).toStdString() +
                         (key == Qt::Key_Enter ? ", Enter" : ""));
            QList<QAbstractButton*> pressed;
            for (QAbstractButton* button : box->buttons()) {
                QObject::connect(button, &QAbstractButton::clicked, button,
                                 [&pressed, button] { pressed.append(button); });
            }
            // The limit of 40 keeps a button that Tab doesn't reach from hanging the test; the
            // assertion after the loop reports that case.
            for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != target; ++tabs) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            ASSERT_EQ(QApplication::focusWidget(), target);
            for (QAbstractButton* button : box->buttons()) {
                EXPECT_EQ(static_cast<QPushButton*>(button)->isDefault(), button == target)
                    << mnemonics::plainText(button->text()).toStdString() << " drawn as the default";
            }
            // helps adds up over all rounds, so the press is judged by the difference: 1 for the
            // help button, 0 for the others.
            const int helpsBefore = helps;
            QTest::keyClick(target, key, modifiers);
            EXPECT_EQ(pressed, QList<QAbstractButton*>{target});
            EXPECT_EQ(helps - helpsBefore, target == dialog->helpButton() ? 1 : 0);
            if (guard) {
                guard->reject();
            }
            settle();
        }
    }
    // The handler refers to the local helps, so it must not outlast the test.
    SetRegisterHelpHandler({});
}

TEST_P(DialogReturnTest, TheDefaultGoesBackToItsButtonWhenTheFocusReturnsToAField) {
    PRDocument document;
    const auto [dialog, field] = GetParam().open(window_.get(), document);
    QPointer<PRRegisterDialog> guard(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QApplication::setActiveWindow(dialog);
    // Focus alone moves the default mark; nothing is pressed.
    dialog->cancelButton()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(dialog->cancelButton()->isDefault());
    EXPECT_FALSE(dialog->okButton()->isDefault());
    // Shift with Tab arrives as Key_Backtab. Where the focus lands can differ by dialog, so only
    // Cancel's loss of the mark is checked.
    QTest::keyClick(dialog->cancelButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(dialog->cancelButton()->isDefault());
    // The field is then focused directly, and OK gets the mark back even in a sheet where it is
    // still disabled, such as an empty transfer.
    field->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(dialog->okButton()->isDefault());
    EXPECT_FALSE(dialog->cancelButton()->isDefault());
    dialog->reject();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogReturnTest, testing::ValuesIn(kDialogs), DialogName);
