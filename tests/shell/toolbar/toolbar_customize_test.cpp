// Customising the toolbar: beginning and ending, the wiggle, and dragging
// tools within, into and out of it, driven by the mouse as a user would.
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "shell/controls/popup_button.h"
#include "shell/services/drag_pasteboard.h"
#include "shell/toolbar/toolbar_config.h"
#include "shell/toolbar/toolbar_edit_view.h"
#include "shell/toolbar/toolbar_tool_refs.h"
#include "tests/support/event_waits.h"
#include "toolbar_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using toolbar_testing::Customize;
using toolbar_testing::DefaultSetPoint;
using toolbar_testing::DragAlong;
using toolbar_testing::GuidsOf;
using toolbar_testing::MoveAlong;
using toolbar_testing::PaletteToolPoint;
using toolbar_testing::Press;
using toolbar_testing::RegisterDefaults;
using toolbar_testing::RegisterItems;
using toolbar_testing::Release;
using toolbar_testing::StoreConfiguration;
using toolbar_testing::StoredConfiguration;
using toolbar_testing::ToolbarWindow;
using toolbar_testing::Toward;

const QString kModeKey = QString::fromLatin1(kToolbarDisplayModeKey);
const QString kShownKey = QString::fromLatin1(kToolbarIsShownKey);
const QString kItemsKey = QString::fromLatin1(kToolbarItemIdentifiersKey);
const QString kSpace = QString::fromLatin1(kToolbarSpaceItem);
const QString kAccount = QString::fromLatin1(toolbar_testing::kAccountGuid);
const QString kTransfer = QString::fromLatin1(toolbar_testing::kTransferGuid);

// Starts the window before activating it and hands it back to the caller. The result of the wait
// is dropped, so a desktop that does not activate the window does not fail the test here.
std::unique_ptr<ToolbarWindow> Activated(std::unique_ptr<ToolbarWindow> w) {
    w->start();
    w->window->activateWindow();
    (void)QTest::qWaitForWindowActive(w->window.get());
    return w;
}

// The register window's toolbar, with its own item table and defaults.
std::unique_ptr<ToolbarWindow> RegisterWindow(const QString& guid, int width = 900) {
    return Activated(std::make_unique<ToolbarWindow>(guid, RegisterDefaults(), RegisterItems(), width, 600));
}

// A toolbar of the test items, showing the given tools.
std::unique_ptr<ToolbarWindow> TestWindow(const QString& guid, const QStringList& tools, int width = 600) {
    // Stored before the window starts, because the toolbar reads its list while starting. The
    // delegate's defaults stay A and B whatever tools are given.
    StoreConfiguration(guid, {{kItemsKey, tools}});
    return Activated(std::make_unique<ToolbarWindow>(guid, QStringList{"A", "B"}, width, 500));
}

// Valid for the present layout only: tools move during a drag, so a test takes its points
// beforehand or asks again. The index must be that of an existing tool.
QPoint CentreOf(const KLToolbarView& toolbar, int index) {
    return toolbar.tools()[index].rect.center().toPoint();
}

// Below the toolbar, over the palette's margin: outside the toolbar.
QPoint BelowToolbar(const KLToolbarView& toolbar) {
    return QPoint(4, toolbar.height() + 200);
}

// The wiggle timer is told from other timers below the toolbar by its interval of 100
// milliseconds.
int ActiveWiggleTimers(const KLToolbarView& toolbar) {
    int active = 0;
    for (const QTimer* timer : toolbar.findChildren<QTimer*>()) {
        active += timer->isActive() && timer->interval() == 100;
    }
    return active;
}

Qt::CursorShape DragCursorShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    // With no override cursor set, a shape is returned that none of the tests expects, so a
    // missing cursor fails the comparison.
    return cursor ? cursor->shape() : Qt::BitmapCursor;
}

void ClickDone(KLToolbarEditView* palette) {
    QTest::mouseClick(palette->doneButton(), Qt::LeftButton);
}

