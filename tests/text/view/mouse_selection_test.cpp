// Mouse selections: click, drag, double and triple click, Shift-click.
#include "text/view/mouse_selection.h"

#include "tests/text/support/mini_document.h"
#include "tests/text/view/view_pane_support.h"
#include "text/draw/point_location.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/view/keyboard_navigation.h"
#include "text/view/selection_core.h"

#include <gtest/gtest.h>

using namespace layout_testing;
using namespace view_testing;

namespace {

// "One two, three. Four five." at 3, "Second para here" at 30.
const QString kText = QStringLiteral("One two, three. Four five.\nSecond para here\nEnd\n");

// XOf reads this, so a test sets it to its own view before the first call. The view lives on the
// test's stack, and the pointer is of no use once that test ends.
ViewPane* g_view = nullptr;

// A point just right of cp's gap on the first line.
double XOf(int32_t cp) {
    CpLocator l = MakeLocator(g_view->doc.get(), cp);
    PointRect r;
    GetRectContainingCp(&l, &r, false);
    // The half unit puts the point inside the character's rectangle rather than on its edge, and
    // still nearer to the gap before it than to the next one.
    return r.x + 0.5;
}

// One click at cp and the selection it should leave; equal start and end mean a caret.
struct Click {
    const char* name;
    int32_t type;
    uint8_t modifiers;
    int32_t cp;
    int32_t start;
    int32_t end;
};

TEST(MouseSelection, ClicksSelectTheirUnit) {
    ViewPane v(MakeDocument(kText, {}));
    g_view = &v;
    // In the first line "One" is 3 to 6 and its blank ends at 7, so a double click gives 3 to 7
    // and Option drops the blank. The sentence runs from 3 through the blank after its full stop,
    // to 19.
    const Click cases[] = {
        {"plain click", kPlainClick, 0, 9, 9, 9},
        {"double click takes the blanks", kDoubleClick, 0, 4, 3, 7},
        {"double click with Option", kDoubleClick, kModOption, 4, 3, 6},
        {"sentence click", kSentenceClick, 0, 9, 3, 19},
        {"an activating click keeps the selection", kActivatingClick, 0, 12, 40, 40},
    };
    for (const Click& c : cases) {
        // 40 lies in the second paragraph, away from the clicked text, so a click that did nothing
        // shows up. The activating click has to leave exactly this caret.
        v.select(40, 40);
        ASSERT_TRUE(StartMouseSelection(v.doc.get(), XOf(c.cp), v.midY(0), c.type, c.modifiers)) << c.name;
        EndMouseSelection(v.doc.get());
        EXPECT_EQ(v.start(), c.start) << c.name;
        EXPECT_EQ(v.end(), c.end) << c.name;
        EXPECT_EQ(CurrentTracker(v.doc.get()), nullptr) << c.name;
    }
}

TEST(MouseSelection, DraggingKeepsTheAnchorWhicheverWayThePointerMoves) {
    ViewPane v(MakeDocument(kText, {}));
    g_view = &v;
    ASSERT_TRUE(StartMouseSelection(v.doc.get(), XOf(9), v.midY(0), kPlainClick, 0));
    // The click at 9 is the anchor. At 15 the selection is 9 to 15; at 5 it turns round to 5 to 9,
    // and the part beyond the anchor is given up.
    ContinueTextSelectionTracking(v.doc.get(), XOf(15), v.midY(0));
    EXPECT_EQ(v.start(), 9);
    EXPECT_EQ(v.end(), 15);
    ContinueTextSelectionTracking(v.doc.get(), XOf(5), v.midY(0));
    EXPECT_EQ(v.start(), 5);
    EXPECT_EQ(v.end(), 9);
    ContinueTextSelectionTracking(v.doc.get(), XOf(9), v.midY(1));
    EXPECT_EQ(v.start(), 9);
    // The second paragraph starts at 30, so an end past it shows that the drag crossed into that
    // line.
    EXPECT_GT(v.end(), 30);
    EndMouseSelection(v.doc.get());
    EXPECT_EQ(v.start(), 9);
}

TEST(MouseSelection, ADoubleClickDragExtendsWordByWord) {
    ViewPane v(MakeDocument(kText, {}));
    g_view = &v;
    // 13 is inside "three", 12 to 17. A full stop follows the word, so there is no blank to take
    // along.
    ASSERT_TRUE(StartMouseSelection(v.doc.get(), XOf(13), v.midY(0), kDoubleClick, 0));
    EXPECT_EQ(v.start(), 12);
    EXPECT_EQ(v.end(), 17);
    ContinueTextSelectionTracking(v.doc.get(), XOf(4), v.midY(0));
    EXPECT_EQ(v.start(), 3);  // the whole word under the pointer
    EXPECT_EQ(v.end(), 17);   // and the clicked word stays selected
    EndMouseSelection(v.doc.get());
}

TEST(MouseSelection, ShiftClickExtendsFromTheSelection) {
    ViewPane v(MakeDocument(kText, {}));
    g_view = &v;
    v.select(5, 5);
    ASSERT_TRUE(StartMouseSelection(v.doc.get(), XOf(12), v.midY(0), kExtendClick, kModShift));
    EndMouseSelection(v.doc.get());
    EXPECT_EQ(v.start(), 5);
    EXPECT_EQ(v.end(), 12);
    // This click falls before the selection of 5 to 12, so the start moves and the end at 12
    // stays. Extending from the first caret at 5 would have given 4 to 5.
    ASSERT_TRUE(StartMouseSelection(v.doc.get(), XOf(4), v.midY(0), kExtendClick, kModShift));
    EndMouseSelection(v.doc.get());
    EXPECT_EQ(v.start(), 4);
    EXPECT_EQ(v.end(), 12);
}

TEST(MouseSelection, StrayEventsChangeNothing) {
    ViewPane v(MakeDocument(kText, {}));
    g_view = &v;
    v.select(7, 10);
    // No button is down as far as the tracker knows, so neither call may touch the selection.
    EndMouseSelection(v.doc.get());
    ContinueTextSelectionTracking(v.doc.get(), XOf(20), v.midY(0));
    EXPECT_EQ(v.start(), 7);
    EXPECT_EQ(v.end(), 10);
    // A drag far outside the view stays inside the text.
    ASSERT_TRUE(StartMouseSelection(v.doc.get(), XOf(9), v.midY(0), kPlainClick, 0));
    ContinueTextSelectionTracking(v.doc.get(), 1e6, 1e6);
    ContinueTextSelectionTracking(v.doc.get(), -1e6, -1e6);
    EndMouseSelection(v.doc.get());
    // The text starts at 3; cps below it are not for the caret.
    EXPECT_GE(v.start(), 3);
    EXPECT_LE(v.end(), v.doc->totalLength);
}

TEST(MouseSelection, ATripleClickSelectsTheLineWhenTheOptionSaysSo) {
    ViewPane v(MakeDocument(kText, {}));
    g_view = &v;
    // The cp only supplies a horizontal position here; the line comes from midY(1). The selection
    // reaches to the start of the next line and so includes the paragraph's end.
    ASSERT_TRUE(StartMouseSelection(v.doc.get(), XOf(9), v.midY(1), kLineClick, 0));
    EndMouseSelection(v.doc.get());
    EXPECT_EQ(v.start(), v.lineCp(1));
    EXPECT_EQ(v.end(), v.lineCp(2));
}

}  // namespace

