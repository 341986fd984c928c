/*
 * Runs the tabbing functions on real main windows and reads the outcome from three places: the
 * group object, the visibility of the windows, and the tab bar found in a window's strip. Windows
 * supplies three main windows with the first one shown, and ThreeTabs joins them into a group with
 * the last in front. Before a change of tab the window in front receives an event, which filters
 * here record, refuse, or use to alter the group midway. Closing, deleting and removing windows
 * are tested as separate ways out of a group, down to the point where one window is left and the
 * group ends.
 */
#include "platform/windows/window_tabbing.h"
#include "tests/platform/refusing_close.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolBar>

#include <functional>
#include <memory>

namespace window_tabbing {
namespace {

// The first window alone gets a geometry and is shown; the other two stay hidden until a test
// shows or tabs them. Whatever frame they have later therefore came from the group.
struct Windows {
    Windows() {
        for (int i = 0; i < 3; ++i) {
            w[i] = std::make_unique<QMainWindow>();
            w[i]->setWindowTitle(QStringLiteral("Doc %1").arg(i));
        }
        w[0]->setGeometry(100, 100, 640, 480);
        w[0]->show();
    }
    // Yields null once a test has reset the slot, so a deleted window can still be asked for by
    // index. Tests that delete a window go through the array itself, as in w.w[2].reset().
    QMainWindow* operator[](int i) { return w[i].get(); }
    std::unique_ptr<QMainWindow> w[3];
};

// Finds the strip by its object name and the tab bar by type. Null means that the window has no
// strip, which is how the tests see that a group has ended.
QTabBar* StripBar(QMainWindow* window) {
    auto* strip = window->findChild<QToolBar*>(QStringLiteral("kl.windowTabStrip"));
    return strip ? strip->findChild<QTabBar*>() : nullptr;
}

TEST(WindowTabbing, TabsShareOneFrameAndOnlyTheSelectedShows) {
    Windows w;
    // Adding a window also selects it: w[1] comes to the front and w[0], though it was the one on
    // screen, is hidden.
    addTabbedWindow(w[0], w[1], Placement::Above);
    EXPECT_EQ(tabbedWindows(w[0]), (QList<QMainWindow*>{w[0], w[1]}));
    EXPECT_EQ(tabGroup(w[0]), tabGroup(w[1]));
    EXPECT_EQ(tabGroup(w[0])->selectedWindow(), w[1]);
    EXPECT_TRUE(w[1]->isVisible());
    EXPECT_FALSE(w[0]->isVisible());
    // No geometry was ever set on w[1], so these numbers can only have been handed over from w[0].
    EXPECT_EQ(w[1]->geometry(), QRect(100, 100, 640, 480));

    tabGroup(w[0])->selectWindow(w[0]);
    EXPECT_TRUE(w[0]->isVisible());
    EXPECT_FALSE(w[1]->isVisible());
}

TEST(WindowTabbing, PlacementPutsTheNewTabAfterOrBeforeItsHost) {
    Windows w;
    addTabbedWindow(w[0], w[1], Placement::Above);
    addTabbedWindow(w[0], w[2], Placement::Below);
    // Above puts w[1] after its host, giving 0, 1; Below then puts w[2] before the same host,
    // giving 2, 0, 1. Asking through w[1] shows that each member reports the whole list.
    EXPECT_EQ(tabbedWindows(w[1]), (QList<QMainWindow*>{w[2], w[0], w[1]}));
}

TEST(WindowTabbing, EachWindowOfAGroupShowsTheTitlesInTabOrder) {
    Windows w;
    addTabbedWindow(w[0], w[1], Placement::Above);
    // w[0] is hidden behind w[1] at this point. Its strip must be filled and marked all the same,
    // because it is the one seen as soon as w[0] comes forward.
    QTabBar* bar = StripBar(w[0]);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(0), QStringLiteral("Doc 0"));
    EXPECT_EQ(bar->currentIndex(), 1);
    w[1]->setWindowTitle(QStringLiteral("Renamed"));
    // The bar is looked up again instead of reusing the pointer, so the test holds whether a title
    // change updates the strip or builds a new one.
    EXPECT_EQ(StripBar(w[0])->tabText(1), QStringLiteral("Renamed"));
}

TEST(WindowTabbing, AGroupLeftWithOneWindowDissolves) {
    Windows w;
    addTabbedWindow(w[0], w[1], Placement::Above);
    // The window that leaves is the one in front. The remaining w[0] was hidden, so ending the
    // group has to show it again as well as take away its strip.
    tabGroup(w[0])->removeWindow(w[1]);
    EXPECT_EQ(tabGroup(w[0]), nullptr);
    EXPECT_TRUE(tabbedWindows(w[0]).isEmpty());
    EXPECT_EQ(StripBar(w[0]), nullptr);
    EXPECT_TRUE(w[0]->isVisible());
}

TEST(WindowTabbing, ADestroyedWindowLeavesItsGroup) {
    Windows w;
    addTabbedWindow(w[0], w[1], Placement::Above);
    addTabbedWindow(w[0], w[2], Placement::Above);
    // Deletes the window without closing it first. The group has to drop its pointer on
    // destruction, or the list below would hold a dangling one. Three tabs become two here, and
    // the next reset leaves one, which ends the group.
    w.w[2].reset();
    EXPECT_EQ(tabbedWindows(w[0]), (QList<QMainWindow*>{w[0], w[1]}));
    w.w[1].reset();
    EXPECT_EQ(tabGroup(w[0]), nullptr);
}

// Three windows as the tabs of one group, the first shown alone before.
struct ThreeTabs : Windows {
    // Each window is added above the one before it, so tab order equals index order, and w[2],
    // added last, is the tab in front. The tests below count on both.
    ThreeTabs() {
        addTabbedWindow(w[0].get(), w[1].get(), Placement::Above);
        addTabbedWindow(w[1].get(), w[2].get(), Placement::Above);
    }
    // Keeps a null entry for a window that was reset, so positions in the list still match the
    // indexes.
    QList<QMainWindow*> all() { return {w[0].get(), w[1].get(), w[2].get()}; }
    // Collects every visible window, in index order. Comparing with a list of one checks both that
    // the right tab shows and that no second one does.
    QList<QMainWindow*> shown() {
        QList<QMainWindow*> list;
        for (QMainWindow* window : all()) {
            if (window && window->isVisible()) {
                list.append(window);
            }
        }
        return list;
    }
};

// The parameter is the index of the tab that gets closed.
class ClosingTheShownTabTest : public ::testing::TestWithParam<int> {};

TEST_P(ClosingTheShownTabTest, TheTabBesideItTakesItsPlace) {
    const int closing = GetParam();
    ThreeTabs w;
    tabGroup(w[0])->selectWindow(w[closing]);
    const QRect frame = w[closing]->geometry();
    // The tab after the closed one takes over, and the last tab, having none after it, falls back
    // to the one before: 0 gives 1, 1 gives 2, 2 gives 1.
    const int neighbour = closing == 2 ? 1 : closing + 1;
    QMainWindow* next = w[neighbour];
    QList<QMainWindow*> rest = w.all();
    // What the group should hold afterwards, in unchanged order. Closing 1 leaves w[0] and w[2],
    // so w[2] moves from index 2 to 1, and that is the index the strip must mark.
    rest.removeAt(closing);

    // The fixture still owns the window after it closes, so its group can be asked for below.
    EXPECT_TRUE(w[closing]->close());

    EXPECT_EQ(w.shown(), QList<QMainWindow*>{next});
    EXPECT_EQ(next->geometry(), frame);
    EXPECT_EQ(tabbedWindows(next), rest);
    EXPECT_EQ(tabGroup(next)->selectedWindow(), next);
    EXPECT_EQ(tabGroup(w[closing]), nullptr);
    ASSERT_NE(StripBar(next), nullptr);
    EXPECT_EQ(StripBar(next)->count(), 2);
    EXPECT_EQ(StripBar(next)->currentIndex(), rest.indexOf(next));
}

INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, ClosingTheShownTabTest, ::testing::Values(0, 1, 2));

