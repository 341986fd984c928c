/*
 * Drives a live toolbar window with synthetic mouse and key events and checks the effects in
 * several places: the recording delegate, the toolbar's own state, the pixels it draws, the
 * container below it and the stored configuration. A test picks an identifier, may store a
 * configuration under it, and then starts the window, because stored settings and delegate options
 * have to be in place before start(). Toolbars with the same identifier share one stored
 * configuration, so the tests use different identifiers unless that sharing is the subject.
 * Geometry that settles later is polled instead of being read at once.
 */
#include "platform/settings/user_defaults.h"
#include "shell/controls/search_field.h"
#include "shell/look/toolbar_colors.h"
#include "shell/toolbar/toolbar_config.h"
#include "tests/support/event_waits.h"
#include "tests/support/screen_pixels.h"
#include "toolbar_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QTest>

#include <functional>

namespace {

using testing_support::DrawnNow;
using testing_support::OnScreen;
using testing_support::ScreenShowsCurrentDrawing;
using toolbar_testing::StoreConfiguration;
using toolbar_testing::StoredConfiguration;
using toolbar_testing::ToolbarWindow;

const QString kShownKey = QString::fromLatin1(kToolbarIsShownKey);
const QString kModeKey = QString::fromLatin1(kToolbarDisplayModeKey);

// Runs start() first and activates the window afterwards. The result of the wait is dropped, so a
// window that never becomes active does not fail here. Tests that must change the delegate before
// start() build the ToolbarWindow themselves.
std::unique_ptr<ToolbarWindow> StartedToolbar(const QString& guid, const QStringList& tools,
                                              int width = 500) {
    auto w = std::make_unique<ToolbarWindow>(guid, tools, width);
    w->start();
    w->window->activateWindow();
    (void)QTest::qWaitForWindowActive(w->window.get());
    return w;
}

// Tool rectangles are in the toolbar's own coordinates and may be fractional. The centre is
// rounded to whole pixels, ready to be passed to QTest with the toolbar as target.
QPoint CentreOf(const ToolbarToolRecord& tool) {
    return tool.rect.center().toPoint();
}

// Leaves out separators, so the positions used by the tests count only real entries and do not
// depend on how the menu is grouped.
QList<QAction*> MenuItems(QMenu* menu) {
    QList<QAction*> items;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            items << action;
        }
    }
    return items;
}

TEST(ToolbarInteraction, ClickSendsTheActionWithTheToolsTag) {
    auto w = StartedToolbar(QStringLiteral("click"), {"A", "B"});
    QTest::mouseClick(w->toolbar, Qt::LeftButton, {}, CentreOf(w->toolbar->tools()[1]));
    EXPECT_EQ(w->delegate.actions, QStringList{QStringLiteral("actB:")});
    EXPECT_EQ(w->delegate.senders, std::vector<QObject*>{w->toolbar});
    // Tags count from 1, so the second tool reports 2. The tag is readable only while the action
    // runs: the next check finds it back at -1.
    EXPECT_EQ(w->delegate.tagsDuringAction, std::vector<int64_t>{2});
    EXPECT_EQ(w->toolbar->tag(), -1);
}

