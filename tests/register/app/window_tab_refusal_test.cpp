// A cell being typed when another tab is chosen is committed while its own
// tab is in front: a refusal of its text shows over that tab, the strips
// marking it, and once it is answered the tab stays in front with the
// keyboard in the cell, to correct it. Corrected, the tab change goes on.

#include "shell/toolbar/toolbar_view.h"
#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/event_waits.h"

#include <QApplication>
#include <QLineEdit>

#include <functional>
#include <ostream>

namespace register_testing {
namespace {

struct RefusalCase;

class TabRefusalTest : public WindowTabsTest, public testing::WithParamInterface<RefusalCase> {
  public:
    using WindowTabsTest::clickTab;

  protected:
    // Tabs A and B, A in front with "2/30/2026" typed into its first Date cell.
    void typeImpossibleDateInFirstTab() {
        openTabs({QStringLiteral("A"), QStringLiteral("B")});
        clickTab(windows[1], 0);
        ASSERT_TRUE(testing_support::Eventually([&] { return QApplication::activeWindow() == windows[0]; }));
        doubleClickCell(firstTable(), 0, kColumnDate);
        ASSERT_NE(editor(), nullptr);
        QTest::keyClicks(editor(), QStringLiteral("2/30/2026"));
    }

    PRTableView& firstTable() const { return *controllerOf(windows[0])->transactionTable(); }
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(firstTable().currentEditor()); }

    // The refused text waits in its cell with the keyboard in it; thrown
    // away afterwards, for the windows to close.
    void expectTheTextKeptInItsCell() {
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(editor()->text(), QStringLiteral("2/30/2026"));
        EXPECT_TRUE(testing_support::Eventually([&] { return QApplication::focusWidget() == editor(); }));
        firstTable().abortEditing();
    }
};

struct RefusalCase {
    const char* way;
    // Chooses the second tab while the first is in front.
    std::function<void(TabRefusalTest& test, const QList<QMainWindow*>& windows)> chooseSecond;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.way;
}

const RefusalCase kCases[] = {
    {"Ctrl+Tab",
     [](TabRefusalTest&, const QList<QMainWindow*>& windows) {
         QTest::keyClick(windows[0]->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
     }},
    {"Ctrl+PgDown",
     [](TabRefusalTest&, const QList<QMainWindow*>& windows) {
         QTest::keyClick(windows[0]->windowHandle(), Qt::Key_PageDown, Qt::ControlModifier);
     }},
    {"a click on the tab",
     [](TabRefusalTest& test, const QList<QMainWindow*>& windows) { test.clickTab(windows[0], 1); }},
};

// What the user sees when the refusal comes.
struct AtTheRefusal {
    QString message;
    QList<QMainWindow*> shown;
    int markedTab = -1;
    // The changed mark in the title.
    bool changed = true;
};

TEST_P(TabRefusalTest, ARefusedCellIsToldOverItsOwnTabAndKeptForCorrection) {
    ASSERT_NO_FATAL_FAILURE(typeImpossibleDateInFirstTab());
    PRWindowController* first = controllerOf(windows[0]);
    const PRTransactionRef row = first->document()->displayTrans().front();
    const DayIndex dateBefore = row->date();

    std::vector<AtTheRefusal> refusals;
    SetRegisterAlertHandler([&](const QString& message, const QString&, const QStringList&) {
        refusals.push_back(
            {message, shownWindows(), StripBar(windows[0])->currentIndex(), windows[0]->isWindowModified()});
        return int64_t(0);
    });
    GetParam().chooseSecond(*this, windows);
    Settle();

    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].message, QStringLiteral("Invalid date."));
    EXPECT_EQ(refusals[0].shown, QList<QMainWindow*>{windows[0]}) << "the refusal shows over its own tab";
    EXPECT_EQ(refusals[0].markedTab, 0) << "and the strip marks that tab";
    EXPECT_FALSE(refusals[0].changed) << "nothing has changed";

