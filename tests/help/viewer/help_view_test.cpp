// The help window's view: zoom through its bounds, the scroll view kept in
// step, and the help document painted.
#include "help/help_view.h"

#include "foundation/collections/kl_array_cp.h"
#include "help/help_document_loading.h"
#include "shell/controls/scroller.h"
#include "tests/support/heard_notifications.h"
#include "tests/support/test_environment.h"
#include "text/layout/continuous_layout.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/view/draft_scroll_view.h"
#include "text/view/lx_document.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using testing_support::Heard;

struct FocusLog : KLHelpViewController {
    int focused = 0;
    void focusView(KLLumovexHelpView*) override { ++focused; }
};

// The shipped help document in a help view, as the help window shows it:
// one topic, inset 8.
class HelpShown {
  public:
    explicit HelpShown(QSize size, uint32_t topic = 1) : document(LXDocument::create()) {
        int* service = &service_;
        EXPECT_TRUE(ReadHelpDocument(*document, QStringLiteral(PR_HELP_PACKAGE), service));
        scroll.setup(false);
        view = new KLLumovexHelpView;
        view->setWindowController(&controller);
        scroll.setDocumentView(view);
        scroll.setDocument(document.get());
        view->setDocument(document.get());
        DocRecord* doc = document->lumovexDoc();
        FreeAllPanes(doc);
        SetupPane(doc, view);
        pane = CurrentPane(doc);
        pane->textInset = 8;
        pane->layoutInUse = 1;
        pane->chapterIndex = topic;
        // The help window's top offset above a help document's first line.
        const float topOffset = 6.0f;
        std::memcpy(&g_lumovexConfig.bytes[28], &topOffset, sizeof topOffset);
        DocRange range;
        GetPaneRange(doc, pane, &range);
        pane->firstVisibleCp = range.start;
        scroll.resize(size);
        scroll.show();
        QCoreApplication::processEvents();
    }
    DocRange range() const {
        DocRange r;
        GetPaneRange(document->lumovexDoc(), pane, &r);
        return r;
    }
    LineCacheEntry line(int64_t i) const { return DraftEntryAt(pane->lines, i); }

    std::unique_ptr<LXDocument> document;
    LXDraftScrollView scroll;
    KLLumovexHelpView* view = nullptr;
    PaneRecord* pane = nullptr;
    FocusLog controller;

  private:
    int service_ = 0;
};

int ViewWidth(int wanted) {
    return wanted + LXDraftScrollView::scrollerWidth();
}

// The topmost and bottommost inked rows of the image, -1 when none.
std::pair<int, int> InkedRows(const QImage& image) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 160) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

TEST(HelpView, ZoomsThroughItsBounds) {
    HelpShown shown(QSize(ViewWidth(600), 400));
    Heard zoomed(QStringLiteral("lxb.zoomChange"));
    shown.view->setZoomValue(1.5);
    EXPECT_EQ(zoomed.count, 1);
    EXPECT_DOUBLE_EQ(shown.view->bounds().width(), 400);
    EXPECT_FLOAT_EQ(shown.pane->zoom, 1.5f);
    // A resize keeps the ratio.
    shown.scroll.resize(ViewWidth(900), 400);
    EXPECT_DOUBLE_EQ(shown.view->bounds().width(), 600);
    // The same zoom again changes nothing and tells no one.
    shown.view->setZoomValue(1.5);
    EXPECT_EQ(zoomed.count, 1);
    // A damaged zoom counts as 100 %.
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), 40.0}) {
        shown.view->setZoomValue(bad);
        EXPECT_EQ(shown.view->zoomValue(), 1.0) << bad;
        EXPECT_DOUBLE_EQ(shown.view->bounds().width(), 900);
    }
}

