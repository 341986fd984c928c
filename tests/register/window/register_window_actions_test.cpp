// The commands of the register window: rows, flags, the pasteboard, sorting,
// finding and the account switch.

#include "platform/keys/edit_commands.h"
#include "platform/keys/menu_bar_factory.h"
#include "platform/keys/menu_mnemonics.h"
#include "register/app/pref_controller.h"
#include "register/app/pref_window.h"
#include "register/file/register_pasteboard.h"
#include "register/model/find_criteria.h"
#include "register/prefs/preferences.h"
#include "register/window/register_menus.h"
#include "shell/app/framework_menus.h"
#include "shell/toolbar/toolbar_view.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/event_waits.h"
#include "tests/support/screen_pixels.h"

#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenuBar>
#include <QMimeData>

#include <functional>
#include <limits>

namespace register_testing {
namespace {

// The helpers change the account directly, not through commands, so a test starts with an empty
// undo list and a document that is not dirty.
class RegisterActionsTest : public RegisterWindowTest {
  protected:
    // Ten rows named "0" to "9", a day apart, each paying a dollar.
    void addTenRows() {
        for (int i = 0; i < 10; ++i) {
            const QByteArray name = QByteArray::number(i);
            checking().transactions().append(MakeRow(-100, 20240301 + i, name.constData()));
            // Appending a row does not move the stored balance, so it is adjusted by hand; after
            // ten rows it stands at -1000.
            checking().updateBalance(-100);
        }
        controller->showAll();
        settle();
    }

    void selectRange(int first, int last) {
        // The range spans all columns from the first to the last, so the rows count as wholly
        // selected, and ClearAndSelect drops what was selected before.
        QItemSelection selection(model().index(first, 0), model().index(last, kColumnCount - 1));
        table().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        settle();
    }
};

// Deleting 3 to 5 moves the old row 6 up to index 3, which gets selected. Nothing follows 7 to 9,
// so the row before the block, 6, is taken. Deleting all ten leaves no row to select, shown as -1.
TEST_F(RegisterActionsTest, DeletingSelectsTheRowAfterTheBlock) {
    struct Case {
        int first;
        int last;
        int64_t selectedAfter;
    };
    for (const Case& c : {Case{3, 5, 3}, Case{7, 9, 6}, Case{0, 9, -1}}) {
        // Each case gets a new window and document, since the deletions of the one before would
        // shift the row numbers.
        closeWindow();
        openWindow(std::make_unique<PRDocument>());
        addTenRows();
        selectRange(c.first, c.last);
        ASSERT_TRUE(controller->deleteSelection());
        EXPECT_EQ(SelectedRow(&table()), c.selectedAfter) << c.first << "-" << c.last;
        // For 3 to 5 three rows go and seven stay, so the balance is -700.
        EXPECT_EQ(checking().balance(), -100 * (10 - (c.last - c.first + 1)));
        EXPECT_EQ(undoTitle(), QStringLiteral("Undo Delete"));
    }
}

// An empty selection must stop before a step is recorded, or Undo would offer a deletion that
// changed nothing.
TEST_F(RegisterActionsTest, DeletingNothingRecordsNothing) {
    addTenRows();
    table().clearSelection();
    EXPECT_FALSE(controller->deleteSelection());
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
    EXPECT_FALSE(doc().isDirty());
}

// Cut both copies and deletes, yet a single undo brings back the rows and the balance.
TEST_F(RegisterActionsTest, CutIsOneStepThatUndoTakesBack) {
    addTenRows();
    selectRange(2, 3);
    controller->cut();
    EXPECT_EQ(doc().displayTrans().size(), 8);
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Cut"));
    controller->undoEdit();
    EXPECT_EQ(doc().displayTrans().size(), 10);
    EXPECT_EQ(checking().balance(), -1000);
    EXPECT_EQ(SelectedRow(&table()) >= 0, true);
    // Undo leaves the clipboard alone, so the cut rows can still be pasted. The plain text has one
    // line break for each of the two rows, and the name of row 2 stands between tabs.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(kTransactionsPasteboardType)));
    EXPECT_EQ(data->text().count(u'\n'), 2);
    EXPECT_TRUE(data->text().contains(QStringLiteral("\t2\t")));
}

// A pasted row loses its cleared state, because the copy has not been on a statement, but it stays
// voided. The rows go in after the selected one and become the new selection.
TEST_F(RegisterActionsTest, PastedRowsComeUnclearedAfterTheSelectionAndMoveTheBalance) {
    PRTransactionRef cleared = MakeRow(-500, 20240301, "Cleared");
    cleared->setClearState(kReconciled);
    PRTransactionRef voided = MakeRow(-700, 20240302, "Voided");
    voided->setVoided(true);
    addRows({cleared, voided, MakeRow(-100, 20240303, "Last")});
    selectRange(0, 1);
    controller->copy();
    selectRow(2);
    controller->paste();
    EXPECT_EQ(descriptions(),
              (QStringList{QStringLiteral("Cleared"), QStringLiteral("Voided"), QStringLiteral("Last"),
                           QStringLiteral("Cleared"), QStringLiteral("Voided")}));
    EXPECT_EQ(doc().displayTrans()[3]->clearState(), kNotCleared);
    // The balance before is -500 - 100 = -600, as the voided -700 does not count. Pasting adds
    // another -500 and again nothing for the voided row.
    EXPECT_EQ(checking().balance(), -600 - 500);
    QList<int64_t> rows;
    controller->selectedTransactions(&rows);
    EXPECT_EQ(rows, (QList<int64_t>{3, 4}));
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Paste"));
}

TEST_F(RegisterActionsTest, PastingWithoutRegisterRowsChangesNothing) {
    addTenRows();
    QGuiApplication::clipboard()->setText(QStringLiteral("not rows"));
    EXPECT_FALSE(controller->validateAction(QStringLiteral("paste"), nullptr));
    controller->paste();
    auto* data = new QMimeData;
    // The right type with no rows in it gets past a check of the format alone, so paste must also
    // cope with an empty result.
    data->setData(QString::fromLatin1(kTransactionsPasteboardType), "<account></account>");
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    controller->paste();
    EXPECT_EQ(doc().displayTrans().size(), 10);
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
}

// The sum is checked before anything is changed: twice the largest amount less 100 does not fit in
// Money. The refusal leaves rows, balance and undo list as they were and shows one alert.
TEST_F(RegisterActionsTest, PastingRowsThatWouldPassTheLargestBalanceIsRefused) {
    constexpr Money kLarge = std::numeric_limits<Money>::max() - 100;
    addRows({MakeRow(kLarge, 20240301, "Windfall")});
    selectRow(0);
    controller->copy();
    controller->paste();
    EXPECT_EQ(doc().displayTrans().size(), 1);
    EXPECT_EQ(checking().balance(), kLarge);
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].message, QStringLiteral("Can't paste."));
    EXPECT_EQ(
        alerts.alerts[0].moreInfo,
        QStringLiteral("I can't paste the transactions. The balances of an account grow larger than any "
                       "amount can be."));
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
}

