/*
 * Drives the KLWindowTabs bar with simulated clicks, drags, drops and resizes, and checks what it
 * lays out, draws and reports back. A fake delegate supplies the tabs and records the calls it
 * gets, and the tests compare those records with the bar's state and with pixels grabbed from it.
 * The fixture puts a new bar into a host widget; a test sets the fake's answers, calls Load and
 * then sends events. Unless the delegate gives a width, a tab is 200 wide and the first left-hand
 * one starts at 10, which explains most coordinates below.
 */
#include "shell/tabs/window_tabs.h"

#include "foundation/environment/kernel.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include <optional>
#include <utility>
#include <vector>

namespace {

class FakeTabsDelegate : public KLWindowTabsDelegate {
  public:
    // visible, right and lock matter only while the matching answers flag of the delegate is on;
    // closable is answered without such a flag.
    struct Tab {
        QString id;
        QString name;
        bool visible = true;
        bool right = false;
        // The tests use 0 for no icon, and 1 and 2 for two icons that look different.
        int lock = 0;
        bool closable = true;
    };

    // The number in an id is the tab's first place in the list. The id stays with the tab when the
    // list is reordered, so a test can tell which one moved.
    explicit FakeTabsDelegate(int count) {
        for (int i = 0; i < count; ++i) {
            tabs.push_back({QStringLiteral("id%1").arg(i), QStringLiteral("Tab %1").arg(i)});
        }
    }

    uint64_t numberOfTabsInTabView(KLWindowTabs&) override { return tabs.size(); }
    QString identifierOfTabAtIndex(KLWindowTabs&, uint64_t index) override { return tabs[index].id; }
    QString nameOfTab(KLWindowTabs&, const QString& id) override { return find(id).name; }
    void selectTab(KLWindowTabs&, const QString& id) override { selected.append(id); }
    bool canCloseTab(KLWindowTabs&, const QString& id) override { return find(id).closable; }
    void closeTab(KLWindowTabs&, const QString& id) override { closed.append(id); }

    // The optional calls come in pairs: the has function says whether the delegate answers at all,
    // the other gives the answer. The flags start off, so a test turns on just the features it is
    // about.
    bool hasIsTabVisible() const override { return answersVisible; }
    bool isTabVisible(KLWindowTabs&, const QString& id) override { return find(id).visible; }
    bool hasIsTabFlushRight() const override { return answersFlush; }
    bool isTabFlushRight(KLWindowTabs&, const QString& id) override { return find(id).right; }
    bool hasIsTabLocked() const override { return answersLocked; }
    int isTabLocked(KLWindowTabs&, const QString& id) override { return find(id).lock; }
    bool hasDragTabs() const override { return answersDrag; }
    bool canDragTabsInTabView(KLWindowTabs&) override { return dragAllowed; }
    // Records the move and, with reorderOnMove set, changes the list and reloads the bar from
    // inside the call, while the bar is still reporting the drop.
    void didDragTab(KLWindowTabs& bar, const QString& id, uint64_t to) override {
        moves.emplace_back(id, to);
        if (reorderOnMove) {
            const auto from =
                std::find_if(tabs.begin(), tabs.end(), [&](const Tab& tab) { return tab.id == id; });
            // A copy, because the erase below ends the life of the element that the iterator
            // points to.
            const Tab moved = *from;
            tabs.erase(from);
            // The target counts places after the removal: id0 of three moved to 1 leaves id1, id2
            // and goes in between them, giving id1, id0, id2.
            tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(to), moved);
            bar.reloadTabs();
        }
    }
    bool hasDoubleClickedTab() const override { return true; }
    void doubleClickedTab(KLWindowTabs&, const QString& id) override { doubleClicked.append(id); }
    bool hasContextMenuForTab() const override { return answersMenu; }
    // Keeps the id as it was asked, including nullopt for a point with no tab. The menu stays the
    // fake's own, so callers must not delete it.
    QMenu* contextMenuForTab(KLWindowTabs&, const std::optional<QString>& id) override {
        menuAskedFor.push_back(id);
        return &menu;
    }
    bool hasDragPasteboard() const override { return answersDrops; }
    QStringList typesForDragIntoTabView(KLWindowTabs&) override { return {QStringLiteral("text/plain")}; }
    bool canDragPasteboard(KLWindowTabs&, const QMimeData&, const QString& id) override {
        return id == dropTab;
    }
    bool didDragPasteboard(KLWindowTabs&, const QMimeData&, const QString& id) override {
        // Recorded before the answer is worked out, so a drop on a refusing tab would show up in
        // the list too.
        dropped.append(id);
        return id == dropTab;
    }
    // A width of 0 means that the delegate has no say and the bar uses its own 200.
    bool hasTabWidth() const override { return width > 0; }
    double tabWidthInTabView(KLWindowTabs&) override { return width; }

