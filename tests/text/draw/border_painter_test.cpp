// Border pixels come from the painter's geometry: lines lie outside the
// content rectangle (grown by the offset) with their inner edge on it, a
// double line is line, gap, line of one width each, and decorations bulge
// away from the rectangle.
#include "text/draw/border_painter.h"

#include "tests/text/draw/draw_canvas.h"
#include "text/draw/border_decorations.h"
#include "text/draw/double_borders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace draw_testing;

namespace {

constexpr int32_t kPoint = 12700;
const QRectF kContent(40, 40, 80, 64);  // L 40, T 40, R 120, B 104

BorderProps Border(uint32_t kind, uint32_t line, double widthPoints, const QColor& ink) {
    BorderProps border{};
    border.kind = int32_t(kind);
    border.line = int32_t(line);
    border.width = int32_t(widthPoints * kPoint);
    border.thickness = 8 * kPoint;
    border.offset = 0;
    border.lineColor = KolorFromColor(ink);
    border.innerColor = kNoKolor;
    border.backColor = kNoKolor;
    return border;
}

BorderDisplay Place(uint32_t kind, uint32_t row, uint32_t rows, uint32_t column, uint32_t columns) {
    BorderDisplay display;
    SetBorderDisplay(kind, row, rows, column, columns, &display);
    return display;
}

BorderDisplay LoneBox() {
    return Place(kBorderBox, 0, 1, 0, 1);
}

// Where one line style puts ink beside the left edge of a lone box (x from
// L, y from T), and where it must leave the background.
struct StyleCase {
    uint32_t line;
    std::vector<QPointF> inked;
    std::vector<QPointF> clear;
};

TEST(BorderPainter, EveryLineStyleInksItsOwnBandOutsideTheLeftEdge) {
    const double L = kContent.left(), T = kContent.top();
    const std::vector<StyleCase> cases = {
        // Width 2: the line covers L - 2 to L.
        {kLineSingle, {{L - 1, T + 30}, {L - 1, T - 1}}, {{L - 2.5, T + 30}, {L + 0.5, T + 30}}},
        // Line, gap, line: L - 2 to L, L - 4 to L - 2, L - 6 to L - 4.
        {kLineDouble,
         {{L - 1, T + 30}, {L - 5, T + 30}},
         {{L - 3, T + 30}, {L - 6.5, T + 30}, {L + 0.5, T + 30}}},
        // Dots 2 on, 4 off from T - 2 downwards.
        {kLineDots, {{L - 1, T - 1}, {L - 1, T + 5}}, {{L - 1, T + 2}, {L - 1, T + 7.5}}},
        // Dashes 8 on, 4 off.
        {kLineDashes, {{L - 1, T + 2}, {L - 1, T + 11}}, {{L - 1, T + 8}, {L + 0.5, T + 8}}},
        // Teeth 8 high on a base of 8: an apex at (L - 8, T + 28), a base
        // point at (L, T + 32).
        {kLineSerrated, {{L - 7, T + 28}}, {{L - 7, T + 32}, {L + 3, T + 28}}},
        // Half circles of radius 4 around (L, T + 28), (L, T + 36), ...
        {kLineScallops, {{L - 4, T + 28}}, {{L - 4.5, T + 32}, {L + 3, T + 28}}},
        // A band 8 wide shading from the line colour outside to clear.
        {kLineGradient, {{L - 7.5, T + 30}}, {{L + 0.5, T + 30}}},
    };
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            for (const StyleCase& c : cases) {
                SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom << " style " << c.line);
                Canvas canvas(160, 150, zoom, look.background);
                const BorderProps border = Border(kBorderBox, c.line, 2, look.ink);
                DrawBorder(&border, kParagraphBorder, LoneBox(), kContent);
                for (const QPointF& p : c.inked) {
                    EXPECT_GT(canvas.coverage(p.x(), p.y(), look.ink), 0.8) << p.x() << ", " << p.y();
                }
                for (const QPointF& p : c.clear) {
                    EXPECT_LT(canvas.coverage(p.x(), p.y(), look.ink), 0.1) << p.x() << ", " << p.y();
                }
                // Nothing inside the content.
                EXPECT_LT(canvas.maxCoverage(kContent.adjusted(10, 10, -10, -10), look.ink), 0.01);
            }
        }
    }
}