// Tidying trims the ends and reduces inner runs of spaces to one. A name of spaces becomes empty
// and is turned down before a step is recorded.
TEST_F(RegisterActionsTest, RenamingGivesEverySelectedRowTheTidiedName) {
    addTenRows();
    selectRange(2, 4);
    controller->renameTransactions(QStringLiteral("   "));
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable()) << "an empty name records nothing";
    controller->renameTransactions(QStringLiteral("  Corner   shop "));
    // Starts one row before the renamed block and ends one after it, to show that the neighbours
    // keep their names.
    EXPECT_EQ(descriptions().mid(1, 5),
              (QStringList{QStringLiteral("1"), QStringLiteral("Corner shop"), QStringLiteral("Corner shop"),
                           QStringLiteral("Corner shop"), QStringLiteral("5")}));
    EXPECT_TRUE(doc().nameStrings().contains(QStringLiteral("Corner shop")));
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Transaction"));
}

// Outside a reconciliation, clicks in the Cleared box go from not cleared to kClearedNow, drawn as
// partially checked, and then to kReconciled.
TEST_F(RegisterActionsTest, CheckBoxClicksToggleTheFlags) {
    addRows({MakeRow(10000, 20240301, "Pay", kTypeDeposit), MakeRow(-2500, 20240302, "Fuel")});
    clickCheckBox(1, kColumnCleared);
    EXPECT_EQ(doc().displayTrans()[1]->clearState(), kClearedNow);
    EXPECT_EQ(model().index(1, kColumnCleared).data(Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::PartiallyChecked);
    clickCheckBox(1, kColumnCleared);
    EXPECT_EQ(doc().displayTrans()[1]->clearState(), kReconciled);
    clickCheckBox(1, kColumnTax);
    EXPECT_TRUE(doc().displayTrans()[1]->tax());
    clickCheckBox(1, kColumnVoid);
    EXPECT_TRUE(doc().displayTrans()[1]->voided());
    // Voiding takes the -2500 out of 10000 - 2500 = 7500. The undo further down takes back the
    // void alone, the last of the four clicks, and so returns to 7500.
    EXPECT_EQ(checking().balance(), 10000);
    EXPECT_EQ(cellText(1, kColumnBalance), QStringLiteral("$100.00"));
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Transaction"));
    controller->undoEdit();
    EXPECT_EQ(checking().balance(), 7500);
}

// The first click on an inactive window is used up by activating it, so a user who just wants the
// window in front changes neither a flag nor the selection.
TEST_F(RegisterActionsTest, AClickIntoAnInactiveWindowOnlyActivatesIt) {
    addTenRows();
    selectRow(1);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(controller->window()->isActiveWindow());

    clickCheckBox(4, kColumnCleared);
    EXPECT_EQ(doc().displayTrans()[4]->clearState(), kNotCleared) << "the box is not ticked";
    EXPECT_EQ(SelectedRow(&table()), 1) << "the selection stays";
    EXPECT_EQ(QApplication::activeWindow(), controller->window());

    clickCheckBox(4, kColumnCleared);
    EXPECT_EQ(doc().displayTrans()[4]->clearState(), kClearedNow) << "the next click acts";
}

// The voided 100 does not count, so the balance is the maximum less 50, and restoring the row
// would pass the limit by 50. The box and the command must both refuse this.
TEST_F(RegisterActionsTest, RestoringAVoidedRowPastTheLargestBalanceIsRefused) {
    constexpr Money kMost = std::numeric_limits<Money>::max();
    PRTransactionRef voided = MakeRow(100, 20240302, "Refund");
    voided->setVoided(true);
    addRows({MakeRow(kMost - 50, 20240301, "Windfall"), voided});
    for (const auto& restore :
         std::initializer_list<std::function<void()>>{[&] { clickCheckBox(1, kColumnVoid); },
                                                      [&] {
                                                          selectRow(1);
                                                          controller->toggleVoid();
                                                      }}) {
        // Emptied for each way of restoring, so that the count of one below belongs to this pass.
        alerts.alerts.clear();
        restore();
        EXPECT_TRUE(voided->voided());
        EXPECT_EQ(checking().balance(), kMost - 50);
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(
            alerts.alerts[0].moreInfo,
            QStringLiteral("I can't restore the voided transaction. The balances of an account grow larger "
                           "than any amount can be."));
        EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
    }
    // Voiding always fits.
    selectRow(0);
    controller->toggleVoid();
    // Both rows are voided now, so nothing counts towards the balance.
    EXPECT_EQ(checking().balance(), 0);
}

TEST_F(RegisterActionsTest, CheckBoxClicksAreRefusedOnALockedRegister) {
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    doc().setLocked(true);
    clickCheckBox(0, kColumnCleared);
    // Calls the handler directly as well, so the lock is tested there and not just in the table's
    // handling of clicks.
    controller->checkboxChanged(0, kColumnVoid);
    doc().setLocked(false);
    EXPECT_EQ(doc().displayTrans()[0]->clearState(), kNotCleared);
    EXPECT_FALSE(doc().displayTrans()[0]->voided());
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
}

// Memo is a column without a box, and row 5 is past the single row. Both calls must return before
// they touch a row or record a step.
TEST_F(RegisterActionsTest, AClickOutsideTheBoxesRecordsNothing) {
    addRows({MakeRow(-2500, 20240302, "Fuel")});
    controller->checkboxChanged(0, kColumnMemo);
    controller->checkboxChanged(5, kColumnTax);
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
}

// Each command is applied to rows 1 and 2, checked against the untouched row 3 and undone. The
// undo lets all four cases share one set of rows, as the next starts with the flags clear again.
TEST_F(RegisterActionsTest, FlagCommandsChangeEverySelectedRowInOneNamedStep) {
    struct Case {
        // A plain function: gcc's vptr check misreads a call through a
        // member function pointer here and stops the sanitizer build.
        void (*command)(PRWindowController&);
        const char* undoName;
        bool (*flag)(const PRTransaction&);
    };
    const Case cases[] = {
        {[](PRWindowController& w) { w.changeCleared(); }, "Undo Cleared Flag",
         [](const PRTransaction& t) { return t.clearState() == kClearedNow; }},
        {[](PRWindowController& w) { w.toggleTax(); }, "Undo Tax Flag",
         [](const PRTransaction& t) { return t.tax(); }},
        {[](PRWindowController& w) { w.toggleVoid(); }, "Undo Void Status",
         [](const PRTransaction& t) { return t.voided(); }},
        {[](PRWindowController& w) { w.highlight(); }, "Undo Highlight",
         [](const PRTransaction& t) { return t.isHighlighted(); }},
    };
    addTenRows();
    for (const Case& c : cases) {
        selectRange(1, 2);
        c.command(*controller);
        EXPECT_EQ(undoTitle(), QString::fromLatin1(c.undoName));
        EXPECT_TRUE(c.flag(*doc().displayTrans()[1]) && c.flag(*doc().displayTrans()[2])) << c.undoName;
        EXPECT_FALSE(c.flag(*doc().displayTrans()[3])) << c.undoName;
        controller->undoEdit();
        EXPECT_FALSE(c.flag(*doc().displayTrans()[1])) << c.undoName;
    }
    selectRange(1, 2);
    controller->highlight();
    // Highlight drops the selection because its colour would otherwise hide the row's new
    // background.
    EXPECT_EQ(SelectedRow(&table()), -1) << "the highlight shows without the selection";
    EXPECT_TRUE(model().index(1, kColumnDescription).data(Qt::BackgroundRole).isValid());
}

// -1000 less the voided -100 is -900, shown with the minus sign after the dollar sign. The second
// toggle needs no new selection, since the first one keeps it.
TEST_F(RegisterActionsTest, VoidingTakesTheAmountOutOfTheBalance) {
    addTenRows();
    selectRange(0, 0);
    controller->toggleVoid();
    EXPECT_EQ(checking().balance(), -900);
    EXPECT_EQ(controller->statusView()->balanceText(), QStringLiteral("$-9.00"));
    controller->toggleVoid();
    EXPECT_EQ(checking().balance(), -1000);
}

// The selection follows the row and not its number: Cherry moves from row 0 to row 2. A second
// click on the same header reverses the order.
TEST_F(RegisterActionsTest, SortingByAHeaderKeepsTheSelection) {
    addRows({MakeRow(-100, 20240301, "Cherry"), MakeRow(-300, 20240302, "Apple"),
             MakeRow(-200, 20240303, "Banana")});
    selectRow(0);
    clickHeader(kColumnDescription);
    EXPECT_EQ(doc().currentColumn(), kColumnDescription);
    EXPECT_EQ(descriptions(),
              (QStringList{QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Cherry")}));
    EXPECT_EQ(SelectedRow(&table()), 2);
    // A running balance makes sense only in the order in which the amounts came, so other sorts
    // leave the column and the status line empty.
    EXPECT_EQ(cellText(0, kColumnBalance), QString()) << "balances show only in date order";
    EXPECT_TRUE(controller->statusView()->balanceText().isNull());
    clickHeader(kColumnDescription);
    EXPECT_FALSE(doc().sortAscending());
    EXPECT_EQ(descriptions().front(), QStringLiteral("Cherry"));
}

// A long list is searched for the kept rows in pieces on several threads:
// rows from every piece, the first and the last among them, stay selected.
TEST_F(RegisterActionsTest, SortingALongListKeepsASelectionSpreadOverIt) {
    constexpr int kRows = 50001;
    for (int i = 0; i < kRows; ++i) {
        // The names count down while the rows are added, so sorting by description moves rows far
        // from where they were. The modulo keeps the dates within 1 to 28 March.
        const QByteArray name = QByteArray::number(kRows - i);
        checking().transactions().append(MakeRow(-100, 20240301 + i % 28, name.constData()));
        checking().updateBalance(-100);
    }
    controller->showAll();
    settle();
    QList<int64_t> picked;
    // Steps of 4999 pick rows 0, 4999 and so on to 49990, eleven in all; the last row, 50000, is
    // added afterwards as the twelfth.
    for (int row = 0; row < kRows; row += 4999) {
        picked.append(row);
    }
    picked.append(kRows - 1);
    QItemSelection selection;
    for (const int64_t row : picked) {
        selection.select(model().index(int(row), 0), model().index(int(row), kColumnCount - 1));
    }
    table().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    settle();
    // Remembers the rows themselves, since their numbers no longer apply after the sort.
    const PRTransactionList kept = controller->selectedTransactions();
    ASSERT_EQ(kept.size(), picked.size());
    clickHeader(kColumnDescription);
    ASSERT_EQ(doc().currentColumn(), kColumnDescription);
    QList<int64_t> expected;
    const PRTransactionList& shown = doc().displayTrans();
    // Looks up the kept rows in the new order and so works out the expected numbers independently
    // of the table's selection.
    for (qsizetype row = 0; row < shown.size(); ++row) {
        if (kept.contains(shown[row])) {
            expected.append(row);
        }
    }
    ASSERT_EQ(expected.size(), kept.size());
    QList<int64_t> selected;
    for (const QModelIndex& index : table().selectionModel()->selectedRows()) {
        selected.append(index.row());
    }
    // Qt does not promise an order for selectedRows, while expected is ascending.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, expected);
}

// An exception to keeping the selection: row 2 is selected before the change of column, and
// afterwards row 0 is.
TEST_F(RegisterActionsTest, FromPaymentToDepositTheFirstRowIsSelected) {
    addRows({MakeRow(-100, 20240301, "A"), MakeRow(-300, 20240302, "B"), MakeRow(200, 20240303, "C")});
    clickHeader(kColumnPayment);
    selectRow(2);
    clickHeader(kColumnDeposit);
    EXPECT_EQ(SelectedRow(&table()), 0);
}

TEST_F(RegisterActionsTest, TheBalanceColumnDoesNotSort) {
    addTenRows();
    clickHeader(kColumnBalance);
    EXPECT_EQ(doc().currentColumn(), kColumnDate);
    // A Qt header can move its sort indicator on a click by itself, so it is checked apart from
    // the document's column.
    EXPECT_EQ(table().horizontalHeader()->sortIndicatorSection(), kColumnDate);
}

// In date order the letters must leave Cherry selected; once the list is sorted by description,
// the same letters find Banana.
TEST_F(RegisterActionsTest, TypeSelectWorksOnlyInTextSorts) {
    addRows({MakeRow(-100, 20240301, "Cherry"), MakeRow(-300, 20240302, "Apple"),
             MakeRow(-200, 20240303, "Banana")});
    selectRow(0);
    QTest::keyClicks(&table(), QStringLiteral("ba"));
    QElapsedTimer sinceTyping;
    // Started after the last key, so the wait below covers the full typing interval. Within that
    // interval Qt would join both inputs to "baba", which matches no row.
    sinceTyping.start();
    EXPECT_EQ(SelectedRow(&table()), 0) << "no type-select in date order";
    clickHeader(kColumnDescription);
    // The next letters start a new search only once the typing interval has passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sinceTyping.elapsed() > QApplication::keyboardInputInterval(); },
                                QApplication::keyboardInputInterval() + 5000));
    QTest::keyClicks(&table(), QStringLiteral("ba"));
    EXPECT_EQ(descriptions()[size_t(SelectedRow(&table()))], QStringLiteral("Banana"));
}

// Each search works on the rows still shown: "coffee" leaves two and "beans" one of those. "rent"
// then misses although the account has such a row, because that row is no longer shown. An empty
// search changes nothing.
TEST_F(RegisterActionsTest, QuickFindNarrowsTheShownRowsAndShowAllBringsThemBack) {
    addRows({MakeRow(-100, 20240301, "Coffee shop"), MakeRow(-300, 20240302, "Rent"),
             MakeRow(-200, 20240303, "Coffee beans")});
    controller->quickFind(QString());
    EXPECT_EQ(doc().displayTrans().size(), 3);
    controller->quickFind(QStringLiteral("coffee"));
    EXPECT_EQ(doc().displayTrans().size(), 2);
    EXPECT_EQ(controller->statusView()->countText(), QStringLiteral("Showing 2 of 3 transactions"));
    // The balance belongs to the whole account, so it is left out while only some rows are shown.
    EXPECT_TRUE(controller->statusView()->balanceText().isNull());
    controller->quickFind(QStringLiteral("beans"));
    EXPECT_EQ(descriptions(), QStringList{QStringLiteral("Coffee beans")});
    controller->quickFind(QStringLiteral("rent"));
    EXPECT_EQ(descriptions(), QStringList{QStringLiteral("Coffee beans")}) << "a miss leaves the rows shown";
    controller->showAll();
    EXPECT_EQ(doc().displayTrans().size(), 3);
    EXPECT_EQ(SelectedRow(&table()), 0);
    // The criteria are shared by the whole process and would carry over into the next test.
    PRFindCriteria::sharedInstance().reset();
}

// The memo is still being edited when the switch is clicked. It must be committed to the checking
// row before savings takes over the table, or the text would be lost or land in the wrong account.
TEST_F(RegisterActionsTest, TheToolbarSwitchShowsTheOtherAccountAndCommitsTheCellFirst) {
    addRows({MakeRow(-100, 20240301, "In checking")});
    addRows({MakeRow(5000, 20240301, "In savings", kTypeDeposit)}, false);
    doubleClickCell(0, kColumnMemo);
    type(QStringLiteral("typed before the switch"));
    KLToolbarSegments* segments = controller->accountSwitch();
    ASSERT_NE(segments, nullptr);
    ASSERT_TRUE(segments->isVisible());
    // Starts 4 pixels past the end of the first tab, so the centre of this small rectangle lies
    // inside the second one.
    const QRect savingsTab(int(segments->tabWidths()[0]) + 4, 0, 10, segments->height());
    QTest::mouseClick(segments, Qt::LeftButton, {}, savingsTab.center());
    settle();
    EXPECT_FALSE(doc().showChecking());
    EXPECT_EQ(descriptions(), QStringList{QStringLiteral("In savings")});
    EXPECT_EQ(checking().transactions().front()->memo(), QStringLiteral("typed before the switch"));
    EXPECT_EQ(controller->statusView()->balanceText(), QStringLiteral("$50.00"));

    // Undoing the memo shows checking again.
    controller->undoEdit();
    EXPECT_TRUE(doc().showChecking());
    EXPECT_EQ(segments->selectedTabIndex(), 0);
    // The memo goes back to having no value at all, which is not the same as an empty text.
    EXPECT_FALSE(checking().transactions().front()->memo().has_value());
}

TEST_F(RegisterActionsTest, TheToolbarSearchFieldFindsAsTheReturnKeyIsPressed) {
    addRows({MakeRow(-100, 20240301, "Coffee shop"), MakeRow(-300, 20240302, "Rent")});
    QWidget* field = controller->toolbarView()->viewForAction(QStringLiteral("quickFind"));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("rent"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(descriptions(), QStringList{QStringLiteral("Rent")});
    PRFindCriteria::sharedInstance().reset();
}

TEST_F(RegisterActionsTest, TheHighlightToolWorksOnTheSelectedRowsOnly) {
    addRows({MakeRow(-100, 20240301, "Coffee shop"), MakeRow(-300, 20240302, "Rent")});
    KLToolbarView* toolbar = controller->toolbarView();
    const auto toolEnabled = [toolbar] {
        const ToolbarToolRecord* tool = toolbar->toolForAction(QStringLiteral("highlight"));
        // A tool that is not found counts as disabled; the check after selecting a row would then
        // fail and show it.
        return tool && tool->isEnabled;
    };
    table().clearSelection();
    settle();
    EXPECT_FALSE(toolEnabled());
    selectRow(1);
    EXPECT_TRUE(toolEnabled());
    controller->toolbarAction(QStringLiteral("highlight"), toolbar);
    EXPECT_TRUE(doc().displayTrans()[1]->isHighlighted());
    EXPECT_FALSE(doc().displayTrans()[0]->isHighlighted());
}

// Both the status line and the table must answer by the new setting at once. When it is off, the
// model gives no colour of its own, so the view's normal text colour applies.
TEST_F(RegisterActionsTest, RedBalancesFollowThePreference) {
    addRows({MakeRow(-100, 20240301, "Overdrawn")});
    PRPreferences& prefs = PRPreferences::sharedInstance();
    prefs.setRedNegatives(true);
    EXPECT_TRUE(controller->statusView()->balanceIsRed());
    EXPECT_EQ(model().index(0, kColumnBalance).data(Qt::ForegroundRole).value<QBrush>().color(), g_redColor);
    prefs.setRedNegatives(false);
    EXPECT_FALSE(controller->statusView()->balanceIsRed());
    EXPECT_FALSE(model().index(0, kColumnBalance).data(Qt::ForegroundRole).isValid());
}

// Turned on or off in the preferences, the status line's balance changes
// colour on the screen at once, with the table's, not at the next edit.
TEST_F(RegisterActionsTest, TheStatusLineRedrawsWhenRedBalancesAreTurnedOnOrOff) {
    addRows({MakeRow(-100, 20240301, "Overdrawn")});
    PRStatusView& status = *controller->statusView();
    const auto redOnScreen = [&status] {
        const QImage shown = testing_support::OnScreen(status, status.rect());
        int red = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // Counts a pixel when its red exceeds both green and blue by more than 80. Greys
                // have nearly equal parts and are left out, while the softer edges of red letters
                // may still count.
                red += c.red() > c.green() + 80 && c.red() > c.blue() + 80;
            }
        }
        return red;
    };
    // The screen's gradient may differ from a fresh drawing by a level.
    const auto shownAsDrawn = [&status] {
        const QImage shown = testing_support::OnScreen(status, status.rect());
        const QImage drawn = testing_support::DrawnNow(status, status.rect());
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor a = shown.pixelColor(x, y);
                const QColor b = drawn.pixelColor(x, y);
                // Adds up the differences of the three colour parts; a total of up to 6 passes as
                // the same colour.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                        std::abs(a.blue() - b.blue()) >
                    6) {
                    return false;
                }
            }
        }
        return shown.size() == drawn.size();
    };
    // Waits for the first drawing to reach the screen. Counting red before that could give 0 just
    // because nothing had been drawn yet.
    ASSERT_TRUE(testing_support::Eventually(shownAsDrawn, 10000));
    ASSERT_EQ(redOnScreen(), 0);
    PRPrefController& preferences = PRPrefController::sharedInstance();
    preferences.showPreferences();
    // Uses the real box in the preferences window, so the way from the click to the redrawn status
    // line is tested as a whole.
    preferences.window()->redNegativesBox->click();
    ASSERT_TRUE(PRPreferences::sharedInstance().redNegatives());
    EXPECT_TRUE(testing_support::Eventually([&] { return redOnScreen() > 0; }, 10000));
    preferences.window()->redNegativesBox->click();
    EXPECT_TRUE(testing_support::Eventually([&] { return redOnScreen() == 0; }, 10000));
    preferences.window()->close();
}

