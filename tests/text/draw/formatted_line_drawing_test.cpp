// Lines laid out by FormatLine and painted by DrawFormattedLine, checked at
// the pixels the drawing rules place.
#include "text/draw/formatted_line_drawing.h"

#include "tests/text/draw/draw_canvas.h"
#include "tests/text/layout/line_layout_support.h"
#include "text/layout/pane_record.h"
#include "text/layout/panes.h"

#include <gtest/gtest.h>

using namespace draw_testing;
using namespace layout_testing;

namespace {

constexpr Kolor kBackKolor = 0x64FFE0C0;  // red 192, green 224, blue 255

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
        const double bottom = zoom == 1.5 ? 10.0 + 20 / 1.5 : 10.5 + 13;
        const double pixel = 1 / zoom;
        if (zoom == 1.0) {
            EXPECT_NEAR(canvas.coverage(300, 10.2, back), 0.5, 0.05);
            EXPECT_NEAR(canvas.coverage(300, 23.2, back), 0.5, 0.05);
        } else {
            EXPECT_LT(canvas.coverage(300, top - pixel / 2, back), 0.05);
            EXPECT_GT(canvas.coverage(300, top + pixel / 2, back), 0.95);
            EXPECT_GT(canvas.coverage(300, bottom - pixel / 2, back), 0.95);
            EXPECT_LT(canvas.coverage(300, bottom + pixel / 2, back), 0.05);
        }
        // The text is drawn over it.
        EXPECT_GT(canvas.maxCoverage(QRectF(10, 10.5, 60, 13), Qt::black), 0.8);
    }
}

}  // namespace
