// Clicks and the cursor over a link: the link is followed on a click that
// did not drag, selected whole with Option, and shows the pointing hand.
#include "platform/base/system_beep.h"
#include "tests/support/url_catcher.h"
#include "tests/text/view/view_pane_support.h"
#include "text/draw/point_location.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/view/cursor_shape.h"
#include "text/view/keyboard_navigation.h"
#include "text/view/mouse_selection.h"

#include <gtest/gtest.h>

using namespace layout_testing;
using namespace view_testing;

namespace {

// "See " at 3, the link's kinks at 7, 28 and 33 around its target (8..27)
// and its text "Link" (29..32), then " now.".
const QString kLinkText = QStringLiteral(u"See \u0000http://example.com/a\u0000Link\u0000 now.\n");
// The three cps must match the U+0000 marks in kLinkText. One more letter in front of the link
// would move them to 8, 29 and 34, along with the positions the tests expect.
const QString kLinkKnots = QStringLiteral(
    "<knot cp=\"7\" type=\"link\" kink=\"beg\"/><knot cp=\"28\" type=\"link\" kink=\"mid\"/>"
    "<knot cp=\"33\" type=\"link\" kink=\"end\"/>");

class LinkClick : public ::testing::Test {
  protected:
    // Built anew for each test, so its list of addresses starts empty.
    testing_support::UrlCatcher catcher{QStringLiteral("http")};

    // The middle of the link's text.
    static double LinkX(ViewPane& v) {
        // The target between the first two kinks takes up cps but no width, so the link's text is
        // measured directly behind "See ".
        return v.line(0).x + Advance(QStringLiteral("See ")) + Advance(QStringLiteral("Link")) / 2;
    }
    static double SeeX(ViewPane& v) { return v.line(0).x + Advance(QStringLiteral("S")); }
};

TEST_F(LinkClick, AClickFollowsTheLinksTarget) {
    ViewPane v(MakeDocument(kLinkText, {}, kLinkKnots));
    ASSERT_TRUE(StartMouseSelection(v.doc.get(), LinkX(v), v.midY(0), kPlainClick, 0));
    EndMouseSelection(v.doc.get());
    // Comparing the whole list also shows that the link was followed just once.
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://example.com/a"))});
}

TEST_F(LinkClick, OptionClickSelectsTheWholeLink) {
    ViewPane v(MakeDocument(kLinkText, {}, kLinkKnots));
    ASSERT_TRUE(StartMouseSelection(v.doc.get(), LinkX(v), v.midY(0), kPlainClick, kModOption));
    EndMouseSelection(v.doc.get());
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_EQ(v.start(), 7);
    // The kinks belong to the link, so the selection runs from the first at 7 to behind the last
    // at 33, although only four letters are visible.
    EXPECT_EQ(v.end(), 34);
}

TEST_F(LinkClick, ADragAcrossTheLinkOnlySelects) {
    ViewPane v(MakeDocument(kLinkText, {}, kLinkKnots));
    ASSERT_TRUE(StartMouseSelection(v.doc.get(), LinkX(v), v.midY(0), kPlainClick, 0));
    // Measured over the visible text, this point is inside "now", beyond the link. The mouse has
    // moved off the place where it was pressed, so the release must not follow the link.
    ContinueTextSelectionTracking(v.doc.get(), v.line(0).x + Advance(QStringLiteral("See Link no")),
                                  v.midY(0));
    EndMouseSelection(v.doc.get());
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_LT(v.start(), v.end());
}

TEST_F(LinkClick, TheCursorShowsWhatAClickWouldDo) {
    ViewPane v(MakeDocument(kLinkText, {}, kLinkKnots));
    // The inset makes room for a margin to point at. The pane has to be laid out again before any
    // line position is read, or the points would belong to the old layout.
    v.pane->textInset = 20;
    v.layOut();
    const double y = v.midY(0);
    const double below = v.line(0).top + v.line(0).height + 20;
    EXPECT_EQ(CursorShapeAt(v.doc.get(), v.pane, LinkX(v), y, true, nullptr), Qt::PointingHandCursor);
    EXPECT_EQ(CursorShapeAt(v.doc.get(), v.pane, SeeX(v), y, true, nullptr), Qt::IBeamCursor);
    // An x of 5 lies within the inset of 20, beside the text, where the arrow is shown. Below the
    // last line the I-beam stays, and outside the pane the arrow returns.
    EXPECT_EQ(CursorShapeAt(v.doc.get(), v.pane, 5, y, true, nullptr), Qt::ArrowCursor);
    EXPECT_EQ(CursorShapeAt(v.doc.get(), v.pane, 40, below, true, nullptr), Qt::IBeamCursor);
    EXPECT_EQ(CursorShapeAt(v.doc.get(), v.pane, -5, -5, true, nullptr), Qt::ArrowCursor);
}

// The help fixture's link "Help" (30-44) targets "#target", a relative
// address: a click beeps and follows nothing.
TEST_F(LinkClick, ARelativeTargetBeeps) {
    ViewPane v(text_testing::ReadMini());
    // This link comes from the package, so its place is not computed from text widths but asked
    // from the layout: the first call gives the point of cp 30, the second the width up to cp 44.
    CpLocator l = MakeLocator(v.doc.get(), 30);
    PointRect link;
    ASSERT_TRUE(IsLocationVisible(&l, &link, false));
    XAndWidthForCp(&l, 44, &link);
    // With no width the click in the middle would fall on the link's edge and prove nothing.
    ASSERT_GT(link.width, 0);
    const uint64_t beeps = SystemBeepCount();
    ASSERT_TRUE(
        StartMouseSelection(v.doc.get(), link.x + link.width / 2, link.y + link.height / 2, kPlainClick, 0));
    EndMouseSelection(v.doc.get());
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    EXPECT_TRUE(catcher.urls.isEmpty());
    // The failed click leaves a caret, not a selected link.
    EXPECT_EQ(v.start(), v.end());
}

}  // namespace
