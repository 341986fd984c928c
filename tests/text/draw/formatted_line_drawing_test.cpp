// Lines of the drawing fixture laid out by FormatLine and painted by
// DrawFormattedLine, checked at the pixels the drawing rules place: the
// rules' numbers and the font's own metrics give every expected position.
#include "text/draw/formatted_line_drawing.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/environment/kernel.h"
#include "tests/text/draw/draw_canvas.h"
#include "tests/text/draw/draw_fixture.h"
#include "tests/text/layout/line_layout_support.h"
#include "text/layout/border_geometry.h"
#include "text/layout/line_segments.h"
#include "text/layout/typesetter.h"
#include "text/model/doc_record.h"
#include "text/model/knot_records.h"
#include "text/model/pane_record.h"
#include "text/model/panes.h"
#include "text/model/properties.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace draw_testing;
using namespace layout_testing;

namespace {

// The view position of the line's left edge, with kTop as its top. The 10 points leave paper to
// probe to the left of and above a line, and canvases 20 points wider than the fixture leave as
// much on the right.
constexpr double kX = 10;
constexpr double kTop = 10;
constexpr Kolor kBackKolor = 0x64FFE0C0;  // red 192, green 224, blue 255

// One fixture line laid out at the pane's zoom, ready to draw at (kX, kTop).
class FixtureLine {
  public:
    // The skip argument passes over that many lines from the named place, so 0 takes the line that
    // starts there. Pane settings a test needs, such as the selection or shown marks, are set
    // before this call, since the layout happens here.
    FixtureLine(DocRecord* doc, const QString& place, double zoom, int skip = 0, uint32_t flags = kKeepRuns)
        : doc_(doc) {
        // The zoom goes to the pane before the context is made and the line formatted, so that the
        // layout works with it. It stays on the pane afterwards, and the next FixtureLine on the
        // same document sets its own.
        CurrentPane(doc)->zoom = float(zoom);
        context_ = std::make_unique<LineContext>(doc, flags);
        // An unknown name gives -1, which the check below reports. The hash's own default of 0
        // would pass for a real position.
        int32_t cp = TheDrawFixture().places.value(place, -1);
        EXPECT_GE(cp, 0) << qPrintable(place);
        // Each pass lays out one line and moves cp to its end, so skip = 1 formats twice and
        // leaves the second line in the context.
        for (int i = 0; i <= skip; ++i) {
            context_->format(cp, kFixtureWidth);
            cp = (*context_)->endCp;
        }
    }
    FormatLineContext& context() { return context_->get(); }
    // The whole fixture width, not the width of the text, so backgrounds can be probed far to the
    // right of the last letter.
    QRectF rect() { return QRectF(kX, kTop, kFixtureWidth, context().height); }
    // The context measures its baseline from the line's top; this moves it into the view, where
    // the probes are.
    double baseline() { return kTop + context().baseline; }
    // The defaults paint everything: no line background, a null rectangle for no clip, and a right
    // edge of 0 for no limit on dividers.
    void draw(Kolor background = kNoKolor, const QRectF& clip = QRectF(), float rightEdge = 0) {
        DrawFormattedLine(&context(), background, nullptr, rightEdge, rect(), clip);
    }
    // Gives the nth run of a kind, counted from 0, or null when there are fewer, which lets a
    // caller loop until null. The pointer leads into the context's own runs, so it must not
    // outlive this object.
    const LineRun* run(uint32_t kind, int nth = 0) {
        for (const LineRun& run : *context().runs) {
            // The order matters: nth is counted down only when the kind matches, so runs of other
            // kinds don't use it up.
            if (run.kind == kind && nth-- == 0) {
                return &run;
            }
        }
        return nullptr;
    }
    // Where a run's x puts it in the view.
    double x(const LineRun& run) { return kX + context().leftX + run.x; }

