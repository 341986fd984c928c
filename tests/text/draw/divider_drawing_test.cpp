// Divider ornaments at the places the divider rules compute from the box:
// a box 600 wide and 20 high at (50, 10), centre (350, 20), S = 144.
#include "text/draw/divider_drawing.h"

#include "platform/look/system_colors.h"
#include "tests/text/draw/draw_canvas.h"
#include "tests/text/layout/line_layout_support.h"
#include "text/layout/typesetter.h"
#include "text/model/pane_record.h"
#include "text/model/panes.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace draw_testing;
using namespace layout_testing;

namespace {

const QRectF kBox(50, 10, 600, 20);
constexpr double kCx = 350;
// The box's top plus half of its height and half a point, 10 + (20 + 0.5) / 2, the same sum the
// divider line test uses for its own box.
constexpr double kLineY = 20.25;  // where the ornaments' rules run

// The tests measure text with this font and pass the same one to the drawing, so expected widths
// and drawn glyphs agree.
QFont TestFont() {
    return EngineFont(kFamily, 12).qfont();
}

struct OrnamentCase {
    uint32_t style;
    std::vector<QPointF> inked;
    std::vector<QPointF> clear;
};

// Clear points lie beside the ink, in gaps and just past line ends. For the two diamonds, 301
// falls between the left one's tip at 297 and the middle rule's start at 305, and 185 lies past
// the outer rule, which runs from 279 back to 189.
std::vector<OrnamentCase> ShapeCases() {
    const QPointF centre(kCx, 20);
    // Inside a 5-point square around the centre, outside its inscribed
    // circle.
    const QPointF corner(kCx - 2.2, 17.8);
    // The corner point is 2.2 off on both axes and so 3.1 from the centre: inside a square that
    // reaches 2.5 each way, outside a circle of radius 2.5. It is what tells the square styles
    // from the circle styles.
    return {
        // Diamonds of half-size 5 at 292 and 408; rules 90 long, 8 from them.
        {kDividerTwoDiamond,
         {{kCx - 116, kLineY}, {kCx, kLineY}, {kCx + 116, kLineY}, {kCx - 58, 20}, {kCx + 58, 20}},
         {{kCx - 49, kLineY}, {kCx - 67, kLineY}, {kCx - 165, kLineY}, {kCx + 165, kLineY}}},
        // Side lines from 13 to 144 away from the centre.
        {kDividerDiamond,
         {centre, {kCx - 80, kLineY}, {kCx + 80, kLineY}},
         {{kCx - 9, kLineY}, {kCx + 9, kLineY}, {kCx - 150, kLineY}}},
        {kDividerDiamondLine,
         {centre, {kCx - 100, kLineY}, {kCx + 140, kLineY}},
         {{kCx - 150, kLineY}, {kCx - 100, 23}}},
        {kDividerSquare, {centre, corner, {kCx - 70, kLineY}}, {{kCx - 6.5, kLineY}, {kCx - 145, kLineY}}},
        {kDividerSquareLine, {centre, corner, {kCx - 100, kLineY}}, {{kCx - 150, kLineY}}},
        {kDividerCircle, {centre, {kCx - 70, kLineY}}, {corner, {kCx - 6.5, kLineY}}},
        {kDividerCircleLine, {centre, {kCx - 100, kLineY}}, {corner, {kCx - 150, kLineY}}},
        // Rules of half-length 144, 96.5 and 64.6, 0.5, 2 and 4 wide.
        {kDividerPyramid,
         {{kCx, 18.75}, {kCx + 80, 19.75}, {kCx + 130, kLineY}},
         {{kCx + 150, kLineY}, {kCx + 80, 17.5}, {kCx - 80, 23}}},
        {kDividerPlainLine,
         {{60, kLineY}, {640, kLineY}, {kCx, kLineY}},
         {{45, kLineY}, {655, kLineY}, {kCx, 22.5}}},
    };
}

TEST(DividerDrawing, ShapesAndRulesStandWhereTheBoxPutsThem) {
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            for (const OrnamentCase& c : ShapeCases()) {
                SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom << " style " << c.style);
                Canvas canvas(700, 40, zoom, look.background);
                DrawDividerOrnament(c.style, kBox, look.ink, TestFont());
                for (const QPointF& p : c.inked) {
                    // The limit is low because a rule half a point wide fills only half a pixel's
                    // height at zoom 1.
                    EXPECT_GT(canvas.coverage(p.x(), p.y(), look.ink), 0.3) << p.x() << ", " << p.y();
                }
                for (const QPointF& p : c.clear) {
                    EXPECT_LT(canvas.coverage(p.x(), p.y(), look.ink), 0.05) << p.x() << ", " << p.y();
                }
            }
        }
    }
}