    // The id must be in the list: for an unknown one the search ends at end(), which must not be
    // dereferenced.
    const Tab& find(const QString& id) const {
        return *std::find_if(tabs.begin(), tabs.end(), [&](const Tab& tab) { return tab.id == id; });
    }

    std::vector<Tab> tabs;
    bool answersVisible = false;
    bool answersFlush = false;
    bool answersLocked = false;
    bool answersDrag = false;
    bool dragAllowed = true;
    bool reorderOnMove = false;
    bool answersMenu = false;
    bool answersDrops = false;
    double width = 0;
    QString dropTab;
    QStringList selected;
    QStringList closed;
    QStringList doubleClicked;
    QStringList dropped;
    std::vector<std::pair<QString, uint64_t>> moves;
    std::vector<std::optional<QString>> menuAskedFor;
    QMenu menu;
};

class WindowTabsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KLKernel::sharedInstance();  // the fonts the bar draws with
        // A double click on a widget without a window leaves QTest's button
        // held, and every later move would be a drag: start with none held.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            QWidget idle;
            QTest::mouseRelease(&idle, Qt::LeftButton);
        }
        // The appearance is a global shared with other tests. It is set to light here, since the
        // expected colours depend on it, and TearDown puts the old value back.
        savedDarkMode_ = g_darkMode;
        g_darkMode = 0;
        host.resize(900, 60);
        // A child of host, which deletes it together with the fixture.
        bar = new KLWindowTabs(&host);
        bar->setGeometry(0, 0, 800, 23);
    }
    void TearDown() override { g_darkMode = savedDarkMode_; }

    // The width is set before the reload, so the first layout a test sees is already the one for
    // that width. The delegate must live as long as the bar may ask it.
    void Load(FakeTabsDelegate& delegate, int width) {
        bar->resize(width, 23);
        bar->setDelegate(&delegate);
        bar->reloadTabs();
    }
    // Needed where a test relies on hovering or on real paint events. A failed wait leaves only
    // this helper; the calling test goes on.
    void ShowActive() {
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    // One entry for each tab the bar shows, in its order; -1 stands for a tab that found no place.
    std::vector<double> Positions() const {
        std::vector<double> positions;
        for (int64_t i = 0; i < bar->numberOfTabs(); ++i) {
            positions.push_back(bar->positionForTab(i));
        }
        return positions;
    }
    QStringList MenuTitles() const {
        QStringList titles;
        for (QAction* item : bar->overflowButton()->menu()->actions()) {
            titles.append(item->text());
        }
        return titles;
    }
    // Presses at from, moves through via to to and releases there.
    void DragTab(QPoint from, QPoint via, QPoint to) {
        // A move of 3 points still counts as a click, so via and to have to lead farther from the
        // press than that for a drag to begin.
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, via);
        QTest::mouseMove(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    }
    // The grab paints the bar anew, even when it is not on screen, so a changed colour or answer
    // shows without a repaint in between. The coordinates are image pixels, equal to the bar's
    // points at a device pixel ratio of 1.
    QColor Pixel(int x, int y) const { return bar->grab().toImage().pixelColor(x, y); }
    static QPoint Centre(const QRectF& rect) { return rect.center().toPoint(); }

    QWidget host;
    KLWindowTabs* bar = nullptr;

  private:
    uint8_t savedDarkMode_ = 0;
};