TEST(BorderPainter, SingleBoxFramesOneWidthOutsideEveryEdge) {
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom);
            Canvas canvas(160, 150, zoom, look.background);
            const BorderProps border = Border(kBorderBox, kLineSingle, 1, look.ink);
            DrawBorder(&border, kParagraphBorder, LoneBox(), kContent);
            const double L = 40, T = 40, R = 120, B = 104;
            for (const QPointF& p :
                 {QPointF(L - 0.5, 70), QPointF(R + 0.5, 70), QPointF(80, T - 0.5), QPointF(80, B + 0.5),
                  QPointF(L - 0.5, T - 0.5), QPointF(R + 0.5, B + 0.5)}) {
                EXPECT_GT(canvas.coverage(p.x(), p.y(), look.ink), 0.9) << p.x() << ", " << p.y();
            }
            for (const QPointF& p : {QPointF(L - 1.5, 70), QPointF(L + 0.5, 70), QPointF(R + 1.5, 70),
                                     QPointF(R - 0.5, 70), QPointF(80, T + 0.5), QPointF(80, B + 1.5)}) {
                EXPECT_LT(canvas.coverage(p.x(), p.y(), look.ink), 0.05) << p.x() << ", " << p.y();
            }
        }
    }
}

TEST(BorderPainter, OffsetGrowsTheRectangleBeforeTheLine) {
    Canvas canvas(160, 150, 1.0, Qt::white);
    BorderProps border = Border(kBorderLeft, kLineSingle, 1, Qt::black);
    border.offset = 3 * kPoint;
    border.backColor = KolorFromColor(QColor(0, 0, 200));
    DrawBorder(&border, kParagraphBorder, Place(kBorderLeft, 1, 3, 0, 1), kContent);
    EXPECT_GT(canvas.coverage(36.5, 70, Qt::black), 0.9);
    EXPECT_GT(canvas.coverage(38, 70, QColor(0, 0, 200)), 0.9);
    EXPECT_LT(canvas.coverage(35.5, 70, Qt::black), 0.05);
}

TEST(BorderPainter, StraightSegmentsMeetAtTheCornersAndStopAtOuterEdges) {
    BorderDrawRecord record{};
    record.style = kLineSingle;
    record.lineWidth = 2;
    record.lineColor = kBlackKolor;
    record.backColor = kNoKolor;
    // "Left" on the cell of a table's last row: the bottom is an outer edge
    // without a line, so the left line ends at B.
    Canvas canvas(160, 150, 2.0, Qt::white);
    DrawBorderCore(&record, kSideLeft | kBottomIsOuter, 0, kContent);
    EXPECT_GT(canvas.coverage(39, 103.5, Qt::black), 0.9);
    EXPECT_LT(canvas.coverage(39, 104.5, Qt::black), 0.05);
    EXPECT_GT(canvas.coverage(39, 40.5, Qt::black), 0.9);
    EXPECT_LT(canvas.coverage(39, 39.5, Qt::black), 0.05);
    // In a paragraph group the left line runs W below the rectangle.
    Canvas group(160, 150, 2.0, Qt::white);
    DrawBorderCore(&record, kSideLeft, 0, kContent);
    EXPECT_GT(group.coverage(39, 105.5, Qt::black), 0.9);
    EXPECT_LT(group.coverage(39, 106.5, Qt::black), 0.05);
}

TEST(BorderPainter, InvisibleLineColourPaintsOnlyTheBackground) {
    Canvas canvas(160, 150, 1.0, Qt::white);
    BorderProps border = Border(kBorderBox, kLineSingle, 2, Qt::black);
    border.lineColor = 0x00000000;  // opacity 0
    border.backColor = KolorFromColor(QColor(0, 150, 0));
    DrawBorder(&border, kParagraphBorder, LoneBox(), kContent);
    EXPECT_GT(canvas.coverage(80, 70, QColor(0, 150, 0)), 0.99);
    EXPECT_LT(canvas.coverage(39, 70, Qt::black), 0.01);
    EXPECT_LT(canvas.coverage(39, 70, QColor(0, 150, 0)), 0.01);
}