// Looks for the command stored in the item's property and not for its title. Gives null when the
// menu has no such item.
QAction* CustomizeItem(QMenu* menu) {
    for (QAction* item : menu->actions()) {
        if (item->property(KLToolbarView::kMenuActionProperty).toString() ==
            QLatin1String("customizeToolbar:")) {
            return item;
        }
    }
    return nullptr;
}

TEST(ToolbarCustomize, TheContextMenuBringsUpThePaletteAndTurnsItselfOff) {
    auto w = RegisterWindow(QStringLiteral("context"));
    // The caller owns the menu. It is kept to the end of the test because its item is validated
    // again during and after customising.
    std::unique_ptr<QMenu> menu(w->toolbar->menuForEvent());
    ASSERT_TRUE(menu);
    QAction* customize = CustomizeItem(menu.get());
    ASSERT_TRUE(customize);
    EXPECT_TRUE(customize->isEnabled());
    customize->trigger();

    ASSERT_TRUE(w->toolbar->isCustomizing());
    EXPECT_TRUE(w->toolbar->customizingView());
    EXPECT_TRUE(KLToolbarEditView::isCustomizingOver(w->window.get()));
    EXPECT_TRUE(KLToolbarEditView::isCustomizingOver(w->container));
    // The delegate hears of it before the palette comes up.
    EXPECT_EQ(w->delegate.customizationBegan, std::vector<bool>{false});
    // While customising there is no context menu, and both the customise and the toggle command
    // are refused, so the toolbar cannot be hidden under the palette.
    EXPECT_FALSE(w->toolbar->menuForEvent());
    EXPECT_FALSE(w->toolbar->validateMenuItem(customize));
    QAction toggle(QStringLiteral("toggle"));
    toggle.setProperty(KLToolbarView::kMenuActionProperty, QStringLiteral("toggleToolbar:"));
    EXPECT_FALSE(w->toolbar->validateMenuItem(&toggle));

    ClickDone(w->toolbar->customizingView());
    EXPECT_FALSE(w->toolbar->isCustomizing());
    EXPECT_FALSE(KLToolbarEditView::isCustomizingOver(w->window.get()));
    // ... and of the end after the palette has gone.
    EXPECT_EQ(w->delegate.customizationEnded, std::vector<bool>{false});
    EXPECT_TRUE(w->toolbar->validateMenuItem(customize));
}

TEST(ToolbarCustomize, AViewMenuCommandPassedToTheToolbarCustomisesIt) {
    auto w = RegisterWindow(QStringLiteral("viewmenu"));
    QMenu view(QStringLiteral("View"));
    QAction* customize = view.addAction(QStringLiteral("Customize Toolbar…"));
    customize->setProperty(KLToolbarView::kMenuActionProperty, QStringLiteral("customizeToolbar:"));
    QObject::connect(customize, &QAction::triggered, w->toolbar, &KLToolbarView::customizeToolbar);
    // The item's state is brought up to date when the menu is about to show. The signal is sent by
    // hand, so no menu has to open.
    QObject::connect(&view, &QMenu::aboutToShow, [&] { w->toolbar->validateMenuItem(customize); });
    Q_EMIT view.aboutToShow();
    ASSERT_TRUE(customize->isEnabled());
    customize->trigger();
    EXPECT_TRUE(w->toolbar->isCustomizing());
    Q_EMIT view.aboutToShow();
    EXPECT_FALSE(customize->isEnabled());
    // A second request while customising changes nothing.
    KLToolbarEditView* palette = w->toolbar->customizingView();
    // Called directly, past the disabled item, so the toolbar itself has to notice that a palette
    // is already up.
    w->toolbar->customizeToolbar();
    EXPECT_EQ(w->toolbar->customizingView(), palette);

    QTest::keyClick(palette, Qt::Key_Return);
    EXPECT_FALSE(w->toolbar->isCustomizing());
    Q_EMIT view.aboutToShow();
    EXPECT_TRUE(customize->isEnabled());
}