TEST_F(WindowTabsTest, TabsThatDoNotFitGoToThePullDown) {
    struct Case {
        int count;
        int rightTabs;
        int width;
        std::vector<double> positions;
        QStringList listed;
    };
    // In 500, left-hand tabs take 10 to 210 and 210 to 410; a third would end at 610, so it is
    // listed. Flush-right tabs end 42 before the right edge: 500 - 42 - 200 = 258, which leaves no
    // room for a second left-hand tab ending at 410. In 200 a flush-right tab would start at -42
    // and a left-hand one end at 210, so nothing is placed.
    const std::vector<Case> cases = {
        {4, 0, 500, {10, 210, -1, -1}, {"Tab 2", "Tab 3"}},
        {3, 1, 500, {10, -1, 258}, {"Tab 1"}},
        {3, 0, 800, {10, 210, 410}, {}},
        // Flush-right tabs that would reach past the left end are listed too.
        {2, 2, 300, {-1, 58}, {"Tab 0"}},
        {3, 1, 200, {-1, -1, -1}, {"Tab 0", "Tab 1", "Tab 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.count << " tabs, " << c.rightTabs << " right, width " << c.width);
        FakeTabsDelegate delegate(c.count);
        delegate.answersFlush = true;
        // The last rightTabs tabs become flush-right: with 3 tabs and 1 of them right, just index
        // 2.
        for (int i = c.count - c.rightTabs; i < c.count; ++i) {
            delegate.tabs[i].right = true;
        }
        Load(delegate, c.width);
        EXPECT_EQ(Positions(), c.positions);
        // isHidden gives the button's own state. The host is not shown here, so isVisible would be
        // false in either case.
        EXPECT_EQ(bar->overflowButton()->isHidden(), c.listed.isEmpty());
        if (!c.listed.isEmpty()) {
            EXPECT_EQ(MenuTitles(), c.listed);
            EXPECT_EQ(bar->overflowButton()->text(), QStringLiteral("\u273D"));
        }
        // The delegate ends with this pass while the bar goes on to the next, so the bar has to
        // let go of it first.
        bar->setDelegate(nullptr);
    }
}

TEST_F(WindowTabsTest, ALayoutCountsOnlyTheTabsItPlaces) {
    FakeTabsDelegate delegate(3);
    delegate.answersFlush = true;
    delegate.tabs[2].right = true;
    Load(delegate, 800);
    EXPECT_EQ(bar->lastLeftTab(), 1);
    EXPECT_EQ(bar->firstRightTab(), 2);
    // Narrower, no left-hand tab fits any more.
    bar->resize(300, 23);
    // A hidden widget gets its resize event only when it is shown, so the new layout is asked for
    // directly. The flush-right tab now takes 58 to 258 and a left-hand one would need 10 to 210,
    // so the last left tab must fall back to -1 instead of keeping the 1 of the wider layout.
    bar->updateTrackingAreas();
    EXPECT_EQ(Positions(), (std::vector<double>{-1, -1, 58}));
    EXPECT_EQ(bar->lastLeftTab(), -1);
    EXPECT_EQ(bar->firstRightTab(), 2);
}

TEST_F(WindowTabsTest, EveryListedTabCanBeChosenFromThePullDown) {
    FakeTabsDelegate delegate(3);
    delegate.answersFlush = true;
    delegate.tabs[2].right = true;
    Load(delegate, 200);
    // With no tab placed, the item index equals the tab index. The same actions are read again
    // after the trigger, so choosing an item has to move the check mark and not rebuild the menu.
    const QList<QAction*> items = bar->overflowButton()->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0]->isChecked());
    items[2]->trigger();
    EXPECT_EQ(delegate.selected, QStringList{"id2"});
    EXPECT_EQ(bar->currentTab(), 2);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[2]->isChecked());
}

