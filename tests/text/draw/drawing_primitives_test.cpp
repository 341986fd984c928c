// Straight lines land on whole device pixels, frames are one device pixel
// inside their rectangle, the caret keeps contrasting strips, and the
// ornament helpers place diamonds and side lines by the drawing rules'
// numbers.
#include "text/draw/drawing_primitives.h"

#include "tests/text/draw/draw_canvas.h"
#include "text/draw/line_highlights.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace draw_testing;

namespace {

// Canvas is probed in QColor while the drawing calls take a Kolor, so a test keeps one QColor for
// both and converts it here for the drawing side.
Kolor KolorOf(const QColor& color) {
    return KolorFromColor(color);
}

// Device pixel rows or columns a point span covers wholly, probed at the
// span's middle.
double Middle(double a, double b) {
    return (a + b) / 2;
}

TEST(DrawingPrimitives, StraightLinesLandRightOfAndBelowTheirCoordinate) {
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom);
            Canvas canvas(40, 40, zoom, look.background);
            // The vertical line ends at y = 20 and the horizontal one lies at y = 30, so the
            // probes of one never touch the other.
            DrawLineCore(KolorOf(look.ink), nullptr, 0, 10, 0, 10, 20, 1.0f);
            DrawLineCore(KolorOf(look.ink), nullptr, 0, 14, 30, 38, 30, 1.0f);
            // Vertical along x = 10.5: the column from 10 to 11 only.
            EXPECT_GT(canvas.coverage(Middle(10, 11), 10, look.ink), 0.9);
            // A line centred on x = 10 itself would cover 9.5 to 10.5 and, at zoom 1, half fill
            // the columns on both sides. The limits 0.9 and 0.05 tell such a smear from one whole
            // column.
            EXPECT_LT(canvas.coverage(9.5, 10, look.ink), 0.05);
            EXPECT_LT(canvas.coverage(11.5, 10, look.ink), 0.05);
            // Butt caps: nothing past its ends.
            EXPECT_LT(canvas.coverage(10.5, 20.5, look.ink), 0.05);
            // Horizontal along y = 30.5.
            EXPECT_GT(canvas.coverage(20, Middle(30, 31), look.ink), 0.9);
            EXPECT_LT(canvas.coverage(20, 29.5, look.ink), 0.05);
            EXPECT_LT(canvas.coverage(20, 31.5, look.ink), 0.05);
            EXPECT_LT(canvas.coverage(13.5, 30.5, look.ink), 0.05);
            EXPECT_LT(canvas.coverage(38.5, 30.5, look.ink), 0.05);
        }
    }
}

TEST(DrawingPrimitives, DashedLinesFollowTheirPatternInPoints) {
    for (const double zoom : kZooms) {
        SCOPED_TRACE(zoom);
        Canvas canvas(40, 20, zoom, Qt::white);
        // Three points on and two off from x = 0: dashes at 0 to 3 and 5 to 8, gaps at 3 to 5 and
        // 8 to 10. The probes are the middles of these four spans and stay the same at every zoom,
        // so a pattern counted in device pixels would miss them.
        const double dashes[] = {3.0, 2.0};
        DrawLineCore(kBlackKolor, dashes, 2, 0, 5, 30, 5, 1.0f);
        EXPECT_GT(canvas.coverage(1.5, 5.5, Qt::black), 0.9);
        EXPECT_LT(canvas.coverage(4, 5.5, Qt::black), 0.05);
        EXPECT_GT(canvas.coverage(6.5, 5.5, Qt::black), 0.9);
        EXPECT_LT(canvas.coverage(9, 5.5, Qt::black), 0.05);
    }
}

TEST(DrawingPrimitives, InvalidColoursAndWidthsDrawNothing) {
    Canvas canvas(40, 40, 1.0, Qt::white);
    DrawLineCore(0x65000000, nullptr, 0, 10, 0, 10, 20, 1.0f);  // opacity 101 %
    DrawLineCore(kNoKolor, nullptr, 0, 10, 0, 10, 20, 1.0f);
    DrawLineCore(kBlackKolor, nullptr, 0, 10, 0, 10, 20, -3.0f);
    DrawLineCore(kBlackKolor, nullptr, 0, 10, 0, 10, 20, NAN);
    // The top byte is the opacity in percent: the frame colour has 0 and the fill 0x7F, or 127,
    // which is past 100. The next call has good colours, and only its NaN width must stop it.
    DrawRectangleCore(0x00000000, 0x7F000000, true, 1.0f, QRectF(0, 0, 40, 40));
    DrawRectangleCore(kBlackKolor, kBlackKolor, true, 1.0f, QRectF(0, 0, NAN, 40));
    EXPECT_LT(canvas.maxCoverage(QRectF(0, 0, 40, 40), Qt::black), 0.01);
}

TEST(DrawingPrimitives, FramesAreOneDevicePixelInsideTheIntegralRectangle) {
    const QColor fill(200, 0, 0);
    for (const double zoom : kZooms) {
        SCOPED_TRACE(zoom);
        Canvas canvas(30, 30, zoom, Qt::white);
        // Made integral: 4 to 14 on both axes.
        DrawRectangleCore(kBlackKolor, KolorOf(fill), true, float(zoom), QRectF(4.3, 4.3, 9.4, 9.4));
        // At zoom 2 this is 0.5: the frame is probed at 4.25 and 13.75, the paper at 3.75 and
        // 14.25, and the fill at 4.75.
        const double pixel = 1 / zoom;
        const double y = 9;
        EXPECT_GT(canvas.coverage(4 + pixel / 2, y, Qt::black), 0.9);
        EXPECT_GT(canvas.coverage(14 - pixel / 2, y, Qt::black), 0.9);
        EXPECT_LT(canvas.coverage(4 - pixel / 2, y, Qt::black), 0.05);
        EXPECT_LT(canvas.coverage(14 + pixel / 2, y, Qt::black), 0.05);
        // The second device pixel inside already shows the fill.
        EXPECT_GT(canvas.coverage(4 + 1.5 * pixel, y, fill), 0.95);
        EXPECT_GT(canvas.coverage(9, 4 + 1.5 * pixel, fill), 0.95);
    }
}