TEST(ToolbarCustomize, AHiddenTextOnlyToolbarIsShownInIconAndTextAndGetsItsModeBack) {
    StoreConfiguration(QStringLiteral("hiddentext"), {{kModeKey, 3}, {kShownKey, false}});
    auto w = RegisterWindow(QStringLiteral("hiddentext"));
    ASSERT_FALSE(w->toolbar->isShown());
    KLToolbarEditView* palette = Customize(*w);
    // Customising shows the toolbar and switches it to icon and text, while the toolbar and the
    // palette both keep the stored text-only mode for the end.
    EXPECT_TRUE(w->toolbar->isShown());
    EXPECT_EQ(w->toolbar->displayMode(), kToolbarIconAndText);
    EXPECT_EQ(w->toolbar->height(), 56);
    EXPECT_EQ(w->toolbar->originalDisplayMode(), kToolbarTextOnly);
    EXPECT_EQ(palette->displayMode(), kToolbarTextOnly);
    // The palette fills the window below the toolbar: 600 high less 56 leaves 544.
    EXPECT_EQ(palette->geometry(), QRect(0, 56, 900, 544));

    ClickDone(palette);
    EXPECT_EQ(w->toolbar->displayMode(), kToolbarTextOnly);
    EXPECT_EQ(w->toolbar->height(), 21);
    const QVariantMap stored = StoredConfiguration(QStringLiteral("hiddentext"));
    EXPECT_EQ(stored.value(kModeKey).toULongLong(), 3u);
    // The toolbar was stored as hidden; having been brought up for customising, it stays shown and
    // is stored that way.
    EXPECT_TRUE(stored.value(kShownKey).toBool());
    // No tool moved: no list is written.
    EXPECT_FALSE(stored.contains(kItemsKey));
}

TEST(ToolbarCustomize, ToolsWiggleOnOneTimerThatStopsAtTheEnd) {
    auto w = TestWindow(QStringLiteral("wiggle"), {"A", "B", "C"});
    EXPECT_EQ(ActiveWiggleTimers(*w->toolbar), 0);
    KLToolbarEditView* palette = Customize(*w);
    EXPECT_EQ(ActiveWiggleTimers(*w->toolbar), 1);
    const QImage still = w->toolbar->grab().toImage();
    // Polled modulo 8, so a phase that is missed once comes round again.
    ASSERT_TRUE(testing_support::Eventually([&] { return w->toolbar->wiggleIndex() % 8 == 2; }));
    EXPECT_NE(w->toolbar->grab().toImage(), still);

    ClickDone(palette);
    EXPECT_EQ(ActiveWiggleTimers(*w->toolbar), 0);
    // Customising again at once runs one timer, from the first phase.
    Customize(*w);
    EXPECT_EQ(ActiveWiggleTimers(*w->toolbar), 1);
    // The index starts over and does not go on from where the first round stopped.
    EXPECT_EQ(w->toolbar->wiggleIndex(), 0u);
}

TEST(ToolbarCustomize, DraggingWithinTheToolbarMovesTheToolAndDoneStoresTheList) {
    auto w = TestWindow(QStringLiteral("within"), {"A", "B", "C", "D"});
    KLToolbarView* toolbar = w->toolbar;
    KLToolbarEditView* palette = Customize(*w);
    // Both points are taken before the press, while every tool is still in its first place.
    const QPoint onA = CentreOf(*toolbar, 0);
    const QPoint onC = CentreOf(*toolbar, 2);
    Press(toolbar, onA);
    EXPECT_EQ(toolbar->dragFromIndex(), 0);
    EXPECT_EQ(toolbar->dragPasteboard()->stringForType(QString::fromLatin1(kToolbarDragType)),
              QStringLiteral("A"));
    MoveAlong(toolbar, {onA + QPoint(3, 0), onC});
    // The tools change places during the move, before the release. The target 2 is the dragged
    // tool's index in the new order, B, C, A, D.
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ(toolbar->dragToIndex(), 2);
    EXPECT_EQ(DragCursorShape(), Qt::ArrowCursor);
    Release(toolbar, onC);
    // The release has to clear all that the drag set up: target, dragged tool, pasteboard and
    // cursor.
    EXPECT_EQ(toolbar->dragToIndex(), kNotFound);
    EXPECT_EQ(toolbar->draggingTool().toolType, kToolEmpty);
    EXPECT_FALSE(toolbar->dragPasteboard());
    EXPECT_FALSE(QGuiApplication::overrideCursor());

    ClickDone(palette);
    const QVariantMap stored = StoredConfiguration(QStringLiteral("within"));
    EXPECT_EQ(stored.value(kItemsKey).toStringList(), (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ(stored.value(kModeKey).toULongLong(), 1u);
    EXPECT_TRUE(stored.value(kShownKey).toBool());
    // The toolbar takes the stored tools over once the main loop is idle.
    EXPECT_EQ(w->delegate.itemsChangedCount, 0);
    ASSERT_TRUE(testing_support::BecomesEqual([&] { return w->delegate.itemsChangedCount; }, 1));
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"B", "C", "A", "D"}));
}