TEST_F(WindowTabsTest, TheSameOverflowKeepsItsMenu) {
    FakeTabsDelegate delegate(4);
    delegate.tabs[3].name = QStringLiteral("Fish & Chips");
    Load(delegate, 500);
    // Shown, so that each resize below reaches the bar at once.
    host.show();
    const QList<QAction*> before = bar->overflowButton()->menu()->actions();
    // The third tab needs 610, so at 520 the same two tabs are left over and the actions must be
    // the same objects as before.
    bar->resize(520, 23);
    EXPECT_EQ(bar->overflowButton()->menu()->actions(), before);
    // Four tabs end at 810 and fit into 900; at 700 three fit and the fourth is listed again.
    bar->resize(900, 23);
    EXPECT_TRUE(bar->overflowButton()->isHidden());
    EXPECT_EQ(bar->firstOverflowTab(), -1);
    bar->resize(700, 23);
    EXPECT_EQ(bar->firstOverflowTab(), 3);
    // An ampersand in a name is shown, not taken as a mnemonic.
    EXPECT_EQ(MenuTitles(), QStringList{"Fish && Chips"});
}

TEST_F(WindowTabsTest, OnlyPlacedTabsAreHit) {
    FakeTabsDelegate delegate(4);
    Load(delegate, 500);
    // Tab 1 covers 210 to 410. Tab 2 has no place and index 7 does not exist; both give an empty
    // rectangle.
    EXPECT_EQ(bar->rectForTab(1), QRectF(210, 0, 200, 23));
    EXPECT_TRUE(bar->rectForTab(2).isEmpty());
    EXPECT_TRUE(bar->rectForTab(7).isEmpty());
    EXPECT_EQ(bar->tabForPoint({10, 5}), 0);
    EXPECT_EQ(bar->tabForPoint({409, 5}), 1);
    // Tab 2 would have started at 410, but as it is listed instead, a point there hits nothing.
    EXPECT_EQ(bar->tabForPoint({420, 5}), -1);
    EXPECT_EQ(bar->tabForPoint({5, 5}), -1);
}

TEST_F(WindowTabsTest, AClickSelectsAndADoubleClickOnTheCurrentTabIsReported) {
    FakeTabsDelegate delegate(3);
    Load(delegate, 800);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(300, 12));
    EXPECT_EQ(delegate.selected, QStringList{"id1"});
    EXPECT_EQ(bar->currentTab(), 1);
    EXPECT_EQ(bar->selectedTab(), QStringLiteral("id1"));
    // The tab is current by now, so a second click on it is not reported and the list still holds
    // one entry.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(300, 12));
    EXPECT_EQ(delegate.selected.size(), 1);
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 12));
    EXPECT_EQ(delegate.doubleClicked, QStringList{"id1"});
}

TEST_F(WindowTabsTest, AShortMoveSelectsOnReleaseAndALongerOneDrags) {
    FakeTabsDelegate delegate(3);
    delegate.answersDrag = true;
    Load(delegate, 800);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(250, 12));
    EXPECT_TRUE(delegate.selected.isEmpty());  // waits for the release
    // Three points away from the press: still a click, so the release selects the tab and no move
    // is reported.
    QTest::mouseMove(bar, QPoint(253, 12));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(253, 12));
    EXPECT_EQ(delegate.selected, QStringList{"id1"});
    EXPECT_TRUE(delegate.moves.empty());

    // 450 lies in the third tab, 410 to 610, so the target is 2. The dragged tab was not the
    // current one and is selected as well.
    DragTab({50, 12}, {60, 12}, {450, 12});
    ASSERT_EQ(delegate.moves.size(), 1u);
    EXPECT_EQ(delegate.moves[0], std::make_pair(QStringLiteral("id0"), uint64_t{2}));
    EXPECT_EQ(delegate.selected.last(), QStringLiteral("id0"));
}

