/*
 * Checks where the toolbar puts its tools, by comparing computed positions with figures worked out
 * by hand. MakeToolbar stores a display mode and tool list under a fresh identifier and starts a
 * window of the given width; the tests then read the tool records, the overflow index and the
 * overflow button's rectangle. The cases cover gaps, wide labels, flexible spaces, overflow,
 * embedded views and resizing. Exact positions are mostly tested in icon-only mode, where a plain
 * tool is 32 points wide and label widths play no part.
 */
#include "shell/toolbar/toolbar_config.h"
#include "toolbar_test_support.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using toolbar_testing::StoreConfiguration;
using toolbar_testing::ToolbarWindow;

// Whether the window can still grow by zooming. The overflow button appears only when it can, and
// the space it needs changes which tools fit.
enum class Zoom { Possible, FixedSize, AlreadyZoomed };

std::unique_ptr<ToolbarWindow> MakeToolbar(const QStringList& tools, uint64_t mode, int width,
                                           Zoom zoom = Zoom::Possible) {
    // A new identifier for each call keeps one case's stored configuration from reaching the next.
    static int serial = 0;
    const QString guid = QStringLiteral("layout%1").arg(++serial);
    StoreConfiguration(guid,
                       {{QString::fromLatin1(kToolbarDisplayModeKey), QVariant::fromValue<qulonglong>(mode)},
                        {QString::fromLatin1(kToolbarItemIdentifiersKey), tools}});
    // The default tool list is empty, so the tools come from the configuration stored above, which
    // must therefore be written first.
    auto window = std::make_unique<ToolbarWindow>(guid, QStringList{}, width);
    if (zoom == Zoom::FixedSize) {
        window->window->setFixedSize(width, 300);
    }
    window->start();
    if (zoom == Zoom::AlreadyZoomed) {
        window->window->showMaximized();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->window->width() > width; }));
        // Maximizing widened the toolbar as well. Fixing it back to the requested width gives a
        // narrow toolbar in a zoomed window, and the layout is then redone for that width.
        window->toolbar->setFixedWidth(width);
        window->toolbar->layoutIfNeeded();
    }
    return window;
}

std::vector<double> RectXs(const KLToolbarView& toolbar) {
    std::vector<double> xs;
    for (const ToolbarToolRecord& tool : toolbar.tools()) {
        xs.push_back(tool.rect.x());
    }
    return xs;
}

// These constants are easily confused with the quoted names in the tool lists: F is a flexible
// space, while "F" is an ordinary tool.
const QString F = QStringLiteral("NSToolbarFlexibleSpaceItem");
const QString S = QStringLiteral("NSToolbarSpaceItem");

TEST(ToolbarLayout, IconOnlyTakesThirtyTwoPointsAndEightPointGaps) {
    auto w = MakeToolbar({"A", "NOLABEL", "LONG", "B"}, kToolbarIconOnly, 400);
    // Each tool starts 32 + 8 = 40 points after the one before, beginning at 8. Labels have no
    // influence here, so LONG is placed like the others.
    EXPECT_EQ(RectXs(*w->toolbar), (std::vector<double>{8, 48, 88, 128}));
    for (const ToolbarToolRecord& tool : w->toolbar->tools()) {
        EXPECT_EQ(tool.rect.y(), 4);
        EXPECT_EQ(tool.rect.size(), QSizeF(32, 32));
    }
    EXPECT_EQ(w->toolbar->overflowIndex(), kNotFound);
}

TEST(ToolbarLayout, IconAndTextWidensTheGapsAroundWideTools) {
    // NOLABEL and the space are wide; narrow labels keep 8-point gaps.
    auto w = MakeToolbar({"A", "NOLABEL", "B", "C", S, "D"}, kToolbarIconAndText, 600);
    // A gap next to a wide tool is 16 instead of 8. A ends at 40, so NOLABEL starts at 56 and B at
    // 56 + 32 + 16 = 104; between B and C the gap is 8 again, giving 144.
    EXPECT_EQ(RectXs(*w->toolbar), (std::vector<double>{8, 56, 104, 144, 192, 240}));
}