TEST(WindowTabbing, DeletingTheShownTabShowsTheTabBesideIt) {
    ThreeTabs w;
    ASSERT_EQ(w.shown(), QList<QMainWindow*>{w[2]});
    // No close event comes before this deletion, so the group has to choose the neighbour from the
    // destruction alone.
    w.w[2].reset();
    EXPECT_EQ(w.shown(), QList<QMainWindow*>{w[1]});
    EXPECT_EQ(tabbedWindows(w[0]), (QList<QMainWindow*>{w[0], w[1]}));
}

TEST(WindowTabbing, AClosedLastButOneTabLeavesTheOtherShownAlone) {
    Windows w;
    addTabbedWindow(w[0], w[1], Placement::Above);
    // w[1] is in front because it was added last. Its closing leaves a single window, so w[0] must
    // be shown and the group must end in the same step.
    EXPECT_TRUE(w[1]->close());
    EXPECT_TRUE(w[0]->isVisible());
    EXPECT_EQ(tabGroup(w[0]), nullptr);
    EXPECT_EQ(StripBar(w[0]), nullptr);
}

TEST(WindowTabbing, ARefusedCloseKeepsTheTabShownInItsGroup) {
    ThreeTabs w;
    RefusingClose refusing;
    w[2]->installEventFilter(&refusing);
    // close() returns false when the close event is ignored. The group may act on a close that
    // went through, not on the attempt, or the tab would vanish from the group while its window
    // stays.
    EXPECT_FALSE(w[2]->close());
    EXPECT_EQ(w.shown(), QList<QMainWindow*>{w[2]});
    EXPECT_EQ(tabbedWindows(w[0]), w.all());
    w[2]->removeEventFilter(&refusing);
}