  private:
    DocRecord* doc_;
    // Held by pointer because it can be built only after the constructor has set the pane's zoom.
    std::unique_ptr<LineContext> context_;
};

TEST(FormattedLineDrawing, LineBackgroundIsSnappedOutwardsAtFractionalZooms) {
    text_testing::DocPtr doc = MakeDocument(QStringLiteral("Some text\n"), {QString()});
    ASSERT_TRUE(doc);
    const QColor back = ColorFromKolor(kBackKolor);
    for (const double zoom : kZooms) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        CurrentPane(doc.get())->zoom = float(zoom);
        LineContext line(doc.get());
        line.format(kBase, 300);
        Canvas canvas(320, 40, zoom, Qt::white);
        DrawFormattedLine(&line.get(), kBackKolor, nullptr, 0, QRectF(10, 10.5, 300, 13), QRectF());
        // 10.5 x 1.5 = 15.75 rounds to 16, past the top, so device pixel 15;
        // the height 19.5 rounds to 20 device pixels. At whole zooms nothing
        // moves: at zoom 1 the edge rows are half covered.
        const double top = zoom == 1.5 ? 10.0 : 10.5;
        // At zoom 1.5 the bottom is 10 + 13.33 = 23.33, which is device row 35; at the other zooms
        // it stays at 23.5.
        const double bottom = zoom == 1.5 ? 10.0 + 20 / 1.5 : 10.5 + 13;
        const double pixel = 1 / zoom;
        if (zoom == 1.0) {
            // The rectangle runs from 10.5 to 23.5, so the pixel rows 10 to 11 and 23 to 24 each
            // hold half a point of it. A probe at 10.2 reads half for its whole pixel although it
            // lies above the edge.
            EXPECT_NEAR(canvas.coverage(300, 10.2, back), 0.5, 0.05);
            EXPECT_NEAR(canvas.coverage(300, 23.2, back), 0.5, 0.05);
        } else {
            // x = 300 is inside the rectangle, which ends at 310, and far beyond the short text,
            // so only paper or background can show there.
            EXPECT_LT(canvas.coverage(300, top - pixel / 2, back), 0.05);
            EXPECT_GT(canvas.coverage(300, top + pixel / 2, back), 0.95);
            EXPECT_GT(canvas.coverage(300, bottom - pixel / 2, back), 0.95);
            EXPECT_LT(canvas.coverage(300, bottom + pixel / 2, back), 0.05);
        }
        // The text is drawn over it.
        EXPECT_GT(canvas.maxCoverage(QRectF(10, 10.5, 60, 13), Qt::black), 0.8);
    }
}

TEST(FormattedLineDrawing, ClipOutsideTheLineLeavesOnlyTheBackground) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    FixtureLine line(doc.get(), QStringLiteral("highlight"), 1.0);
    Canvas canvas(kFixtureWidth + 20, 60, 1.0, Qt::white);
    // The clip covers y 45 to 55, below the line. The runs are left out for it, yet the line's
    // background still fills its full rectangle.
    line.draw(kBackKolor, QRectF(0, 45, 100, 10));
    // Every pixel of the line is the background: no text, no highlight.
    const QColor back = ColorFromKolor(kBackKolor);
    const QImage& image = canvas.image();
    int others = 0;
    for (int y = int(kTop); y < int(line.rect().bottom()); ++y) {
        for (int x = int(kX); x < int(line.rect().right()); ++x) {
            // Differing pixels are summed up, so a fault shows as one number instead of a failure
            // for every pixel.
            others += image.pixelColor(x, y) != back;
        }
    }
    EXPECT_EQ(others, 0);
}