TEST(ToolbarInteraction, DraggingOffAPressedToolCancelsTheClick) {
    auto w = StartedToolbar(QStringLiteral("drag"), {"A", "B"});
    KLToolbarView* toolbar = w->toolbar;
    const QPoint onA = CentreOf(toolbar->tools()[0]);
    // Taken before the press as the reference: the pressed tool must differ from it, and dragging
    // off must restore it exactly.
    const QImage resting = toolbar->grab().toImage();
    QTest::mousePress(toolbar, Qt::LeftButton, {}, onA);
    EXPECT_NE(toolbar->grab().toImage(), resting);
    // x = 300 is far to the right of both narrow tools, so the pointer is over empty toolbar.
    QTest::mouseMove(toolbar, QPoint(300, 20));
    EXPECT_EQ(toolbar->grab().toImage(), resting);
    QTest::mouseRelease(toolbar, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_TRUE(w->delegate.actions.isEmpty());

    // Leaving the tool only suspends the press. If the pointer returns before the button is
    // released, the click counts again.
    QTest::mousePress(toolbar, Qt::LeftButton, {}, onA);
    QTest::mouseMove(toolbar, QPoint(300, 20));
    QTest::mouseMove(toolbar, onA);
    QTest::mouseRelease(toolbar, Qt::LeftButton, {}, onA);
    EXPECT_EQ(w->delegate.actions, QStringList{QStringLiteral("actA:")});
}

TEST(ToolbarInteraction, DisabledToolsAndSpacesCannotBePressed) {
    // The space takes a record of its own, so tools()[1] is the space and B is at index 2.
    auto w = StartedToolbar(QStringLiteral("disabled"), {"A", "NSToolbarSpaceItem", "B"});
    w->toolbar->setEnabledForToolWithAction(false, QStringLiteral("actA:"));
    EXPECT_FALSE(w->toolbar->tools()[0].isEnabled);
    QTest::mouseClick(w->toolbar, Qt::LeftButton, {}, CentreOf(w->toolbar->tools()[0]));
    QTest::mouseClick(w->toolbar, Qt::LeftButton, {}, CentreOf(w->toolbar->tools()[1]));
    EXPECT_TRUE(w->delegate.actions.isEmpty());
    // The tool was disabled through its action and is enabled through its identifier: both ways
    // change the same state.
    w->toolbar->setEnabledForToolWithGuid(true, QStringLiteral("A"));
    QTest::mouseClick(w->toolbar, Qt::LeftButton, {}, CentreOf(w->toolbar->tools()[0]));
    EXPECT_EQ(w->delegate.actions, QStringList{QStringLiteral("actA:")});
}

// Enabling or disabling an icon tool redraws it at once, whichever way the
// tool is named; nothing else asks the toolbar to draw meanwhile.
TEST(ToolbarInteraction, AToolIsRedrawnWhenItIsEnabledOrDisabled) {
    const struct {
        const char* by;
        std::function<void(KLToolbarView*, bool)> setEnabled;
    } cases[] = {
        {"action",
         [](KLToolbarView* t, bool on) { t->setEnabledForToolWithAction(on, QStringLiteral("actB:")); }},
        {"guid", [](KLToolbarView* t, bool on) { t->setEnabledForToolWithGuid(on, QStringLiteral("B")); }},
    };
    for (const auto& c : cases) {
        auto w = StartedToolbar(QStringLiteral("redraw"), {"A", "B"});
        KLToolbarView* toolbar = w->toolbar;
        // Rounded outwards, so a fractional edge of the icon is still part of the compared area.
        const QRect icon = toolbar->tools()[1].rect.toAlignedRect();
        ASSERT_TRUE(ScreenShowsCurrentDrawing(*toolbar, icon)) << c.by;
        // Serves twice: the disabled drawing must differ from it, and the screen must return to it
        // after enabling.
        const QImage enabled = OnScreen(*toolbar, icon);
        c.setEnabled(toolbar, false);
        // Without this difference the next check would prove nothing, as a stale screen would
        // match the new drawing too.
        ASSERT_NE(DrawnNow(*toolbar, icon), enabled) << "a disabled tool looks different";
        EXPECT_TRUE(ScreenShowsCurrentDrawing(*toolbar, icon)) << "disabled by " << c.by << ", drawn enabled";
        c.setEnabled(toolbar, true);
        EXPECT_TRUE(ScreenShowsCurrentDrawing(*toolbar, icon)) << "enabled by " << c.by << ", drawn disabled";
        EXPECT_EQ(OnScreen(*toolbar, icon), enabled) << c.by;
    }
}

TEST(ToolbarInteraction, ViewToolClickedInTextOnlySwitchesEveryToolbarOfTheIdentifier) {
    // Stored before either window exists, so both start in text-only mode.
    StoreConfiguration(QStringLiteral("textonly"), {{kModeKey, 3}});
    auto first = StartedToolbar(QStringLiteral("textonly"), {"A", "SEARCH"});
    auto second = StartedToolbar(QStringLiteral("textonly"), {"A", "SEARCH"});
    ASSERT_EQ(first->toolbar->displayMode(), 3u);
    const auto& tools = first->toolbar->tools();
    // In text-only mode labels begin at 16 and are separated by 16. The click lands 5 points into
    // the second label, and y = 8 is within the 21-point height.
    const double searchX = 16 + tools[0].labelWidth + 16;
    QTest::mouseClick(first->toolbar, Qt::LeftButton, {}, QPoint(static_cast<int>(searchX) + 5, 8));
    // The search field itself is hidden in text-only mode, so clicking its label brings back icons
    // with text instead of sending an action. The change also reaches the second window and the
    // stored configuration.
    EXPECT_EQ(first->toolbar->displayMode(), 1u);
    EXPECT_EQ(second->toolbar->displayMode(), 1u);
    EXPECT_TRUE(first->delegate.actions.isEmpty());
    EXPECT_EQ(StoredConfiguration(QStringLiteral("textonly")).value(kModeKey).toULongLong(), 1u);
    EXPECT_EQ(first->toolbar->height(), 56);
    EXPECT_EQ(second->toolbar->height(), 56);
}

TEST(ToolbarInteraction, ContextMenuOffersModesHideAndCustomize) {
    // The mode chosen below is stored: each run starts from none.
    KLUserDefaults::standard().remove(ToolbarPrefKey(QStringLiteral("menu")));
    auto w = StartedToolbar(QStringLiteral("menu"), {"A"});
    // The caller owns the returned menu, hence the unique_ptr. A null result means that the
    // toolbar offers no menu.
    std::unique_ptr<QMenu> menu(w->toolbar->menuForEvent());
    ASSERT_TRUE(menu);
    const QList<QAction*> items = MenuItems(menu.get());
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Icon and Text"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Icon Only"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("Text Only"));
    // With nothing stored the toolbar starts in mode 1, which is the first entry.
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_EQ(items[3]->text(), QStringLiteral("Hide Toolbar"));
    EXPECT_TRUE(items[3]->isEnabled());
    EXPECT_EQ(items[4]->text(), QStringLiteral("Customize Toolbar…"));
    // Entry 1 stands for mode 2. Triggering it changes the mode, the height and the container's
    // top edge together, and stores the choice.
    items[1]->trigger();
    EXPECT_EQ(w->toolbar->displayMode(), 2u);
    EXPECT_EQ(w->toolbar->height(), 41);
    EXPECT_EQ(w->container->y(), 41);
    EXPECT_EQ(StoredConfiguration(QStringLiteral("menu")).value(kModeKey).toULongLong(), 2u);
}