TEST(DividerDrawing, AsterisksStandOneSApartAndCapAt144) {
    const QFontMetricsF metrics(TestFont());
    const double w = metrics.horizontalAdvance(QStringLiteral("*"));
    for (const double width : {300.0, 600.0}) {
        // Width 300 gives 100, and width 600 would give 200 but is capped at 144, so the two
        // widths cover both sides of the cap.
        const double s = std::min(width / 3, 144.0);
        const QRectF box(50, 10, width, 20);
        const double cx = box.center().x();
        for (const double zoom : kZooms) {
            SCOPED_TRACE(testing::Message() << width << " zoom " << zoom);
            Canvas canvas(700, 40, zoom, Qt::white);
            DrawDividerOrnament(kDividerAsterisk, box, Qt::black, TestFont());
            for (const double x : {cx - s, cx, cx + s}) {
                // Searches the whole advance width of the glyph, as the font decides where in it
                // the ink lies.
                EXPECT_GT(canvas.maxCoverage(QRectF(x - w / 2, 10, w, 20), Qt::black), 0.5) << x;
            }
            // Halfway between neighbours, and half an advance beyond the outer edges of the outer
            // asterisks.
            for (const double x : {cx - s / 2, cx + s / 2, cx - s - w, cx + s + w}) {
                EXPECT_LT(canvas.maxCoverage(QRectF(x - 1, 10, 2, 20), Qt::black), 0.05) << x;
            }
        }
    }
}

TEST(DividerDrawing, TheEndIsCentredWithSideLinesEightAway) {
    const double w = QFontMetricsF(TestFont()).horizontalAdvance(QStringLiteral("The End"));
    for (const double zoom : kZooms) {
        SCOPED_TRACE(zoom);
        Canvas canvas(700, 40, zoom, Qt::white);
        DrawDividerOrnament(kDividerTheEnd, kBox, Qt::black, TestFont());
        EXPECT_GT(canvas.maxCoverage(QRectF(kCx - w / 2, 10, w, 20), Qt::black), 0.5);
        const double left = kCx - w / 2 - 8;
        EXPECT_GT(canvas.coverage(left - 72, kLineY, Qt::black), 0.3);
        EXPECT_GT(canvas.coverage(kCx + w / 2 + 8 + 72, kLineY, Qt::black), 0.3);
        EXPECT_LT(canvas.coverage(left + 4, kLineY, Qt::black), 0.05);
        EXPECT_LT(canvas.coverage(left - 150, kLineY, Qt::black), 0.05);
        // Stroked, not filled: nothing between the rule and the box's top.
        EXPECT_LT(canvas.maxCoverage(QRectF(left - 100, 11, 50, 8), Qt::black), 0.05);
    }
}

TEST(DividerDrawing, NarrowBoxesDrawNoSideLinesBackwardsOverTheOrnament) {
    for (const double zoom : kZooms) {
        SCOPED_TRACE(zoom);
        // 48 wide: diamonds at 12 left and right of the centre, 10 apart
        // from each other; the rules between them would come to -2.
        Canvas two(100, 40, zoom, Qt::white);
        // S is 48 / 3 = 16. The tips face each other at 43 and 57, so a rule kept 8 from both
        // would run from 51 back to 49, inside the strip from 48 to 52 that must stay clear.
        DrawDividerOrnament(kDividerTwoDiamond, QRectF(26, 10, 48, 20), Qt::black, TestFont());
        EXPECT_GT(two.coverage(38, 20, Qt::black), 0.5);
        EXPECT_LT(two.maxCoverage(QRectF(48, 19, 4, 3), Qt::black), 0.05);
        // 30 wide: one diamond, side lines of 10 - 13.
        Canvas one(100, 40, zoom, Qt::white);
        // S is 10 here, so lines between 13 and 10 from the centre at 50 would cover 37 to 40 and
        // 60 to 63; the two strips checked below contain those ranges.
        DrawDividerOrnament(kDividerDiamond, QRectF(35, 10, 30, 20), Qt::black, TestFont());
        EXPECT_GT(one.coverage(50, 20, Qt::black), 0.5);
        EXPECT_LT(one.maxCoverage(QRectF(36, 19, 7.5, 3), Qt::black), 0.05);
        EXPECT_LT(one.maxCoverage(QRectF(57.5, 19, 7.5, 3), Qt::black), 0.05);
    }
}

TEST(DividerDrawing, UnknownStylesAndEmptyBoxesDrawNothing) {
    for (const uint32_t style : {11u, 12u, 0xFFFFFFFFu}) {
        Canvas canvas(700, 40, 1.0, Qt::white);
        DrawDividerOrnament(style, kBox, Qt::black, TestFont());
        EXPECT_LT(canvas.maxCoverage(QRectF(0, 0, 700, 40), Qt::black), 0.01) << style;
    }
    for (const QRectF& box : {QRectF(50, 10, -600, 20), QRectF(50, 10, 600, -5), QRectF(NAN, 10, 600, 20),
                              QRectF(50, 10, INFINITY, 20)}) {
        Canvas canvas(700, 40, 1.0, Qt::white);
        // The styles share one canvas, so the single check after the loop shows whether any of
        // them drew.
        for (uint32_t style = 0; style < kDividerStyleCount; ++style) {
            DrawDividerOrnament(style, box, Qt::black, TestFont());
        }
        EXPECT_LT(canvas.maxCoverage(QRectF(0, 0, 700, 40), Qt::black), 0.01);
    }
}