TEST(FormattedLineDrawing, HighlightAndSelectionFillTheirRunsRectangles) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const int32_t start = TheDrawFixture().places.value(QStringLiteral("highlight"));
    const QColor yellow = ColorFromKolor(kMarkedKolor);
    const QColor grey(192, 192, 192);
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom);
            // Lives to the end of the pass, so both lines below are laid out and drawn in the same
            // appearance.
            const DarkMode dark(IsDark(look));
            // "marked" on yellow: from the end of "Plain " for its advance.
            SelectionRecord& sel = CurrentPane(doc.get())->selection;
            // The document is shared by all passes. An empty selection here makes sure that the
            // first line shows its highlight alone.
            sel.start = sel.end = 0;
            {
                FixtureLine line(doc.get(), QStringLiteral("highlight"), zoom);
                Canvas canvas(kFixtureWidth + 20, 60, zoom, look.background);
                line.draw();
                // The expected edges come from text advances, not from the runs, so a run placed
                // wrongly by the layout would fail here too.
                const double x0 = kX + Advance(QStringLiteral("Plain "));
                const double x1 = x0 + Advance(QStringLiteral("marked"));
                const double top = kTop + 0.5;  // above the glyphs
                EXPECT_GT(canvas.coverage(x0 + 1, top, yellow), 0.95);
                EXPECT_GT(canvas.coverage(x1 - 1, top, yellow), 0.95);
                EXPECT_GT(canvas.coverage(x0 + 1, line.rect().bottom() - 0.5, yellow), 0.95);
                // One point outside the left, right and top edges: the yellow must not spill onto
                // the neighbouring words or above the line.
                EXPECT_LT(canvas.coverage(x0 - 1, top, yellow), 0.05);
                EXPECT_LT(canvas.coverage(x1 + 1, top, yellow), 0.05);
                EXPECT_LT(canvas.coverage(x0 + 1, kTop - 0.5, yellow), 0.05);
            }
            // The selection of "lain" in grey 192, the text over it.
            sel.start = start + 1;
            sel.end = start + 5;
            FixtureLine line(doc.get(), QStringLiteral("highlight"), zoom);
            Canvas canvas(kFixtureWidth + 20, 60, zoom, look.background);
            line.draw();
            const double x0 = kX + Advance(QStringLiteral("P"));
            const double x1 = kX + Advance(QStringLiteral("Plain"));
            EXPECT_GT(canvas.coverage(x0 + 1, kTop + 0.5, grey), 0.95);
            EXPECT_GT(canvas.coverage(x1 - 1, line.rect().bottom() - 0.5, grey), 0.95);
            EXPECT_LT(canvas.coverage(x0 - 1.2, kTop + 0.5, grey), 0.05);
            EXPECT_LT(canvas.coverage(x1 + 1.2, kTop + 0.5, grey), 0.05);
            // Black must still show inside the selected range. A selection painted after the text
            // would cover the letters.
            EXPECT_GT(canvas.maxCoverage(QRectF(x0, kTop, x1 - x0, line.rect().height()), Qt::black), 0.6);
            sel.start = sel.end = 0;
        }
    }
}

// Underline kinds by the rules: y = rint((baseline + |position|) x zoom) /
// zoom, t the font's underline thickness; lines hang below their y.
TEST(FormattedLineDrawing, UnderlinesLieWhereTheFontPutsThem) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const EngineFont font(kFamily, 24);
    const double t = font.underlineThickness();
    const double p = std::abs(font.underlinePosition());
    // The probes below lie at fractions of t. With a much thinner rule the lines and gaps would
    // fall into the same device pixel and could not be told apart.
    ASSERT_GT(t, 0.9);
    // These four places separate the kinds: under a letter, a comma and a space, and past the end
    // of the run. The space matters most, since it has no ink of its own and anything dark there
    // is the underline.
    const double word = kX + Advance(QStringLiteral("Un"), 24);                 // under a letter
    const double comma = kX + Advance(QStringLiteral("Under"), 24) + 1;         // under the comma
    const double space = kX + Advance(QStringLiteral("Under,"), 24) + 2;        // under the space
    const double end = kX + Advance(QStringLiteral("Under, lined words"), 24);  // the run's end
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            for (const QString& kind : UnderlineWords()) {
                SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom << " " << qPrintable(kind));
                FixtureLine line(doc.get(), QStringLiteral("underline ") + kind, zoom);
                Canvas canvas(kFixtureWidth + 20, 80, zoom, look.background);
                line.draw();
                // Snapped to whole device pixels: if baseline and position add up to 30.4, zoom
                // 1.5 gives 45.6, then 46, and so y = 30.67.
                const double y = std::rint((line.baseline() + p) * zoom) / zoom;
                const QColor ink = Qt::black;
                // Measures from the snapped y, with dy growing downwards, so the probes below read
                // directly in multiples of t.
                const auto at = [&](double x, double dy) { return canvas.coverage(x, y + dy, ink); };
                const double pixel = 1 / zoom;
                if (kind == QLatin1String("None")) {
                    EXPECT_LT(at(space, t / 2), 0.05);
                    continue;
                }
                EXPECT_LT(at(end + 1, t / 2), 0.05);
                // Word underlining breaks at spaces and punctuation, so it needs its own probes
                // and leaves before the checks for unbroken lines.
                if (kind == QLatin1String("Word")) {
                    EXPECT_GT(at(word, t / 2), 0.3);
                    EXPECT_LT(at(space, t), 0.05);
                    EXPECT_LT(at(comma, t), 0.05);
                    continue;
                }
                if (kind == QLatin1String("Dotted") || kind == QLatin1String("Dashed")) {
                    // Dashes (t, 3t) and (5t, 2t) from the run's start.
                    const double x0 = kX;
                    const bool dotted = kind == QLatin1String("Dotted");
                    const double on = dotted ? t : 5 * t;
                    const double off = dotted ? 3 * t : 2 * t;
                    // The second dash is probed, which proves that the pattern repeats. Dotted, it
                    // runs from 4t to 5t with its middle at 4.5t; dashed, from 7t to 12t with its
                    // middle at 9.5t. The low limit allows for a dash that lies across two pixels.
                    EXPECT_GT(at(x0 + (on + off) + on / 2, t / 2), 0.2);
                    EXPECT_LT(
                        canvas.maxCoverage(QRectF(x0 + (on + off) + on + pixel, y, off - 2 * pixel, t), ink),
                        0.05);
                    continue;
                }
                // The kinds left are unbroken, so they must run under the space as well, with
                // nothing above y.
                EXPECT_GT(at(space, t / 2), 0.3);
                EXPECT_LT(at(space, -pixel), 0.05);
                if (kind == QLatin1String("Double")) {
                    // Two lines of t with a gap of t: ink from 0 to t and from 2t to 3t. The
                    // probes are the middles 0.5t, 2.5t and, for the gap, 1.5t.
                    EXPECT_GT(at(space, 2 * t + t / 2), 0.3);
                    EXPECT_LT(at(space, 1.5 * t), 0.1);
                    EXPECT_LT(at(space, 3 * t + pixel), 0.05);
                } else if (kind == QLatin1String("Thick")) {
                    // One line of 2t: ink at 1.5t is what tells it from a single line, and from a
                    // double one, which has its gap there.
                    EXPECT_GT(at(space, 1.5 * t), 0.3);
                    EXPECT_LT(at(space, 2 * t + pixel), 0.05);
                } else {
                    EXPECT_LT(at(space, t + pixel), 0.05);
                }
            }
        }
    }
}