TEST(BorderPainter, GradientShadesFromTheLineColourOutsideToTheInnerColour) {
    Canvas canvas(160, 150, 2.0, Qt::white);
    BorderProps border = Border(kBorderTop, kLineGradient, 1, QColor(200, 0, 0));
    border.innerColor = KolorFromColor(QColor(0, 0, 200));
    DrawBorder(&border, kParagraphBorder, Place(kBorderTop, 0, 2, 1, 3), kContent);
    // One rectangular band from T - 8 to T over L to R.
    EXPECT_GT(canvas.coverage(80, 32.2, QColor(200, 0, 0)), 0.9);
    EXPECT_GT(canvas.coverage(80, 39.8, QColor(0, 0, 200)), 0.9);
    EXPECT_LT(canvas.coverage(39.5, 36, QColor(200, 0, 0)), 0.05);
    EXPECT_LT(canvas.coverage(39.5, 36, QColor(0, 0, 200)), 0.05);
    EXPECT_LT(canvas.coverage(80, 31.5, QColor(200, 0, 0)), 0.05);
}

// Fill pass of a box: each edge's half circles (radius 4 on 64-point
// edges, thickness 8) or teeth stand outside the rectangle.
TEST(BorderPainter, ScallopsAndTeethBulgeAwayFromTheRectangleOnEverySide) {
    const QRectF square(40, 40, 64, 64);
    const QColor back(200, 0, 0);
    struct Side {
        const char* name;
        QPointF bulge;  // inside the first piece, outside the rectangle
        QPointF cusp;   // between two pieces, as far out
    };
    const Side scallops[] = {{"top", {44, 37}, {48, 37}},
                             {"right", {107, 44}, {107, 48}},
                             {"bottom", {100, 107}, {96, 107}},
                             {"left", {37, 100}, {37, 96}}};
    const Side teeth[] = {{"top", {44, 35}, {40.5, 34}},
                          {"right", {109, 44}, {110, 40.5}},
                          {"bottom", {100, 109}, {103.5, 110}},
                          {"left", {35, 100}, {34, 103.5}}};
    for (const double zoom : kZooms) {
        for (const uint32_t style : {kLineScallops, kLineSerrated}) {
            Canvas canvas(150, 150, zoom, Qt::white);
            BorderProps border = Border(kBorderBox, style, 1, Qt::black);
            border.lineColor = kNoKolor;
            border.backColor = KolorFromColor(back);
            DrawBorder(&border, kParagraphBorder, LoneBox(), square);
            for (const Side& side : style == kLineScallops ? scallops : teeth) {
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << " style " << style << " " << side.name);
                EXPECT_GT(canvas.coverage(side.bulge.x(), side.bulge.y(), back), 0.9);
                EXPECT_LT(canvas.coverage(side.cusp.x(), side.cusp.y(), back), 0.25);
            }
            EXPECT_GT(canvas.coverage(72, 72, back), 0.99);
        }
    }
}

TEST(BorderPainter, LinePassStrokesOnlyTheDecoratedSides) {
    Canvas canvas(150, 150, 2.0, Qt::white);
    BorderProps border = Border(kBorderLeft, kLineSerrated, 1, Qt::black);
    border.backColor = KolorFromColor(QColor(0, 0, 200));
    DrawBorder(&border, kParagraphBorder, Place(kBorderLeft, 1, 3, 0, 1), QRectF(40, 40, 64, 64));
    // Teeth on the left only, the inside filled, no line along the top.
    EXPECT_GT(canvas.coverage(33, 100, Qt::black), 0.5);
    EXPECT_LT(canvas.coverage(72, 39, Qt::black), 0.05);
    EXPECT_GT(canvas.coverage(72, 72, QColor(0, 0, 200)), 0.99);
}

TEST(BorderPainter, DecorationsOnBetweenKindsAreDrawnAsSingleLines) {
    Canvas canvas(150, 150, 1.0, Qt::white);
    const BorderProps border = Border(kBorderBoxBetween, kLineScallops, 2, Qt::black);
    DrawBorder(&border, kParagraphBorder, Place(kBorderBoxBetween, 0, 1, 0, 1), kContent);
    EXPECT_GT(canvas.coverage(39, 70, Qt::black), 0.9);
    EXPECT_GT(canvas.coverage(39, 72, Qt::black), 0.9);
    EXPECT_LT(canvas.coverage(37, 70, Qt::black), 0.05);
}

