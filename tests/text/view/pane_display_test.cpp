// Drawing a view's pane: which lines are laid out, kept, drawn and reported.
#include "foundation/collections/kl_array_cp.h"
#include "foundation/environment/kernel.h"
#include "foundation/graphics/current_painter.h"
#include "platform/look/system_colors.h"
#include "shell/controls/scroller.h"
#include "tests/text/layout/line_layout_support.h"
#include "tests/text/view/shown_document.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <limits>

using namespace layout_testing;
using namespace view_testing;

namespace {

constexpr int kParagraphs = 60;

text_testing::DocPtr Paragraphs() {
    return ParagraphsDocument(kParagraphs);
}

// Draws the rectangle of the view with a painter on an image.
void DrawInto(ShownDocument& shown, const QRectF& rect) {
    QImage image(shown.view->size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    PushCurrentPainter(&painter);
    shown.document->drawView(shown.view, rect);
    PopCurrentPainter(&painter);
}

TEST(PaneDisplay, KeepsAndInksOnlyTheLinesItShows) {
    ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
    shown.pushLimits();
    shown.showFrom(ParaCp(10));
    const QImage image = shown.paint();
    ASSERT_EQ(shown.count(), 5);
    EXPECT_EQ(shown.key(0), ParaCp(10));
    EXPECT_EQ(shown.key(5), ParaCp(15));
    // Nothing above the first shown line was laid out.
    EXPECT_EQ(shown.lowestLaidOut(), ParaCp(10));
    for (int64_t i = 0; i < shown.count(); ++i) {
        bool inked = false;
        for (int y = int(shown.top(i)); y < int(std::min<double>(shown.bottom(i), image.height())); ++y) {
            inked = inked || RowInked(image, y, 8, image.width());
        }
        EXPECT_TRUE(inked) << "line " << i;
    }
    // The inset stays clear.
    for (int y = 0; y < image.height(); ++y) {
        EXPECT_FALSE(RowInked(image, y, 0, 7)) << y;
    }
    // The scroller learns the first shown cp.
    EXPECT_EQ(shown.scroll.currentPosition(true), ParaCp(10));
}

TEST(PaneDisplay, TheBackgroundFollowsTheAppearance) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        g_darkMode = dark ? 1 : 0;
        ShownDocument shown(Paragraphs(), ViewOfLines(4.5), true);
        const QImage image = shown.paint();
        // The inset, left of every line, shows the text background.
        EXPECT_EQ(image.pixelColor(2, 2), NamedSystemColor(SystemColorRole::TextBackground, dark));
        const QImage frame = shown.scroll.grab().toImage();
        const QRect corner = shown.scroll.cornerRect();
        const QColor inside = frame.pixelColor(corner.center());
        if (dark) {
            EXPECT_TRUE(inside == g_grooveFillColor || inside == g_noKnobFillColor);
        } else {
            EXPECT_EQ(inside, QColor(Qt::white));
        }
    }
    g_darkMode = 0;
}

TEST(PaneDisplay, ARectangleOutsideTheViewDrawsAndChangesNothing) {
    ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
    shown.showFrom(ParaCp(3));
    DrawInto(shown, QRectF(-50, -50, 20, 20));
    EXPECT_EQ(shown.count(), 0);
    DrawInto(shown, QRectF(0, 0, 0, 30));
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(shown.pane->firstVisibleCp, ParaCp(3));
}

TEST(PaneDisplay, CutsTheCacheAtTheViewsBottom) {
    ShownDocument shown(Paragraphs(), ViewOfLines(6.5));
    shown.showFrom(ParaCp(2));
    shown.paint();
    ASSERT_EQ(shown.count(), 7);
    // The view shrinks: the lines below its new bottom go at the next drawing.
    shown.scroll.resize(ViewOfLines(2.5));
    shown.pane->lines->setCount(7, ParaCp(9));
    DrawInto(shown, shown.view->bounds());
    EXPECT_EQ(shown.count(), 3);
    EXPECT_EQ(shown.key(3), ParaCp(5));
}