TEST(FormattedLineDrawing, StrikeThroughRunsAQuarterAscentAboveTheBaseline) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const EngineFont font(kFamily, 24);
    const double t = font.underlineThickness();
    // Two points into the space after "Struck", where no letter can pass for the line.
    const double space = kX + Advance(QStringLiteral("Struck"), 24) + 2;
    for (const double zoom : kZooms) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        FixtureLine line(doc.get(), QStringLiteral("strike"), zoom);
        Canvas canvas(kFixtureWidth + 20, 80, zoom, Qt::white);
        line.draw();
        const LineRun* segment = line.run(kRunText);
        ASSERT_TRUE(segment);
        // The ascent is that of the laid-out run. With a baseline of 32 and an ascent of 22 the
        // line is at 32 - 5.5 = 26.5, which zoom 1.5 snaps to device pixel 40, or 26.67.
        const double y = std::rint((line.baseline() - 0.25 * segment->data.text.ascent) * zoom) / zoom;
        EXPECT_GT(canvas.coverage(space, y + t / 2, Qt::black), 0.3);
        EXPECT_LT(canvas.coverage(space, y - 1 / zoom, Qt::black), 0.05);
        EXPECT_LT(canvas.coverage(space, y + t + 1 / zoom, Qt::black), 0.05);
    }
}

// Leader copies on a grid of max(2g + w, 9) from the line's left edge, g a
// quarter of the font's bounding box, while they end before the tab's end.
TEST(FormattedLineDrawing, LeaderDotsStandOnTheLinesGrid) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const EngineFont font(kFamily, 12);
    const double w = Advance(QStringLiteral("."));
    const double g = font.boundingBoxWidth() / 4;
    const double step = std::max(2 * g + w, 9.0);
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom);
            FixtureLine line(doc.get(), QStringLiteral("leader Dots"), zoom);
            Canvas canvas(kFixtureWidth + 20, 60, zoom, look.background);
            line.draw();
            const LineRun* tab = line.run(kRunTab);
            ASSERT_TRUE(tab);
            const double x = line.x(*tab);
            // The last place where a copy may start: its own width w and a gap g must still fit
            // before the tab's end.
            const double last = x + tab->width - (w + g);
            int copies = 0;
            // Moves the tab's start up to the grid. With step 9, a tab 40 points in gives floor(48
            // / 9) = 5, so the first copy is at 45; one at 36 stays at 36. Counting from the
            // line's edge and not from the tab is what lines up the dots of lines with text of
            // different lengths.
            for (double copy = kX + std::floor((x - kX + step - 1) / step) * step; copy <= last;
                 copy += step) {
                ++copies;
                // Dots sit on the baseline, so a band of 2.5 points above it is enough to find
                // one.
                EXPECT_GT(canvas.maxCoverage(QRectF(copy, line.baseline() - 2.5, w, 2.5), Qt::black), 0.5)
                    << copy;
                // The space up to the next copy, less half a point at each end, must be empty.
                // Dots set closer than the grid would show here.
                EXPECT_LT(canvas.maxCoverage(QRectF(copy + w + 0.5, line.baseline() - 2.5, step - w - 1, 2.5),
                                             Qt::black),
                          0.05)
                    << copy;
            }
            // If the tab were too short, the loop would check little or nothing and still pass.
            EXPECT_GT(copies, 5);
        }
    }
}