TEST(DrawingPrimitives, InsertionPointKeepsComplementaryStripsOnBothSides) {
    // Mid grey paper differs from both the black line and its white strips, so neither can be
    // mistaken for the background.
    const QColor grey(128, 128, 128);
    for (const double zoom : kZooms) {
        SCOPED_TRACE(zoom);
        Canvas canvas(30, 30, zoom, grey);
        const double pixel = 1 / zoom;
        DrawInsertionPoint(kBlackKolor, float(zoom), QRectF(10, 5, pixel, 20));
        EXPECT_GT(canvas.coverage(10 + pixel / 2, 15, Qt::black), 0.95);
        EXPECT_GT(canvas.coverage(10 - pixel / 2, 15, Qt::white), 0.95);
        EXPECT_GT(canvas.coverage(10 + 1.5 * pixel, 15, Qt::white), 0.95);
        // The strips are one device pixel wide. The line itself takes the first pixel from x = 10,
        // so the paper starts again two pixels right of x = 10 but only one pixel left of it.
        EXPECT_LT(canvas.coverage(10 + 2.5 * pixel, 15, Qt::white), 0.05);
        EXPECT_LT(canvas.coverage(10 - 1.5 * pixel, 15, Qt::white), 0.05);
    }
}

TEST(DrawingPrimitives, OutlineSnapsOutwardsToDevicePixelsAtFractionalZoom) {
    Canvas canvas(40, 40, 1.5, Qt::white);
    const QColor grey(192, 192, 192);
    // x = 10.5 snaps to 10 (device 15); width 13 grows to 13.33 (20 pixels).
    DrawOutline(QRectF(10.5, 10.5, 13, 13), 1.5f);
    const QImage& image = canvas.image();
    // Device row 25 is y = 16.67, between the top and bottom sides, so it crosses only the left
    // and right ones, at device pixels 15 and 15 + 20 - 1 = 34. Exact colours are compared, as a
    // snapped outline leaves no half tones.
    const int row = 25;
    EXPECT_EQ(image.pixelColor(15, row), grey);
    EXPECT_EQ(image.pixelColor(34, row), grey);
    EXPECT_EQ(image.pixelColor(14, row), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(16, row), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(35, row), QColor(Qt::white));
}

TEST(DrawingPrimitives, DiamondHalfSizeGrowsWithTheBand) {
    struct Case {
        double height;
        double halfSize;
    };
    // The sizes fit a quarter of the height, rounded up and at least 1: 5 / 4 = 1.25 gives 2, and
    // an empty band still gets 1. For height 5 the bounds are 98, 10.5 and 4 x 4.
    for (const Case c : {Case{20, 5}, Case{4, 1}, Case{5, 2}, Case{0, 1}}) {
        QPainterPath path;
        QRectF bounds;
        AddDiamondToPath(path, &bounds, 100, 10, c.height);
        EXPECT_EQ(bounds,
                  QRectF(100 - c.halfSize, 10 + c.height / 2 - c.halfSize, 2 * c.halfSize, 2 * c.halfSize));
        // Bounds reported without a matching shape would pass the first comparison, so the path is
        // measured too.
        EXPECT_EQ(path.boundingRect(), bounds);
    }
}

TEST(DrawingPrimitives, SideLinesKeepEightPointsFromTheShape) {
    const QRectF shape(275, 10, 50, 20);
    struct Case {
        bool shapeFlag;
        double width;
        double length;
    };
    // The lengths fit a third of the width, at most 144: 600 / 3 = 200 is cut to 144, and 90 / 3
    // is 30. With the flag, half the shape and the gap come off: 144 - (25 + 8) = 111.
    for (const Case c : {Case{false, 600, 144}, Case{true, 600, 111}, Case{false, 90, 30}}) {
        SCOPED_TRACE(c.length);
        QPainterPath path;
        AddSideLines(path, c.shapeFlag, c.width, shape);
        // A move and a line for each side. The reads below need all four elements, so a wrong
        // count ends the test here.
        ASSERT_EQ(path.elementCount(), 4);
        // The shape's middle is 10 + 20 / 2 = 20, and the lines lie a quarter point below it. Each
        // starts 8 points from the shape, at 275 - 8 and 325 + 8, and runs outwards.
        const double y = 20.25;
        EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(267, y));
        EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(267 - c.length, y));
        EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(333, y));
        EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(333 + c.length, y));
    }
}

TEST(DrawingPrimitives, NoSideLinesWhenTheBoxIsTooNarrowForThem) {
    // 30 / 3 = 10 less 25 + 8: the lines would run back over the shape.
    for (const double width : {30.0, 99.0, 0.0, -50.0}) {
        QPainterPath path;
        AddSideLines(path, true, width, QRectF(0, 0, 50, 20));
        EXPECT_TRUE(path.isEmpty()) << width;
    }
    // Without the flag nothing is taken off, so here the width of 0 alone makes the length 0.
    QPainterPath exact;
    AddSideLines(exact, false, 0.0, QRectF(0, 0, 50, 20));
    EXPECT_TRUE(exact.isEmpty());
}

}  // namespace