TEST_F(WindowTabsTest, AMoveIsReportedInTheDelegatesIndexes) {
    struct Case {
        QPoint from;
        QPoint to;
        QString moved;
        // Counted in the delegate's list with the hidden tab included. A dropped on C takes the
        // bar's place 2, which is the delegate's 3; C dropped on B takes the bar's place 1, the
        // delegate's 2.
        uint64_t position;
    };
    // The delegate lists A, hidden, B, C; the bar shows A, B, C.
    for (const Case& c : {Case{{50, 12}, {450, 12}, "id0", 3}, Case{{450, 12}, {50, 12}, "id3", 0},
                          Case{{450, 12}, {250, 12}, "id3", 2}}) {
        SCOPED_TRACE(c.moved.toStdString() + " to " + std::to_string(c.position));
        FakeTabsDelegate delegate(4);
        delegate.answersVisible = delegate.answersDrag = true;
        delegate.tabs[1].visible = false;
        Load(delegate, 800);
        ASSERT_EQ(bar->numberOfTabs(), 3);
        DragTab(c.from, c.from + QPoint(10, 0), c.to);
        ASSERT_EQ(delegate.moves.size(), 1u);
        EXPECT_EQ(delegate.moves[0], std::make_pair(c.moved, c.position));
    }
}

TEST_F(WindowTabsTest, ADelegateThatReloadsOnAMoveGetsAPlainLayout) {
    FakeTabsDelegate delegate(3);
    delegate.answersDrag = delegate.reorderOnMove = true;
    Load(delegate, 800);
    // 250 lies in the second tab, so id0 goes to 1 and the delegate reloads the bar before the
    // drop is done with. What the drag had moved aside must not outlive that reload.
    DragTab({50, 12}, {60, 12}, {250, 12});
    ASSERT_EQ(delegate.moves.size(), 1u);
    EXPECT_EQ(delegate.tabs[1].id, "id0");
    // No gap is left open where the tab was dropped.
    EXPECT_EQ(Positions(), (std::vector<double>{10, 210, 410}));
    EXPECT_EQ(bar->lastLeftTab(), 2);
    EXPECT_EQ(bar->tabForPoint({450, 12}), 2);
}

TEST_F(WindowTabsTest, DraggingPastTheLeftEndDropsAtTheFirstPlace) {
    FakeTabsDelegate delegate(3);
    delegate.answersDrag = true;
    delegate.width = 5;  // tabs at 10, 15 and 20
    Load(delegate, 800);
    DragTab({15, 12}, {19, 12}, {0, 12});
    ASSERT_EQ(delegate.moves.size(), 1u);
    // The release at 0 is left of the first tab at 10. The target is unsigned, so it has to be
    // held at 0: a -1 would turn into a huge index.
    EXPECT_EQ(delegate.moves[0], std::make_pair(QStringLiteral("id1"), uint64_t{0}));
}

TEST_F(WindowTabsTest, DraggingIsNotOfferedWhereItCannotReorder) {
    struct Case {
        const char* what;
        int count;
        bool lastRight;
        bool allowed;
        // Has to differ from the pressed tab, because a press on the current tab would report no
        // selection.
        int64_t current;
        QPoint press;
    };
    for (const Case& c : {Case{"one left-hand tab", 2, true, true, 1, {100, 12}},
                          Case{"a flush-right tab", 3, true, true, 0, {600, 12}},
                          Case{"the delegate refuses", 3, false, false, 0, {250, 12}}}) {
        SCOPED_TRACE(c.what);
        FakeTabsDelegate delegate(c.count);
        delegate.answersDrag = delegate.answersFlush = true;
        delegate.dragAllowed = c.allowed;
        delegate.tabs.back().right = c.lastRight;
        Load(delegate, 800);
        // The one report expected below is that of the press, so selecting by index must not send
        // one of its own.
        bar->selectTabIndex(c.current);
        QTest::mousePress(bar, Qt::LeftButton, {}, c.press);
        // Not draggable: selected at once, not on the release.
        EXPECT_EQ(delegate.selected.size(), 1);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, c.press);
    }
}