TEST(ToolbarCustomize, OverAToolOfTheSameWidthTheDraggedToolTakesItsPlaceFromEitherSide) {
    struct Case {
        int from;
        int over;
        QStringList expected;
    };
    const Case cases[] = {
        {0, 1, {"B", "A", "C"}},
        {0, 2, {"B", "C", "A"}},
        {2, 0, {"C", "A", "B"}},
        {2, 1, {"A", "C", "B"}},
    };
    for (const Case& c : cases) {
        auto w = TestWindow(QStringLiteral("sameWidth%1%2").arg(c.from).arg(c.over), {"A", "B", "C"});
        Customize(*w);
        KLToolbarView* toolbar = w->toolbar;
        // Each move passes over the tools between, as a real pointer does.
        std::vector<QPoint> path;
        // For 2 over 0 the step is -1, which gives the centres of tools 1 and 0. The path is
        // worked out before the drag, as the tools shift once it runs.
        const int step = c.over > c.from ? 1 : -1;
        for (int i = c.from + step; i != c.over + step; i += step) {
            path.push_back(CentreOf(*toolbar, i));
        }
        DragAlong(toolbar, CentreOf(*toolbar, c.from), path);
        EXPECT_EQ(GuidsOf(toolbar->tools()), c.expected) << c.from << " over " << c.over;
    }
}

TEST(ToolbarCustomize, OverAWiderToolTheInsertionPointChangesSidesPastTheNarrowerWidth) {
    auto w = TestWindow(QStringLiteral("position"), {"A", "ACCOUNT", "B"}, 700);
    KLToolbarView* toolbar = w->toolbar;
    Customize(*w);
    // The button stays down during the questions below, since the answers depend on the width of
    // the tool being dragged.
    Press(toolbar, CentreOf(*toolbar, 0));
    // Takes an x within the toolbar and turns it into window coordinates, which the call expects;
    // 20 down is inside the toolbar.
    const auto atX = [&](double x) {
        return toolbar->positionForWindowPoint(toolbar->mapTo(w->window.get(), QPointF(x, 20)));
    };
    const QRectF account = toolbar->tools()[1].rect;
    EXPECT_EQ(atX(toolbar->tools()[0].rect.center().x()), 0);
    // A is 32 points wide, the account switch 167.
    EXPECT_EQ(atX(account.x() + 31), 1);
    EXPECT_EQ(atX(account.x() + 32), 2);
    EXPECT_EQ(atX(account.right() - 1), 2);
    EXPECT_EQ(atX(toolbar->width() - 20), 3);
    // Let go where it was pressed: asking for positions must not have moved anything.
    Release(toolbar, CentreOf(*toolbar, 0));
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"A", "ACCOUNT", "B"}));
}

TEST(ToolbarCustomize, AToolDraggedOutDisappearsAndComesBackWhileTheButtonIsHeld) {
    auto w = TestWindow(QStringLiteral("outandin"), {"A", "B", "C"});
    KLToolbarView* toolbar = w->toolbar;
    Customize(*w);
    const QPoint onB = CentreOf(*toolbar, 1);
    Press(toolbar, onB);
    MoveAlong(toolbar, {BelowToolbar(*toolbar)});
    // The tool is gone as soon as the pointer leaves the toolbar, not first on the release, and
    // the drag still holds it so that it can return.
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"A", "C"}));
    EXPECT_EQ(DragCursorShape(), Qt::ForbiddenCursor);
    EXPECT_EQ(toolbar->dragToIndex(), kNotFound);
    MoveAlong(toolbar, {onB});
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"A", "B", "C"}));
    MoveAlong(toolbar, {BelowToolbar(*toolbar)});
    Release(toolbar, BelowToolbar(*toolbar));
    // Released outside, the tool stays out, and the change is noted for Done.
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"A", "C"}));
    EXPECT_EQ(toolbar->draggingTool().toolType, kToolEmpty);
    EXPECT_TRUE(toolbar->toolsetChanged());
}