// An element squeezed to nothing (its border wider than its box) keeps its
// place: the frame hugs where it stands, never the view's top-left corner.
TEST(BorderPainter, EmptyContentKeepsItsPlace) {
    Canvas canvas(160, 150, 1.0, Qt::white);
    const BorderProps border = Border(kBorderBox, kLineSingle, 2, Qt::black);
    DrawBorder(&border, kParagraphBorder, LoneBox(), QRectF(60.4, 50.2, -3, 20));
    EXPECT_GT(canvas.coverage(59, 49, Qt::black), 0.9);
    EXPECT_LT(canvas.maxCoverage(QRectF(0, 0, 20, 20), Qt::black), 0.01);
}

TEST(BorderDecorations, PieceCountUsesAtLeastHalfAPointOfThickness) {
    EXPECT_EQ(DecorationCount(30, 4), 7);
    EXPECT_EQ(DecorationCount(3, 4), 1);
    EXPECT_EQ(DecorationCount(0, 4), 1);
    EXPECT_EQ(DecorationCount(30, 0.5), 60);
    // A thickness of 3 EMU counts as half a point, not as 0.0002.
    EXPECT_EQ(DecorationCount(30, 3.0 / kPoint), 60);
    EXPECT_EQ(DecorationCount(30, -4), 60);
    EXPECT_LE(DecorationCount(1e9, 1), 10000);
    EXPECT_EQ(DecorationCount(NAN, 1), 1);
}

TEST(BorderPainter, DamagedValuesDrawNothingOrTheDefault) {
    const BorderProps good = Border(kBorderBox, kLineSingle, 1, Qt::black);
    struct Case {
        const char* name;
        BorderProps border;
        QRectF rect;
    };
    std::vector<Case> cases;
    const auto with = [&](const char* name, auto change, QRectF rect = kContent) {
        BorderProps border = good;
        change(border);
        cases.push_back({name, border, rect});
    };
    with("kind 16", [](BorderProps& b) { b.kind = 16; });
    with("kind -1", [](BorderProps& b) { b.kind = -1; });
    with("line 7", [](BorderProps& b) { b.line = 7; });
    with("line -3", [](BorderProps& b) { b.line = -3; });
    with("opacity 101", [](BorderProps& b) { b.lineColor = 0x65000000; });
    with("not a colour", [](BorderProps& b) { b.lineColor = kNoKolor; });
    with(
        "nan rect", [](BorderProps&) {}, QRectF(NAN, 0, 10, 10));
    with(
        "infinite rect", [](BorderProps&) {}, QRectF(0, 0, INFINITY, 10));
    for (const Case& c : cases) {
        Canvas canvas(160, 150, 1.5, Qt::white);
        DrawBorder(&c.border, kParagraphBorder, LoneBox(), c.rect);
        EXPECT_LT(canvas.maxCoverage(QRectF(0, 0, 160, 150), Qt::black), 0.01) << c.name;
    }
    DrawBorder(nullptr, kParagraphBorder, LoneBox(), kContent);

    // A line wider than any page draws nothing; a huge element with the
    // thinnest decoration builds only the pieces that show; a negative
    // width and thickness take the smallest line and the default thickness.
    for (const uint32_t line :
         {kLineSingle, kLineDouble, kLineDots, kLineDashes, kLineSerrated, kLineScallops, kLineGradient}) {
        Canvas canvas(160, 150, 1.0, Qt::white);
        BorderProps wide = good;
        wide.line = int32_t(line);
        wide.width = INT_MAX;
        DrawBorder(&wide, kParagraphBorder, LoneBox(), kContent);
        EXPECT_LT(canvas.maxCoverage(QRectF(0, 0, 160, 150), Qt::black), 0.01) << line;
        BorderProps huge = good;
        huge.line = int32_t(line);
        huge.width = 144 * kPoint;
        huge.thickness = 1;
        huge.offset = INT_MAX;
        DrawBorder(&huge, kParagraphBorder, LoneBox(), QRectF(-5e5, -5e5, 1e6, 1e6));
        Canvas small(160, 150, 1.0, Qt::white);
        BorderProps negative = good;
        negative.line = int32_t(line);
        negative.width = INT_MIN;
        negative.thickness = INT_MIN;
        negative.offset = INT_MIN;
        DrawBorder(&negative, kParagraphBorder, LoneBox(), kContent);
        if (line != kLineGradient) {
            EXPECT_GT(small.maxCoverage(QRectF(38, 60, 2, 20), Qt::black), 0.3) << line;
        }
    }
}

}  // namespace
