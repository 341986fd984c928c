// Double borders: the shape case follows the element's place in its grid,
// and the pieces keep the gaps of crossing double lines open.
#include "text/draw/double_borders.h"

#include "tests/text/draw/draw_canvas.h"

#include <gtest/gtest.h>

using namespace draw_testing;

namespace {

constexpr int32_t kPoint = 12700;

struct ShapeCase {
    uint32_t kind;
    uint32_t row, rows, column, columns;
    uint32_t shape;
};

TEST(DoubleBorders, ShapeFollowsTheKindAndThePlaceInTheGrid) {
    const ShapeCase cases[] = {
        // A lone box paragraph, and the lines of a three-line box group.
        {7, 0, 1, 0, 1, 21},
        {7, 0, 3, 0, 1, 27},
        {7, 1, 3, 0, 1, 30},
        {7, 2, 3, 0, 1, 28},
        // 3 x 3 "Box+between": centre, top middle, left middle, bottom right.
        {9, 1, 3, 1, 3, 9},
        {9, 0, 3, 1, 3, 10},
        {9, 1, 3, 0, 3, 12},
        {9, 2, 3, 2, 3, 16},
        // "Between" in 2 x 2.
        {8, 0, 2, 0, 2, 0},
        {8, 0, 2, 1, 2, 1},
        {8, 1, 2, 0, 2, 3},
        {8, 1, 2, 1, 2, 9},
        // "Row1box+between" in 4 x 3, third row: last cell and first cell.
        {14, 2, 4, 2, 3, 9},
        {14, 2, 4, 0, 3, 3},
        {14, 1, 2, 0, 3, 37},
        {14, 1, 4, 2, 3, 20},
        // "Box+row1", "Box+column1", "Box+row1+column1".
        {10, 1, 3, 0, 3, 12},
        {10, 1, 2, 2, 3, 34},
        {11, 0, 3, 1, 3, 10},
        {11, 2, 3, 1, 2, 33},
        {12, 1, 3, 1, 3, 9},
        {12, 1, 2, 1, 3, 15},
        {12, 3, 5, 1, 3, 1},
        // Side kinds and row kinds.
        {3, 0, 1, 0, 1, 30},
        {6, 0, 1, 0, 2, 25},
        {13, 1, 3, 0, 2, 3},
        {15, 0, 1, 1, 2, 18},
        {15, 1, 3, 1, 2, 9},
        {0, 0, 1, 0, 1, 0},
        {99, 0, 1, 0, 1, 0},
    };
    for (const ShapeCase& c : cases) {
        EXPECT_EQ(DoubleBorderShape(c.kind, c.row, c.rows, c.column, c.columns), c.shape)
            << "kind " << c.kind << " at " << c.row << "/" << c.rows << ", " << c.column << "/" << c.columns;
    }
}

BorderDrawRecord Record(uint32_t shape, float width) {
    BorderDrawRecord record{};
    record.style = kLineDouble;
    record.lineWidth = width;
    record.lineColor = kBlackKolor;
    record.innerColor = kNoKolor;
    record.backColor = kNoKolor;
    record.doubleShape = shape;
    return record;
}

TEST(DoubleBorders, LoneBoxIsTwoClosedRectanglesAndTheFillReachesThreeWidths) {
    const QRectF rect(10, 20, 50, 30);
    QRectF fill;
    const QPainterPath path = DoubleBorderPath(Record(21, 1), rect, &fill);
    EXPECT_EQ(path.boundingRect(), QRectF(7.5, 17.5, 55, 35));
    EXPECT_EQ(fill, rect.adjusted(-3, -3, 3, 3));
    QRectF none;
    EXPECT_TRUE(DoubleBorderPath(Record(0, 1), rect, &none).isEmpty());
    EXPECT_EQ(none, rect);
    EXPECT_TRUE(DoubleBorderPath(Record(38, 1), rect, &none).isEmpty());
}

// The centre cell of a 3 x 3 "Box+between" grid, W = 2: the outer top line
// stops 2W left of L and starts again at L - W, and the outer left line
// starts W above T, so the crossing's gaps stay open.
TEST(DoubleBorders, CrossingDoubleLinesKeepTheirGapsOpen) {
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom);
            Canvas canvas(120, 120, zoom, look.background);
            BorderProps border{};
            border.kind = kBorderBoxBetween;
            border.line = kLineDouble;
            border.width = 2 * kPoint;
            border.lineColor = KolorFromColor(look.ink);
            border.innerColor = border.backColor = kNoKolor;
            BorderDisplay display;
            SetBorderDisplay(kBorderBoxBetween, 1, 3, 1, 3, &display);
            DrawBorder(&border, kCellOrPictureBorder, display, QRectF(40, 40, 40, 40));
            const double L = 40, T = 40;
            // Inner lines: top at T - 1, left at L - 1.
            EXPECT_GT(canvas.coverage(60, T - 1, look.ink), 0.9);
            EXPECT_GT(canvas.coverage(L - 1, 60, look.ink), 0.9);
            // Gaps of one width between inner and outer lines.
            EXPECT_LT(canvas.coverage(60, T - 3, look.ink), 0.05);
            EXPECT_LT(canvas.coverage(L - 3, 60, look.ink), 0.05);
            // Outer lines at 2W to 3W outside.
            EXPECT_GT(canvas.coverage(60, T - 5, look.ink), 0.9);
            EXPECT_GT(canvas.coverage(L - 5, 60, look.ink), 0.9);
            // The crossing: outer top pieces left and right of the gap, the
            // gap itself open, and the outer left line not through it.
            EXPECT_GT(canvas.coverage(L - 5, T - 5, look.ink), 0.9);
            EXPECT_GT(canvas.coverage(L - 1.5, T - 5, look.ink), 0.9);
            EXPECT_LT(canvas.coverage(L - 3, T - 5, look.ink), 0.05);
            EXPECT_LT(canvas.coverage(L - 5, T - 3, look.ink), 0.05);
            // No right or bottom lines: the next cells draw them.
            EXPECT_LT(canvas.maxCoverage(QRectF(81, 50, 10, 20), look.ink), 0.01);
        }
    }
}