// A document whose second paragraph is a divider alone on its line.
struct DividerLine {
    text_testing::DocPtr doc;
    int32_t cp = 0;

    explicit DividerLine(const QString& style, const QString& extra = QString(),
                         const QString& props = QString()) {
        // "Before" and its newline take 7 characters, which puts the divider's character at kBase
        // + 7. The knot's cp must name that same position, and the second entry of the properties
        // belongs to the divider's paragraph.
        doc =
            MakeDocument(QStringLiteral(u"Before\n\u0001\nAfter\n"), {QString(), props, QString()},
                         QStringLiteral("<knot cp=\"%1\" type=\"divider\" kink=\"-\"><div>%2</div>%3</knot>")
                             .arg(kBase + 7)
                             .arg(style, extra));
        cp = kBase + 7;
    }
};

// Draws the divider's line at the top of the current canvas; answers its
// box, the line's text box less the space above and below.
QRectF DrawDivider(DividerLine& divider, bool darkText) {
    LineContext line(divider.doc.get());
    line.format(divider.cp, 400);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(line->lineKind, kDividerLine);
    line->darkText = darkText;
    const QRectF lineRect(0, 0, 400, line->height);
    DrawDividerLine(&line.get(), lineRect);
    // The line is drawn from y 0, so the space above it is also the top of the box.
    return QRectF(line->leftX, line->spaceAbove, line->boxRight - line->leftX,
                  line->height - line->spaceAbove - line->spaceBelow);
}

TEST(DividerDrawing, DividerLineDrawsInItsCharacterColourOrTheDarkTextColour) {
    for (const Appearance& look : Appearances()) {
        const bool dark = QString::fromLatin1(look.name) == QLatin1String("dark");
        DividerLine divider(QStringLiteral("plainLine"));
        ASSERT_TRUE(divider.doc);
        Canvas canvas(400, 60, 1.5, look.background);
        const QRectF box = DrawDivider(divider, dark);
        // In the dark look black has to give way to the system's text colour; the second check
        // below catches an ornament still drawn in black.
        const QColor expected = dark ? NamedSystemColor(SystemColorRole::Text, true) : QColor(Qt::black);
        // Half the height and a quarter point down from the top of the box, where the rule runs:
        // 20.25 for a box from 10 to 30.
        const double y = box.y() + (box.height() + 0.5) / 2;
        EXPECT_GT(canvas.coverage(box.center().x(), y, expected), 0.3) << look.name;
        if (dark) {
            EXPECT_LT(canvas.coverage(box.center().x(), y, Qt::black), 0.05);
        }
    }
}

TEST(DividerDrawing, ShowPageDividerInsideTheTextIsLeftOutUnlessSelected) {
    DividerLine divider(QStringLiteral("diamond"), QStringLiteral("<showPage>1</showPage>"));
    ASSERT_TRUE(divider.doc);
    {
        Canvas canvas(400, 60, 1.0, Qt::white);
        DrawDivider(divider, false);
        EXPECT_LT(canvas.maxCoverage(QRectF(0, 0, 400, 60), Qt::black), 0.01);
    }
    // Selected: the box is filled with grey 192 and the diamond drawn on it.
    PaneRecord* pane = CurrentPane(divider.doc.get());
    // The range covers one character, the divider itself.
    pane->selection.start = divider.cp;
    pane->selection.end = divider.cp + 1;
    Canvas canvas(400, 60, 1.0, Qt::white);
    const QRectF box = DrawDivider(divider, false);
    // Sampled near the corner, where the diamond in the middle doesn't reach, so the pixel shows
    // the plain fill.
    EXPECT_EQ(canvas.pixel(box.x() + 2, box.y() + 1), QColor(192, 192, 192));
    EXPECT_GT(canvas.coverage(box.center().x(), box.center().y(), Qt::black), 0.9);
}

TEST(DividerDrawing, MarksFrameTheBoxWhetherOrNotTheOrnamentShows) {
    DividerLine divider(QStringLiteral("diamond"), QStringLiteral("<showPage>1</showPage>"));
    ASSERT_TRUE(divider.doc);
    PaneRecord* pane = CurrentPane(divider.doc.get());
    pane->showMarks = 1;
    Canvas canvas(400, 60, 1.0, Qt::white);
    const QRectF box = DrawDivider(divider, false);
    // The frame is expected on whole points: a box starting at 10.4 has its left edge in the pixel
    // column from 10 to 11, sampled at 10.5.
    const QRectF frame(std::floor(box.x()), std::floor(box.y()), 0, 0);
    EXPECT_EQ(canvas.pixel(frame.x() + 0.5, box.center().y()), QColor(192, 192, 192));
    // Marks shown: the show-page divider is drawn too.
    EXPECT_GT(canvas.coverage(box.center().x(), box.center().y(), Qt::black), 0.9);
}

}  // namespace