// A shortcut must have its command validated at the moment of the key press, as the state may have
// changed since a menu was last opened.
TEST_F(RegisterActionsTest, MenuShortcutsAreCheckedBeforeTheyAct) {
    menu_bar_factory::build(controller->window(), RegisterMenuBarSpec(FrameworkMenuBarSpec()));
    addTenRows();
    selectRow(4);
    QTest::keyClick(&table(), Qt::Key_K, Qt::ControlModifier);
    settle();
    EXPECT_EQ(doc().displayTrans()[4]->clearState(), kClearedNow);
    doc().setLocked(true);
    QTest::keyClick(&table(), Qt::Key_K, Qt::ControlModifier);
    settle();
    doc().setLocked(false);
    // The lock was on for the second Ctrl+K; had it acted, the row would have moved on from
    // kClearedNow.
    EXPECT_EQ(doc().displayTrans()[4]->clearState(), kClearedNow);
    table().clearSelection();
    settle();
    QTest::keyClick(&table(), Qt::Key_T, Qt::ControlModifier);
    settle();
    // New Transaction needs no selection, so the count goes from 10 to 11.
    EXPECT_EQ(checking().transactions().size(), 11) << "New Transaction";
}

// Paste's validation asks what the clipboard holds; only its own shortcut
// validates it, never a key of a word typed into the table or a cell.
TEST_F(RegisterActionsTest, OnlyPasteItsShortcutValidatesPaste) {
    QMenuBar* bar =
        menu_bar_factory::build(controller->window(), RegisterMenuBarSpec(FrameworkMenuBarSpec()));
    QAction* paste = nullptr;
    for (QAction* item : bar->findChildren<QAction*>()) {
        // Found by the action it carries and not by its title, so a change of wording does not
        // matter.
        if (menu_bar_factory::actionOf(item) == QLatin1String(edit_command::kPaste)) {
            paste = item;
        }
    }
    ASSERT_NE(paste, nullptr);
    addTenRows();
    // A validation would find no rows on the clipboard and disable the item.
    QGuiApplication::clipboard()->setText(QStringLiteral("not rows"));
    struct Case {
        const char* name;
        std::function<void()> keys;
        bool validated;
    };
    // The last member says whether Paste is expected to be validated. That is true for plain
    // Ctrl+V alone; the same letter with other modifiers, or inside a typed word, must not ask the
    // clipboard.
    const Case cases[] = {
        {"v", [&] { press(Qt::Key_V); }, false},
        {"Shift+V", [&] { press(Qt::Key_V, Qt::ShiftModifier); }, false},
        {"Ctrl+Shift+V", [&] { press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); }, false},
        {"Alt+V", [&] { press(Qt::Key_V, Qt::AltModifier); }, false},
        {"Ctrl+V", [&] { press(Qt::Key_V, Qt::ControlModifier); }, true},
        {"typing into a cell",
         [&] {
             doubleClickCell(3, kColumnDescription);
             // Selects the old name in the cell, so the typed words replace it.
             QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
             type(QStringLiteral("Movie vivid"));
             press(Qt::Key_Return);
             EXPECT_EQ(cellText(3, kColumnDescription), QStringLiteral("Movie vivid"));
         },
         false},
    };
    for (const Case& c : cases) {
        selectRow(5);
        // Enabled again for each case, so that an item found disabled afterwards proves a
        // validation took place in this one.
        paste->setEnabled(true);
        c.keys();
        // A plain letter may have opened a cell editor; Escape closes it before the next case.
        if (table().isEditing()) {
            press(Qt::Key_Escape);
        }
        EXPECT_EQ(paste->isEnabled(), !c.validated) << c.name;
        EXPECT_EQ(doc().displayTrans().size(), 10) << c.name;
    }
}