TEST(HelpView, PaintsTheTopicZoomed) {
    HelpShown shown(QSize(ViewWidth(500), 300));
    QImage image = shown.view->grab().toImage();
    ASSERT_GT(shown.pane->lines->count(), 1);
    const LineCacheEntry first = shown.line(0);
    // The first line sits below the help document's top offset of 6 points.
    EXPECT_DOUBLE_EQ(first.top, 6.0);
    auto [top, bottom] = InkedRows(image);
    ASSERT_GE(top, 0);
    EXPECT_GE(top, int(first.top));
    EXPECT_LT(top, int(first.top + first.height));

    shown.view->setZoomValue(2.0);
    image = shown.view->grab().toImage();
    const LineCacheEntry zoomedFirst = shown.line(0);
    // At zoom 2 the top offset is 3 points: 6 pixels.
    EXPECT_DOUBLE_EQ(zoomedFirst.top, 3.0);
    auto [zoomedTop, zoomedBottom] = InkedRows(image);
    ASSERT_GE(zoomedTop, 0);
    EXPECT_GE(zoomedTop, int(2 * zoomedFirst.top));
    EXPECT_LT(zoomedTop, int(2 * (zoomedFirst.top + zoomedFirst.height)));
    // The text's ink lies within the cached lines, which fill the view.
    EXPECT_LE(zoomedBottom, image.height());
    EXPECT_LE(2 * shown.line(0).height, image.height());
}

TEST(HelpView, TheScrollersFollowTheTopic) {
    HelpShown shown(QSize(ViewWidth(400), 200));
    shown.view->setScrollLimits();
    const DocRange range = shown.range();
    const ScrollState& vertical = shown.scroll.state(true);
    EXPECT_EQ(vertical.maxPosition, range.end - range.start - 1);
    EXPECT_EQ(vertical.visiblePortion, shown.document->draftHeight(shown.view));
    EXPECT_GT(vertical.visiblePortion, 0);
    EXPECT_TRUE(shown.scroll.scroller(true)->isScrollerEnabled());
    const ScrollState& horizontal = shown.scroll.state(false);
    EXPECT_EQ(horizontal.currentPosition, 0);
    EXPECT_EQ(horizontal.maxPosition, 0);
}

TEST(HelpView, ScrollerClicksAndTheWheelScrollTheTopic) {
    HelpShown shown(QSize(ViewWidth(400), 200));
    shown.view->setScrollLimits();
    const int32_t start = shown.pane->firstVisibleCp;
    KLScroller* scroller = shown.scroll.scroller(true);
    ASSERT_TRUE(scroller->isScrollerEnabled());
    const int64_t shownLines = shown.pane->lines->count();
    ASSERT_GE(shownLines, 3);
    const int32_t lastWhole = shown.pane->lines->cpAtIndex(shownLines - 2);
    QTest::mouseClick(scroller, Qt::LeftButton, {}, QPoint(scroller->width() / 2, scroller->height() - 2));
    EXPECT_EQ(shown.pane->firstVisibleCp, lastWhole);
    // Once idle, the scroll view has the new limits and position.
    const auto limitsPushed = [&] {
        return shown.scroll.state(true).visiblePortion == shown.document->draftHeight(shown.view);
    };
    EXPECT_TRUE(QTest::qWaitFor(limitsPushed));
    EXPECT_EQ(shown.scroll.currentPosition(true), lastWhole - shown.range().start);
    EXPECT_GT(shown.scroll.state(true).visiblePortion, 0);

    // A wheel notch up goes back a line at a time, never above the topic.
    const QPointF at(50, 50);
    QWheelEvent up(at, shown.view->mapToGlobal(at), QPoint(), QPoint(0, 120 * 20), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.view, &up);
    const DocRange range = shown.range();
    EXPECT_GE(shown.pane->firstVisibleCp, range.start);
    DocRecord* doc = shown.document->lumovexDoc();
    EXPECT_EQ(VisibleCpCore(doc, shown.pane, shown.pane->firstVisibleCp, true, true),
              VisibleCpCore(doc, shown.pane, start, true, true));
}

TEST(HelpView, FocusIsReportedToTheController) {
    HelpShown shown(QSize(ViewWidth(400), 200));
    Heard priority(QStringLiteral("lxb.selectionPriorityChange"));
    shown.controller.focused = 0;
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(shown.view, &in);
    EXPECT_EQ(shown.controller.focused, 1);
    EXPECT_EQ(priority.count, 1);
    // Without a controller nothing is reported.
    shown.view->setWindowController(nullptr);
    QApplication::sendEvent(shown.view, &in);
    EXPECT_EQ(priority.count, 1);
}

}  // namespace