namespace {

// The middle of the rectangle holding cp, in view coordinates.
std::pair<double, double> PointOf(DocRecord* doc, int32_t cp) {
    // Gives the height as well, so unlike XOf it can aim at text on any line. A missing rectangle
    // is reported as a failure.
    CpLocator l = MakeLocator(doc, cp);
    PointRect r;
    EXPECT_TRUE(GetRectContainingCp(&l, &r, false));
    return {r.x + 1, r.y + r.height / 2};
}

}  // namespace

TEST(MouseSelection, AColumnClickInTheTitleRowSelectsItsCellsAndADragWidensThem) {
    ViewPane v(text_testing::ReadMini(), 400, 2000);
    DocRecord* doc = v.doc.get();
    const int32_t a1 = text_testing::CpOf(doc, QStringLiteral("A1"));
    const auto [ax, ay] = PointOf(doc, a1);
    const auto [bx, by] = PointOf(doc, text_testing::CpOf(doc, QStringLiteral("B1")));
    DocRange table;
    ASSERT_TRUE(CpIsWithinKnot(doc, a1, kKnotTable, &table));

    ASSERT_TRUE(StartMouseSelection(doc, ax, ay, kColumnClick, 0));
    // A reference, so the checks after each drag read the current values.
    const SelectionRecord& s = v.pane->selection;
    EXPECT_EQ(s.cellAnchor, 0u);
    EXPECT_EQ(s.firstCell, 0u);
    // lastCell is one past the last chosen column: 0 and 1 mean column A alone, and the drag to B1
    // makes it 2.
    EXPECT_EQ(s.lastCell, 1u);
    EXPECT_EQ(s.unit, kUnitCells);
    // The whole table is selected, from its first cell's text on.
    EXPECT_GE(v.start(), table.start);
    EXPECT_LE(v.start(), a1);
    EXPECT_GT(v.end(), text_testing::CpOf(doc, QStringLiteral("B2")));
    EXPECT_LE(v.end(), table.end);

    ContinueTextSelectionTracking(doc, bx, by);
    EXPECT_EQ(s.firstCell, 0u);
    EXPECT_EQ(s.lastCell, 2u);
    ContinueTextSelectionTracking(doc, ax, ay);
    EXPECT_EQ(s.lastCell, 1u);  // back over the anchor's column
    EndMouseSelection(doc);
    EXPECT_EQ(CurrentTracker(doc), nullptr);
    // Ending the drag drops the tracker but keeps the cell selection.
    EXPECT_EQ(s.cellAnchor, 0u);

    // A click in a body row is an ordinary click, not a column's.
    const int32_t a2 = text_testing::CpOf(doc, QStringLiteral("A2"));
    const auto [cx, cy] = PointOf(doc, a2);
    ASSERT_TRUE(StartMouseSelection(doc, cx, cy, kColumnClick, 0));
    EndMouseSelection(doc);
    // The earlier cell selection has to be cleared as well, or the new caret would still be taken
    // for cells.
    EXPECT_EQ(s.cellAnchor, kNoIndex);
    EXPECT_EQ(v.start(), v.end());
}