TEST(PaneDisplay, VisibleCpsLeaveOutACutLastLine) {
    ShownDocument shown(Paragraphs(), ViewOfLines(2.5));
    shown.showFrom(ParaCp(4));
    shown.paint();
    ASSERT_EQ(shown.count(), 3);
    EXPECT_EQ(shown.document->draftHeight(shown.view), ParaCp(6) - ParaCp(4));
    // During a tall line's partial scroll the first line does not count.
    shown.pane->partialOffset = 3;
    EXPECT_EQ(shown.document->draftHeight(shown.view), ParaCp(6) - ParaCp(5));
}

TEST(PaneDisplay, WheelDeltasInLines) {
    const double line = LineHeight();
    const struct {
        const char* name;
        double delta;
        uint32_t lines;
    } cases[] = {
        {"a huge delta up", 1e9, 40},
        // Down counts the cached lines only.
        {"a huge delta down", -1e9, 5},
        {"no delta", 0, 1},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 1},
        {"two and a half lines down", -2.5 * line, 3},
        {"exactly two lines up", 2 * line, 2},
        {"a bit of a line up", 0.2 * line, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
        shown.showFrom(ParaCp(50));
        shown.paint();
        shown.laidOut().clear();
        EXPECT_EQ(shown.document->lineCountForDelta(c.delta, shown.view), c.lines);
        if (c.delta > 0) {
            // Only the lines above that are needed are laid out.
            EXPECT_GE(shown.lowestLaidOut(), ParaCp(50 - int(c.lines)));
        }
    }
}

TEST(PaneDisplay, AWheelUpAtTheTopIsOneLine) {
    ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
    shown.paint();
    EXPECT_EQ(shown.document->lineCountForDelta(500, shown.view), 1u);
}

TEST(PaneDisplay, ANarrowViewStillLaysItsTextOut) {
    // Narrower than its two insets: the lines break at the narrowest width.
    ShownDocument shown(Paragraphs(), QSize(LXDraftScrollView::scrollerWidth() + 10, 200));
    EXPECT_LT(DraftWidth(shown.doc(), shown.pane), 0);
    EXPECT_EQ(DraftLayoutWidth(shown.doc(), shown.pane), 12700);
    shown.showFrom(ParaCp(0));
    shown.paint();
    EXPECT_GT(shown.count(), 0);
    EXPECT_GE(shown.key(1), shown.key(0) + 1);
}

TEST(PaneDisplay, AZoomOutsideItsRangeCountsAsWhole) {
    for (double zoom : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 0.1, 9.0, 1.0}) {
        EXPECT_EQ(SanitizedZoom(zoom), 1.0) << zoom;
    }
    EXPECT_EQ(SanitizedZoom(0.5), 0.5);
    EXPECT_EQ(SanitizedZoom(4.0), 4.0);
    ShownDocument shown(Paragraphs(), QSize(400, 100));
    const int32_t whole = DraftWidth(shown.doc(), shown.pane);
    for (float zoom : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f}) {
        shown.pane->zoom = zoom;
        EXPECT_EQ(DraftWidth(shown.doc(), shown.pane), whole) << zoom;
    }
}

TEST(PaneDisplay, ScrollingByTheDocumentMovesThePane) {
    ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
    shown.showFrom(ParaCp(10));
    shown.paint();
    const struct {
        int32_t position;
        int32_t unit;
        int first;
    } cases[] = {
        {1, kScrollByLine, 11},
        {-1, kScrollByLine, 10},
        {1, kScrollByPage, 13},
        // The paragraph whose line passes the page is itself shown.
        {-1, kScrollByPage, 9},
        // Absolute positions count from the range's start.
        {ParaCp(17) + 2, kScrollToCp, 17},
    };
    for (const auto& c : cases) {
        shown.document->scrollDraft(shown.view, c.position, c.unit, true);
        EXPECT_EQ(shown.pane->firstVisibleCp, ParaCp(c.first)) << c.position << " " << c.unit;
        shown.paint();
    }
    // A horizontal scroll keeps the first line and discards the layout.
    shown.document->scrollDraft(shown.view, 32, kScrollToCp, false);
    EXPECT_EQ(shown.pane->firstVisibleCp, ParaCp(17));
    EXPECT_EQ(shown.count(), 0);
}