    // Once answered, the tab stays, the keyboard in the cell with the text.
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[0]});
    EXPECT_EQ(StripBar(windows[0])->currentIndex(), 0);
    EXPECT_EQ(window_tabbing::tabGroup(windows[0])->selectedWindow(), windows[0]);
    ASSERT_NE(editor(), nullptr) << "the refused text stays in its cell";
    EXPECT_EQ(editor()->text(), QStringLiteral("2/30/2026"));
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_TRUE(testing_support::Eventually([&] { return QApplication::focusWidget() == editor(); }))
        << "the keyboard is in the cell to correct";
    EXPECT_EQ(row->date(), dateBefore);

    // Typing goes on in the cell; corrected, the change of tab goes on.
    editor()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2/28/2026"));
    GetParam().chooseSecond(*this, windows);
    Settle();
    EXPECT_EQ(refusals.size(), 1u);
    EXPECT_EQ(row->date(), 20260228);
    EXPECT_TRUE(testing_support::Eventually([&] {
        return shownWindows() == QList<QMainWindow*>{windows[1]};
    })) << "the tab chosen comes forward";
    EXPECT_EQ(editor(), nullptr);
    SetRegisterAlertHandler({});
}

// A tab the program brings forward (a document opened again, the Window
// menu's own steps) comes forward once the refusal is answered; the refused
// text waits in its cell, open for correction when its tab comes back.
TEST_F(TabRefusalTest, ATabTheProgramBringsForwardComesWithTheRefusedTextKept) {
    ASSERT_NO_FATAL_FAILURE(typeImpossibleDateInFirstTab());
    QStringList refusals;
    SetRegisterAlertHandler([&](const QString& message, const QString&, const QStringList&) {
        refusals << message;
        return int64_t(0);
    });

    window_tabbing::makeKeyAndOrderFront(windows[1]);
    Settle();
    EXPECT_EQ(refusals, QStringList{QStringLiteral("Invalid date.")});
    EXPECT_TRUE(
        testing_support::Eventually([&] { return shownWindows() == QList<QMainWindow*>{windows[1]}; }));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), QStringLiteral("2/30/2026"));

    clickTab(windows[1], 0);
    ASSERT_TRUE(
        testing_support::Eventually([&] { return shownWindows() == QList<QMainWindow*>{windows[0]}; }));
    EXPECT_EQ(refusals.size(), 1) << "going behind and coming back commit nothing";
    expectTheTextKeptInItsCell();
    SetRegisterAlertHandler({});
}

// A quit asked from another tab while a refused text waits in a hidden one:
// its tab comes forward, the refusal shows over it, and the quit is called
// off with the text still in its cell and the keyboard in it.
TEST_F(TabRefusalTest, AQuitWithARefusedTextInAHiddenTabBringsItForwardAndStays) {
    ASSERT_NO_FATAL_FAILURE(typeImpossibleDateInFirstTab());
    window_tabbing::makeKeyAndOrderFront(windows[1]);
    Settle();
    ASSERT_TRUE(
        testing_support::Eventually([&] { return shownWindows() == QList<QMainWindow*>{windows[1]}; }));
    ASSERT_NE(editor(), nullptr);
    QList<QList<QMainWindow*>> shownAtRefusal;
    SetRegisterAlertHandler([&](const QString&, const QString&, const QStringList&) {
        shownAtRefusal.append(shownWindows());
        return int64_t(0);
    });

    QTest::keyClick(windows[1]->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    Settle();

    EXPECT_EQ(shownAtRefusal, QList<QList<QMainWindow*>>{{windows[0]}}) << "told over its own tab";
    EXPECT_FALSE(app->quitCoordinator().isQuitting());
    EXPECT_EQ(KLDocumentWC::openControllers().size(), 2);
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[0]});
    expectTheTextKeptInItsCell();
    SetRegisterAlertHandler({});
}

INSTANTIATE_TEST_SUITE_P(EveryWay, TabRefusalTest, testing::ValuesIn(kCases));

}  // namespace
}  // namespace register_testing
