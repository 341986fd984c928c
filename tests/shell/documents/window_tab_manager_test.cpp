/*
 * Opens real document windows and checks when KLWindowTabManager tabs them together, and how tab
 * groups are saved to the user defaults and restored from them. A round trip goes through
 * saveGroups, closeAll, loadWindowTabDicts and then reopen for each file, with storedGroups
 * reading the saved form in between. The manager, the tabbing preference and the defaults are
 * shared by the whole process, so the fixture resets the settings its tests change. Parameterized
 * tests repeat the decision and the round trip under several tab overrides.
 */
#include "shell/documents/window_tab_manager.h"
#include "tests/support/event_waits.h"

#include "platform/base/rect_text.h"
#include "platform/settings/user_defaults.h"
#include "platform/windows/window_tabbing.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/qt_printers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace testing_support {
namespace {

using ::testing::ElementsAre;
using window_tabbing::TabbingPreference;

class WindowTabManagerTest : public ::testing::Test {
  protected:
    // The override and the preference outlive a test, so both go back to neutral here as well as
    // in TearDown, and groups stored by an earlier test are dropped.
    void SetUp() override {
        manager_.setTabOverride(0);
        window_tabbing::setUserTabbingPreference(TabbingPreference::Manual);
        KLUserDefaults::standard().remove(QLatin1String(kWindowTabsKey));
    }
    void TearDown() override {
        for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
            delete controller;
        }
        // Carries out the deletions still queued before the settings are reset, so no window of
        // this test lingers into the next.
        ProcessDeletions();
        window_tabbing::setUserTabbingPreference(TabbingPreference::Manual);
        manager_.setTabOverride(0);
    }

    QString pathOf(const QString& name) const { return folder_.filePath(name); }

    // An empty name gives an untitled window with no file. The window is activated so that it can
    // serve as the main window which later ones join; its controller is left for closeAll or
    // TearDown to dispose of.
    QMainWindow* windowAt(const QString& name, const QRect& geometry = QRect(100, 120, 640, 400)) {
        auto* controller = new TestWindowController;
        if (!name.isEmpty()) {
            WriteFile(pathOf(name), {});
            EXPECT_TRUE(controller->doc()->loadNativeFile(pathOf(name)));
        }
        controller->window()->setGeometry(geometry);
        controller->window()->show();
        controller->window()->activateWindow();
        return controller->window();
    }

    // What the application delegate does to open a file at launch.
    QMainWindow* reopen(const QString& name) {
        const QString path = pathOf(name);
        // A missing file is created empty, so reopening a name that was never saved works too, and
        // so would reopening one a test had removed.
        if (!QFile::exists(path)) {
            WriteFile(path, {});
        }
        QString identifier;
        // The lookup comes before the window exists and yields two things: the saved group's
        // record, if the file has one, and the identifier the window is to carry.
        QVariantMap* record = manager_.tabDictForFile(path, &identifier);
        auto* controller = new TestWindowController;
        EXPECT_TRUE(controller->doc()->loadNativeFile(path));
        QMainWindow* window = controller->window();
        // The identifier is set before the window is shown, while the grouping itself follows
        // after show().
        manager_.setTabIdentifier(identifier, window);
        window->show();
        // A saved record wins: the window goes to its old group and frame. With an identifier
        // alone it is made to join the windows carrying that identifier, and with neither it stays
        // on its own.
        if (record) {
            manager_.assignWindow(window, record, identifier, path);
        } else if (!identifier.isEmpty()) {
            manager_.forceWindow(window, identifier);
        }
        return window;
    }

