// Typing transactions into the register table.

#include "foundation/environment/kernel.h"
#include "platform/base/system_beep.h"
#include "register/prefs/preferences.h"
#include "register/window/register_menus.h"
#include "shell/app/framework_menus.h"
#include "tests/foundation/dates/date_order_locale.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/desktop_palette.h"

#include <QImage>
#include <QPalette>

#include <functional>
#include <limits>

namespace register_testing {
namespace {

// Drives the register table with simulated clicks and keys, then checks what reached the account:
// stored transactions, balances, cell texts, undo steps, the changed mark and the alerts raised.
// Most tests add rows, open a cell, type, end the edit with Return, Tab or Escape, and compare the
// outcome. Amounts are whole cents, negative for payments, and dates are numbers of the form
// yyyymmdd. Alerts are answered by button index from alerts.answer, where 0 is OK and 1 is Cancel
// in the question about a cleared row. Preferences, the palette, the dark flag and the last typed
// date outlive one edit, so tests that change the first three put them back.
class RegisterEntryTest : public RegisterWindowTest {};

// Unticked Cleared, Tax and Void boxes stand out from the table in either
// appearance, whatever colours the desktop theme's palette gives.
TEST_F(RegisterEntryTest, UntickedBoxesStandOutInLightAndDarkAppearance) {
    addRows({MakeRow(-100, 20240301, "Grocer")});
    // The palette and the dark flag belong to the whole program. The loop below checks with
    // EXPECT, which does not return from the test, so a failed box still reaches the lines that
    // restore both.
    const QPalette saved = QApplication::palette();
    const uint8_t savedDark = g_darkMode;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? testing_support::DarkDesktopPalette(saved) : saved);
        g_darkMode = dark ? 1 : 0;
        // A selected row would be painted in the highlight colour, and the contrast would then be
        // measured against that instead of the table's own background.
        table().clearSelection();
        settle();
        const QImage shot = table().viewport()->grab().toImage();
        for (const RegisterColumn column : {kColumnCleared, kColumnTax, kColumnVoid}) {
            // The cell rectangle is in viewport coordinates and the picture is of the viewport, so
            // its points can be looked up directly. The background is sampled one pixel inside the
            // left edge, clear of the box, which is expected in the middle of the cell.
            const QRect cell = table().visualRect(model().index(0, column));
            const QColor background = shot.pixelColor(cell.left() + 1, cell.center().y());
            QRect box(0, 0, 12, 12);
            box.moveCenter(cell.center());
            int strongest = 0;
            // QRect's bottom() and right() name the last row and column inside the rectangle, so
            // <= is needed to cover all 12 by 12 pixels.
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    strongest = std::max(strongest, std::abs(qGray(pixel.rgb()) - qGray(background.rgb())));
                }
            }
            // Grey levels run from 0 to 255, and the strongest single pixel counts, so a thin
            // outline is enough to pass. A box drawn in nearly the table's colour stays under 60.
            EXPECT_GE(strongest, 60) << (dark ? "dark" : "light") << " column " << int(column);
        }
    }
    QApplication::setPalette(saved);
    g_darkMode = savedDark;
}