// Escape closes a menu and leaves the keyboard focus on the menu bar, outside
// the register's views: the window's commands must still be found.
TEST_F(RegisterActionsTest, CommandsStayReachableAfterAMenuIsClosedWithEscape) {
    QMenuBar* bar =
        menu_bar_factory::build(controller->window(), RegisterMenuBarSpec(FrameworkMenuBarSpec()));
    addTenRows();
    QAction* transactionMenu = nullptr;
    for (QAction* action : bar->actions()) {
        // The menu is known by its object name, which does not depend on the title shown.
        if (action->menu() && action->menu()->objectName() == QLatin1String(kTransactionMenuName)) {
            transactionMenu = action;
        }
    }
    ASSERT_NE(transactionMenu, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(transactionMenu).center());
    settle();
    QMenu* open = transactionMenu->menu();
    ASSERT_TRUE(open->isVisible());
    QTest::keyClick(open, Qt::Key_Escape);
    settle();
    ASSERT_FALSE(open->isVisible());
    // Qt may report no focus widget at all; the keys then go to the window itself.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : controller->window();

    menu_bar_factory::validateMenu(open, controller->window());
    for (QAction* item : open->actions()) {
        // Compares the title without its mnemonic mark, which would otherwise make the texts
        // differ.
        if (mnemonics::plainText(item->text()) == QStringLiteral("New Transaction")) {
            EXPECT_TRUE(item->isEnabled()) << "focus on " << focus->metaObject()->className();
        }
    }
    QTest::keyClick(focus, Qt::Key_T, Qt::ControlModifier);
    settle();
    EXPECT_EQ(checking().transactions().size(), 11)
        << "Ctrl+T with the focus on " << focus->metaObject()->className();
    // The new row may be open for editing, and its editor would take Ctrl+Z for its own text.
    // Escape ends that, so the key reaches the register's undo.
    if (table().isEditing()) {
        press(Qt::Key_Escape);
    }
    // Puts the focus on the menu bar outright, since where Escape left it can differ. The undo
    // must take back the new row from there too.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(checking().transactions().size(), 10) << "Ctrl+Z with the focus on the menu bar";
}