TEST(FormattedLineDrawing, LineLeadersAreRulesAtTheBaseline) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    for (const double zoom : kZooms) {
        for (const bool thick : {false, true}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << (thick ? " thick" : " line"));
            FixtureLine line(
                doc.get(), thick ? QStringLiteral("leader Thick line") : QStringLiteral("leader Line"), zoom);
            Canvas canvas(kFixtureWidth + 20, 60, zoom, Qt::white);
            line.draw();
            const LineRun* tab = line.run(kRunTab);
            ASSERT_TRUE(tab);
            // Rounded to whole points, not to device pixels as underlines are, so the zoom does
            // not enter into it.
            const double y = std::rint(line.baseline());
            const double middle = line.x(*tab) + tab->width / 2;
            EXPECT_GT(canvas.coverage(middle, y + 0.5, Qt::black), 0.9);
            // The second point below y tells the two apart: the thick rule is two points high and
            // the plain one a single point.
            EXPECT_NEAR(canvas.coverage(middle, y + 1.5, Qt::black), thick ? 1.0 : 0.0, 0.1);
            EXPECT_LT(canvas.coverage(middle, y + 2.5, Qt::black), 0.05);
            EXPECT_LT(canvas.coverage(middle, y - 0.5, Qt::black), 0.05);
        }
    }
}

// Pictures stand at floorf(x) and the line's floored top (top alignment);
// opacity value 501 draws at half strength.
TEST(FormattedLineDrawing, PicturesStandInTheirPlaceAtTheirOpacity) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const QColor red = ColorFromKolor(kPictureKolor);
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            for (const bool half : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << look.name << " zoom " << zoom << (half ? " half" : " 300"));
                FixtureLine line(doc.get(),
                                 half ? QStringLiteral("picture half") : QStringLiteral("picture 300"), zoom);
                const double size = half ? kSmallPicture : kLargePicture;
                // The height follows the picture: the 300-point one ends at y = 310 on a canvas of
                // 340, which leaves paper below it to probe.
                Canvas canvas(kFixtureWidth + 20, size + 40, zoom, look.background);
                line.draw();
                const LineRun* picture = line.run(kRunPicture);
                ASSERT_TRUE(picture);
                // Narrowed to float before the floor, as the drawing does it. A sum of 49.99999999
                // becomes 50 as a float, and the floor of the double would be one point off.
                const double x = std::floor(float(line.x(*picture)));
                const double y = std::floor(float(kTop));
                const double pixel = 1 / zoom;
                // The first and last device pixels on the diagonal: both being red proves the
                // place and the full size at once.
                for (const QPointF& inside : {QPointF(x + pixel / 2, y + pixel / 2),
                                              QPointF(x + size - pixel / 2, y + size - pixel / 2)}) {
                    EXPECT_NEAR(canvas.coverage(inside.x(), inside.y(), red), half ? 0.5 : 1.0, 0.02);
                }
                EXPECT_LT(canvas.coverage(x + size + pixel / 2, y + size / 2, red), 0.02);
                EXPECT_LT(canvas.coverage(x + size / 2, y + size + pixel / 2, red), 0.02);
                EXPECT_LT(canvas.coverage(x - pixel / 2, y + size / 2, red), 0.02);
            }
        }
    }
}