TEST(ToolbarCustomize, AViewToolDraggedOutGivesUpItsView) {
    auto w = TestWindow(QStringLiteral("viewout"), {"A", "ACCOUNT"}, 700);
    KLToolbarView* toolbar = w->toolbar;
    KLToolbarEditView* palette = Customize(*w);
    // A guarded pointer turns null when the view is deleted, so the end of the test can check that
    // without touching freed memory.
    QPointer<QWidget> view = toolbar->viewForGuid(QStringLiteral("ACCOUNT"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(toolbar->tools()[1].customizingImage);
    // The toolbar's tool and the palette's copy.
    EXPECT_EQ(ToolViewReferenceCount(view), 2);
    DragAlong(toolbar, CentreOf(*toolbar, 1), {BelowToolbar(*toolbar)});
    EXPECT_EQ(GuidsOf(toolbar->tools()), QStringList{"A"});
    // Dragging the tool out gives up one reference. The other goes with the palette, and then the
    // view is deleted, perhaps a little later, hence the wait.
    EXPECT_EQ(ToolViewReferenceCount(view), 1);
    ClickDone(palette);
    ASSERT_TRUE(testing_support::Eventually([&] { return !view; }));
}

TEST(ToolbarCustomize, PaletteItemsComeInAndAToolAlreadyThereMoves) {
    auto w = TestWindow(QStringLiteral("frompalette"), {"A", "B"});
    KLToolbarView* toolbar = w->toolbar;
    KLToolbarEditView* palette = Customize(*w);
    // The events of a palette drag go to the palette, so a target on the toolbar has to be given
    // in the palette's coordinates.
    const auto overToolbar = [&](int index) {
        return Toward(palette, toolbar, toolbar->tools()[index].rect.center());
    };

    const QPoint d = PaletteToolPoint(*palette, QStringLiteral("D"));
    const QPoint overB = overToolbar(1);
    Press(palette, d);
    MoveAlong(palette, {d + QPoint(0, -10), overB});
    // D comes from outside the toolbar and takes the place of the tool under the pointer, pushing
    // B to the right.
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"A", "D", "B"}));
    EXPECT_EQ(DragCursorShape(), Qt::DragCopyCursor);
    Release(palette, overB);
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"A", "D", "B"}));

    // "A" is in the toolbar already: the drag moves that tool.
    const uint64_t aTool = toolbar->tools()[0].sequenceID;
    // Near the right edge and past the last tool, so what is dropped here goes to the end.
    const QPoint right = Toward(palette, toolbar, QPointF(toolbar->width() - 20, 20));
    DragAlong(palette, PaletteToolPoint(*palette, QStringLiteral("A")), {right});
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"D", "B", "A"}));
    // The same sequence number shows that the tool itself moved and was not replaced by a new one
    // of the same identifier.
    EXPECT_EQ(toolbar->tools()[2].sequenceID, aTool);

    // Spaces always come in anew.
    DragAlong(palette, PaletteToolPoint(*palette, kSpace), {right});
    DragAlong(palette, PaletteToolPoint(*palette, kSpace), {right});
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"D", "B", "A", kSpace, kSpace}));

    ClickDone(palette);
    EXPECT_EQ(StoredConfiguration(QStringLiteral("frompalette")).value(kItemsKey).toStringList(),
              (QStringList{"D", "B", "A", kSpace, kSpace}));
}