// A locked register still allows Copy, which changes nothing, but refuses commands that change it.
// While reconciling, Find, the account switch and the editing of balances are off, whereas
// Transfer stays available.
TEST_F(RegisterActionsTest, CommandsFollowTheRegistersState) {
    addTenRows();
    const auto enabled = [this](const char* action) {
        return controller->validateAction(QString::fromLatin1(action), nullptr);
    };
    table().clearSelection();
    EXPECT_FALSE(enabled("copy"));
    EXPECT_FALSE(enabled("delete"));
    EXPECT_TRUE(enabled("addTransaction"));
    // The ten rows were added behind the document's back, so it does not count as changed.
    EXPECT_FALSE(enabled("saveDocument")) << "nothing to save";
    selectRow(1);
    EXPECT_TRUE(enabled("copy"));
    EXPECT_TRUE(enabled("toggleVoid"));
    doc().setLocked(true);
    EXPECT_TRUE(enabled("copy"));
    EXPECT_FALSE(enabled("toggleVoid"));
    EXPECT_FALSE(enabled("addTransaction"));
    EXPECT_FALSE(enabled("reconcile"));
    doc().setLocked(false);
    // Set directly, without a controller's begin, because validation reads the flag from the
    // document. It is cleared at the end so the window does not close in the middle of a
    // reconciliation.
    doc().setReconciling(true);
    EXPECT_FALSE(enabled("find"));
    EXPECT_FALSE(enabled("switchToSavings"));
    EXPECT_FALSE(enabled("editBalances"));
    EXPECT_TRUE(enabled("transfer"));
    doc().setReconciling(false);
}

}  // namespace
}  // namespace register_testing