// A framed picture moves right and down by the border's room; the frame's
// line lies in it.
TEST(FormattedLineDrawing, PictureBorderSurroundsThePicture) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    BorderProps border{};
    border.kind = kBorderBox;
    // The border record counts 12700 to the point, so 2 points are stored as 25400.
    border.width = int32_t(kBorderWidth * 12700);
    border.lineColor = kBlackKolor;
    // The room comes from the layout's own BorderThickness. The test therefore checks where the
    // picture and its frame go within that room, not how large it is.
    const BorderInsets insets = BorderThickness(&border, BorderDisplay{2, 2, 2, 2, 0, 1, 0, 1, 0, 0, {0, 0}});
    const QColor red = ColorFromKolor(kPictureKolor);
    for (const double zoom : kZooms) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        FixtureLine line(doc.get(), QStringLiteral("picture Single"), zoom);
        Canvas canvas(kFixtureWidth + 20, 100, zoom, Qt::white);
        line.draw();
        const LineRun* picture = line.run(kRunPicture);
        ASSERT_TRUE(picture);
        // The run's x is the outer edge of the frame. The floor is taken first and the inset added
        // after it, so a fractional inset would not be rounded away.
        const double x = std::floor(float(line.x(*picture))) + insets.left;
        const double y = insets.top + std::floor(float(kTop));
        EXPECT_GT(canvas.coverage(x + 1, y + 1, red), 0.98);
        // Half the border's width outside the picture is the middle of the frame's line, which
        // touches the picture on each side.
        EXPECT_GT(canvas.coverage(x - kBorderWidth / 2, y + kSmallPicture / 2, Qt::black), 0.9);
        EXPECT_GT(canvas.coverage(x + kSmallPicture / 2, y - kBorderWidth / 2, Qt::black), 0.9);
        EXPECT_GT(canvas.coverage(x + kSmallPicture + kBorderWidth / 2, y + kSmallPicture / 2, Qt::black),
                  0.9);
        EXPECT_LT(canvas.coverage(x - kBorderWidth - 1, y + kSmallPicture / 2, Qt::black), 0.05);
    }
}

// With marks shown a space shows a centred middle dot, a no-break space an
// underscore and a tab an arrow at its start, all in grey 128.
TEST(FormattedLineDrawing, MarksShowInvisibleCharacters) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const QColor grey(128, 128, 128);
    const double a = kX + Advance(QStringLiteral("a"));
    const double space = Advance(QStringLiteral(" "));
    const double c = kX + Advance(QStringLiteral(u"a b\u00A0"));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        // Set before the line is built, as the layout has to know whether marks are shown.
        CurrentPane(doc.get())->showMarks = shown;
        FixtureLine line(doc.get(), QStringLiteral("marks"), 1.0);
        Canvas canvas(kFixtureWidth + 20, 60, 1.0, Qt::white);
        line.draw();
        const QRectF band(0, kTop, 0, line.rect().height());
        // One check for both passes: grey must be there when marks are shown and absent when they
        // are hidden.
        const auto marked = [shown](double coverage) { return shown ? coverage > 0.5 : coverage < 0.05; };
        EXPECT_TRUE(marked(canvas.maxCoverage(QRectF(a, kTop, space, band.height()), grey)));
        // The middle dot is centred: nothing in the space's outer quarters.
        EXPECT_LT(canvas.maxCoverage(QRectF(a, kTop, space / 5, band.height()), grey), 0.3);
        const LineRun* tab = line.run(kRunTab);
        ASSERT_TRUE(tab);
        // The arrow stands at the tab's start, so its first 6 points are searched, not its whole
        // width.
        EXPECT_NEAR(canvas.maxCoverage(QRectF(line.x(*tab), kTop, 6, band.height()), grey), shown ? 1.0 : 0.0,
                    0.2);
        // Letters stay black in both passes; only the invisible characters are drawn in grey.
        EXPECT_GT(canvas.maxCoverage(QRectF(c, kTop, Advance(QStringLiteral("c")), band.height()), Qt::black),
                  0.5);
    }
    CurrentPane(doc.get())->showMarks = 0;
}

