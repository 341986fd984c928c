// The drawing fixture reads, lays out and draws whole, and every element
// the tests look for stands where it was written.
#include "tests/text/draw/draw_fixture.h"

#include "tests/text/draw/draw_canvas.h"
#include "tests/text/draw/line_drawing_support.h"
#include "text/model/panes.h"
#include "text/model/text_store.h"

#include <gtest/gtest.h>

using namespace draw_testing;

namespace {

TEST(DrawFixture, ReadsAndDrawsWhole) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    Canvas canvas(kFixtureWidth + 20, 6000, 1.0, Qt::white);
    const std::vector<DrawnLine> lines = DrawLines(doc.get(), 0, 10, 0, kFixtureWidth);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().endCp, doc->totalLength);
    int rows = 0;
    int dividers = 0;
    for (const DrawnLine& line : lines) {
        rows += line.kind == kTableRowLine;
        dividers += line.kind == kDividerLine;
    }
    EXPECT_EQ(rows, 7 + 16 * 3 + 5);
    EXPECT_EQ(dividers, 11);
    EXPECT_EQ(CharacterAt(doc.get(), TheDrawFixture().places.value(QStringLiteral("picture half"))), u'\0');
}

}  // namespace