TEST(ToolbarCustomize, APaletteItemDroppedOutsideTheToolbarLeavesNothingBehind) {
    auto w = TestWindow(QStringLiteral("paletteout"), {"A", "SEARCH"}, 700);
    KLToolbarView* toolbar = w->toolbar;
    KLToolbarEditView* palette = Customize(*w);
    const QPoint over = Toward(palette, toolbar, toolbar->tools()[0].rect.center());
    const QPoint account = PaletteToolPoint(*palette, QStringLiteral("ACCOUNT"));
    Press(palette, account);
    MoveAlong(palette, {over});
    ASSERT_EQ(GuidsOf(toolbar->tools()), (QStringList{"ACCOUNT", "A", "SEARCH"}));
    // The view of the tool that the drag has put into the toolbar. Moving back over the palette
    // takes the tool out again, and its view must go with it.
    QPointer<QWidget> dragged = toolbar->tools()[0].view();
    MoveAlong(palette, {account});
    Release(palette, account);
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{"A", "SEARCH"}));
    EXPECT_EQ(toolbar->draggingTool().toolType, kToolEmpty);
    ASSERT_TRUE(testing_support::Eventually([&] { return !dragged; }));
}

TEST(ToolbarCustomize, DroppingTheDefaultSetReplacesEveryToolAndKeepsSharedViews) {
    // Starts with tools in an order other than the defaults, so that a set that did nothing would
    // be noticed.
    StoreConfiguration(QStringLiteral("defaults"), {{kItemsKey, QStringList{kTransfer, kAccount}}});
    auto w = RegisterWindow(QStringLiteral("defaults"));
    KLToolbarView* toolbar = w->toolbar;
    KLToolbarEditView* palette = Customize(*w);
    QWidget* accountView = toolbar->viewForGuid(kAccount);
    ASSERT_TRUE(accountView);
    const QPoint box = DefaultSetPoint(*palette);
    Press(palette, box);
    const QRectF boxRect = palette->panelRect(KLToolbarEditView::kDefaultSetBox);
    ASSERT_TRUE(palette->dragSession());
    // Compared in device-independent size, so the check also holds on a screen with a higher pixel
    // density.
    EXPECT_EQ(palette->dragSession()->picture().deviceIndependentSize().toSize(), boxRect.size().toSize());
    EXPECT_EQ(palette->dragPasteboard()->stringForType(QString::fromLatin1(kToolbarDragType)),
              QString::fromLatin1(kToolbarDefaultSetDrag));
    const QPoint over = Toward(palette, toolbar, QPointF(300, 20));
    MoveAlong(palette, {over});
    // Nothing moves until the set is dropped.
    EXPECT_EQ(GuidsOf(toolbar->tools()), (QStringList{kTransfer, kAccount}));
    EXPECT_EQ(DragCursorShape(), Qt::DragCopyCursor);
    Release(palette, over);
    // Unlike a single tool, the set takes effect on the release and replaces the whole list.
    EXPECT_EQ(GuidsOf(toolbar->tools()), RegisterDefaults());
    // The very same widget: the account switch is in both the old and the new list, and its view
    // must be carried over and not made again.
    EXPECT_EQ(toolbar->viewForGuid(kAccount), accountView);
    ClickDone(palette);
    EXPECT_EQ(StoredConfiguration(QStringLiteral("defaults")).value(kItemsKey).toStringList(),
              RegisterDefaults());
    ASSERT_TRUE(testing_support::BecomesEqual([&] { return w->delegate.itemsChangedCount; }, 1));
    EXPECT_TRUE(accountView->isVisible());
}