TEST_F(RegisterEntryTest, AnEmptyRegisterHasNoRowsAndOneTransactionHasABlankRowAfterIt) {
    EXPECT_EQ(model().rowCount(), 0);
    addRows({MakeRow(-1250, 20240301, "Grocer")});
    // One transaction gives two model rows: its own and the blank one. The blank row must offer no
    // selection, no editing and no check state, or clicks there would act on a transaction that
    // does not exist.
    ASSERT_EQ(model().rowCount(), 2);
    EXPECT_FALSE(model().flags(model().index(1, kColumnDate)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(model().flags(model().index(1, kColumnDate)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model().index(1, kColumnCleared).data(Qt::CheckStateRole).isValid());
    EXPECT_TRUE(model().index(0, kColumnCleared).data(Qt::CheckStateRole).isValid());
}

TEST_F(RegisterEntryTest, TypedRowTakesEveryCellAndReturnStartsTheNextRow) {
    // The texts go in from the Date cell onwards: date, number, description, payment, deposit,
    // memo. The deposit is left empty, so 12.50 in the payment cell is what makes the amount
    // -1250.
    enterRow({QStringLiteral("3/14/2024"), QStringLiteral("101"), QStringLiteral("Grocer"),
              QStringLiteral("12.50"), QString(), QStringLiteral("weekly shop")});
    ASSERT_EQ(checking().transactions().size(), 2) << "Return began another row";
    const PRTransaction& row = *checking().transactions().front();
    EXPECT_EQ(row.date(), 20240314);
    // A number typed in the number cell decides the type as well: 101 makes the row a check and is
    // kept as its check number.
    EXPECT_EQ(row.type(), kTypeCheck);
    EXPECT_EQ(row.checkNumber(), 101u);
    EXPECT_EQ(row.name(), QStringLiteral("Grocer"));
    EXPECT_EQ(row.amount(), -1250);
    EXPECT_EQ(row.memo(), QStringLiteral("weekly shop"));
    EXPECT_EQ(checking().balance(), -1250);
    EXPECT_EQ(g_newTransactionDate, 20240314);
    // The next row is dated with the last date typed and is being edited.
    const PRTransactionRef& next = controller->freshTransaction();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->date(), 20240314);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(table().currentIndex().column(), kColumnDate);
    // The whole date is selected when the cell opens, so the first key typed replaces it instead
    // of being added to it.
    EXPECT_EQ(editor()->selectedText(), editor()->text());
}

TEST_F(RegisterEntryTest, KeypadEnterEndsTheRowWithoutStartingAnother) {
    // The fourth text, the payment, is empty and the fifth goes into the deposit cell, so 2000
    // becomes +200000 cents.
    enterRow(
        {QStringLiteral("3/14/2024"), QString(), QStringLiteral("Salary"), QString(), QStringLiteral("2000")},
        Qt::Key_Enter);
    EXPECT_EQ(checking().transactions().size(), 1);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(checking().balance(), 200000);
    EXPECT_EQ(checking().transactions().front()->type(), kTypeDeposit) << "a deposit amount flips a debit";
}

TEST_F(RegisterEntryTest, RunningBalancesAndTheStatusLineFollowEachAmount) {
    addRows({MakeRow(100000, 20240301, "Opening"), MakeRow(-2500, 20240302, "Fuel")});
    doubleClickCell(1, kColumnPayment);
    type(QStringLiteral("40"));
    press(Qt::Key_Return);
    // The first balance must stay at 100000 cents. Only the second row changes, from -2500 to
    // -4000, giving 100000 - 4000 = 96000, or $960.00, both in its cell and in the status line.
    EXPECT_EQ(cellText(0, kColumnBalance), QStringLiteral("$1,000.00"));
    EXPECT_EQ(cellText(1, kColumnBalance), QStringLiteral("$960.00"));
    EXPECT_EQ(controller->statusView()->balanceText(), QStringLiteral("$960.00"));
    EXPECT_EQ(controller->statusView()->countText(),
              QStringLiteral("Showing 2 of 2 transactions \u2014 1 selected"));
}

// A new row shows the running balance at its place from the start, at the
// top, between two rows and at the end, and keeps it when its edit ends.
TEST_F(RegisterEntryTest, ANewRowShowsTheRunningBalanceAtItsPlace) {
    struct Case {
        DayIndex date;
        int row;
        const char* balance;
    };
    // A new row has no amount yet, so it shows the balance of whatever lies before it. With 50000
    // cents held at the start: 50000 at the top, 50000 + 123923 = 173923 between the rows, and
    // 173923 + 10000 = 183923 at the end.
    const Case cases[] = {
        {20240305, 0, "$500.00"},
        {20240315, 1, "$1,739.23"},
        {20240325, 2, "$1,839.23"},
    };
    for (const Case& c : cases) {
        for (const Qt::Key end : {Qt::Key_Escape, Qt::Key_Return}) {
            SCOPED_TRACE(testing::Message() << c.date << (end == Qt::Key_Escape ? " Escape" : " Return"));
            // Every pass starts with a new document and window, because the row added by the pass
            // before would shift the row numbers and places expected here.
            closeWindow();
            openWindow(std::make_unique<PRDocument>());
            menu_bar_factory::build(controller->window(), RegisterMenuBarSpec(FrameworkMenuBarSpec()));
            addRows({MakeRow(123923, 20240310, "Pay", kTypeDeposit),
                     MakeRow(10000, 20240320, "Gift", kTypeDeposit)});
            // What the account held before its first row.
            checking().setBalance(checking().balance() + 50000);
            controller->showAll();
            settle();
            // The new row takes its date from this variable, and the date decides its place:
            // 20240315 falls between the rows of the 10th and the 20th, so it lands in row 1.
            g_newTransactionDate = c.date;
            QTest::keyClick(&table(), Qt::Key_T, Qt::ControlModifier);
            settle();
            ASSERT_TRUE(table().isEditing());
            ASSERT_EQ(table().currentIndex().row(), c.row);
            EXPECT_EQ(cellText(c.row, kColumnBalance), QString::fromLatin1(c.balance));
            press(end);
            // Return can leave an editor open, since it may go on to another row. Escape closes
            // that one too, so the balance is read with no edit in progress.
            if (table().isEditing()) {
                press(Qt::Key_Escape);
            }
            EXPECT_EQ(cellText(c.row, kColumnBalance), QString::fromLatin1(c.balance));
        }
    }
}

TEST_F(RegisterEntryTest, AnAmountThatWouldCarryTheBalancePastTheLargestIsRefused) {
    // The first row holds 9223372036854775800 cents, only 7 short of the largest 64-bit amount.
    // Changing the second from -2500 to a deposit of 100000 would overflow the running balance,
    // although 1000 is a small amount by itself.
    addRows({MakeRow(92233720368547758LL * 100, 20240301, "Windfall"), MakeRow(-2500, 20240302, "Fuel")});
    doubleClickCell(1, kColumnDeposit);
    type(QStringLiteral("1000"));
    press(Qt::Key_Return);
    ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("Invalid amount value.")});
    EXPECT_EQ(alerts.alerts.front().moreInfo,
              QStringLiteral("The amount you entered, 1000, can't be used: the balances of an account would "
                             "grow larger than any amount can be."));
    // The refusal must come before anything is written: amount, type, account balance and both
    // running balances are all still the old ones, and no undo step was recorded.
    const PRTransaction& fuel = *checking().transactions()[1];
    EXPECT_EQ(fuel.amount(), -2500);
    EXPECT_EQ(fuel.type(), kTypeDebit);
    EXPECT_EQ(checking().balance(), 92233720368547758LL * 100 - 2500);
    EXPECT_EQ(fuel.balance(), checking().balance());
    EXPECT_EQ(checking().transactions()[0]->balance(), 92233720368547758LL * 100);
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
}

// Typed into new rows: the largest payment, then one more dollar, which no
// balance can hold. The refusal says so, not that 1.00 is too large.
TEST_F(RegisterEntryTest, AnAmountRefusedForTheBalanceSaysSo) {
    // This is the largest amount in cents, 9223372036854775807, and as a payment it takes the
    // balance to the negative of that. It is still accepted, which shows that the limit itself is
    // allowed.
    enterRow({QString(), QString(), QStringLiteral("Everything"), QStringLiteral("92233720368547758.07")},
             Qt::Key_Enter);
    ASSERT_TRUE(alerts.alerts.empty());
    // Another 100 cents would take the balance below the smallest 64-bit number. The row itself
    // remains, as transaction 1 with an amount of 0; only its amount is refused.
    enterRow({QString(), QString(), QStringLiteral("One more"), QStringLiteral("1.00")}, Qt::Key_Enter);
    ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("Invalid amount value.")});
    EXPECT_EQ(alerts.alerts.front().moreInfo,
              QStringLiteral("The amount you entered, 1.00, can't be used: the balances of an account would "
                             "grow larger than any amount can be."));
    EXPECT_EQ(checking().balance(), -std::numeric_limits<Money>::max());
    EXPECT_EQ(checking().transactions()[1]->amount(), 0);
}

