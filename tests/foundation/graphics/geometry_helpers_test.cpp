#include "foundation/graphics/geometry_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FitRectInto, KeepsTheSizeThatFitsAndMovesInside) {
    const QRect screen(0, 30, 1920, 1000);
    const struct {
        QRect rect;
        QRect expected;
    } cases[] = {
        {{100, 100, 1200, 800}, {100, 100, 1200, 800}},   // fits: unchanged
        {{100, 0, 1200, 800}, {100, 30, 1200, 800}},      // above the top: moved down
        {{1000, 500, 1200, 800}, {720, 230, 1200, 800}},  // past the bottom right: moved in
        {{-50, 40, 1200, 1100}, {0, 30, 1200, 1000}},     // too tall: height fitted
        {{0, 0, 3840, 2160}, {0, 30, 1920, 1000}},        // from a bigger screen
        {{-3000, -2000, 300, 200}, {0, 30, 300, 200}},    // far off: brought on
        {{1900, 1020, 300, 200}, {1620, 830, 300, 200}},  // mostly off the corner
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitRectInto(c.rect, screen), c.expected) << c.rect.x() << "," << c.rect.y();
    }
    EXPECT_EQ(FitRectInto(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10)) << "no area: unchanged";
}

TEST(CenterRectangle, FitsAndCentresByTheTable) {
    const struct {
        QRectF rect;
        QRectF container;
        QRectF expected;
    } cases[] = {
        {{0, 0, 16, 16}, {0, 0, 32, 20}, {8, 2, 16, 16}},      // fits: kept, centred
        {{0, 0, 100, 50}, {0, 0, 40, 40}, {0, 10, 40, 20}},    // too wide: width decides
        {{0, 0, 50, 100}, {0, 0, 40, 40}, {10, 0, 20, 40}},    // too high: height decides
        {{0, 0, 40, 40}, {0, 0, 40, 40}, {0, 0, 40, 40}},      // touches exactly: not scaled
        {{7, 9, 15, 15}, {0, 4, 20, 20}, {2, 6, 15, 15}},      // 2.5 and 6.5 round down
        {{0, 0, 16, 16}, {10, 20, 32, 32}, {18, 28, 16, 16}},  // container origin added
        {{0, 0, 10, 10}, {0, 0, 5, 5}, {0, 0, 5, 5}},          // never enlarged, only shrunk
        {{0, 0, 0, 30}, {0, 0, 20, 20}, {10, -5, 0, 30}},      // no width: size kept, centred
        {{0, 0, 30, 0}, {0, 0, 20, 20}, {-5, 10, 30, 0}},      // no height: size kept, centred
    };
    for (const auto& c : cases) {
        QRectF rect = c.rect;
        CenterRectangle(&rect, c.container);
        EXPECT_EQ(rect, c.expected) << c.rect.width() << "x" << c.rect.height();
    }
}

TEST(CenterRectangle, NullRectangleIsIgnored) {
    CenterRectangle(nullptr, QRectF(0, 0, 10, 10));
}

bool Near(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01;
}

TEST(AppendArc, ClockwiseHalfCircleRunsOverTheLeftSide) {
    // A left end cap: from the top through the left to the bottom.
    QPainterPath path;
    AppendArc(path, QPointF(5, 5.5), 5, 270, 90, true);
    EXPECT_TRUE(Near(path.pointAtPercent(0), QPointF(5, 0.5)));
    EXPECT_TRUE(Near(path.pointAtPercent(0.5), QPointF(0, 5.5)));
    EXPECT_TRUE(Near(path.currentPosition(), QPointF(5, 10.5)));
}

TEST(AppendArc, CounterClockwiseQuarterRunsThroughGrowingAngles) {
    QPainterPath path;
    AppendArc(path, QPointF(0, 0), 10, 0, 90, false);
    EXPECT_TRUE(Near(path.pointAtPercent(0), QPointF(10, 0)));
    EXPECT_TRUE(Near(path.pointAtPercent(0.5), QPointF(10 * M_SQRT1_2, 10 * M_SQRT1_2)));
    EXPECT_TRUE(Near(path.currentPosition(), QPointF(0, 10)));
}

TEST(AppendArc, ClockwiseQuarterCrossingZeroGoesTheShortWay) {
    // From 0 clockwise to 270 is a quarter circle upwards, not three quarters.
    QPainterPath path;
    AppendArc(path, QPointF(0, 0), 10, 0, 270, true);
    EXPECT_TRUE(Near(path.currentPosition(), QPointF(0, -10)));
    EXPECT_LT(path.boundingRect().bottom(), 0.01);
}

TEST(AppendArc, JoinsAnExistingPathWithALine) {
    QPainterPath path;
    path.moveTo(20, 0.5);
    AppendArc(path, QPointF(5, 5.5), 5, 270, 180, true);
    EXPECT_TRUE(Near(path.pointAtPercent(0), QPointF(20, 0.5)));
    EXPECT_TRUE(Near(path.currentPosition(), QPointF(0, 5.5)));
    EXPECT_GE(path.elementCount(), 3);
}

}  // namespace