    // Closes through the controllers, as a user would, then runs the queued deletions so that
    // windows reopened afterwards don't meet the old ones. Window pointers taken earlier must not
    // be used after this.
    static void closeAll() {
        for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
            controller->closeWindow();
        }
        ProcessDeletions();
    }

    // Does a whole save in the order the manager needs: prepare, register each window, write. An
    // empty name registers an untitled window with a null path. The final sync puts the values on
    // disk, where storedGroups looks for them.
    void saveGroups(const QList<QPair<QMainWindow*, QString>>& backToFront) {
        manager_.prepareToSaveState();
        for (const auto& [window, name] : backToFront) {
            manager_.registerWindowTab(window, name.isEmpty() ? QString() : pathOf(name));
        }
        manager_.saveStateToPrefs();
        KLUserDefaults::standard().sync();
    }

    // The groups as another process reads them from the file.
    static QList<QVariantMap> storedGroups() {
        KLUserDefaults reread(KLUserDefaults::standard().domain());
        QList<QVariantMap> groups;
        for (const QVariant& value : reread.array(QLatin1String(kWindowTabsKey))) {
            groups.append(value.toMap());
        }
        return groups;
    }

    // The frame is stored as text and rounded to whole pixels here, so that it compares with a
    // window's QRect.
    static QRect frameOf(const QVariantMap& group) {
        return RectFromString(group.value(QStringLiteral("frame")).toString()).toRect();
    }

    TestAppHooks hooks_;
    QTemporaryDir folder_;
    // The one shared manager, not a fresh one per test: whatever a test sets on it stays until it
    // is reset.
    KLWindowTabManager& manager_ = KLWindowTabManager::sharedInstance();
};

// The first three fields are the situation to set up, the last two the answers expected of
// canTabWindows and shouldTabWithWindow.
struct DecisionCase {
    int32_t tabOverride;
    TabbingPreference preference;
    bool fullScreen;
    bool canTab;
    bool shouldTab;
};

void PrintTo(const DecisionCase& c, std::ostream* out) {
    *out << "override " << c.tabOverride << " preference " << int(c.preference)
         << (c.fullScreen ? " full" : "");
}

class TabbingDecisionTest : public WindowTabManagerTest,
                            public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(TabbingDecisionTest, FollowsTheOverrideElseThePreference) {
    const DecisionCase& c = GetParam();
    manager_.setTabOverride(c.tabOverride);
    window_tabbing::setUserTabbingPreference(c.preference);
    QMainWindow* window = windowAt(QStringLiteral("A.HMpennyroll"));
    if (c.fullScreen) {
        window->showFullScreen();
    }
    EXPECT_EQ(manager_.canTabWindows(), c.canTab);
    EXPECT_EQ(manager_.shouldTabWithWindow(window), c.shouldTab);
    // Starts as the opposite of the expected answer, so the check below fails if the call leaves
    // it untouched.
    bool ok = !c.shouldTab;
    // The main window's identifier is returned even when tabbing is refused; only `ok` tells the
    // two cases apart.
    EXPECT_EQ(manager_.mainWindowTabIdentifier(&ok), window_tabbing::tabbingIdentifier(window));
    EXPECT_EQ(ok, c.shouldTab);
}

// Override 0 follows the preference, 2 tabs even under Manual, and 1 refuses even under Always; 7
// refuses just as 1 does. InFullScreen splits the two answers: tabbing is possible in both of its
// cases, but wanted only when the window is full screen.
INSTANTIATE_TEST_SUITE_P(Cases, TabbingDecisionTest,
                         ::testing::Values(DecisionCase{0, TabbingPreference::Manual, false, false, false},
                                           DecisionCase{0, TabbingPreference::Always, false, true, true},
                                           DecisionCase{0, TabbingPreference::InFullScreen, false, true,
                                                        false},
                                           DecisionCase{0, TabbingPreference::InFullScreen, true, true, true},
                                           DecisionCase{2, TabbingPreference::Manual, false, true, true},
                                           DecisionCase{1, TabbingPreference::Always, false, false, false},
                                           DecisionCase{7, TabbingPreference::Always, false, false, false}));