// "Row1box+between", third row of four, last column: the right side is
// open, no right line, and both top lines run on to R + 3W.
TEST(DoubleBorders, OpenSidesLetTheTopLinesRunAcross) {
    for (const double zoom : kZooms) {
        SCOPED_TRACE(zoom);
        Canvas canvas(140, 120, zoom, Qt::white);
        BorderProps border{};
        border.kind = kBorderRow1BoxBetween;
        border.line = kLineDouble;
        border.width = 2 * kPoint;
        border.lineColor = kBlackKolor;
        border.innerColor = kNoKolor;
        border.backColor = KolorFromColor(QColor(0, 0, 200));
        BorderDisplay display;
        SetBorderDisplay(kBorderRow1BoxBetween, 2, 4, 2, 3, &display);
        const double R = 80, T = 40;
        DrawBorder(&border, kCellOrPictureBorder, display, QRectF(40, T, R - 40, 40));
        EXPECT_GT(canvas.coverage(R + 5, T - 1, Qt::black), 0.9);
        EXPECT_GT(canvas.coverage(R + 5, T - 5, Qt::black), 0.9);
        EXPECT_LT(canvas.coverage(R + 6.5, T - 1, Qt::black), 0.05);
        EXPECT_EQ(canvas.pixel(R + 1, 60), QColor(0, 0, 200));  // background, no line
        // Shape 9 fills no band on the right; the open side adds 3W.
        EXPECT_GT(canvas.coverage(R + 5, 60, QColor(0, 0, 200)), 0.9);
        EXPECT_LT(canvas.coverage(R + 6.5, 60, QColor(0, 0, 200)), 0.05);
    }
}

}  // namespace