TEST(ToolbarInteraction, SomeToolbarsHaveNoContextMenu) {
    auto help = StartedToolbar(QString::fromLatin1(KLToolbarView::kHelpToolbarGuid), {"A"});
    EXPECT_FALSE(help->toolbar->menuForEvent());
    QAction toggle(QStringLiteral("x"));
    toggle.setProperty(KLToolbarView::kMenuActionProperty, QStringLiteral("toggleToolbar:"));
    EXPECT_FALSE(help->toolbar->validateMenuItem(&toggle));

    // Built by hand because customizable has to be false before start(). Three of the usual five
    // entries remain.
    ToolbarWindow fixed(QStringLiteral("fixed"), {"A"}, 500);
    fixed.delegate.customizable = false;
    fixed.start();
    std::unique_ptr<QMenu> menu(fixed.toolbar->menuForEvent());
    ASSERT_TRUE(menu);
    EXPECT_EQ(MenuItems(menu.get()).size(), 3);

    auto sheeted = StartedToolbar(QStringLiteral("sheet"), {"A"});
    // A window-modal dialog on the toolbar's window takes away the menu and also makes validation
    // refuse an unrelated action. Closing it restores validation.
    QDialog sheet(sheeted->window.get());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    EXPECT_FALSE(sheeted->toolbar->menuForEvent());
    QAction other(QStringLiteral("y"));
    EXPECT_FALSE(sheeted->toolbar->validateMenuItem(&other));
    sheet.close();
    EXPECT_TRUE(sheeted->toolbar->validateMenuItem(&other));
}