// What a row refuses is told as the cell is committed and changes nothing;
// a reconciled row's amount changes only when the question is answered OK.
TEST_F(RegisterEntryTest, ACommittedCellTellsWhatItRefusesAndAsksBeforeChangingAReconciledAmount) {
    struct Case {
        RegisterColumn column;
        const char* text;
        ClearState clearState;
        // The index of the button pressed, used only if a question comes up: 0 is OK and 1 is
        // Cancel. The last case sets Cancel on a row that is not cleared and still expects the
        // change, which proves that no question was asked.
        int64_t answer;
        const char* alert;  // null: none
        Money amountAfter;
        TransactionType typeAfter;
    };
    // Order matters for the reconciled rows: -5 is refused as invalid without the question being
    // asked first, since exactly one alert is expected. A new type, v for visa, changes a
    // reconciled row without a question, because its amount stays the same. A deposit of 30 turns
    // the debit into a deposit.
    const Case cases[] = {
        {kColumnNumber, "x", kNotCleared, 0, "Invalid transaction type.", -2500, kTypeDebit},
        {kColumnNumber, "0", kNotCleared, 0, "Invalid check number.", -2500, kTypeDebit},
        {kColumnNumber, "v", kReconciled, 0, nullptr, -2500, kTypeVisa},
        {kColumnPayment, "-5", kNotCleared, 0, "Invalid amount value.", -2500, kTypeDebit},
        {kColumnPayment, "-5", kReconciled, 0, "Invalid amount value.", -2500, kTypeDebit},
        {kColumnPayment, "30", kReconciled, 1, "Change cleared transaction?", -2500, kTypeDebit},
        {kColumnPayment, "30", kReconciled, 0, "Change cleared transaction?", -3000, kTypeDebit},
        {kColumnDeposit, "30", kReconciled, 0, "Change cleared transaction?", 3000, kTypeDeposit},
        {kColumnPayment, "30", kNotCleared, 1, nullptr, -3000, kTypeDebit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << int(c.column) << " text " << c.text);
        alerts.answer = c.answer;
        PRTransactionRef row = editFreshRow(c.clearState, c.column, QString::fromUtf8(c.text));
        // Cleared after the cell is filled and before Return, so what is compared below comes from
        // the commit alone.
        alerts.alerts.clear();
        press(Qt::Key_Return);
        EXPECT_EQ(alerts.messages(), c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList());
        // An undo step must exist exactly when the row differs from its starting values. A refused
        // or cancelled edit that left an empty step would fail here.
        const bool changed = row->amount() != -2500 || row->type() != kTypeDebit;
        EXPECT_EQ(row->amount(), c.amountAfter);
        EXPECT_EQ(row->type(), c.typeAfter);
        // The row is the account's only one and nothing was held before it, so the balance must
        // equal its amount in every case.
        EXPECT_EQ(checking().balance(), c.amountAfter);
        EXPECT_EQ(controller->undoManager()->isUndoAvailable(), changed);
        if (c.alert && QByteArray(c.alert) == "Change cleared transaction?") {
            EXPECT_EQ(alerts.alerts.front().buttons,
                      (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
        }
        if (c.alert && QByteArray(c.alert) == "Invalid amount value.") {
            EXPECT_EQ(alerts.alerts.front().moreInfo,
                      QStringLiteral("The amount you entered, -5, can't be used: value is negative."));
        }
    }
}

TEST_F(RegisterEntryTest, EscapeThrowsTheEditAwayAndRecordsNothing) {
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    doubleClickCell(0, kColumnDescription);
    type(QStringLiteral("Something else"));
    // Escape has to drop the text before any commit. Had the name been written and then put back,
    // an undo step or the changed mark could remain, so both are checked along with the name.
    press(Qt::Key_Escape);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(checking().transactions().front()->name(), QStringLiteral("Fuel"));
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
    EXPECT_FALSE(doc().isDirty());
}

TEST_F(RegisterEntryTest, AnUnchangedCommitLeavesNoStepAndTheDocumentClean) {
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    // Committing the text a cell opened with must count as no change, for dates and amounts as
    // well, where the shown text is read back into a value. Otherwise merely stepping through a
    // row would add undo steps and mark the document changed.
    for (RegisterColumn column : {kColumnDate, kColumnDescription, kColumnPayment, kColumnMemo}) {
        doubleClickCell(0, column);
        press(Qt::Key_Return);
    }
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
    EXPECT_FALSE(doc().isDirty());
    EXPECT_FALSE(controller->window()->isWindowModified());
}

TEST_F(RegisterEntryTest, AnInvalidDateIsToldAndChangesNothing) {
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    doubleClickCell(0, kColumnDate);
    type(QStringLiteral("13/45/2024"));
    press(Qt::Key_Return);
    ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("Invalid date.")});
    EXPECT_TRUE(alerts.alerts.front().moreInfo.startsWith(
        QStringLiteral("The date you entered, 13/45/2024, is not")));
    EXPECT_EQ(checking().transactions().front()->date(), 20240302);
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
    // Showing an alert takes the focus from the editor, and losing focus can itself commit a cell.
    // A second commit of the same text would raise a second alert, hence the exact count.
    EXPECT_EQ(alerts.alerts.size(), 1u) << "the alert's focus commits nothing again";
    // The editor stays open with the text as typed, so the user can correct it instead of typing
    // it all again.
    ASSERT_NE(editor(), nullptr) << "the refused text stays in its cell";
    EXPECT_EQ(editor()->text(), QStringLiteral("13/45/2024"));
}

// Refused text in a cell, each way it is ended, and what the refusal may
// change: neither another row nor, even while it is told, the changed mark.
struct RefusedCellCase {
    const char* name;
    // Typed from the Date cell on, Tab between the cells.
    QStringList cells;
    const char* message;
};