TEST(PaneDisplay, ATallPictureScrollsThroughByWheelAndPage) {
    TallPicture fixture;
    const int32_t lineCp = fixture.lineCp;
    ShownDocument shown(std::move(fixture.doc), QSize(400, 100));
    DocRecord* doc = shown.doc();
    shown.pushLimits();
    shown.showFrom(DraftLineStart(doc, shown.pane, lineCp, kLineStartOfCp));
    shown.paint();
    ASSERT_EQ(shown.count(), 1);
    const double height = shown.bottom(0) - shown.top(0);
    const float step = TallLinePartialScroll(doc, shown.pane, shown.key(0), height);
    ASSERT_GT(step, 0);
    const int32_t first = shown.pane->firstVisibleCp;
    // A wheel notch moves through the picture by steps, the line kept.
    shown.document->scrollDraft(shown.view, 1, kScrollByLine, true);
    EXPECT_EQ(shown.pane->firstVisibleCp, first);
    EXPECT_FLOAT_EQ(shown.pane->partialOffset, step);
    // Inside it, a wheel delta counts in steps, and the picture's cps do
    // not count as shown.
    EXPECT_EQ(shown.document->lineCountForDelta(-2.5 * step, shown.view), 3u);
    EXPECT_EQ(shown.document->draftHeight(shown.view), 0);
    // The scroller's position includes the fraction scrolled through.
    shown.paint();
    EXPECT_NEAR(shown.scroll.currentPosition(true), first + step / height, 1e-6);
    // A page goes by the view's height.
    shown.document->scrollDraft(shown.view, 1, kScrollByPage, true);
    EXPECT_FLOAT_EQ(shown.pane->partialOffset, step + 100);
    EXPECT_EQ(shown.pane->firstVisibleCp, first);
    // Drawn again, the line's top sits above the view by the offset.
    shown.paint();
    EXPECT_DOUBLE_EQ(shown.top(0), -(step + 100));
}

TEST(PaneDisplay, TrashingTheLastTopicPastItsEndShowsItsStart) {
    ShownDocument shown(text_testing::ReadMini(), QSize(400, 200));
    DocRecord* doc = shown.doc();
    shown.pane->chapterIndex = uint32_t(doc->chapterCps->count() - 1);
    DocRange range;
    GetPaneRange(doc, shown.pane, &range);
    EXPECT_EQ(range.end, doc->totalLength);
    shown.pane->firstVisibleCp = doc->totalLength;
    shown.document->trashDisplay(shown.view);
    EXPECT_EQ(shown.pane->firstVisibleCp, range.start);
    shown.paint();
    EXPECT_GT(shown.count(), 0);
    EXPECT_GE(shown.key(0), range.start);
}

TEST(PaneDisplay, TrashingAPaneOnlyWhenItsLayoutIsInUse) {
    ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
    shown.paint();
    ASSERT_GT(shown.count(), 0);
    shown.pane->layoutInUse = 0;
    shown.document->trashDisplay(shown.view);
    EXPECT_GT(shown.count(), 0);
    shown.pane->layoutInUse = 1;
    shown.document->trashDisplay(shown.view);
    EXPECT_EQ(shown.count(), 0);
}

TEST(PaneDisplay, ShowBoundsAndMarksToggle) {
    ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
    shown.pane->showBounds[0] = 0;
    shown.pane->showBounds[1] = 1;
    EXPECT_TRUE(shown.document->showingBounds());
    shown.document->toggleShowBounds();
    EXPECT_FALSE(shown.pane->showBounds[0] || shown.pane->showBounds[1]);
    shown.document->toggleShowBounds();
    EXPECT_TRUE(shown.pane->showBounds[0] && shown.pane->showBounds[1]);
    EXPECT_FALSE(shown.document->showingMarks());
    shown.document->toggleShowMarks();
    EXPECT_TRUE(shown.document->showingMarks());
}

}  // namespace