TEST_F(WindowTabsTest, TheCloseButtonClosesWhenReleasedInsideIt) {
    FakeTabsDelegate delegate(3);
    Load(delegate, 800);
    ShowActive();
    const QRectF button = bar->closeButtonRect(1);
    QTest::mouseMove(bar, QPoint(300, 12));
    EXPECT_EQ(bar->hoverTab(), 1);
    // A point on the button but beside its cross, so the colour read there is the button's
    // background: one grey while the pointer is on the tab, a darker one while it is on the
    // button.
    const QPoint offCross(static_cast<int>(button.x()) + 2, static_cast<int>(button.y()) + 6);
    EXPECT_EQ(Pixel(offCross.x(), offCross.y()), QColor(128, 128, 128));
    QTest::mouseMove(bar, Centre(button));
    EXPECT_EQ(Pixel(offCross.x(), offCross.y()), QColor(110, 110, 110));  // hot

    QTest::mousePress(bar, Qt::LeftButton, {}, Centre(button));
    // The bar is 23 high, so 40 is below it. Leaving the button before the release calls the close
    // off.
    QTest::mouseMove(bar, QPoint(300, 40));  // out of the bar, button held
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(300, 40));
    EXPECT_TRUE(delegate.closed.isEmpty());

    QTest::mouseMove(bar, Centre(button));
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(button));
    EXPECT_EQ(delegate.closed, QStringList{"id1"});
    // Tab 1 is not the current tab, yet a click on its close button must not select it.
    EXPECT_TRUE(delegate.selected.isEmpty());
}

TEST_F(WindowTabsTest, HoverNeedsACloseableTabAndEndsWhenThePointerLeaves) {
    FakeTabsDelegate delegate(3);
    delegate.tabs[2].closable = false;
    Load(delegate, 800);
    ShowActive();
    QTest::mouseMove(bar, QPoint(450, 12));
    EXPECT_EQ(bar->hoverTab(), -1);
    QTest::mouseMove(bar, QPoint(250, 12));
    EXPECT_EQ(bar->hoverTab(), 1);
    // Inside the host, which is 60 high, but below the bar, so the pointer leaves the bar.
    QTest::mouseMove(&host, QPoint(250, 45));
    EXPECT_EQ(bar->hoverTab(), -1);
}

TEST_F(WindowTabsTest, OnlyTitlesTooWideToShowGetATooltip) {
    FakeTabsDelegate delegate(2);
    delegate.tabs[1].name = QString(80, QLatin1Char('W'));
    Load(delegate, 800);
    EXPECT_EQ(bar->toolTipAt({310, 12}), delegate.tabs[1].name);
    EXPECT_EQ(bar->toolTipAt({215, 12}), QString());  // beside the title
    EXPECT_EQ(bar->toolTipAt({110, 12}), QString());
}

TEST_F(WindowTabsTest, LockIconsShowTheDelegatesAnswer) {
    FakeTabsDelegate delegate(2);
    delegate.answersLocked = true;
    Load(delegate, 800);
    // A box at the right end of tab 1, which spans 210 to 410: it starts at 391 and is 13 wide.
    const QRect lockBox(210 + 200 - 19, 5, 13, 13);
    std::vector<QImage> drawn;
    for (int lock : {0, 1, 2}) {
        // Nothing is reloaded between the grabs, so the bar has to ask for the lock when it draws.
        delegate.tabs[1].lock = lock;
        bar->update();
        drawn.push_back(bar->grab(lockBox).toImage());
    }
    // Given the size and format of the grab, so that the comparison is down to the pixels. With
    // lock 0 the box must show the bare tab face.
    QImage face(drawn[0].size(), drawn[0].format());
    face.fill(QColor(164, 164, 164));
    EXPECT_EQ(drawn[0], face);
    EXPECT_NE(drawn[1], drawn[0]);
    EXPECT_NE(drawn[2], drawn[0]);
    EXPECT_NE(drawn[1], drawn[2]);
}

TEST_F(WindowTabsTest, SelectingTheCurrentTabDoesNotRedraw) {
    FakeTabsDelegate delegate(3);
    Load(delegate, 800);
    ShowActive();
    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        // Counts paint events and returns false, so that they still reach the bar.
        bool eventFilter(QObject*, QEvent* event) override {
            *count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(&paints);
    bar->installEventFilter(&counter);
    // Paints left over from showing the window are dealt with first, or they would be counted.
    // Repaints are queued, which is why events are also processed before each check.
    QCoreApplication::processEvents();
    paints = 0;
    bar->selectTabIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0);
    bar->selectTabIndex(2);
    QCoreApplication::processEvents();
    EXPECT_GT(paints, 0);
}