TEST(ToolbarInteraction, HidingAndShowingMoveTheToolbarAndTheContainer) {
    auto w = StartedToolbar(QStringLiteral("hide"), {"A"});
    QAction toggle(QStringLiteral("x"));
    toggle.setProperty(KLToolbarView::kMenuActionProperty, QStringLiteral("toggleToolbar:"));
    // The container fills what the toolbar leaves of 280 points: 56 + 224 = 280.
    EXPECT_EQ(w->container->geometry(), QRect(0, 56, 500, 224));

    w->toolbar->toggleToolbar();
    EXPECT_FALSE(w->toolbar->isShown());
    // A hidden toolbar is moved far above the window and reduced to zero height.
    EXPECT_EQ(w->toolbar->y(), -2000);
    EXPECT_EQ(w->toolbar->height(), 0);
    // Polled, since the container may reach its final geometry only after toggleToolbar() has
    // returned.
    ASSERT_TRUE(
        testing_support::BecomesEqual([&] { return w->container->geometry(); }, QRect(0, 0, 500, 280)));
    EXPECT_FALSE(StoredConfiguration(QStringLiteral("hide")).value(kShownKey).toBool());
    // Validation also rewrites the entry's text to match the current state, so the same action
    // reads Show or Hide.
    w->toolbar->validateMenuItem(&toggle);
    EXPECT_EQ(toggle.text(), QStringLiteral("Show Toolbar"));

    // Enforcing the height of a hidden toolbar must neither resize the container nor tell the
    // delegate that it did.
    const int resized = w->delegate.resizedContainerCount;
    w->toolbar->enforceHeight(false);
    EXPECT_EQ(w->delegate.resizedContainerCount, resized);
    EXPECT_EQ(w->container->geometry(), QRect(0, 0, 500, 280));

    w->toolbar->setShown(true);
    EXPECT_EQ(w->toolbar->geometry(), QRect(0, 0, 500, 56));
    ASSERT_TRUE(
        testing_support::BecomesEqual([&] { return w->container->geometry(); }, QRect(0, 56, 500, 224)));
    // Exactly one notice: neither the start in the shown state nor the hiding counts as becoming
    // visible.
    EXPECT_EQ(w->delegate.becameVisibleCount, 1);
    w->toolbar->validateMenuItem(&toggle);
    EXPECT_EQ(toggle.text(), QStringLiteral("Hide Toolbar"));
}

TEST(ToolbarInteraction, DisplayModesSetTheHeight) {
    auto w = StartedToolbar(QStringLiteral("heights"), {"A"});
    // Naming the type of the first pair lets the compiler deduce the others. Mode 1 comes last, so
    // no step repeats the mode before it. For mode 2 the container gets 300 - 20 - 41 = 239
    // points.
    for (const auto& [mode, height] : {std::pair{2, 41}, {3, 21}, {1, 56}}) {
        w->toolbar->setDisplayMode(mode);
        EXPECT_EQ(w->toolbar->height(), height) << mode;
        EXPECT_EQ(w->container->y(), height) << mode;
        EXPECT_EQ(w->container->height(), 300 - 20 - height) << mode;
    }
}

TEST(ToolbarInteraction, SavedHiddenStateIsAppliedAfterStart) {
    // The hidden state is stored with a mode of non-zero height, so the container shows which one
    // wins: it starts at 0 and not at 41.
    StoreConfiguration(QStringLiteral("starthidden"), {{kShownKey, false}, {kModeKey, 2}});
    auto w = StartedToolbar(QStringLiteral("starthidden"), {"A"});
    EXPECT_FALSE(w->toolbar->isShown());
    EXPECT_LT(w->toolbar->y(), 0);
    EXPECT_EQ(w->container->geometry(), QRect(0, 0, 500, 280));
}