// In the dark appearance with dark text on, a white paragraph back shows as
// the text background.
TEST(FormattedLineDrawing, WhiteParagraphBackFollowsTheDarkAppearance) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    for (const Appearance& look : Appearances()) {
        SCOPED_TRACE(look.name);
        const DarkMode dark(IsDark(look));
        // This setting is global to the process. It is put back right after the drawing, so that
        // other tests don't run with it.
        g_lumovexConfig.bytes[18] = 1;
        FixtureLine line(doc.get(), QStringLiteral("white back"), 1.0);
        // Magenta is neither of the expected colours, so a back that was not painted at all fails
        // in both appearances.
        Canvas canvas(kFixtureWidth + 20, 60, 1.0, QColor(255, 0, 255));
        line.draw();
        g_lumovexConfig.bytes[18] = 0;
        const QColor expected = IsDark(look) ? QColor(30, 30, 30) : QColor(255, 255, 255);
        EXPECT_EQ(canvas.pixel(400, kTop + 2), expected);
    }
}

// The drag image keeps the text but leaves out highlights, found ranges and
// the selection.
TEST(FormattedLineDrawing, DragImageDrawsTheTextAlone) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const int32_t start = TheDrawFixture().places.value(QStringLiteral("highlight"));
    SelectionRecord& sel = CurrentPane(doc.get())->selection;
    sel.start = start + 1;
    sel.end = start + 5;
    // A found range is stored as its length at a start position. "Plain marked " has 13
    // characters, so the range begins at the "p" that follows.
    const uint32_t length = 6;
    ASSERT_TRUE(doc->foundRanges->insertEntry(&length, 0, start + 13));
    const QColor yellow = ColorFromKolor(kMarkedKolor);
    const QColor grey(192, 192, 192);
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "drag image" : "line");
        FixtureLine line(doc.get(), QStringLiteral("highlight"), 1.0, 0,
                         kKeepRuns | (drag ? uint32_t{kDragImage} : 0u));
        Canvas canvas(kFixtureWidth + 20, 60, 1.0, Qt::white);
        line.draw(kBackKolor);
        const double top = kTop + 0.5;
        const double marked = kX + Advance(QStringLiteral("Plain ")) + 2;
        // One point into the second character of the found range, clear of its left edge.
        const double found = kX + Advance(QStringLiteral("Plain marked p")) + 1;
        // Comparing with !drag lets one line check both passes: the colour must be there in the
        // normal line and missing in the drag image.
        EXPECT_EQ(canvas.pixel(marked, top) == yellow, !drag);
        EXPECT_EQ(canvas.pixel(kX + Advance(QStringLiteral("P")) + 1, top) == grey, !drag);
        EXPECT_EQ(canvas.pixel(found, top) == grey, !drag);
        // The line background is left out of the drag image as well, although draw() is given one
        // in both passes.
        EXPECT_EQ(canvas.pixel(400, top) == ColorFromKolor(kBackKolor), !drag);
        EXPECT_GT(canvas.maxCoverage(line.rect(), Qt::black), 0.8);
    }
    sel.start = sel.end = 0;
    doc->foundRanges->setCount(0);
}

// A divider line's clip ends at the view's right edge when one is given.
TEST(FormattedLineDrawing, DividerIsClippedAtTheRightEdge) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    for (const float edge : {0.0f, 200.0f}) {
        SCOPED_TRACE(testing::Message() << "right edge " << edge);
        FixtureLine line(doc.get(), QStringLiteral("divider plainLine"), 1.0);
        ASSERT_EQ(line.context().lineKind, kDividerLine);
        Canvas canvas(kFixtureWidth + 20, 60, 1.0, Qt::white);
        line.draw(kNoKolor, QRectF(), edge);
        const QRectF band(0, kTop, 0, line.rect().height());
        // From x = 110 to 190, left of the limit, so the divider must show in both passes. This
        // proves that the clip cuts it and does not remove it.
        EXPECT_GT(canvas.maxCoverage(QRectF(kX + 100, kTop, 80, band.height()), Qt::black), 0.3);
        // Starts 10 points past the limit of 200, so ink here means that the divider was not cut.
        const double beyond = canvas.maxCoverage(QRectF(210, kTop, 200, band.height()), Qt::black);
        EXPECT_EQ(beyond > 0.3, edge == 0);
    }
}

