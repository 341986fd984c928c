// Points in table rows and caret moves up and down through their cells, on
// the fixture's table (121-141: cells "A1" 123, "B1" 127, "A2" 132, "B2" 136).
#include "text/view/table_navigation.h"
#include "text/draw/table_row_location.h"

#include "tests/text/view/view_pane_support.h"
#include "text/draw/point_location.h"
#include "text/model/doc_record.h"
#include "text/view/keyboard_navigation.h"

#include <gtest/gtest.h>

using namespace view_testing;

namespace {

constexpr int32_t kA1 = 123;
constexpr int32_t kB1 = 127;
constexpr int32_t kA2 = 132;
constexpr int32_t kB2 = 136;

PointRect RectOf(ViewPane& v, int32_t cp) {
    CpLocator l = MakeLocator(v.doc.get(), cp);
    PointRect r;
    EXPECT_TRUE(GetRectContainingCp(&l, &r, false)) << cp;
    return r;
}

TEST(TableNavigation, PointsInCellsLocateTheirCps) {
    ViewPane v(text_testing::ReadMini(), 400, 600);
    const struct {
        int32_t cp;
        // The column expected for cells of the first row; cells of the second row expect kNoIndex.
        uint32_t header;
    } cells[] = {{kA1, 0}, {kA1 + 1, 0}, {kB1, 1}, {kA2, kNoIndex}, {kB2 + 1, kNoIndex}};
    double previousX = -1;
    for (const auto& c : cells) {
        const PointRect r = RectOf(v, c.cp);
        EXPECT_GT(r.width, 0) << c.cp;
        CpLocator l = MakeLocator(v.doc.get(), kNoCp);
        // A quarter into the character is nearer its left edge, so a hit test that rounds to the
        // closest edge still gives this cp and not the next.
        ASSERT_TRUE(LocatePointInDoc(&l, kLocateForMouse, r.x + r.width * 0.25, r.y + r.height / 2)) << c.cp;
        EXPECT_EQ(l.cp, c.cp);
        EXPECT_EQ(l.headerColumn, c.header) << c.cp;
        // The cell before B1 in the list is the second character of A1, so previousX is an x in
        // the first column.
        if (c.cp == kB1) {
            EXPECT_GT(r.x, previousX);  // the second column lies right of the first
        }
        previousX = r.x;
    }
}

TEST(TableNavigation, UpAndDownMoveThroughTheColumnsCells) {
    ViewPane v(text_testing::ReadMini(), 400, 600);
    const struct {
        const char* name;
        uint32_t key;
        int32_t from;
        int32_t to;
    } cases[] = {
        {"down in the first column", kKeyDown, kA1, kA2},
        {"down in the second column", kKeyDown, kB1, kB2},
        {"up in the second column", kKeyUp, kB2, kB1},
        {"up in the first column", kKeyUp, kA2 + 1, kA1 + 1},
    };
    // The last case starts at 133, one character into A2, and must end at 124, one character into
    // A1: the move keeps the place within the cell, not just the column.
    for (const auto& c : cases) {
        v.select(c.from, c.from);
        SelectKeyDraft(v.doc.get(), c.key, 0, false);
        EXPECT_EQ(v.start(), c.to) << c.name;
        EXPECT_EQ(v.end(), c.to) << c.name;
    }
    // Out of the table at either end.
    v.select(kA2, kA2);
    SelectKeyDraft(v.doc.get(), kKeyDown, 0, false);
    // 141 is the table's end, so moving down from the last row must land there or later; moving up
    // from the first row must land before 121.
    EXPECT_GE(v.start(), 141);
    v.select(kA1, kA1);
    SelectKeyDraft(v.doc.get(), kKeyUp, 0, false);
    EXPECT_LT(v.start(), 121);
}

}  // namespace