TEST(ToolbarLayout, LongLabelDecidesTheWidthAndCentresTheIcon) {
    auto w = MakeToolbar({"A", "LONG", "B"}, kToolbarIconAndText, 600);
    const auto& tools = w->toolbar->tools();
    const double label = tools[1].labelWidth;
    ASSERT_GT(label, 32);
    EXPECT_EQ(tools[1].x, 56);
    // x is the left edge of the whole tool including its label, and rect is the icon centred
    // within it, rounded down. A label of 71 would put the icon at 56 + 19 = 75.
    EXPECT_EQ(tools[1].rect.x(), 56 + std::floor((label - 32) / 2));
    EXPECT_EQ(tools[2].x, 48 + label + 16 + 8);
    EXPECT_EQ(w->toolbar->widthOfTool(tools[1], false), label);
}

TEST(ToolbarLayout, FlexibleSpacesPushCentreAndShrink) {
    const struct {
        const char* name;
        QStringList tools;
        std::vector<double> xs;
        std::vector<double> flexWidths;
    } cases[] = {
        {"one: right margin", {"A", F, "B", "C"}, {8, 48, 320, 360}, {272}},
        {"two: centred group", {"A", F, "B", F, "C"}, {8, 48, 180, 220, 360}, {132, 140}},
        {"three: the third is least",
         {"A", F, "B", F, "C", F, "D"},
         {8, 48, 180, 220, 260, 300, 340},
         {132, 40, 40}},
        {"one after another", {"A", F, F, "B"}, {8, 48, 200, 240}, {152, 40}},
        {"last tool", {"A", "B", F}, {8, 48, 88}, {0}},
    };
    for (const auto& c : cases) {
        auto w = MakeToolbar(c.tools, kToolbarIconOnly, 400);
        EXPECT_EQ(RectXs(*w->toolbar), c.xs) << c.name;
        std::vector<double> flexWidths;
        for (const ToolbarToolRecord& tool : w->toolbar->tools()) {
            if (tool.toolType == kToolFlexibleSpace) {
                flexWidths.push_back(tool.rect.width());
            }
        }
        EXPECT_EQ(flexWidths, c.flexWidths) << c.name;
        EXPECT_EQ(w->toolbar->overflowIndex(), kNotFound) << c.name;
    }
}

TEST(ToolbarLayout, SqueezedFlexibleSpacesAreThirtyTwoPointsAndHideNoClicks) {
    auto w = MakeToolbar({"A", F, "B", F, "C", "D", "E", "F", "G"}, kToolbarIconOnly, 300);
    const auto& tools = w->toolbar->tools();
    // The last tool keeps 0 because layout stops at the first tool that does not fit, the one at
    // 288.
    EXPECT_EQ(RectXs(*w->toolbar), (std::vector<double>{8, 48, 88, 128, 168, 208, 248, 288, 0}));
    EXPECT_EQ(tools[1].rect.width(), 32);
    EXPECT_EQ(tools[3].rect.width(), 32);
    EXPECT_EQ(w->toolbar->toolIndexAtPoint(QPointF(100, 20)), 2);
    // 60 lies inside the first flexible space, from 48 to 80, and a space is never hit.
    EXPECT_EQ(w->toolbar->toolIndexAtPoint(QPointF(60, 20)), kNotFound);
    // F did not fit; E does not end a spacing before the overflow button either.
    EXPECT_EQ(w->toolbar->overflowIndex(), 6);
    EXPECT_EQ(w->toolbar->overflowRect(), QRectF(260, 4, 32, 32));
}