TEST(WindowTabbing, AHiddenTabThatLeavesChangesNothingShown) {
    ThreeTabs w;
    // w[0] is behind w[2] when it leaves. The list of shown windows covers all three, so it also
    // proves that w[0] does not pop up on its own after leaving.
    tabGroup(w[0])->removeWindow(w[0]);
    EXPECT_EQ(w.shown(), QList<QMainWindow*>{w[2]});
    EXPECT_EQ(tabbedWindows(w[2]), (QList<QMainWindow*>{w[1], w[2]}));
    EXPECT_EQ(StripBar(w[2])->count(), 2);
}

// Hears the shown tab being told that another takes its place, notes what
// is shown then, and does what its owner might meanwhile.
class GoingBehindWatcher : public QObject {
  public:
    // Keeps a reference to the tabs, so they must outlive the watcher; the test declares them
    // first.
    GoingBehindWatcher(ThreeTabs& tabs, std::function<void(ThreeTabs&)> meanwhile)
        : tabs_(tabs), meanwhile_(std::move(meanwhile)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == goingBehindEventType()) {
            ++told;
            // Both records are taken before the callback runs, since the callback may delete a
            // window or choose another tab.
            shownWhenTold = tabs_.shown();
            markedWhenTold = StripBar(tabs_[2])->currentIndex();
            // The first case passes no callback, and calling an empty std::function throws.
            if (meanwhile_) {
                meanwhile_(tabs_);
            }
        }
        return false;
    }

    // Counts the events. A nested change of tab made by the callback must not add a second one.
    int told = 0;
    QList<QMainWindow*> shownWhenTold;
    int markedWhenTold = -1;

  private:
    ThreeTabs& tabs_;
    std::function<void(ThreeTabs&)> meanwhile_;
};

// The shown tab hears before another tab takes its place, while it is still
// the one shown and marked, even after a strip already marked the tab
// chosen; what changes in the group meanwhile has the last word.
TEST(WindowTabbing, TheShownTabIsToldBeforeAnotherTakesItsPlace) {
    // The callback is what happens while the event is being delivered, and shownAfter is the index
    // of the tab expected in front once everything is over.
    struct Case {
        const char* name;
        std::function<void(ThreeTabs&)> meanwhile;
        int shownAfter;
    };
    const Case cases[] = {
        {"nothing else happens", nullptr, 0},
        {"the tab chosen goes", [](ThreeTabs& w) { w.w[0].reset(); }, 2},
        {"another tab is chosen", [](ThreeTabs& w) { tabGroup(w[2])->selectWindow(w[1]); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeTabs w;
        ASSERT_EQ(w.shown(), QList<QMainWindow*>{w[2]});
        GoingBehindWatcher watcher(w, c.meanwhile);
        w[2]->installEventFilter(&watcher);
        // A click has marked the chosen tab before the change is asked for.
        {
            // Keeps the tab bar from emitting currentChanged, so marking the tab does not itself
            // start the change. The block ends before selectWindow() so that signals flow again by
            // then.
            const QSignalBlocker quiet(StripBar(w[2]));
            StripBar(w[2])->setCurrentIndex(0);
        }

        tabGroup(w[2])->selectWindow(w[0]);

        EXPECT_EQ(watcher.told, 1);
        EXPECT_EQ(watcher.shownWhenTold, QList<QMainWindow*>{w[2]});
        // The bar was set to 0 just above, yet 2 is marked when the event arrives: the group puts
        // the mark back on the shown tab before it tells that tab.
        EXPECT_EQ(watcher.markedWhenTold, 2);
        ASSERT_NE(w[c.shownAfter], nullptr);
        // With no callback w[0] comes forward. If w[0] is deleted meanwhile, its slot is null and
        // w[2] stays. If the callback selects w[1], that later choice wins over the w[0] first
        // asked for.
        EXPECT_EQ(w.shown(), QList<QMainWindow*>{w[c.shownAfter]});
        EXPECT_EQ(tabGroup(w[2])->selectedWindow(), w[c.shownAfter]);
        w[2]->removeEventFilter(&watcher);
    }
}

// Ignores the going-behind event wherever it may, as a tab keeping a refused
// cell does.
class StayingTab : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == goingBehindEventType()) {
            const auto* goingBehind = dynamic_cast<const GoingBehindEvent*>(event);
            // Records what the event offered; an event of this type but another class would count
            // as false. The event is then ignored whatever the offer was, so the cases made by the
            // program show that refusing has no effect there.
            mayStay.append(goingBehind && goingBehind->mayStay());
            event->ignore();
        }
        return false;
    }
    QList<bool> mayStay;
};