// The date has a readable form but names a day that does not exist. The amount case has three
// empty texts first, for date, number and description, so that 12x lands in the payment cell.
const RefusedCellCase kRefusedCells[] = {
    {"date", {QStringLiteral("2/30/2026")}, "Invalid date."},
    {"amount", {QString(), QString(), QString(), QStringLiteral("12x")}, "Invalid amount value."},
};

TEST_F(RegisterEntryTest, ReturnAfterARefusalOnTheNewRowStartsNoOtherRow) {
    for (const RefusedCellCase& c : kRefusedCells) {
        SCOPED_TRACE(c.name);
        // The locale is set for both cases because the date is written month first.
        reopenIn("en_US");
        alerts.alerts.clear();
        controller->addTransaction();
        settle();
        // This is a copy of the reference, not a reference to what the controller holds. It is
        // compared by address at the end, so a second new row taking over as the fresh one would
        // be noticed.
        const PRTransactionRef fresh = controller->freshTransaction();
        ASSERT_TRUE(fresh);
        enterCells(c.cells);
        settle();
        ASSERT_EQ(alerts.messages(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(checking().transactions().size(), 1) << "the refused row is still the only new one";
        EXPECT_EQ(controller->freshTransaction().get(), fresh.get());
    }
}

TEST_F(RegisterEntryTest, ARefusedCellNeverMarksTheDocumentChanged) {
    for (const RefusedCellCase& c : kRefusedCells) {
        SCOPED_TRACE(c.name);
        reopenIn("en_US");
        addRows({MakeRow(-2500, 20240302, "Fuel")});
        // Both marks are taken off first, so any mark seen later comes from the refused cell and
        // not from adding the row.
        doc().setDirty(false);
        controller->window()->setWindowModified(false);
        std::vector<bool> markedWhileTold;
        // The handler runs while the alert is being told, which is the one moment to catch a mark
        // that is set for the commit and removed again after the refusal. Returning 0 answers with
        // the first button.
        SetRegisterAlertHandler([&](const QString&, const QString&, const QStringList&) {
            markedWhileTold.push_back(controller->window()->isWindowModified());
            return int64_t(0);
        });
        doubleClickCell(0, kColumnDate);
        enterCells(c.cells);
        // The handler refers to markedWhileTold, which is gone after this pass, so it is taken out
        // before any later alert could call it.
        SetRegisterAlertHandler({});
        // Comparing with a list of one false checks two things: exactly one alert was told, and
        // the window was not marked at that moment.
        EXPECT_EQ(markedWhileTold, std::vector<bool>{false});
        EXPECT_FALSE(controller->window()->isWindowModified());
        EXPECT_FALSE(doc().isDirty());
    }
}

// Dates typed in each locale's own order and separator are stored as the
// user there means them and shown in that order.
TEST_F(RegisterEntryTest, TypedDatesFollowTheLocalesForm) {
    // Dates are stored as year * 10000 + month * 100 + day. Adding 503 therefore gives May 3 of
    // this year and 305 gives March 5, which is how the cases without a typed year are written.
    const DayIndex year = QDate::currentDate().year() * 10000;
    // The same text can mean different days: 5/3 is May 3 in en_US and ja_JP but March 5 in fr_FR
    // and en_GB. A missing year means the current one, and the two digits 26 mean 2026.
    const struct {
        const char* locale;
        const char* typed;
        DayIndex stored;
    } cases[] = {
        {"en_US", "5/3", year + 503},
        {"en_US", "12/24/2026", 20261224},
        {"de_DE", "24.12.2026", 20261224},
        {"de_DE", "1.2.2026", 20260201},
        {"de_CH", "24.12.", year + 1224},
        {"fr_FR", "5/3", year + 305},
        {"hi_IN", "24/12/26", 20261224},
        {"en_GB", "5/3", year + 305},
        {"ja_JP", "5/3", year + 503},
        {"ja_JP", "2026/1/5", 20260105},
        {"ja_JP", "2026/12/24", 20261224},
        // A separator that ends the text adds nothing: this year's date, not
        // one of 2000 that jumps to the top of the register.
        {"en_US", "12/24/", year + 1224},
        {"de_DE", "24/12/", year + 1224},
        {"de_DE", "24.12..", year + 1224},
        {"fr_FR", "24/12/", year + 1224},
        {"de_CH", "24/12/", year + 1224},
        {"de_CH", "24.12..", year + 1224},
        {"hi_IN", "24/12/", year + 1224},
        {"en_GB", "24/12/", year + 1224},
        {"ja_JP", "12/24/", year + 1224},
        // Blanks after the dots, as many Germans write dates.
        {"de_DE", "24. 12. 2026", 20261224},
        {"de_CH", "24. 12.", year + 1224},
    };
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    for (const auto& c : cases) {
        // The locale is in place before the cell opens and lasts to the end of the pass, since it
        // governs both how the typed text is read and how the stored date is shown.
        DateOrderLocale locale(c.locale);
        doubleClickCell(0, kColumnDate);
        type(QString::fromLatin1(c.typed));
        press(Qt::Key_Return);
        // All cases edit the same row, and neighbours often store the same date. A refused text
        // could therefore leave the expected date in place from the case before, and this check is
        // what catches it.
        EXPECT_TRUE(alerts.alerts.empty()) << c.locale << " " << c.typed;
        EXPECT_EQ(checking().transactions().front()->date(), c.stored) << c.locale << " " << c.typed;
        EXPECT_EQ(model().index(0, kColumnDate).data().toString(), FormatDayIndex(c.stored, true))
            << c.locale;
    }
    // The loop compares the cell with the formatter's own answer, so it cannot tell whether that
    // answer is right. This line fixes one result in full: year first, with month and day padded
    // to two digits.
    DateOrderLocale japan("ja_JP");
    EXPECT_EQ(FormatDayIndex(20260105, true), QStringLiteral("2026/01/05"));
}

// A refused date names the forms the locale reads, or the digits it met;
// the row keeps its date.
TEST_F(RegisterEntryTest, ARefusedTypedDateNamesTheLocalesFormsOrItsDigits) {
    // Both German-speaking locales read dots as well as slashes, so their message lists one form
    // more than that of fr_FR and en_GB.
    const char* germanForms = "not in day.month.year, day/month/year, yyyy-mm-dd or yyyymmdd format";
    const char* dayFirstForms = "not in day/month/year, yyyy-mm-dd or yyyymmdd format";
    // The reason depends on the text too, not just on the locale. The four parts of 1.2.3.2026
    // rule out the all-digit forms, so fewer are listed, and digits of another script are named
    // instead of any form.
    const struct {
        const char* locale;
        const char* typed;
        const char* reason;
    } cases[] = {
        {"en_US", "2026/12/24", "not in month/day/year, yyyy-mm-dd or yyyymmdd format"},
        {"de_DE", "2026/12/24", germanForms},
        {"de_DE", "2026.12.24", germanForms},
        {"de_DE", "1.2.3.2026", "not in day.month.year or day/month/year format"},
        {"de_CH", "2026.12.24", germanForms},
        {"fr_FR", "2026/12/24", dayFirstForms},
        {"en_GB", "24. 12. 2026", dayFirstForms},
        {"ja_JP", "24/12/2026", "not in year/month/day, yyyy-mm-dd or yyyymmdd format"},
        {"hi_IN", "\u0968\u096a/\u0967\u0968/\u0968\u0966\u0968\u096c", "Devanagari digits"},
        {"hi_IN", "\u0662\u0664/12/2026", "Arabic-Indic digits"},
        {"en_US", "12/24/\uff12\uff10\uff12\uff16", "full-width digits"},
    };
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    for (const auto& c : cases) {
        DateOrderLocale locale(c.locale);
        alerts.alerts.clear();
        // Decoded as UTF-8 because some cases hold digits outside Latin-1. The message must repeat
        // the text exactly as typed, blanks and foreign digits included.
        const QString typed = QString::fromUtf8(c.typed);
        doubleClickCell(0, kColumnDate);
        type(typed);
        press(Qt::Key_Return);
        // An ASSERT, since the next check reads the first alert and there must be one to read.
        ASSERT_EQ(alerts.alerts.size(), 1u) << c.locale << " " << c.typed;
        EXPECT_EQ(
            alerts.alerts.front().moreInfo,
            QStringLiteral("The date you entered, %1, is not a valid date: %2. Please enter a new value.")
                .arg(typed, QString::fromLatin1(c.reason)))
            << c.locale;
        EXPECT_EQ(checking().transactions().front()->date(), 20240302) << c.locale << " " << c.typed;
        // The refused text waits in its cell; Esc throws it away.
        press(Qt::Key_Escape);
    }
}

TEST_F(RegisterEntryTest, TypeLettersAreCompletedAndDigitsAreNot) {
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    struct Case {
        const char* typed;
        const char* shown;
        const char* selected;
    };
    // The completed part is selected, so the next key replaces it: v shows visa with isa selected.
    // A 3 may be the start of a check number and gets nothing added, and ma gets no completion.
    for (const Case& c :
         {Case{"v", "visa", "isa"}, Case{"c", "credit", "redit"}, Case{"3", "3", ""}, Case{"ma", "ma", ""}}) {
        doubleClickCell(0, kColumnNumber);
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(editor()->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(editor()->selectedText(), QString::fromLatin1(c.selected)) << c.typed;
        press(Qt::Key_Escape);
    }
}

TEST_F(RegisterEntryTest, BackspaceNeverCompletes) {
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    doubleClickCell(0, kColumnNumber);
    type(QStringLiteral("v"));
    // After v the cell holds visa with isa selected, so Backspace removes just the added part.
    // Completing again at this point would bring it straight back, and the user could never get
    // rid of it.
    press(Qt::Key_Backspace);
    EXPECT_EQ(editor()->text(), QStringLiteral("v"));
}

TEST_F(RegisterEntryTest, KnownDescriptionsCompleteInTheirListedForm) {
    addRows({MakeRow(-100, 20240301, "Acme"), MakeRow(-200, 20240302, "Acme Hardware"),
             MakeRow(-300, 20240303, "Bakery")});
    // The names are put into the document's list by hand here, the list that completion searches.
    for (const char* name : {"Acme", "Acme Hardware", "Bakery"}) {
        doc().updateNames(QString::fromLatin1(name));
    }
    doubleClickCell(2, kColumnDescription);
    // The typed letters take the listed spelling as well: ac becomes Acme, not acme, and the added
    // me is selected.
    type(QStringLiteral("ac"));
    EXPECT_EQ(editor()->text(), QStringLiteral("Acme"));
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("me"));
    press(Qt::Key_Escape);

    // The preference is shared by the whole program, so it is turned on again at the end. Escape
    // is pressed before each switch, so no edit is open while it changes.
    PRPreferences::sharedInstance().setAutoComplete(false);
    doubleClickCell(2, kColumnDescription);
    type(QStringLiteral("ac"));
    EXPECT_EQ(editor()->text(), QStringLiteral("ac"));
    press(Qt::Key_Escape);
    PRPreferences::sharedInstance().setAutoComplete(true);
}

TEST_F(RegisterEntryTest, DescriptionCompletionFindsTheFirstListedName) {
    for (const char* name : {"Acme", "Acme Hardware", "Bakery", "Bank fee"}) {
        doc().updateNames(QString::fromLatin1(name));
    }
    struct Case {
        const char* text;
        std::optional<QString> completion;
    };
    // Matching ignores case and looks at the start of the name. Where several fit, the first
    // listed wins: ac finds Acme before Acme Hardware, and ba finds Bakery before Bank fee. An
    // empty text would fit every name and so must give none. The names are added in alphabetical
    // order, so these cases do not tell adding order from sorted order.
    for (const Case& c : {Case{"ac", QStringLiteral("Acme")}, Case{"Acme H", QStringLiteral("Acme Hardware")},
                          Case{"ba", QStringLiteral("Bakery")}, Case{"ban", QStringLiteral("Bank fee")},
                          Case{"z", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(controller->descriptionCompletion(QString::fromLatin1(c.text)), c.completion) << c.text;
    }
}

TEST_F(RegisterEntryTest, AKnownDescriptionFillsTheAmountOfTheNearestRowAbove) {
    // Two rows named Rent with different amounts show which one is used: -4500 is nearer than
    // -1000. It replaces the -700 already in the row, and the balance becomes -1000 - 4500 - 4500
    // = -10000.
    addRows({MakeRow(-1000, 20240301, "Rent"), MakeRow(-4500, 20240305, "Rent"),
             MakeRow(-700, 20240306, "Pizza")});
    doc().updateNames(QStringLiteral("Rent"));
    doc().updateNames(QStringLiteral("Pizza"));
    doubleClickCell(2, kColumnDescription);
    type(QStringLiteral("Rent"));
    press(Qt::Key_Tab);
    const PRTransaction& row = *doc().displayTrans()[2];
    EXPECT_EQ(row.amount(), -4500);
    EXPECT_EQ(checking().balance(), -10000);
    EXPECT_EQ(cellText(2, kColumnBalance), QStringLiteral("$-100.00"));
}

TEST_F(RegisterEntryTest, ShiftTabAfterAKnownDescriptionOnTheFreshRowKeepsTheAmount) {
    addRows({MakeRow(-4500, 20240301, "Rent")});
    doc().updateNames(QStringLiteral("Rent"));
    controller->addTransaction();
    settle();
    // Two Tabs lead from the Date cell over Number to Description. Going back from there with
    // Shift+Tab must not fill in the -4500 of the earlier Rent row; the amount stays 0.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    type(QStringLiteral("Rent"));
    press(Qt::Key_Backtab);
    EXPECT_EQ(controller->freshTransaction()->amount(), 0);
    EXPECT_EQ(table().currentIndex().column(), kColumnNumber);
}

TEST_F(RegisterEntryTest, AFilledAmountFollowsTheRulesOfATypedOne) {
    addRows({MakeRow(5000, 20240301, "Refund", kTypeDeposit), MakeRow(-100, 20240302, "Other")});
    doc().updateNames(QStringLiteral("Refund"));
    // The row is made reconciled directly, after it was added, so that a filled amount has to pass
    // the same question as a typed one.
    PRTransaction& cleared = *doc().displayTrans()[1];
    cleared.setClearState(kReconciled);
    alerts.answer = 1;  // Cancel the change of a cleared row
    doubleClickCell(1, kColumnDescription);
    type(QStringLiteral("Refund"));
    press(Qt::Key_Return);
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Change cleared transaction?")});
    EXPECT_EQ(cleared.amount(), -100);

    alerts.answer = 0;
    // The first round typed Refund into this row. The name is put back so that typing it again is
    // a change of description and the amount is offered once more.
    cleared.setName(QStringLiteral("Other"));
    doubleClickCell(1, kColumnDescription);
    type(QStringLiteral("Refund"));
    press(Qt::Key_Return);
    EXPECT_EQ(cleared.amount(), 5000);
    EXPECT_EQ(cleared.type(), kTypeDeposit) << "a filled deposit flips the debit";
    // Both rows now hold 5000, which makes 10000. The filled amount replaced the -100 and was not
    // added to it.
    EXPECT_EQ(checking().balance(), 10000);
}

TEST_F(RegisterEntryTest, AFilledAmountOfATickedRowCountsInTheReconciliation) {
    addRows({MakeRow(-4000, 20240301, "Phone"), MakeRow(-100, 20240302, "Other")});
    doc().updateNames(QStringLiteral("Phone"));
    doc().setReconciling(true);
    controller->showAll();
    settle();
    // Ticking the box counts the row's -100 as cleared. The amount filled in later must move that
    // total by the difference, to -4000; otherwise the reconciliation would go on with the old
    // figure.
    clickCheckBox(1, kColumnCleared);
    ASSERT_EQ(doc().amountCleared(), -100);
    doubleClickCell(1, kColumnDescription);
    type(QStringLiteral("Phone"));
    press(Qt::Key_Return);
    EXPECT_EQ(doc().displayTrans()[1]->amount(), -4000);
    EXPECT_EQ(doc().amountCleared(), -4000);
}

TEST_F(RegisterEntryTest, AnEmptiedDescriptionChangesOnlyTheRow) {
    // A row without a name stands above on purpose. If two missing names counted as equal,
    // emptying the second description would fill in -900 from the first.
    addRows({MakeRow(-900, 20240301, nullptr), MakeRow(-100, 20240302, "Coffee")});
    doubleClickCell(1, kColumnDescription);
    press(Qt::Key_Delete);
    press(Qt::Key_Return);
    const PRTransaction& row = *doc().displayTrans()[1];
    // An emptied description is stored as no name at all, not as an empty text.
    EXPECT_FALSE(row.name().has_value());
    EXPECT_EQ(row.amount(), -100) << "the nameless row above fills nothing in";
    EXPECT_EQ(checking().balance(), -1000);
}

TEST_F(RegisterEntryTest, EditingAVoidedRowNeverChangesTheBalance) {
    PRTransactionRef voided = MakeRow(-2000, 20240302, "Mistake");
    // Voided before it is added, so the account's balance never includes the row.
    voided->setVoided(true);
    addRows({MakeRow(10000, 20240301, "Pay", kTypeDeposit), voided});
    doubleClickCell(1, kColumnPayment);
    type(QStringLiteral("35"));
    press(Qt::Key_Return);
    // The new amount is stored all the same, while the account and the row's own balance cell stay
    // at the 10000 of the deposit above.
    EXPECT_EQ(voided->amount(), -3500);
    EXPECT_EQ(checking().balance(), 10000);
    EXPECT_EQ(cellText(1, kColumnBalance), QStringLiteral("$100.00"));
}

TEST_F(RegisterEntryTest, ADateChangeMovesTheRowWithCorrectBalances) {
    addRows({MakeRow(10000, 20240301, "A", kTypeDeposit), MakeRow(-1000, 20240302, "B"),
             MakeRow(-2000, 20240303, "C")});
    doubleClickCell(2, kColumnDate);
    type(QStringLiteral("2/28/2024"));
    press(Qt::Key_Return);
    // The row moves from last to first, so every running balance has to be worked out again:
    // -2000, then -2000 + 10000 = 8000, then 8000 - 1000 = 7000. The selection goes with the row.
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(SelectedRow(&table()), 0);
    EXPECT_EQ(cellText(0, kColumnBalance), QStringLiteral("$-20.00"));
    EXPECT_EQ(cellText(1, kColumnBalance), QStringLiteral("$80.00"));
    EXPECT_EQ(cellText(2, kColumnBalance), QStringLiteral("$70.00"));
}

TEST_F(RegisterEntryTest, WithoutTheSortPreferenceADateChangeLeavesTheRowInPlace) {
    PRPreferences::sharedInstance().setSortDateChange(false);
    addRows({MakeRow(-1000, 20240302, "B"), MakeRow(-2000, 20240303, "C")});
    doubleClickCell(1, kColumnDate);
    type(QStringLiteral("2/28/2024"));
    press(Qt::Key_Return);
    // Put back before the check, so the shared preference is on again whatever the result.
    PRPreferences::sharedInstance().setSortDateChange(true);
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
}

TEST_F(RegisterEntryTest, TheFreshRowStaysFreshWhenItsDateMovesIt) {
    addRows({MakeRow(-1000, 20240310, "B"), MakeRow(-2000, 20240312, "C")});
    // The date typed first places the new row between the two others while it is still being
    // filled in. The remaining cells must go on to the same row at its new place.
    enterRow({QStringLiteral("3/11/2024"), QString(), QStringLiteral("Lunch"), QStringLiteral("9")});
    EXPECT_EQ(g_newTransactionDate, 20240311);
    // Two rows from the start, the one typed and the one Return began. Had the moved row lost its
    // standing as the fresh one, Return would not have begun another and there would be three.
    EXPECT_EQ(checking().transactions().size(), 4) << "Return after the moved row began the next one";
}

TEST_F(RegisterEntryTest, TabMovesThroughTheEditableCellsOnly) {
    addRows({MakeRow(-1000, 20240302, "B")});
    doubleClickCell(0, kColumnDate);
    QList<int> visited;
    for (int i = 0; i < 5; ++i) {
        press(Qt::Key_Tab);
        visited.append(table().currentIndex().column());
    }
    // The Cleared, Tax and Void boxes and the Balance cell are passed over. Memo comes last, so
    // the sixth Tab has only the blank row to go to, and editing ends.
    EXPECT_EQ(visited,
              (QList<int>{kColumnNumber, kColumnDescription, kColumnPayment, kColumnDeposit, kColumnMemo}));
    press(Qt::Key_Tab);
    EXPECT_EQ(editor(), nullptr) << "the blank row is not edited";
}

TEST_F(RegisterEntryTest, ReturnOnTheTableEditsTheSelectedRowOrStartsOne) {
    // With no rows, Return starts one. Escape then closes its editor, and the next Return opens
    // row 0 for editing.
    press(Qt::Key_Return);
    EXPECT_EQ(checking().transactions().size(), 1);
    press(Qt::Key_Escape);
    ASSERT_EQ(editor(), nullptr);
    press(Qt::Key_Return);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(table().currentIndex().row(), 0);
}

TEST_F(RegisterEntryTest, ClosingTheWindowCommitsTheCellAndAsksToSave) {
    addRows({MakeRow(-1000, 20240302, "B")});
    doubleClickCell(0, kColumnMemo);
    type(QStringLiteral("typed last"));
    // close() answers false because the save question holds it up. The open cell has to be
    // committed before the document is asked whether it changed; otherwise it would look
    // unchanged, and the memo would be lost without a question.
    EXPECT_FALSE(controller->window()->close());
    EXPECT_EQ(checking().transactions().front()->memo(), QStringLiteral("typed last"));
    EXPECT_TRUE(doc().isDirty());
    EXPECT_TRUE(controller->window()->isVisible()) << "the save question is up";
}

TEST_F(RegisterEntryTest, ALockedRegisterTakesNoTyping) {
    addRows({MakeRow(-1000, 20240302, "B")});
    doc().setLocked(true);
    doubleClickCell(0, kColumnDescription);
    EXPECT_EQ(editor(), nullptr);
    // This goes past the editor and sets the value on the controller directly, so the lock has to
    // hold there too and not just where a cell is opened.
    controller->setObjectValue(QStringLiteral("X"), kColumnDescription, 0);
    EXPECT_EQ(checking().transactions().front()->name(), QStringLiteral("B"));
    doc().setLocked(false);
}

// A locked register refuses every edit, and says why: each refused edit
// beeps and the status line tells that the file cannot be changed.
TEST_F(RegisterEntryTest, ALockedRegisterAnswersEachRefusedEditWithABeepAndSaysWhy) {
    menu_bar_factory::build(controller->window(), RegisterMenuBarSpec(FrameworkMenuBarSpec()));
    addRows({MakeRow(-1000, 20240302, "B")});
    // Without a lock the note is a null string. The same check after unlocking shows that the note
    // is taken away again.
    EXPECT_TRUE(controller->statusView()->noteText().isNull());
    doc().setLocked(true);
    EXPECT_EQ(controller->statusView()->noteText(),
              QStringLiteral("Locked: the file can't be written, so nothing can be changed"));
    // Five different ways to attempt a change: mouse on a cell, mouse on a box, two commands and
    // Return. They run in turn on the same window, so none may leave an editor open or change the
    // row for the next.
    const struct {
        const char* what;
        std::function<void()> act;
    } refusals[] = {
        {"a double click on a cell", [this] { doubleClickCell(0, kColumnDescription); }},
        {"Ctrl+S", [this] { press(Qt::Key_S, Qt::ControlModifier); }},
        {"Ctrl+T", [this] { press(Qt::Key_T, Qt::ControlModifier); }},
        {"a click on a box", [this] { clickCheckBox(0, kColumnTax); }},
        {"Return on the selected row", [this] { press(Qt::Key_Return); }},
    };
    for (const auto& refusal : refusals) {
        // The beep count keeps running, so it is read just before each action. Exactly one more is
        // expected: silence fails, and so does a refusal that is answered at two places.
        const uint64_t beeps = SystemBeepCount();
        refusal.act();
        EXPECT_EQ(SystemBeepCount(), beeps + 1) << refusal.what;
        EXPECT_EQ(editor(), nullptr) << refusal.what;
    }
    EXPECT_EQ(checking().transactions().size(), 1);
    EXPECT_FALSE(checking().transactions().front()->tax());
    EXPECT_FALSE(doc().isDirty());

    doc().setLocked(false);
    EXPECT_TRUE(controller->statusView()->noteText().isNull());
    // Once unlocked, the same double click opens the cell and must not beep, which shows that the
    // beep belongs to the refusal and not to the click.
    const uint64_t beeps = SystemBeepCount();
    doubleClickCell(0, kColumnDescription);
    EXPECT_NE(editor(), nullptr);
    EXPECT_EQ(SystemBeepCount(), beeps);
}

// In Switzerland the cells show amounts with a three-letter symbol and a
// typographic apostrophe; Return on an unchanged amount and Tab through a
// row being edited read them back without a word.
TEST_F(RegisterEntryTest, SwissAmountsInTheCellsReadBack) {
    reopenIn("de_CH");
    addRows({MakeRow(-316614, 20240301, "Rent"), MakeRow(97500, 20240302, "Pay", kTypeDeposit)});
    ASSERT_EQ(cellText(0, kColumnPayment), QStringLiteral("CHF3\u2019166.14"));
    doubleClickCell(0, kColumnPayment);
    ASSERT_NE(editor(), nullptr);
    press(Qt::Key_Return);
    // Tab goes from Deposit to Memo, the first Shift+Tab back to Deposit and the second to
    // Payment, which is empty on this row. The shown amount is thereby read back on leaving the
    // cell in both directions.
    doubleClickCell(1, kColumnDeposit);
    press(Qt::Key_Tab);
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    press(Qt::Key_Return);
    EXPECT_TRUE(alerts.alerts.empty()) << alerts.messages().join(u' ').toStdString();
    EXPECT_EQ(doc().displayTrans()[0]->amount(), -316614);
    EXPECT_EQ(doc().displayTrans()[1]->amount(), 97500);
    doubleClickCell(0, kColumnPayment);
    // Typed by hand, the amount has a blank after the symbol and a straight apostrophe, unlike the
    // form the cell shows. It must be read too, as 123450 cents, negative because it is a payment.
    type(QStringLiteral("CHF 1'234.50"));
    press(Qt::Key_Return);
    EXPECT_TRUE(alerts.alerts.empty()) << alerts.messages().join(u' ').toStdString();
    EXPECT_EQ(doc().displayTrans()[0]->amount(), -123450);
}

// In every locale the Payment and Deposit cells refuse a currency sign
// between digits, a group after a leading zero, another script's digits and
// a dash for the cents, saying why; the row keeps its amount. Before, the
// sign was skipped and "12€50" stored 1 250,00 €.
TEST_F(RegisterEntryTest, AmountCellsRefuseMisplacedSignsAndSayWhy) {
    // The marks stand for the locale's own signs: {s} for the currency sign, {g} for the grouping
    // separator and {d} for the decimal separator. In en_US the first case reads 12$50, the third
    // 0,500 and the last 5.-.
    const struct {
        const char* text;  // marked as UnmarkedAmount reads it
        const char* reason;
    } cases[] = {
        {"12{s}50", "misplaced currency sign"},
        {"1 {s} 234", "misplaced currency sign"},
        {"0{g}500", "misplaced grouping separator"},
        {"\u0665", "Arabic-Indic digits"},
        {"5{d}-", "a dash for the cents is not read; type 5{d}00"},
    };
    const char* locales[] = {"en_US", "de_DE", "fr_FR", "de_CH", "hi_IN", "ja_JP", "en_GB"};
    for (const char* name : locales) {
        // Each locale begins with a new window and the same two rows, so the amounts and the
        // balance checked at the end of the pass belong to that locale alone.
        reopenIn(name);
        addRows({MakeRow(-2500, 20240302, "Fuel"), MakeRow(97500, 20240303, "Pay", kTypeDeposit)});
        for (const auto& c : cases) {
            // Each column is tried on the row whose amount it shows: Payment on the debit and
            // Deposit on the deposit. The refused text would thus replace a real amount.
            for (const auto& [row, column] : {std::pair{0, kColumnPayment}, std::pair{1, kColumnDeposit}}) {
                // The marks are replaced after the window is reopened, in the text here as in the
                // expected reason further down, so both carry the signs of the locale under test.
                const QString text = UnmarkedAmount(c.text);
                SCOPED_TRACE(std::string(name) + " \"" + text.toStdString() + "\" in column " +
                             std::to_string(int(column)));
                alerts.alerts.clear();
                doubleClickCell(row, column);
                type(text);
                press(Qt::Key_Return);
                ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("Invalid amount value.")});
                // The cell tidies the blanks of the text it names.
                const QString& told = alerts.alerts.front().moreInfo;
                // Only the beginning and the end of the message are compared, because the amount
                // in the middle need not repeat the typed blanks exactly.
                EXPECT_TRUE(
                    told.startsWith(QStringLiteral("The amount you entered, ")) &&
                    told.endsWith(QStringLiteral(", can't be used: %1.").arg(UnmarkedAmount(c.reason))))
                    << told.toStdString();
                // Refused text stays in its open cell, so it is thrown away before the next case
                // opens a cell.
                press(Qt::Key_Escape);
            }
        }
        EXPECT_EQ(doc().displayTrans()[0]->amount(), -2500) << name;
        EXPECT_EQ(doc().displayTrans()[1]->amount(), 97500) << name;
        // After ten refusals in this locale the balance must still be 97500 - 2500 = 95000, with
        // nothing to undo.
        EXPECT_EQ(checking().balance(), 95000) << name;
        EXPECT_FALSE(controller->undoManager()->isUndoAvailable()) << name;
    }
}

}  // namespace
}  // namespace register_testing