// The pane's caret cp, when set, gets a one-device-pixel line in the
// complement of the paper (black on white).
TEST(FormattedLineDrawing, PaneCaretIsALineAtItsCp) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const int32_t start = TheDrawFixture().places.value(QStringLiteral("white back"));
    PaneRecord* pane = CurrentPane(doc.get());
    for (const double zoom : kZooms) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        // Three characters in, after "On ". It is set before the layout and returned to 0, meaning
        // no caret, once the line is drawn.
        pane->caretCp = start + 3;  // "On |white"
        FixtureLine line(doc.get(), QStringLiteral("white back"), zoom);
        // The blue canvas is neither black nor white, so both colours probed below must come from
        // the line's own drawing.
        Canvas canvas(kFixtureWidth + 20, 60, zoom, QColor(0, 0, 255));
        line.draw();
        pane->caretCp = 0;
        // The caret is snapped to a device pixel. Its own pixel starts at x and is black, and the
        // one to the left of x must be white.
        const double x = std::rint((kX + Advance(QStringLiteral("On "))) * zoom) / zoom;
        const double middle = kTop + line.rect().height() / 2;
        EXPECT_EQ(canvas.pixel(x + 0.5 / zoom, middle), QColor(0, 0, 0));
        EXPECT_EQ(canvas.pixel(x - 0.5 / zoom, middle), QColor(255, 255, 255));
        // The top device row of the line: the caret has to reach the full height, not just the
        // middle.
        EXPECT_EQ(canvas.pixel(x + 0.5 / zoom, kTop + 0.5 / zoom), QColor(0, 0, 0));
    }
}

// A bar tab is a rule one point wide at its position, through the line.
TEST(FormattedLineDrawing, BarTabIsARuleThroughTheLine) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    for (const double zoom : kZooms) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        FixtureLine line(doc.get(), QStringLiteral("bar tab"), zoom);
        ASSERT_TRUE(line.run(kRunBarRule));
        Canvas canvas(kFixtureWidth + 20, 60, zoom, Qt::white);
        line.draw();
        // The tab's position counts from the line's left edge, so the rule covers x = 160 to 161.
        // The side probes are half a device pixel outside it.
        const double x = kX + 150;
        EXPECT_GT(canvas.coverage(x + 0.5, kTop + 0.5 / zoom, Qt::black), 0.95);
        EXPECT_GT(canvas.coverage(x + 0.5, line.rect().bottom() - 1, Qt::black), 0.95);
        EXPECT_LT(canvas.coverage(x - 0.5 / zoom, kTop + 0.5 / zoom, Qt::black), 0.05);
        EXPECT_LT(canvas.coverage(x + 1 + 0.5 / zoom, kTop + 0.5 / zoom, Qt::black), 0.05);
        // Just below the line: the rule fills the line's height but must not run into the next
        // one.
        EXPECT_LT(canvas.coverage(x + 0.5, line.rect().bottom() + 0.5, Qt::black), 0.05);
    }
}

// With marks and all text shown, a link's begin kink shows "<06" (the sign
// and the knot type in hexadecimal) in grey where its mark run stands.
TEST(FormattedLineDrawing, KinkMarksShowTheirKnotType) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    PaneRecord* pane = CurrentPane(doc.get());
    const QColor grey(128, 128, 128);
    pane->showMarks = 1;
    pane->allTextVisible = 1;
    FixtureLine line(doc.get(), QStringLiteral("link"), 1.0);
    // Both settings matter only to the layout. They are turned off before the drawing, which still
    // shows the mark because it is kept as a run.
    pane->showMarks = 0;
    pane->allTextVisible = 0;
    const LineRun* mark = nullptr;
    // Ends when run() returns null. There is no break on a match, so the last mark run with
    // subtype 2 is the one that gets probed.
    for (int i = 0; const LineRun* run = line.run(kRunMark, i); ++i) {
        if (run->data.mark.subtype == 2) {
            mark = run;
        }
    }
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->data.mark.code, kKnotLink);
    Canvas canvas(kFixtureWidth + 20, 60, 1.0, Qt::white);
    line.draw();
    const EngineFont font(g_systemFont.family(), 9);
    StyledText text;
    TextStyle style;
    style.font = font;
    text.append(QStringLiteral("<06"), style);
    // The position after the third character is the width of the whole label, set here in the
    // system font at 9 points.
    const double width = Typesetter(text).xOfIndex(3);
    const double x = line.x(*mark);
    // Looks for grey ink anywhere in the label's box, which proves that a mark is drawn there but
    // not which letters it has.
    EXPECT_GT(canvas.maxCoverage(QRectF(x, kTop, width, font.ascent() + font.descent()), grey), 0.6);
}

}  // namespace
