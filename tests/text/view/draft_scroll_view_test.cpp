// The engine's scroll view: its layout, its knob, and scroller clicks and
// wheel turns becoming the document's scrolling.
#include "shell/controls/scroller.h"
#include "tests/support/heard_notifications.h"
#include "tests/text/layout/line_layout_support.h"
#include "tests/text/view/shown_document.h"
#include "text/layout/continuous_layout.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

using namespace layout_testing;
using namespace view_testing;

namespace {

using testing_support::Heard;

// Each paragraph takes 8 cps from cp 3 on, so ParaCp(n) is 3 + 8n: ParaCp(62) is 499. With 150 of
// them the text is far longer than the views used here.
constexpr int kParagraphs = 150;

text_testing::DocPtr Paragraphs() {
    return ParagraphsDocument(kParagraphs);
}

// Sends one wheel turn to the middle of target and has it handled before returning. angle is in
// eighths of a degree, 120 to a notch, and a negative y scrolls down; pixels stays null for a
// plain wheel.
void Wheel(QWidget* target, QPoint angle, QPoint pixels = {}) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

TEST(DraftScrollView, LaysItsPartsOutWithTheCornerAtTheBottomRight) {
    const int w = LXDraftScrollView::scrollerWidth();
    ShownDocument shown(Paragraphs(), QSize(400, 300), true);
    EXPECT_EQ(shown.view->geometry(), QRect(0, 0, 400 - w, 300 - w));
    EXPECT_EQ(shown.scroll.scroller(true)->geometry(), QRect(400 - w, 0, w, 300 - w));
    EXPECT_EQ(shown.scroll.scroller(false)->geometry(), QRect(0, 300 - w, 400 - w, w));
    EXPECT_EQ(shown.scroll.cornerRect(), QRect(400 - w, 300 - w, w, w));
    shown.scroll.setDrawLineAbove(true);
    // The line takes one row from the top of the view: it starts at y 1 and is 1 shorter, so its
    // bottom edge stays where it was.
    EXPECT_EQ(shown.view->geometry(), QRect(0, 1, 400 - w, 300 - w - 1));
    // The separator line is drawn along the top.
    const QImage image = shown.scroll.grab().toImage();
    EXPECT_EQ(image.pixelColor(200, 0), QColor(192, 192, 192));

    ShownDocument plain(Paragraphs(), QSize(300, 200));
    EXPECT_EQ(plain.view->geometry(), QRect(0, 0, 300 - w, 200));
    EXPECT_EQ(plain.scroll.scroller(false), nullptr);
    EXPECT_TRUE(plain.scroll.cornerRect().isEmpty());
}

TEST(DraftScrollView, AShortTopicDisablesTheScroller) {
    ShownDocument shown(Paragraphs(), QSize(400, 300));
    // 120 visible out of 100 leaves nothing to scroll, which shows as a disabled scroller with a
    // knob proportion of 0; 100 out of 1000 enables it again.
    shown.scroll.setScrollPosition(0, 100, 120, true);
    EXPECT_FALSE(shown.scroll.scroller(true)->isScrollerEnabled());
    EXPECT_EQ(shown.scroll.scroller(true)->knobProportion(), 0);
    shown.scroll.setScrollPosition(0, 1000, 100, true);
    EXPECT_TRUE(shown.scroll.scroller(true)->isScrollerEnabled());
}

TEST(DraftScrollView, TheKnobHoldsItsSizeWhileTheLengthChangesLittle) {
    ShownDocument shown(Paragraphs(), QSize(400, 300));
    KLScroller* scroller = shown.scroll.scroller(true);
    shown.scroll.setScrollPosition(0, 1000, 100, true);
    EXPECT_DOUBLE_EQ(scroller->knobProportion(), 0.1);
    // 100 / 1090 is about 0.092, close enough to 0.1 for the knob to stay as it is; 100 / 1200 is
    // about 0.083 and does resize it.
    shown.scroll.setScrollPosition(0, 1090, 100, true);
    EXPECT_DOUBLE_EQ(scroller->knobProportion(), 0.1);
    shown.scroll.setScrollPosition(0, 1200, 100, true);
    EXPECT_DOUBLE_EQ(scroller->knobProportion(), 100.0 / 1200);
    // A new position scrolls the pane; the knob follows where it went.
    shown.scroll.setScrollPosition(600, 1200, 100, true);
    // cp 600 lies in paragraph 74, whose cps run from 595 to 602. The pane starts at the line's
    // first cp, and the knob goes to 595 / 1200 rather than the 600 / 1200 asked for.
    EXPECT_EQ(shown.pane->firstVisibleCp, ParaCp(74));
    EXPECT_DOUBLE_EQ(scroller->doubleValue(), ParaCp(74) / 1200.0);
}

TEST(DraftScrollView, TheSameLimitsDoNotScrollTheDocumentAgain) {
    ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
    shown.paint();
    shown.pushLimits();
    // Moved behind the scroll view's back: the same limits leave it there.
    shown.showFrom(ParaCp(7));
    shown.scroll.setScrollPosition(0, shown.scroll.state(true).maxPosition,
                                   shown.scroll.state(true).visiblePortion, true);
    EXPECT_EQ(shown.pane->firstVisibleCp, ParaCp(7));
    // A new position does.
    shown.scroll.setScrollPosition(ParaCp(20) - 1, shown.scroll.state(true).maxPosition,
                                   shown.scroll.state(true).visiblePortion, true);
    EXPECT_EQ(shown.pane->firstVisibleCp, ParaCp(19));
}

TEST(DraftScrollView, DraggingTheKnobScrollsToAPositionTruncated) {
    ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
    shown.paint();
    shown.scroll.setScrollPosition(0, 999, 30, true);
    KLScroller* scroller = shown.scroll.scroller(true);
    const QRectF knob = scroller->rectForPart(KLScrollerPart::Knob);
    const QPoint grab = knob.center().toPoint();
    QTest::mousePress(scroller, Qt::LeftButton, {}, grab);
    // To the middle of the slot: the value becomes 0.5.
    const double travel = scroller->height() - knob.height();
    // The knob's value goes from 0 to 1 over travel pixels, so moving by half of travel gives
    // about 0.5. The tolerance below is one line of 8 cps plus the cps that one pixel stands for,
    // 999 / travel.
    QTest::mouseMove(scroller, grab + QPoint(0, int(std::lround(travel / 2))));
    QTest::mouseRelease(scroller, Qt::LeftButton, {}, grab + QPoint(0, int(std::lround(travel / 2))));
    // The line holding cp 499 (give or take the knob's pixel) comes to the top.
    EXPECT_NEAR(shown.pane->firstVisibleCp, 499, 8 + 999 / travel);
    // firstVisibleCp must be the start of its line: asking for the line start of a cp 3 further
    // on, still in the same 8-cp line, has to give it back.
    EXPECT_EQ(shown.pane->firstVisibleCp,
              DraftLineStart(shown.doc(), shown.pane, shown.pane->firstVisibleCp + 3, kLineStartOfCp));
    // Exactly the middle: 0.5 x 999 truncated.
    shown.showFrom(ParaCp(0));
    scroller->setDoubleValue(0.5);
    shown.scroll.handleVerticalScroll(KLScrollerPart::Knob);
    EXPECT_EQ(shown.pane->firstVisibleCp, DraftLineStart(shown.doc(), shown.pane, 499, kLineStartOfCp));
    EXPECT_EQ(shown.pane->firstVisibleCp, ParaCp(62));
}

TEST(DraftScrollView, ScrollerClicksPageAndGiveOneNoticeWhenIdle) {
    ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
    shown.paint();
    shown.pushLimits();
    Heard done(QStringLiteral("lxb.scrollDone"));
    KLScroller* scroller = shown.scroll.scroller(true);
    ASSERT_TRUE(scroller->isScrollerEnabled());
    const QPoint below(scroller->width() / 2, scroller->height() - 2);
    // Each click below the knob is a page down: the last whole line goes to the top.
    int32_t expected = ParaCp(3);
    for (int i = 0; i < 10; ++i) {
        QTest::mouseClick(scroller, Qt::LeftButton, {}, below);
        EXPECT_EQ(shown.pane->firstVisibleCp, expected) << i;
        shown.paint();
        expected += 3 * 8;
    }
    // The notice waits for idle time, so none has come yet. Events are processed once more after
    // the first one arrives, to show that ten clicks gave a single notice.
    EXPECT_EQ(done.count, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.count > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count, 1);
    // Above the knob pages up again.
    QTest::mouseClick(scroller, Qt::LeftButton, {}, QPoint(scroller->width() / 2, 2));
    // The loop added one step after the last click, so expected less 24 is where the tenth click
    // left the pane.
    EXPECT_LT(shown.pane->firstVisibleCp, expected - 3 * 8);
}

TEST(DraftScrollView, WheelNotchesScrollTheDesktopsLinesPerNotch) {
    // Follows the desktop's setting instead of assuming a number; with 3, one notch down goes from
    // paragraph 20 to 23. Half a notch moves nothing on its own.
    const int perNotch = QApplication::wheelScrollLines();
    const struct {
        const char* name;
        QPoint angle;
        int moved;  // paragraphs
    } cases[] = {
        {"one notch down", QPoint(0, -120), perNotch},
        {"one notch up", QPoint(0, 120), -perNotch},
        {"two notches down", QPoint(0, -240), 2 * perNotch},
        {"half a notch", QPoint(0, -60), 0},
        {"sideways only", QPoint(-120, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
        shown.showFrom(ParaCp(20));
        shown.paint();
        Wheel(shown.view, c.angle);
        EXPECT_EQ(shown.pane->firstVisibleCp, ParaCp(20 + c.moved));
    }
}

TEST(DraftScrollView, PixelDeltasScrollTheLinesTheyCover) {
    const double line = LineHeight();
    ShownDocument shown(Paragraphs(), ViewOfLines(4.5));
    shown.showFrom(ParaCp(20));
    shown.paint();
    // The event carries both deltas. Two and a half lines of pixels bring paragraph 23 to the top
    // in place of 20; the next turn has a full notch of angle but one line of pixels, and moves
    // back one paragraph to 22, so the pixels decide.
    Wheel(shown.view, QPoint(0, -120), QPoint(0, -int(2.5 * line)));
    EXPECT_EQ(shown.pane->firstVisibleCp, ParaCp(23));
    shown.paint();
    Wheel(shown.view, QPoint(0, 120), QPoint(0, int(std::lround(line))));
    EXPECT_EQ(shown.pane->firstVisibleCp, ParaCp(22));
}

TEST(DraftScrollView, AResizeLaysTheTextOutAtTheNewWidth) {
    ShownDocument shown(
        MakeDocument(QString(QStringLiteral("word ")).repeated(60) + QStringLiteral("\n"), {}),
        QSize(400, 400));
    shown.paint();
    const int64_t wide = shown.count();
    shown.scroll.resize(200, 400);
    // The resize drops the lines and the next paint lays them out, so the count is 0 in between.
    // The 300 characters then wrap into more lines than before.
    EXPECT_EQ(shown.count(), 0);
    shown.paint();
    EXPECT_GT(shown.count(), wide);
}

// What the window shows: the offscreen screen reads the window's backing
// store, where only the uncovered part was painted after a scroll.
QImage OnScreen(ShownDocument& shown) {
    // Runs the pending paints first; the window's picture could otherwise still be the one before
    // the scroll.
    QCoreApplication::processEvents();
    const QPoint at = shown.view->mapTo(shown.view->window(), QPoint());
    return QGuiApplication::primaryScreen()
        ->grabWindow(shown.view->window()->winId(), at.x(), at.y(), shown.view->width(), shown.view->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST(DraftScrollView, ScrollingDownKeepsTheLinesStillShown) {
    for (int32_t unit : {kScrollByLine, kScrollByPage}) {
        SCOPED_TRACE(unit);
        ShownDocument shown(Paragraphs(), ViewOfLines(6.5));
        shown.pushLimits();
        shown.showFrom(ParaCp(10));
        OnScreen(shown);
        // The cp just past the last line shown. That line is cut off by the view's lower edge, so
        // it may be laid out again after the scroll, which is why the check below allows one line
        // of 8 cps before oldEnd.
        const int32_t oldEnd = shown.key(shown.count());
        shown.laidOut().clear();
        shown.document->scrollDraft(shown.view, 1, unit, true);
        const QImage scrolled = OnScreen(shown);
        // Only what came into view was laid out.
        EXPECT_GE(shown.lowestLaidOut(), oldEnd - 8);
        EXPECT_EQ(shown.top(0), 0);
        for (int64_t i = 1; i < shown.count(); ++i) {
            EXPECT_EQ(shown.top(i), shown.bottom(i - 1));
            EXPECT_EQ(shown.key(i), shown.key(0) + 8 * int32_t(i));
        }
        EXPECT_EQ(shown.scroll.currentPosition(true), shown.pane->firstVisibleCp);
        // The screen matches a view drawn afresh at the new place.
        const QImage fresh = shown.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(scrolled.size(), fresh.size());
        // grab repaints the whole view, while scrolled holds kept pixels next to a newly painted
        // part. A seam or a stale row between them would show as a difference.
        EXPECT_TRUE(scrolled == fresh);
    }
}

TEST(DraftScrollView, TheHorizontalScrollerMovesTheLinesSideways) {
    ShownDocument shown(Paragraphs(), QSize(400, 200), true);
    shown.paint();
    const double inset = shown.pane->textInset;
    EXPECT_DOUBLE_EQ(DraftEntryAt(shown.pane->lines, 0).x, inset);
    shown.scroll.setScrollPosition(0, 1000, 300, false);
    KLScroller* scroller = shown.scroll.scroller(false);
    ASSERT_TRUE(scroller->isScrollerEnabled());
    // A click right of the knob moves by whole 32-point steps of the view's width.
    QTest::mouseClick(scroller, Qt::LeftButton, {}, QPoint(scroller->width() - 2, scroller->height() / 2));
    // The view's width is cut to a multiple of 32: a view 385 wide would move by 384.
    const double page = 32 * std::floor(shown.view->bounds().width() / 32);
    EXPECT_DOUBLE_EQ(shown.scroll.currentPosition(false), page);
    // Each line stores its x, so a sideways move drops the lines and the next paint places them
    // page points further left.
    EXPECT_EQ(shown.count(), 0);
    shown.paint();
    EXPECT_DOUBLE_EQ(DraftEntryAt(shown.pane->lines, 0).x, inset - page);
    // Never past the end: the limit is the maximum less what shows.
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(scroller, Qt::LeftButton, {},
                          QPoint(scroller->width() - 2, scroller->height() / 2));
    }
    // 1000 less the 300 visible gives 700, where the clicks stop even when a whole page would go
    // further.
    EXPECT_DOUBLE_EQ(shown.scroll.currentPosition(false), 700);
    // A sideways wheel turn steps back by a line of 32 points.
    Wheel(shown.view, QPoint(120, 0));
    EXPECT_DOUBLE_EQ(shown.scroll.currentPosition(false), 668);
}

TEST(DraftScrollView, ClosingTheDocumentLetsGoOfIt) {
    ShownDocument shown(Paragraphs(), QSize(400, 300));
    shown.document->documentWillClose();
    EXPECT_EQ(shown.scroll.document(), nullptr);
    EXPECT_EQ(shown.scroll.documentView(), nullptr);
    EXPECT_EQ(shown.view->document(), nullptr);
    // Nothing is drawn or scrolled any more.
    shown.view->grab();
    shown.scroll.handleVerticalScroll(KLScrollerPart::IncrementLine);
}

}  // namespace