// Override 2 would tab, so with Alt held the answer turns to no. During launch the key is ignored
// and the answer is yes again.
TEST_F(WindowTabManagerTest, AltInvertsTheDecisionExceptWhileLaunching) {
    manager_.setTabOverride(2);
    QMainWindow* window = windowAt(QStringLiteral("A.HMpennyroll"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyPress(window->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    if (!(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)) {
        GTEST_SKIP() << "the platform does not report held modifiers";
    }
    EXPECT_FALSE(manager_.shouldTabWithWindow(window));
    hooks_.isLaunching = true;
    EXPECT_TRUE(manager_.shouldTabWithWindow(window));
    // The held modifier is state of the whole application, so it is released before the test ends.
    QTest::keyRelease(window->windowHandle(), Qt::Key_Alt);
}

// B has no saved group, so it is override 2 that makes it join the active window A, and it lands
// after A in the tab order.
TEST_F(WindowTabManagerTest, NewWindowJoinsTheMainWindowWhenItShould) {
    manager_.setTabOverride(2);
    QMainWindow* main = windowAt(QStringLiteral("A.HMpennyroll"));
    QMainWindow* fresh = reopen(QStringLiteral("B.HMpennyroll"));
    EXPECT_EQ(window_tabbing::tabbedWindows(main), (QList<QMainWindow*>{main, fresh}));
    EXPECT_EQ(window_tabbing::tabbingMode(fresh), window_tabbing::TabbingMode::Preferred);
}

// With override 0 and the Manual preference, reopened windows stand alone and refuse tabbing at
// first. The permission comes later, through the hooks, and only for windows still open.
TEST_F(WindowTabManagerTest, WindowOpenedAloneMayBeTabbedAgainAfterASecond) {
    QMainWindow* main = windowAt(QStringLiteral("A.HMpennyroll"));
    QMainWindow* alone = reopen(QStringLiteral("B.HMpennyroll"));
    QMainWindow* closed = reopen(QStringLiteral("C.HMpennyroll"));
    EXPECT_TRUE(window_tabbing::tabbedWindows(main).isEmpty());
    EXPECT_EQ(window_tabbing::tabbingMode(alone), window_tabbing::TabbingMode::Disallowed);
    // Becomes null if closing deletes the window, so the loop below never passes on a dangling
    // pointer.
    const QPointer<QMainWindow> closedWindow(closed);
    KLDocumentWC::controllerOfWindow(closed)->closeWindow();

    // The limit of three seconds leaves room for the one-second wait. Exactly one permission is
    // expected, for the window still open, as the main window did not come through reopen.
    ASSERT_TRUE(BecomesEqual([&] { return hooks_.allowedTabbing.size(); }, 1, 3000));
    EXPECT_EQ(hooks_.allowedTabbing.first(), alone);
    // Closing took the closed window's wait with it: no other allowance is to come.
    for (const QMainWindow* window : {main, alone, closedWindow.data()}) {
        EXPECT_FALSE(manager_.isAllowTabbingPending(window));
    }
    EXPECT_EQ(hooks_.allowedTabbing.size(), 1);
}

class TabGroupRestoreTest : public WindowTabManagerTest, public ::testing::WithParamInterface<int32_t> {};

// Saves the group {A, B} with B in front and C alone, then reopens the files as A, C, B. With
// override 2, C would join the main window if it had no record, so its staying alone shows that
// the saved group outranks the override. With override 0, A and B come together through their
// record alone.
TEST_P(TabGroupRestoreTest, GroupsComeBackWithTheirFramesAndFrontTabs) {
    manager_.setTabOverride(GetParam());
    QMainWindow* a = windowAt(QStringLiteral("A.HMpennyroll"), QRect(100, 120, 640, 400));
    QMainWindow* b = windowAt(QStringLiteral("B.HMpennyroll"));
    // Placed above A, B becomes the front tab, which is why the saved "active" path and the
    // group's frame are expected to be B's.
    window_tabbing::addTabbedWindow(a, b, window_tabbing::Placement::Above);
    QMainWindow* c = windowAt(QStringLiteral("C.HMpennyroll"), QRect(300, 200, 500, 300));
    saveGroups({{a, QStringLiteral("A.HMpennyroll")},
                {b, QStringLiteral("B.HMpennyroll")},
                {c, QStringLiteral("C.HMpennyroll")}});

    const QList<QVariantMap> saved = storedGroups();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(
        saved[0].value(QStringLiteral("paths")).toStringList(),
        (QStringList{pathOf(QStringLiteral("A.HMpennyroll")), pathOf(QStringLiteral("B.HMpennyroll"))}));
    EXPECT_EQ(saved[0].value(QStringLiteral("active")).toString(), pathOf(QStringLiteral("B.HMpennyroll")));
    EXPECT_EQ(frameOf(saved[0]), KLWindowTabManager::contentRectOfWindow(b));
    EXPECT_EQ(saved[1].value(QStringLiteral("paths")).toStringList(),
              QStringList{pathOf(QStringLiteral("C.HMpennyroll"))});
    EXPECT_EQ(frameOf(saved[1]), QRect(300, 200, 500, 300));
    // Copied now because closeAll deletes the window.
    const QRect groupFrame = b->geometry();
    closeAll();

    manager_.loadWindowTabDicts();
    ASSERT_TRUE(manager_.windowTabDicts().has_value());
    for (const QVariantMap& group : *manager_.windowTabDicts()) {
        EXPECT_FALSE(group.contains(QStringLiteral("tab")));
        EXPECT_FALSE(group.contains(QStringLiteral("group")));
    }
    QMainWindow* a2 = reopen(QStringLiteral("A.HMpennyroll"));
    QMainWindow* c2 = reopen(QStringLiteral("C.HMpennyroll"));
    // B comes back last, after a window of another group, and still has to find its place beside
    // A.
    QMainWindow* b2 = reopen(QStringLiteral("B.HMpennyroll"));
    EXPECT_EQ(window_tabbing::tabbedWindows(a2), (QList<QMainWindow*>{a2, b2}));
    EXPECT_TRUE(window_tabbing::tabbedWindows(c2).isEmpty());
    EXPECT_EQ(b2->geometry(), groupFrame);
    EXPECT_EQ(c2->geometry(), QRect(300, 200, 500, 300));

    // Brings the wrong tab to the front first, so that B can only be selected again by the restore
    // from the saved "active" path.
    window_tabbing::makeKeyAndOrderFront(a2);
    manager_.restoreFrontmostTabbedWindows();
    // Restoring the front tabs ends the restore: the records are used up, though the optional
    // still holds a list.
    EXPECT_TRUE(manager_.windowTabDicts()->isEmpty());
    ASSERT_TRUE(BecomesEqual([&] { return window_tabbing::tabGroup(a2)->selectedWindow(); }, b2, 3000));

    // Saved again, nothing has grown.
    saveGroups({{a2, QStringLiteral("A.HMpennyroll")},
                {b2, QStringLiteral("B.HMpennyroll")},
                {c2, QStringLiteral("C.HMpennyroll")}});
    const QList<QVariantMap> again = storedGroups();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(frameOf(again[0]), frameOf(saved[0]));
    EXPECT_EQ(frameOf(again[1]), frameOf(saved[1]));
}

// The values are tab overrides: 0 follows the preference, which SetUp leaves at Manual, and 2
// always tabs.
INSTANTIATE_TEST_SUITE_P(TabOverrides, TabGroupRestoreTest, ::testing::Values(0, 2));

TEST_F(WindowTabManagerTest, GroupWithAMissingMemberReopensTheOthersTogether) {
    manager_.setTabOverride(2);
    QMainWindow* a = windowAt(QStringLiteral("A.HMpennyroll"));
    QMainWindow* b = windowAt(QStringLiteral("B.HMpennyroll"));
    QMainWindow* c = windowAt(QStringLiteral("C.HMpennyroll"));
    window_tabbing::addTabbedWindow(a, b, window_tabbing::Placement::Above);
    window_tabbing::addTabbedWindow(b, c, window_tabbing::Placement::Above);
    // Only A is registered although three windows share its tab group, so the paths of B and C
    // have to come from the group itself.
    saveGroups({{a, QStringLiteral("A.HMpennyroll")}});
    closeAll();
    QFile::remove(pathOf(QStringLiteral("B.HMpennyroll")));

    manager_.loadWindowTabDicts();
    QMainWindow* c2 = reopen(QStringLiteral("C.HMpennyroll"));
    // C is opened first, yet A is expected before it: the order is that of the saved group, not of
    // opening.
    QMainWindow* a2 = reopen(QStringLiteral("A.HMpennyroll"));

    EXPECT_EQ(window_tabbing::tabbedWindows(a2), (QList<QMainWindow*>{a2, c2}));
}

// The quit closes each window after collecting it; a group may dissolve
// before its last window is collected (a save question lets closed windows
// go), and that window still belongs to the group saved for the first.
TEST_F(WindowTabManagerTest, AGroupThatDissolvesWhileCollectedIsSavedOnce) {
    QMainWindow* a = windowAt(QStringLiteral("A.HMpennyroll"));
    QMainWindow* b = windowAt(QStringLiteral("B.HMpennyroll"));
    window_tabbing::addTabbedWindow(a, b, window_tabbing::Placement::Above);
    // The save is done step by step rather than through saveGroups, because A has to close between
    // the two registrations.
    manager_.prepareToSaveState();
    manager_.registerWindowTab(a, pathOf(QStringLiteral("A.HMpennyroll")));
    KLDocumentWC::controllerOfWindow(a)->closeWindow();
    ProcessDeletions();
    // The case depends on this: once A is gone, B no longer has a tab group to be recognised by
    // when it is registered.
    ASSERT_EQ(window_tabbing::tabGroup(b), nullptr);
    manager_.registerWindowTab(b, pathOf(QStringLiteral("B.HMpennyroll")));
    manager_.saveStateToPrefs();

    const QList<QVariantMap> saved = storedGroups();
    // A second entry would mean that B had been taken for a window of its own. As the window left,
    // B is also the active one.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(
        saved[0].value(QStringLiteral("paths")).toStringList(),
        (QStringList{pathOf(QStringLiteral("A.HMpennyroll")), pathOf(QStringLiteral("B.HMpennyroll"))}));
    EXPECT_EQ(saved[0].value(QStringLiteral("active")).toString(), pathOf(QStringLiteral("B.HMpennyroll")));
}

// The untitled window has no path, so it is left out of "paths". Being in front, it also leaves
// nothing to store as "active", and the key is absent rather than empty.
TEST_F(WindowTabManagerTest, UntitledFrontTabLeavesTheGroupWithoutActive) {
    QMainWindow* a = windowAt(QStringLiteral("A.HMpennyroll"));
    QMainWindow* untitled = windowAt(QString());
    window_tabbing::addTabbedWindow(a, untitled, window_tabbing::Placement::Above);
    saveGroups({{a, QStringLiteral("A.HMpennyroll")}, {untitled, QString()}});

    const QList<QVariantMap> saved = storedGroups();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].value(QStringLiteral("paths")).toStringList(),
              QStringList{pathOf(QStringLiteral("A.HMpennyroll"))});
    EXPECT_FALSE(saved[0].contains(QStringLiteral("active")));
}

// A value is planted first, so the test shows that saving without windows removes the key and
// doesn't just leave it unset.
TEST_F(WindowTabManagerTest, NoGroupsRemoveTheKey) {
    KLUserDefaults::standard().setValue(QLatin1String(kWindowTabsKey), QVariantList{QVariantMap()});
    saveGroups({});
    EXPECT_FALSE(KLUserDefaults::standard().contains(QLatin1String(kWindowTabsKey)));
}

}  // namespace
}  // namespace testing_support