TEST_F(WindowTabsTest, ReloadingWithoutSwitchingKeepsTheIndex) {
    FakeTabsDelegate delegate(3);
    Load(delegate, 800);
    bar->selectTabIndex(1);
    // Index 1 stays current while the tabs change places, so the selected id turns from id1 into
    // id0.
    std::swap(delegate.tabs[0], delegate.tabs[1]);
    bar->reloadTabsWithoutSwitching();
    EXPECT_EQ(bar->selectedTab(), QStringLiteral("id0"));
    bar->selectTabIndex(2);
    // Index 2 no longer exists once the last tab is gone, and the bar falls back to the first.
    delegate.tabs.pop_back();
    bar->reloadTabsWithoutSwitching();
    EXPECT_EQ(bar->currentTab(), 0);
}

TEST_F(WindowTabsTest, TheContextMenuIsTheDelegatesForTheTabUnderThePointer) {
    FakeTabsDelegate delegate(3);
    Load(delegate, 800);
    EXPECT_EQ(bar->menuForEvent({250, 12}), nullptr);
    delegate.answersMenu = true;
    // The flag changed after Load, so the delegate is handed over again for the bar to see the new
    // answer.
    bar->setDelegate(&delegate);
    EXPECT_EQ(bar->menuForEvent({250, 12}), &delegate.menu);
    EXPECT_EQ(delegate.selected, QStringList{"id1"});
    // Right of the last tab, which ends at 610: the delegate is still asked, with no id.
    EXPECT_EQ(bar->menuForEvent({700, 12}), &delegate.menu);
    ASSERT_EQ(delegate.menuAskedFor.size(), 2u);
    EXPECT_EQ(delegate.menuAskedFor[0], QStringLiteral("id1"));
    EXPECT_EQ(delegate.menuAskedFor[1], std::nullopt);
}

TEST_F(WindowTabsTest, DataFromElsewhereDropsOnAnAcceptingTab) {
    FakeTabsDelegate delegate(3);
    delegate.answersDrops = true;
    delegate.dropTab = QStringLiteral("id2");
    Load(delegate, 800);
    EXPECT_TRUE(bar->acceptDrops());
    QMimeData data;
    data.setText(QStringLiteral("transactions"));
    const QPoint onTab2(470, 12);
    QDragEnterEvent enter(onTab2, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(bar->externalDragTab(), 2);
    // Tab 2 starts at 410, so this point is on it and shows the colour of a drop target.
    EXPECT_EQ(Pixel(430, 12), QColor(255, 196, 30));

    QDragMoveEvent overTab0(QPoint(50, 12), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &overTab0);
    EXPECT_FALSE(overTab0.isAccepted());
    EXPECT_EQ(bar->externalDragTab(), -1);

    // The move before it cleared the target, so the drop has to find tab 2 from its own position.
    QDropEvent drop(onTab2, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(delegate.dropped, QStringList{"id2"});
    EXPECT_EQ(bar->externalDragTab(), -1);

    // Tab 2 would take a drop, but the delegate names text/plain as its one type, so other data is
    // refused at the door.
    QMimeData other;
    other.setData(QStringLiteral("image/png"), QByteArray("png"));
    QDragEnterEvent foreign(onTab2, Qt::CopyAction, &other, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &foreign);
    EXPECT_FALSE(foreign.isAccepted());
}

TEST_F(WindowTabsTest, TheCurrentTabAndTheFaceFollowTheAppearance) {
    FakeTabsDelegate delegate(2);
    Load(delegate, 800);
    // Left of the titles: the current tab's body, then another tab's face.
    EXPECT_EQ(Pixel(33, 12), QColor(195, 193, 195));
    EXPECT_EQ(Pixel(233, 12), QColor(164, 164, 164));
    EXPECT_EQ(Pixel(700, 12), QColor(164, 164, 164));
    // No repaint is asked for: each Pixel call paints again and must pick up the new appearance.
    g_darkMode = 1;
    EXPECT_EQ(Pixel(33, 12), QColor(97, 96, 97));
    EXPECT_EQ(Pixel(700, 12), QColor(60, 60, 60));
}

}  // namespace