TEST(ToolbarLayout, OverflowHidesTheToolsThatDoNotFit) {
    const QStringList seven{"A", "B", "C", "D", "E", "F", "G"};
    const struct {
        const char* name;
        QStringList tools;
        int width;
        Zoom zoom;
        int64_t overflowIndex;
        double buttonX;
    } cases[] = {
        {"zoomable: room for the button", seven, 230, Zoom::Possible, 4, 190},
        {"fixed size: no button", seven, 230, Zoom::FixedSize, 5, 0},
        {"zoomed: no button", seven, 230, Zoom::AlreadyZoomed, 5, 0},
        {"first tool does not fit", seven, 40, Zoom::Possible, 0, 0},
        {"second tool does not fit", seven, 80, Zoom::Possible, 1, 40},
        {"tool 2 goes, so does tool 1", seven, 100, Zoom::Possible, 1, 60},
        {"tool 2 goes alone without zoom", seven, 100, Zoom::FixedSize, 2, 0},
        {"trailing spaces never overflow", {"A", "B", S, S, F}, 100, Zoom::Possible, kNotFound, 0},
    };
    for (const auto& c : cases) {
        auto w = MakeToolbar(c.tools, kToolbarIconOnly, c.width, c.zoom);
        // The expected figures hold only for this width, so a window that came out different must
        // stop the test.
        ASSERT_EQ(w->toolbar->width(), c.width) << c.name;
        EXPECT_EQ(w->toolbar->overflowIndex(), c.overflowIndex) << c.name;
        EXPECT_EQ(w->toolbar->overflowRect().x(), c.buttonX) << c.name;
        if (c.overflowIndex != kNotFound) {
            EXPECT_EQ(static_cast<int64_t>(w->toolbar->visibleItems().size()), c.overflowIndex) << c.name;
        }
    }
}

TEST(ToolbarLayout, TextOnlyPlacesLabelsAndHidesViews) {
    auto w = MakeToolbar({"A", "SEARCH", "B"}, kToolbarTextOnly, 500);
    const auto& tools = w->toolbar->tools();
    ASSERT_EQ(tools.size(), 3u);
    EXPECT_EQ(tools[0].x, 16);
    EXPECT_EQ(tools[1].x, 16 + tools[0].labelWidth + 16);
    // The search field has only a palette label, which stands in here.
    EXPECT_EQ(w->toolbar->widthOfTool(tools[1], false), tools[1].paletteLabelWidth);
    EXPECT_EQ(tools[2].x, tools[1].x + tools[1].paletteLabelWidth + 16);
    EXPECT_FALSE(tools[1].view()->isVisible());
    EXPECT_EQ(w->toolbar->height(), 21);
}

TEST(ToolbarLayout, ViewToolsArePlacedAsSubviews) {
    auto w = MakeToolbar({"A", "SEARCH", "BROKEN", "B"}, kToolbarIconOnly, 500);
    const auto& tools = w->toolbar->tools();
    // BROKEN yields no record and leaves no gap, so B is at index 2.
    ASSERT_EQ(tools.size(), 3u);
    QWidget* field = tools[1].view();
    ASSERT_TRUE(field);
    // The 22-point field is centred on the 32-point icon row: 4 + (32 - 22) / 2 = 9.
    EXPECT_EQ(tools[1].rect, QRectF(48, 9, 240, 22));
    EXPECT_EQ(field->geometry(), QRect(48, 9, 240, 22));
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(tools[2].rect.x(), 296);
    EXPECT_EQ(w->toolbar->viewForGuid(QStringLiteral("SEARCH")), field);
    EXPECT_EQ(w->toolbar->viewForAction(QStringLiteral("quickFind:")), field);
    EXPECT_TRUE(w->toolbar->isViewToolVisible(field));
}

TEST(ToolbarLayout, ResizingLaysOutAgain) {
    auto w = MakeToolbar({"A", F, "B"}, kToolbarIconOnly, 400);
    EXPECT_EQ(w->toolbar->tools()[2].rect.x(), 360);
    w->window->resize(500, 300);
    // A shown window may take its new size later, so the width is awaited before the layout is
    // brought up to date.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->window->width() == 500; }));
    w->toolbar->layoutIfNeeded();
    EXPECT_EQ(w->toolbar->width(), 500);
    // The tool keeps its 8-point right margin: 500 - 8 - 32 = 460.
    EXPECT_EQ(w->toolbar->tools()[2].rect.x(), 460);
    EXPECT_EQ(w->container->width(), 500);
}

}  // namespace