TEST(ToolbarInteraction, OverflowButtonZoomsTheWindow) {
    auto w = StartedToolbar(QStringLiteral("zoom"), {"A", "B", "C", "D", "E", "F", "G"}, 230);
    // Four tools remain beside the button, so index 4 is the first hidden one.
    ASSERT_EQ(w->toolbar->overflowIndex(), 4);
    const QPoint button = w->toolbar->overflowRect().center().toPoint();
    QTest::mouseClick(w->toolbar, Qt::LeftButton, {}, button);
    // The zoomed size arrives after the state.
    ASSERT_TRUE(
        testing_support::Eventually([&] { return w->window->isMaximized() && w->window->width() > 230; }));
    // Brings the tool records up to date with the new width before the overflow index is read.
    w->toolbar->layoutIfNeeded();
    EXPECT_GT(w->toolbar->width(), 230);
    EXPECT_EQ(w->toolbar->overflowIndex(), kNotFound);
    EXPECT_TRUE(w->delegate.actions.isEmpty());
}

TEST(ToolbarInteraction, EmptyToolbarDrawsBackgroundAndBottomLine) {
    auto w = StartedToolbar(QStringLiteral("empty"), {});
    ASSERT_TRUE(w->toolbar->tools().empty());
    const QImage image = w->toolbar->grab().toImage();
    const QColor background = ToolbarViewColor(true, false, kToolbarBackground);
    const QColor line = ToolbarViewColor(true, false, kToolbarBottomLine);
    // Checks every row but only every seventh column, which is enough for a plain fill. Only the
    // last row may have the line's colour.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); x += 7) {
            ASSERT_EQ(image.pixelColor(x, y), y == image.height() - 1 ? line : background) << x << "," << y;
        }
    }
}

TEST(ToolbarInteraction, SearchFieldSendsItsActionAndKeepsRecents) {
    StoreConfiguration(QStringLiteral("search"), {{kModeKey, 2}});
    auto w = std::make_unique<ToolbarWindow>(QStringLiteral("search"), QStringList{"SEARCH"}, 500);
    // Set before start(), and in an icon mode, since a text-only toolbar would hide the field.
    w->delegate.recentsKey = QStringLiteral("test.recents");
    w->start();
    auto* field = qobject_cast<KLSearchField*>(w->toolbar->viewForGuid(QStringLiteral("SEARCH")));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->size(), QSize(240, 22));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search"));
    EXPECT_TRUE(field->sendsWholeSearchString());
    // The field sends whole search strings, so typing neither sends anything nor leaves a search
    // pending. Return sends the action once, with the field and not the toolbar as sender, and
    // records the text.
    QTest::keyClicks(field, QStringLiteral("rent"));
    EXPECT_FALSE(field->isSearchPending());
    EXPECT_TRUE(w->delegate.actions.isEmpty());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(w->delegate.actions, QStringList{QStringLiteral("quickFind:")});
    EXPECT_EQ(w->delegate.senders.back(), field);
    EXPECT_EQ(KLUserDefaults::standard().stringList(QStringLiteral("test.recents")), QStringList{"rent"});
}

TEST(ToolbarInteraction, PreferencesToolbarCentresAndKeepsASelection) {
    auto w = std::make_unique<ToolbarWindow>(QStringLiteral("prefs"), QStringList{"A", "B"}, 400);
    // Must be set before start(). In this mode tools are centred, a click leaves its tool
    // selected, the first tool starts out selected, and there is no context menu.
    w->delegate.preferences = true;
    w->start();
    const auto& tools = w->toolbar->tools();
    // 8 + 32 + 8 + 32 + 8 = 88 of 400: moved right by 156.
    EXPECT_EQ(tools[0].x, 164);
    EXPECT_EQ(tools[1].x, 204);
    EXPECT_EQ(w->toolbar->selectedTag(), 1);
    QTest::mouseClick(w->toolbar, Qt::LeftButton, {}, CentreOf(tools[1]));
    EXPECT_EQ(w->toolbar->selectedTag(), 2);
    w->toolbar->selectTag(1);
    EXPECT_EQ(w->toolbar->selectedTag(), 1);
    EXPECT_FALSE(w->toolbar->menuForEvent());
}

}  // namespace