// A change of tab the user chose, through the strip or the keys, is called off
// by a shown tab that stays; one the program makes goes on.
TEST(WindowTabbing, AShownTabMayStayWhereTheUserChoseAnother) {
    // stays is both the expected outcome and the expected mayStay() of the event, since the two
    // must agree.
    struct Case {
        const char* name;
        std::function<void(ThreeTabs&)> change;
        bool stays;
    };
    const Case cases[] = {
        {"the strip", [](ThreeTabs& w) { StripBar(w[2])->setCurrentIndex(0); }, true},
        {"the keys to the next tab", [](ThreeTabs& w) { showNeighbourTab(w[2], 1); }, true},
        {"chosen", [](ThreeTabs& w) { EXPECT_FALSE(tabGroup(w[2])->chooseWindow(w[0])); }, true},
        {"selected by the program", [](ThreeTabs& w) { tabGroup(w[2])->selectWindow(w[0]); }, false},
        {"brought forward by the program", [](ThreeTabs& w) { makeKeyAndOrderFront(w[0]); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeTabs w;
        StayingTab staying;
        w[2]->installEventFilter(&staying);
        c.change(w);
        // Taken off before the checks, so the list holds just what the one change caused.
        w[2]->removeEventFilter(&staying);
        // A list of exactly one entry, so the tab was asked once. For the step to the next tab
        // this also shows wrapping: w[2] is the last, and without a target there would be nothing
        // to ask about.
        EXPECT_EQ(staying.mayStay, QList<bool>{c.stays});
        EXPECT_EQ(w.shown(), QList<QMainWindow*>{c.stays ? w[2] : w[0]});
        EXPECT_EQ(tabGroup(w[0])->selectedWindow(), c.stays ? w[2] : w[0]);
        // In the strip case the bar was already moved to 0 by the test, so staying means moving it
        // back to 2. It is read from w[0], a window that is hidden when the change is refused.
        EXPECT_EQ(StripBar(w[0])->currentIndex(), c.stays ? 2 : 0) << "the strips mark the tab shown";
    }
}

TEST(WindowTabbing, IdentifierAndModeAreKeptPerWindow) {
    Windows w;
    setTabbingIdentifier(w[0], QStringLiteral("group-a"));
    setTabbingMode(w[0], TabbingMode::Disallowed);
    EXPECT_EQ(tabbingIdentifier(w[0]), QStringLiteral("group-a"));
    EXPECT_EQ(tabbingMode(w[0]), TabbingMode::Disallowed);
    // A window whose mode was never set reports Automatic, even after another window was changed.
    EXPECT_EQ(tabbingMode(w[1]), TabbingMode::Automatic);
    EXPECT_TRUE(tabbingIdentifier(nullptr).isEmpty());
}

struct ShowCase {
    TabbingMode mode;
    TabbingPreference preference;
    bool tabs;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShowCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ShowCase& c, std::ostream* out) {
    *out << "mode " << int(c.mode) << " preference " << int(c.preference);
}

class TabbingWhenShownTest : public ::testing::TestWithParam<ShowCase> {
  protected:
    // The preference is shared by the whole process, not held by a window, so a case left at
    // Always would make windows of later tests join up.
    void TearDown() override { setUserTabbingPreference(TabbingPreference::Manual); }
};

TEST_P(TabbingWhenShownTest, AShownWindowJoinsTheFrontmostOfItsIdentifierAsItsModeSays) {
    const ShowCase& c = GetParam();
    setUserTabbingPreference(c.preference);
    Windows w;
    w[0]->activateWindow();
    setTabbingIdentifier(w[0], QStringLiteral("registers"));
    setTabbingIdentifier(w[2], QStringLiteral("help"));
    // Shown after w[0] but under another identifier, so a join that looked at the latest window
    // and not at the identifier would pick the wrong host.
    w[2]->show();
    setTabbingIdentifier(w[1], QStringLiteral("registers"));
    // Identifier and mode must be in place before show(), as that is the moment when the decision
    // to join is made.
    setTabbingMode(w[1], c.mode);

    w[1]->show();

    EXPECT_EQ(tabbedWindows(w[0]), c.tabs ? (QList<QMainWindow*>{w[0], w[1]}) : QList<QMainWindow*>());
    EXPECT_TRUE(tabbedWindows(w[2]).isEmpty());
}

// Preferred joins whatever the user prefers, and Disallowed stays apart even under Always.
// Automatic follows the preference: Always joins, Manual does not, and InFullScreen does not here
// because the host is an ordinary window.
INSTANTIATE_TEST_SUITE_P(
    Modes, TabbingWhenShownTest,
    ::testing::Values(ShowCase{TabbingMode::Preferred, TabbingPreference::Manual, true},
                      ShowCase{TabbingMode::Automatic, TabbingPreference::Manual, false},
                      ShowCase{TabbingMode::Automatic, TabbingPreference::Always, true},
                      ShowCase{TabbingMode::Automatic, TabbingPreference::InFullScreen, false},
                      ShowCase{TabbingMode::Disallowed, TabbingPreference::Always, false}));

TEST(WindowTabbing, AWindowWithoutAnIdentifierHasItsClassName) {
    QMainWindow window;
    EXPECT_EQ(tabbingIdentifier(&window), QStringLiteral("QMainWindow"));
}

TEST(WindowTabbing, StripShowsTheEditedMarkAndFrontingSelectsTheTab) {
    Windows w;
    // Qt replaces the [*] placeholder by an asterisk while the window is modified, and by nothing
    // otherwise. The strip has to show the resolved text, not the raw title.
    w[1]->setWindowTitle(QStringLiteral("Register[*]"));
    addTabbedWindow(w[0], w[1], Placement::Above);
    w[1]->setWindowModified(true);
    EXPECT_EQ(displayedTitle(w[1]), QStringLiteral("Register*"));
    EXPECT_EQ(StripBar(w[0])->tabText(1), QStringLiteral("Register*"));

    makeKeyAndOrderFront(w[0]);
    EXPECT_EQ(tabGroup(w[0])->selectedWindow(), w[0]);
    EXPECT_TRUE(w[0]->isVisible());
    EXPECT_FALSE(w[1]->isVisible());
}

// A minimised window is brought back as it was before, maximised or not,
// alone or as the tab of a group.
TEST(WindowTabbing, FrontingBringsAMinimisedWindowBackInItsOwnState) {
    // before is the state forced on the window, and after is what fronting must leave: just the
    // minimised flag goes. Minimised with maximised becomes maximised, while minimised alone
    // becomes no state.
    const struct {
        const char* name;
        Qt::WindowStates before;
        bool tabbed;
        Qt::WindowStates after;
    } cases[] = {
        {"a window", Qt::WindowMinimized, false, Qt::WindowNoState},
        {"a maximised window", Qt::WindowMinimized | Qt::WindowMaximized, false, Qt::WindowMaximized},
        {"the shown tab of a group", Qt::WindowMinimized, true, Qt::WindowNoState},
        {"a window shown as it is", Qt::WindowMaximized, false, Qt::WindowMaximized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Windows w;
        if (c.tabbed) {
            addTabbedWindow(w[0], w[1], Placement::Above);
        }
        // In a group the tab in front is w[1], the one added last.
        QMainWindow* shown = c.tabbed ? w[1] : w[0];
        shown->setWindowState(c.before);
        ASSERT_EQ(shown->isMinimized(), bool(c.before & Qt::WindowMinimized));

        makeKeyAndOrderFront(shown);
        // Whether the window is active is up to the window system, so that flag is masked out of
        // the comparison.
        EXPECT_EQ(shown->windowState() & ~Qt::WindowActive, c.after);
        EXPECT_TRUE(shown->isVisible());
    }
}

}  // namespace
}  // namespace window_tabbing