TEST(ToolbarCustomize, ReturnEnterEscapeAndClosingTheWindowEndIt) {
    struct Case {
        const char* name;
        std::function<void(ToolbarWindow&, KLToolbarEditView*)> end;
    };
    const Case cases[] = {
        {"return", [](ToolbarWindow&, KLToolbarEditView* p) { QTest::keyClick(p, Qt::Key_Return); }},
        {"enter",
         [](ToolbarWindow&, KLToolbarEditView* p) { QTest::keyClick(p, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"escape", [](ToolbarWindow&, KLToolbarEditView* p) { QTest::keyClick(p, Qt::Key_Escape); }},
        {"close", [](ToolbarWindow& w, KLToolbarEditView*) { w.window->close(); }},
    };
    for (const Case& c : cases) {
        auto w = TestWindow(QStringLiteral("end%1").arg(QLatin1String(c.name)), {"A"});
        KLToolbarEditView* palette = Customize(*w);
        // The palette takes the keyboard shortly after it appears.
        ASSERT_TRUE(testing_support::Eventually([&] { return palette->hasFocus(); }));
        // Tab would normally move the focus on, and A is an ordinary key. Neither may take the
        // keyboard from the palette or end the customising.
        QTest::keyClick(palette, Qt::Key_Tab);
        EXPECT_TRUE(palette->hasFocus()) << c.name;
        QTest::keyClick(palette, Qt::Key_A);
        ASSERT_TRUE(w->toolbar->isCustomizing()) << c.name;
        c.end(*w, palette);
        EXPECT_FALSE(w->toolbar->isCustomizing()) << c.name;
        // Whichever way it ends, the delegate is told just once.
        EXPECT_EQ(w->delegate.customizationEnded.size(), 1u) << c.name;
    }
}

TEST(ToolbarCustomize, TheModeChosenInThePopUpTakesEffectAtDone) {
    auto w = TestWindow(QStringLiteral("popup"), {"A"});
    KLToolbarEditView* palette = Customize(*w);
    KLPopUpButton* popup = palette->modePopup();
    ASSERT_EQ(popup->itemMenu()->actions().size(), 3);
    EXPECT_EQ(popup->selectedItem()->text(), QStringLiteral("Icon and Text"));
    // The items follow the order of the stored modes: index 1 is mode 2, index 2 is mode 3.
    popup->itemMenu()->actions()[1]->trigger();
    EXPECT_EQ(popup->text(), QStringLiteral("Icon Only"));
    // The choice is held by the palette until Done; until then the toolbar keeps showing icon and
    // text.
    EXPECT_EQ(w->toolbar->displayMode(), kToolbarIconAndText);
    ClickDone(palette);
    EXPECT_EQ(w->toolbar->displayMode(), kToolbarIconOnly);
    EXPECT_EQ(w->toolbar->height(), 41);
    EXPECT_EQ(StoredConfiguration(QStringLiteral("popup")).value(kModeKey).toULongLong(), 2u);
}

TEST(ToolbarCustomize, EscapeDuringADragEndsTheDragButNotTheCustomisation) {
    auto w = TestWindow(QStringLiteral("escape"), {"A", "B"});
    KLToolbarView* toolbar = w->toolbar;
    KLToolbarEditView* palette = Customize(*w);
    ASSERT_TRUE(testing_support::Eventually([&] { return palette->hasFocus(); }));
    Press(toolbar, CentreOf(*toolbar, 1));
    MoveAlong(toolbar, {BelowToolbar(*toolbar)});
    // The key goes to the palette although the toolbar began the drag. It ends the drag alone, and
    // B, already outside, stays out.
    QTest::keyClick(palette, Qt::Key_Escape);
    EXPECT_TRUE(toolbar->isCustomizing());
    EXPECT_FALSE(KLDragSession::current());
    EXPECT_EQ(GuidsOf(toolbar->tools()), QStringList{"A"});
    // The button comes up after the drag has ended, and this late release must change nothing.
    Release(toolbar, BelowToolbar(*toolbar));
    EXPECT_EQ(GuidsOf(toolbar->tools()), QStringList{"A"});
    QTest::keyClick(palette, Qt::Key_Escape);
    EXPECT_FALSE(toolbar->isCustomizing());
}

TEST(ToolbarCustomize, EveryToolbarOfTheIdentifierTakesOverTheChangeWhenIdle) {
    auto first = TestWindow(QStringLiteral("shared"), {"A", "B", "C"});
    auto second = TestWindow(QStringLiteral("shared"), {"A", "B", "C"});
    int posted = 0;
    // Counts the announcements for this identifier that carry the arrange flag. The observer
    // refers to the local counter, so it is removed before the counter goes out of scope.
    KLNotificationCenter::defaultCenter().addObserver(
        &posted, QString::fromLatin1(notification::kToolbarCustomize),
        KLToolbarView::notificationObject("shared"), [&posted](const KLNotification& n) {
            posted += n.userInfo.value(QStringLiteral("arrange")).toBool();
        });
    KLToolbarEditView* palette = Customize(*first);
    DragAlong(first->toolbar, CentreOf(*first->toolbar, 0), {BelowToolbar(*first->toolbar)});
    palette->modePopup()->itemMenu()->actions()[2]->trigger();
    ClickDone(palette);
    // Done has stored the change, but the announcement waits until the main loop is idle, so the
    // second window still shows the old tools.
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(GuidsOf(second->toolbar->tools()), (QStringList{"A", "B", "C"}));
    ASSERT_TRUE(testing_support::BecomesEqual([&] { return posted; }, 1));
    KLNotificationCenter::defaultCenter().removeObserver(&posted);
    // Both windows take over tools and mode from the one announcement, including the one that was
    // customised, and each delegate hears of it once.
    for (ToolbarWindow* w : {first.get(), second.get()}) {
        EXPECT_EQ(GuidsOf(w->toolbar->tools()), (QStringList{"B", "C"}));
        EXPECT_EQ(w->toolbar->displayMode(), kToolbarTextOnly);
        EXPECT_EQ(w->delegate.itemsChangedCount, 1);
    }
}

TEST(ToolbarCustomize, DragsFromElsewhereAndItemsThatCannotBeMadeAreRefused) {
    auto w = TestWindow(QStringLiteral("refused"), {"A"});
    KLToolbarView* toolbar = w->toolbar;
    QMimeData data;
    data.setData(QString::fromLatin1(kToolbarDragType), QByteArrayLiteral("B"));
    // A point inside the toolbar, so that a refusal below cannot be put down to the position.
    const QPointF inToolbar = toolbar->mapTo(w->window.get(), QPointF(100, 20));
    QObject stranger;
    EXPECT_EQ(toolbar->draggingUpdated({toolbar, &data, inToolbar}), kDragOperationNone);  // not customising

    KLToolbarEditView* palette = Customize(*w);
    // The data is of the right type and the toolbar is being customised, so the refusal comes from
    // the source, which is neither the toolbar nor the palette.
    EXPECT_EQ(toolbar->draggingUpdated({&stranger, &data, inToolbar}), kDragOperationNone);
    EXPECT_FALSE(toolbar->prepareForDragOperation({&stranger, &data, inToolbar}));
    QMimeData broken;
    broken.setData(QString::fromLatin1(kToolbarDragType), QByteArrayLiteral("BROKEN"));
    EXPECT_EQ(toolbar->draggingUpdated({palette, &broken, inToolbar}), kDragOperationNone);
    // An item that cannot be made must not leave a half-built dragged tool behind.
    EXPECT_EQ(toolbar->draggingTool().toolType, kToolEmpty);
    EXPECT_EQ(GuidsOf(toolbar->tools()), QStringList{"A"});

    EXPECT_EQ(toolbar->sourceOperationMask(KLDraggingContext::WithinApplication), 48u);
    EXPECT_EQ(toolbar->sourceOperationMask(KLDraggingContext::OutsideApplication), 0u);
    EXPECT_EQ(palette->sourceOperationMask(KLDraggingContext::WithinApplication), kDragOperationCopy);
    EXPECT_EQ(palette->sourceOperationMask(KLDraggingContext::OutsideApplication), 0u);
}

TEST(ToolbarCustomize, AToolbarThatCannotBeCustomisedStaysAsItIs) {
    auto w = std::make_unique<ToolbarWindow>(QStringLiteral("fixed"), QStringList{"A"}, 500);
    // Set between making the window and starting it, which is why this test does not use the
    // helper that does both.
    w->delegate.customizable = false;
    w->start();
    QAction customize(QStringLiteral("c"));
    customize.setProperty(KLToolbarView::kMenuActionProperty, QStringLiteral("customizeToolbar:"));
    EXPECT_FALSE(w->toolbar->validateMenuItem(&customize));
    // Called directly, as the disabled menu item does not stop other callers; the toolbar has to
    // refuse by itself.
    w->toolbar->customizeToolbar();
    EXPECT_FALSE(w->toolbar->isCustomizing());
    EXPECT_FALSE(w->toolbar->customizingView());
}

}  // namespace
