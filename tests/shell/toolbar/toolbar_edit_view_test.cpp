// The customisation palette: what it lists, its layout as the window changes
// size, its drawing and the drags it starts.
#include "shell/toolbar/toolbar_edit_view.h"
#include "shell/controls/popup_button.h"
#include "shell/look/appearance.h"
#include "shell/services/drag_pasteboard.h"
#include "shell/toolbar/toolbar_config.h"
#include "tests/support/event_waits.h"
#include "toolbar_test_support.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <cmath>
#include <iterator>
#include <map>

namespace {

using toolbar_testing::Customize;
using toolbar_testing::DefaultSetPoint;
using toolbar_testing::GuidsOf;
using toolbar_testing::ItemTable;
using toolbar_testing::Press;
using toolbar_testing::Release;
using toolbar_testing::ToolbarWindow;

// Both records yield a 32 x 32 icon, so the positions expected below can be worked out by hand.
// The tests pass the array as a pointer and a length, and its static storage keeps that pointer
// valid for the whole run.
const ToolbarItemRecord kTwoIcons[] = {
    {"A", "Transfer", "A", nullptr, "a:", nullptr, 0, {0, 0}, 0, 0, 0},
    {"B", "Reconcile", "B", nullptr, "b:", nullptr, 0, {0, 0}, 0, 0, 0},
};

// A search field wider than a row of a narrow palette, listed first.
const ToolbarItemRecord kWideFirst[] = {
    {"SEARCH", "NSSearchField", nullptr, "Search", "find:", nullptr, 0, {1, 1}, 0, 0, 0},
    {"A", "Transfer", "A", nullptr, "a:", nullptr, 0, {0, 0}, 0, 0, 0},
};

// Starts the toolbar before activating its window. The result of the wait is dropped on purpose:
// on a platform that never activates the window, the test goes on after the timeout instead of
// failing here. The caller owns the result and must keep it alive while using the palette.
std::unique_ptr<ToolbarWindow> Window(const QString& guid, const QStringList& defaults, ItemTable table,
                                      int width, int height = 500) {
    auto w = std::make_unique<ToolbarWindow>(guid, defaults, table, width, height);
    w->start();
    w->window->activateWindow();
    (void)QTest::qWaitForWindowActive(w->window.get());
    return w;
}

// Height of one row in the default set's box. It follows the label height, whereas rows in the
// item area above it are a fixed 72 points apart.
double RowHeight() {
    return KLToolbarView::toolbarLabelHeight() + 46;
}

TEST(ToolbarEditView, FewItemsMakeANarrowPanelCentredInThePalette) {
    // The icons span only 80 points (32 + 16 + 32), yet the area that holds them is 277 wide, so
    // the panel's width here doesn't come from its tools.
    auto w = Window(QStringLiteral("few"), {"A"}, {kTwoIcons, std::size(kTwoIcons)}, 800);
    KLToolbarEditView* palette = Customize(*w);
    const double th = KLToolbarEditView::textHeight();
    EXPECT_EQ(palette->toolRowCount(), 1u);
    EXPECT_EQ(palette->defaultRowCount(), 1u);
    // The left edge is the leftover width halved and rounded down: (800 - 313) / 2 = 243.5, giving
    // 243. The other rectangles take their x from the panel's left edge, not the palette's, and 18
    // points on each side leave 313 - 36 = 277.
    EXPECT_EQ(palette->panelRect(KLToolbarEditView::kPanel),
              QRectF(243, 0, 313, 2 * th + RowHeight() + 72 + 144));
    // Top of the separator, added up from the panel's top. The default set's box ends 12 points
    // above it, since y4 - 24 - RowHeight() + RowHeight() + 12 = y4 - 12.
    const double y4 = th + 42 + 72 + th + 12 + RowHeight() + 24;
    EXPECT_EQ(palette->panelRect(KLToolbarEditView::kItemArea), QRectF(18, th + 30, 277, 72));
    EXPECT_EQ(palette->panelRect(KLToolbarEditView::kDefaultSetBox),
              QRectF(18, y4 - 24 - RowHeight(), 277, RowHeight() + 12));
    EXPECT_EQ(palette->panelRect(KLToolbarEditView::kSeparator), QRectF(18, y4, 277, 1));
    // Cross-checks the height above: y4 is 2 * th + RowHeight() + 150, and 66 more makes the same
    // 72 + 144 = 216.
    EXPECT_EQ(palette->panelRect(KLToolbarEditView::kPanel).height(), y4 + 66);
    // The Done button, 96 wide, ends 18 points before the panel's right edge.
    EXPECT_EQ(palette->doneButton()->text(), QStringLiteral("Done"));
    // QRect::right() is left + width - 1, so 1 is added to get the true edge, 538. The button's
    // geometry is in palette coordinates, hence the panel's 243.
    EXPECT_EQ(palette->doneButton()->geometry().right() + 1, 243 + 313 - 18);
    EXPECT_EQ(palette->doneButton()->width(), 96);
    EXPECT_EQ(palette->modePopup()->width(), 135);
    EXPECT_EQ(palette->modePopup()->toolTip(),
              QStringLiteral("Change the toolbar display; takes effect when you click Done"));
    // Items are laid out from the area's origin, 16 points apart, icons centred in 32 x 32.
    ASSERT_EQ(GuidsOf(palette->tools()), (QStringList{"A", "B"}));
    EXPECT_EQ(palette->tools()[0].rect, QRectF(0, 0, 32, 32));
    EXPECT_EQ(palette->tools()[1].rect, QRectF(48, 0, 32, 32));
    // Tools of the default set start 12 points inside their box on both axes.
    EXPECT_EQ(palette->defaultTools()[0].rect, QRectF(12, 12, 32, 32));
}

TEST(ToolbarEditView, ItemsWrapIntoMoreRowsWhenTheWindowNarrows) {
    auto w = Window(QStringLiteral("wrap"), toolbar_testing::RegisterDefaults(),
                    toolbar_testing::RegisterItems(), 900);
    KLToolbarEditView* palette = Customize(*w);
    const uint64_t wideRows = palette->toolRowCount();
    w->window->resize(500, 500);
    // The new size may reach the palette only after events are processed, so the row counts are
    // read once its width has changed.
    ASSERT_TRUE(testing_support::BecomesEqual([&] { return palette->width(); }, 500));
    EXPECT_GT(palette->toolRowCount(), wideRows);
    EXPECT_GT(palette->defaultRowCount(), 1u);
    // Every row ends before the palette's width less 60, unless it holds one tool.
    std::map<int, std::pair<double, int>> rows;  // row -> (right edge of its last cell, tools)
    for (const ToolbarToolRecord& tool : palette->tools()) {
        const double width = w->toolbar->widthOfTool(tool, true);
        // A tool is centred in its cell, so the cell's left edge is found by undoing that offset.
        // With a 32 wide tool at x = 10 in a cell 53 wide, floor(10.5) = 10, so the cell runs from
        // 0 to 53.
        const double cellX = tool.rect.x() - std::floor((width - tool.rect.width()) * 0.5);
        // Dividing by the row pitch and truncating keeps a tool that sits a few points down in its
        // row, such as one at y = 5, in row 0. A new row starts as {0, 0}.
        auto& row = rows[static_cast<int>(tool.rect.y() / 72)];
        row = {std::max(row.first, cellX + width), row.second + 1};
    }
    EXPECT_EQ(rows.size(), palette->toolRowCount());
    for (const auto& [index, row] : rows) {
        // 440 is the resized width, 500, less 60.
        EXPECT_TRUE(row.first <= 440 || row.second == 1) << index;
    }
    const QRectF panel = palette->panelRect(KLToolbarEditView::kPanel);
    EXPECT_EQ(panel.x(), std::floor((500 - panel.width()) * 0.5));
}

TEST(ToolbarEditView, AToolWiderThanARowLeavesNoEmptyRowBeforeIt) {
    // A row may be 280 - 60 = 220 wide, less than the 240 of the search field. The field must
    // still take row 0 and push A to the next one, rather than wrap first and leave row 0 empty.
    auto w = Window(QStringLiteral("widefirst"), {"SEARCH", "A"}, {kWideFirst, std::size(kWideFirst)}, 280);
    KLToolbarEditView* palette = Customize(*w);
    ASSERT_EQ(GuidsOf(palette->tools()), (QStringList{"SEARCH", "A"}));
    EXPECT_EQ(palette->toolRowCount(), 2u);
    // The 22 high field is centred against the 32 point icon height: (32 - 22) / 2 = 5.
    EXPECT_EQ(palette->tools()[0].rect, QRectF(0, 5, 240, 22));
    EXPECT_EQ(palette->tools()[1].rect, QRectF(0, 72, 32, 32));
    EXPECT_EQ(palette->defaultRowCount(), 2u);
    EXPECT_EQ(palette->defaultTools()[0].rect.topLeft(), QPointF(12, 12));
    EXPECT_EQ(palette->defaultTools()[1].rect.topLeft(), QPointF(12, 12 + RowHeight()));
}

TEST(ToolbarEditView, AnEmptyDefaultSetStillHasABoxOneRowHigh) {
    auto w = Window(QStringLiteral("nodefaults"), {}, {kTwoIcons, std::size(kTwoIcons)}, 800);
    KLToolbarEditView* palette = Customize(*w);
    EXPECT_TRUE(palette->defaultTools().empty());
    EXPECT_EQ(palette->defaultRowCount(), 1u);
    EXPECT_EQ(palette->panelRect(KLToolbarEditView::kDefaultSetBox).height(), RowHeight() + 12);
    EXPECT_EQ(palette->panelRect(KLToolbarEditView::kPanel).width(), 313);
}

TEST(ToolbarEditView, ItemsTheToolbarCannotMakeAreLeftOut) {
    auto w = Window(QStringLiteral("leftout"), {"A", "BROKEN", "NOPE", "B"},
                    {toolbar_testing::TestItems(), toolbar_testing::TestItemCount()}, 900);
    KLToolbarEditView* palette = Customize(*w);
    const QStringList listed = GuidsOf(palette->tools());
    // Just one table entry may be missing from the list, and the next check shows that it is
    // BROKEN. The default set drops NOPE as well and keeps the order of the rest.
    EXPECT_EQ(listed.size(), static_cast<int>(toolbar_testing::TestItemCount()) - 1);
    EXPECT_FALSE(listed.contains(QStringLiteral("BROKEN")));
    EXPECT_EQ(GuidsOf(palette->defaultTools()), (QStringList{"A", "B"}));
}

TEST(ToolbarEditView, IsCustomizingOverAnswersForTheWindowAndItsViewsWhileItIsUp) {
    auto w = Window(QStringLiteral("over"), {"A"}, {kTwoIcons, std::size(kTwoIcons)}, 600);
    // Shares the first window's identifier, so the answer has to depend on the window and not on
    // the toolbar's name.
    auto other = Window(QStringLiteral("over"), {"A"}, {kTwoIcons, std::size(kTwoIcons)}, 600);
    EXPECT_FALSE(KLToolbarEditView::isCustomizingOver(w->window.get()));
    KLToolbarEditView* palette = Customize(*w);
    EXPECT_TRUE(KLToolbarEditView::isCustomizingOver(w->window.get()));
    EXPECT_TRUE(KLToolbarEditView::isCustomizingOver(w->toolbar));
    EXPECT_TRUE(KLToolbarEditView::isCustomizingOver(w->container));
    EXPECT_FALSE(KLToolbarEditView::isCustomizingOver(other->window.get()));
    EXPECT_FALSE(KLToolbarEditView::isCustomizingOver(nullptr));
    QTest::mouseClick(palette->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(KLToolbarEditView::isCustomizingOver(w->window.get()));
    EXPECT_FALSE(KLToolbarEditView::isCustomizingOver(w->container));
}

TEST(ToolbarEditView, DrawsAPanelOverATransparentView) {
    struct Case {
        bool dark;
        int panel;
        int box;
    };
    for (const Case& c : {Case{false, 236, 230}, Case{true, 30, 39}}) {
        // The default set is empty so that no tool covers the sampled pixels. The flag in the name
        // gives each case its own identifier.
        auto w =
            Window(QStringLiteral("drawing%1").arg(c.dark), {}, {kTwoIcons, std::size(kTwoIcons)}, 800, 700);
        SetShellDarkMode(c.dark);
        const QPoint farBelow(400, 650);
        // Taken after the mode is set and before the palette opens, so both grabs share the same
        // background and an equal pixel means the palette drew nothing there.
        const QColor behind = w->window->grab().toImage().pixelColor(farBelow);
        KLToolbarEditView* palette = Customize(*w);
        const QImage image = w->window->grab().toImage();
        // Restored before the checks, so that later tests start in light mode even if one of these
        // fails.
        SetShellDarkMode(false);
        // Panel rectangles are in palette coordinates and the grab is in window coordinates, so
        // the palette's y is added. The box needs the panel's x too.
        const QRectF panel = palette->panelRect(KLToolbarEditView::kPanel).translated(0, palette->y());
        const QRectF box =
            palette->panelRect(KLToolbarEditView::kDefaultSetBox).translated(panel.x(), palette->y());
        EXPECT_EQ(image.pixelColor(QPointF(panel.center().x(), panel.bottom() - 8).toPoint()),
                  QColor(c.panel, c.panel, c.panel))
            << c.dark;
        // 5 points down is still inside the box's 12 point margin.
        EXPECT_EQ(image.pixelColor(QPointF(box.right() - 10, box.top() + 5).toPoint()),
                  QColor(c.box, c.box, c.box))
            << c.dark;
        EXPECT_EQ(image.pixelColor(farBelow), behind) << c.dark;
    }
}

TEST(ToolbarEditView, TheDefaultSetIsDraggedAsAPictureOfItsToolsWithoutLabels) {
    auto w = Window(QStringLiteral("setpicture"), {"A", "B"}, {kTwoIcons, std::size(kTwoIcons)}, 800);
    KLToolbarEditView* palette = Customize(*w);
    Press(palette, DefaultSetPoint(*palette));
    // A fatal check, because the session is dereferenced below.
    ASSERT_TRUE(palette->dragSession());
    ASSERT_EQ(KLDragSession::current(), palette->dragSession());
    const QImage picture = palette->dragSession()->picture();
    const double ratio = picture.devicePixelRatio();
    bool iconDrawn = false;
    bool labelDrawn = false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) == 0) {
                continue;
            }
            // Pixels are converted to points so that the bounds hold on high density screens.
            // Icons fill 12 to 44, the 12 point margin plus 32, so anything drawn from 44 down
            // would be a label.
            const double top = y / ratio;
            iconDrawn |= top >= 12 && top < 44;
            labelDrawn |= top >= 44;
        }
    }
    EXPECT_TRUE(iconDrawn);
    EXPECT_FALSE(labelDrawn);
    // Released over the palette: no destination, nothing changes.
    Release(palette, DefaultSetPoint(*palette));
    EXPECT_FALSE(KLDragSession::current());
    EXPECT_FALSE(palette->dragPasteboard());
    EXPECT_EQ(GuidsOf(w->toolbar->tools()), (QStringList{"A", "B"}));
}

TEST(ToolbarEditView, APressOnNoToolStartsNoDrag) {
    auto w = Window(QStringLiteral("nodrag"), {"A"}, {kTwoIcons, std::size(kTwoIcons)}, 800);
    KLToolbarEditView* palette = Customize(*w);
    const double x0 = palette->panelRect(KLToolbarEditView::kPanel).x();
    const QRectF area = palette->panelRect(KLToolbarEditView::kItemArea).translated(x0, 0);
    // The three points are an empty spot in the item area right of the only tool, a spot left of
    // the panel, which starts at x = 243, and a spot inside the panel above the item area.
    for (const QPointF point : {area.topRight() + QPointF(-10, 10), QPointF(5, 300), QPointF(x0 + 20, 5)}) {
        Press(palette, point.toPoint());
        EXPECT_FALSE(palette->dragSession()) << point.x() << "," << point.y();
        // Each press is paired with a release so that the next point starts with the button up.
        Release(palette, point.toPoint());
    }
}

}  // namespace
