// Points of a pane's view to cps and back.
#include "text/draw/point_location.h"

#include "foundation/collections/kl_array_cp.h"
#include "tests/text/view/view_pane_support.h"
#include "text/layout/continuous_layout.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace layout_testing;
using namespace view_testing;

namespace {

// Three paragraphs of one line each.
const QString kThreeLines = QStringLiteral("Alpha beta gamma\nSecond line\nThird\n");
// "Alpha beta gamma" has 16 characters and its paragraph mark takes one cp, so the second
// paragraph starts 17 after the base; "Second line" with its mark adds 12.
constexpr int32_t kSecond = kBase + 17;
constexpr int32_t kThird = kSecond + 12;

// Starts from a locator without a cp, so the cp in the result comes from the lookup alone. The
// lookup's return value goes to onLine, while the reason for a miss stays in the locator's code.
CpLocator Locate(ViewPane& v, uint32_t flags, double x, double y, bool* onLine = nullptr,
                 bool inside = false) {
    CpLocator l = MakeLocator(v.doc.get(), kNoCp);
    l.insideCharacter = inside;
    const bool answer = LocatePointInDoc(&l, flags, x, y);
    if (onLine) {
        *onLine = answer;
    }
    return l;
}

// The check does not stop the test, so a failed lookup is reported with its cp and the rectangle
// is still returned.
PointRect RectOf(ViewPane& v, int32_t cp) {
    CpLocator l = MakeLocator(v.doc.get(), cp);
    PointRect r;
    EXPECT_TRUE(GetRectContainingCp(&l, &r, false)) << cp;
    return r;
}

class PointLocationZoom : public ::testing::TestWithParam<float> {};

TEST_P(PointLocationZoom, EveryCpOfALineIsFoundAtItsOwnRectangle) {
    ViewPane v(MakeDocument(kThreeLines, {}));
    // The constructor has already laid the pane out, so a changed zoom needs another layOut before
    // positions are read.
    v.pane->zoom = GetParam();
    v.layOut();
    double previous = -1;
    // Stops before the paragraph mark at kSecond - 1, so just the 16 visible characters are
    // probed.
    for (int32_t cp = kBase; cp < kSecond - 1; ++cp) {
        const PointRect r = RectOf(v, cp);
        EXPECT_GT(r.x, previous) << cp;
        EXPECT_GT(r.width, 0) << cp;
        previous = r.x;
        bool onLine = false;
        const CpLocator gap = Locate(v, kLocateForMouse, r.x + r.width * 0.2, v.midY(0), &onLine);
        EXPECT_TRUE(onLine);
        EXPECT_EQ(gap.code, kPointOnLine);
        EXPECT_EQ(gap.cp, cp);
        EXPECT_EQ(gap.lineIndex, 0u);
        // The right half of a character is nearer the gap after it.
        EXPECT_EQ(Locate(v, kLocateForMouse, r.x + r.width * 0.8, v.midY(0)).cp, cp + 1);
        // With insideCharacter set, the same point gives the character it lies in instead of the
        // nearest gap.
        EXPECT_EQ(Locate(v, kLocateForMouse, r.x + r.width * 0.8, v.midY(0), nullptr, true).cp, cp);
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, PointLocationZoom, ::testing::Values(1.0f, 1.5f, 4.0f));

TEST(PointLocation, CodesAndCpsOfPointsAroundTheText) {
    ViewPane v(MakeDocument(kThreeLines, {}));
    // The inset leaves a strip inside the view but left of the lines: x = 5 falls in it, while x =
    // -5 is outside the view.
    v.pane->textInset = 20;
    v.layOut();
    ASSERT_EQ(v.lineCount(), 3);
    const double lineRight = v.line(0).x + v.line(0).width;
    const double belowText = v.line(2).top + v.line(2).height + 5;
    // The point must still be inside the view, or the cases below the lines would test a point
    // outside it.
    ASSERT_LT(belowText, ViewPane::height);
    const int32_t last = v.doc->totalLength - 1;
    struct Case {
        const char* name;
        uint32_t flags;
        double x;
        double y;
        bool answer;
        int32_t code;
        int32_t cp;
    };
    // On a miss, kLocateInLine leaves the cp unset, while kLocateForMouse still picks one from the
    // line at that height. kLocateAnywhere settles for the line's start, even at x = 200. A line's
    // rectangle reaches past its text, so lineRight - 2 counts as on the line and gives the
    // paragraph mark, kSecond - 1.
    const Case cases[] = {
        {"outside, strict", kLocateInLine, -5, v.midY(0), false, kPointOutsideView, kNoCp},
        {"outside, anywhere", kLocateForMouse, -5, v.midY(1), false, kPointOutsideView, kSecond},
        {"left of a line, strict", kLocateInLine, 5, v.midY(1), false, kPointLeftOfLine, kNoCp},
        {"left of a line, anywhere", kLocateForMouse, 5, v.midY(1), false, kPointLeftOfLine, kSecond},
        {"right of a line", kLocateForMouse, lineRight + 1, v.midY(0), false, kPointRightOfLine, kSecond - 1},
        {"past the text of a line", kLocateForMouse, lineRight - 2, v.midY(0), true, kPointOnLine,
         kSecond - 1},
        {"line start only", kLocateAnywhere, 200, v.midY(2), true, kPointOnLine, kThird},
        {"below the lines", kLocateForMouse, 40, belowText, false, kPointBelowLines, last},
        {"below, line start only", kLocateAnywhere, 40, belowText, false, kPointBelowLines, v.lineCp(2)},
    };
    for (const Case& c : cases) {
        bool onLine = true;
        const CpLocator l = Locate(v, c.flags, c.x, c.y, &onLine);
        EXPECT_EQ(onLine, c.answer) << c.name;
        EXPECT_EQ(l.code, c.code) << c.name;
        EXPECT_EQ(l.cp, c.cp) << c.name;
        EXPECT_EQ(l.lineEnd, 0) << c.name;
    }
}

TEST(PointLocation, AboveTheTopOffsetIsCodeFive) {
    LumovexConfig saved = g_lumovexConfig;
    // These bytes must be set before the pane is built, since its constructor does the layout;
    // together they move the first line's top to 6, which leaves y = 3 above the text.
    g_lumovexConfig.bytes[23] = 1;
    const float offset = 6.0f;
    std::memcpy(&g_lumovexConfig.bytes[28], &offset, sizeof offset);
    {
        ViewPane v(MakeDocument(kThreeLines, {}));
        EXPECT_DOUBLE_EQ(v.line(0).top, 6.0);
        bool onLine = true;
        CpLocator l = Locate(v, kLocateInLine, 30, 3, &onLine);
        EXPECT_FALSE(onLine);
        EXPECT_EQ(l.code, kPointAboveText);
        EXPECT_EQ(l.cp, kNoCp);
        l = Locate(v, kLocateForMouse, 1, 3, &onLine);
        EXPECT_EQ(l.code, kPointAboveText);
        EXPECT_EQ(l.cp, kBase);  // from the line below the point
    }
    // Reached because the block uses only EXPECT checks; a failing ASSERT there would return early
    // and leave the changed global to later tests.
    g_lumovexConfig = saved;
}

TEST(PointLocation, AClickBeyondAWrappedLineTakesItsLastCharacter) {
    // The width holds two words, their spaces and 4 points more, so the six words need at least
    // three lines.
    ViewPane v(MakeDocument(QStringLiteral("aaaa bbbb cccc dddd eeee ffff\n"), {}),
               Advance(QStringLiteral("aaaa bbbb ")) + 4);
    ASSERT_GE(v.lineCount(), 3);
    const int32_t next = v.lineCp(1);
    ASSERT_GT(next, kBase);
    const CpLocator l = Locate(v, kLocateForMouse, v.line(0).x + v.line(0).width - 1, v.midY(0));
    // The cp stays on the clicked line: if it breaks after "aaaa bbbb ", next is kBase + 10 and
    // the answer is kBase + 9, the trailing space, not the start of the second line.
    EXPECT_EQ(l.cp, next - 1);
    EXPECT_EQ(l.lineEnd, 0);
}

TEST(PointLocation, AnEmptyTopicLocatesItsOnlyMark) {
    ViewPane v(MakeDocument(QStringLiteral("\n"), {}));
    // Heights above, on and far below the single line must all give a cp within the document.
    for (const double y : {-10.0, 0.0, 5.0, 150.0, 1e9}) {
        const CpLocator l = Locate(v, kLocateForMouse, 10, y);
        EXPECT_GE(l.cp, 0) << y;
        EXPECT_LT(l.cp, v.doc->totalLength) << y;
    }
}

TEST(PointLocation, ScrollingACpIntoViewPutsItAboutTheMiddle) {
    QString text;
    for (int i = 0; i < 60; ++i) {
        // Padding the number to two digits makes every paragraph 13 cps long with its mark, so
        // paragraph 40 starts at kBase + 520.
        text += QStringLiteral("Paragraph %1\n").arg(i, 2, 10, QLatin1Char('0'));
    }
    const double h = LineHeight();
    ViewPane v(MakeDocument(text, {}), 400, 8 * h);
    const int32_t target = kBase + 13 * 40;
    CpLocator l = MakeLocator(v.doc.get(), target);
    EXPECT_FALSE(IsLocationVisible(&l, nullptr, false));
    l = MakeLocator(v.doc.get(), target);
    PointRect line;
    // Passing true scrolls the target into view; the same query with false fails before this call
    // and succeeds after it. Each query gets a fresh locator, so nothing carries over from the one
    // before.
    EXPECT_TRUE(IsLocationVisible(&l, nullptr, true));
    l = MakeLocator(v.doc.get(), target);
    ASSERT_TRUE(IsLocationVisible(&l, &line, false));
    // The view is 8 lines high, so its middle is at 4 * h, with one line of leeway either way.
    EXPECT_NEAR(line.y, 4 * h, h);
}

}  // namespace
