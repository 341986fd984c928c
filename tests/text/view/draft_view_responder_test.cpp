// The text view's keys and clicks, driven as a user drives them.
#include "platform/base/system_beep.h"
#include "tests/text/layout/line_layout_support.h"
#include "tests/text/view/shown_document.h"
#include "text/draw/point_location.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/view/keyboard_navigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>

using namespace layout_testing;
using namespace view_testing;

namespace {

// Paragraphs at 3 ("One two, three. Four five."), 30 ("Second para here")
// and 47 ("End", the final mark at 50).
const QString kText = QStringLiteral("One two, three. Four five.\nSecond para here\nEnd\n");
// The three paragraphs take 27, 17 and 4 cps from 3 on, so their marks are at 29, 46 and 50. The
// end of the text means the gap before the last mark.
constexpr int32_t kLast = 50;

// Stands in for the application around the view. standardKeys picks the key map and respond lets
// the view act or not; the counters record calls, and the rest give fixed answers, so a test
// steers the view by setting fields between events.
class TestService : public LXViewService {
  public:
    QMenu* pageContextMenu() override { return nullptr; }
    QMenu* paragraphContextMenu() override { return nullptr; }
    QMenu* pictureContextMenu() override { return nullptr; }
    QMenu* textContextMenu() override { return nullptr; }
    uint32_t newUndoID() override { return 0; }
    KLUndoManager* undoManager() override { return nullptr; }
    void clearGoodWordMarks(QObject*) override {}
    void clearSpellingError() override {}
    void correctWord(const QString&) override {}
    void rememberWord(const QString&) override {}
    bool spellingErrorAt(int32_t) override { return false; }
    void plain(QObject*) override { ++plains; }
    void selectAll(QObject*) override { ++selectAlls; }
    bool dragAndDrop() override { return false; }
    bool useStandardKeys() override { return standardKeys; }
    double verticalRulerWidth() override { return 0; }
    bool mayRespond() override { return respond; }

    bool standardKeys = false;
    bool respond = true;
    int plains = 0;
    int selectAlls = 0;
};

// Counts the keys that the view hands on to its parent.
class KeyCounter : public QObject {
  public:
    // Looks at the A key alone, so a press of the modifier itself is not counted. Returning false
    // leaves the event to its receiver.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_A) {
            ++handedOn;
        }
        return false;
    }
    int handedOn = 0;
};

class Responder : public ::testing::Test {
  protected:
    // A widget has the focus once its window is active, so both are set before the first paint,
    // which lays out the lines that pointOf measures.
    Responder() : shown(MakeDocument(kText, {}), ViewOfLines(6)) {
        shown.view->setViewService(&service);
        shown.view->setFocus();
        QApplication::setActiveWindow(shown.view->window());
        shown.paint();
    }

    // Takes the two ends, while SelectionRange takes a length: 7 and 10 become location 7, length
    // 3.
    void select(int32_t start, int32_t end) {
        shown.document->setSelection(SelectionRange{start, end - start});
        shown.paint();
    }
    std::pair<int32_t, int32_t> selection() const {
        return {shown.pane->selection.start, shown.pane->selection.end};
    }
    // A point inside the gap before cp, in the view's coordinates.
    QPoint pointOf(int32_t cp) {
        CpLocator l = MakeLocator(shown.doc(), cp);
        l.pane = shown.pane;
        PointRect r;
        EXPECT_TRUE(GetRectContainingCp(&l, &r, false)) << cp;
        // One point right of the character's left edge, so the nearest gap is the one before cp,
        // and half way down its height.
        return QPoint(int(r.x) + 1, int(r.y + r.height / 2));
    }
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
        // In Qt a move names no button of its own; what is held is in buttons, which for a release
        // is the state after it.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), shown.view->mapToGlobal(QPointF(at)), button, buttons,
                          modifiers);
        QApplication::sendEvent(shown.view, &event);
    }

    // service is declared before shown, so the view, which was given its address, is destroyed
    // first.
    TestService service;
    ShownDocument shown;
};

struct KeyPress {
    const char* name;
    bool standardKeys;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int32_t start;
    int32_t end;
    int32_t newStart;
    int32_t newEnd;
};

// Each case sets the map and the selection anew, so none depends on the one before. Qt's Control
// is the engine's Command and Alt its Option. The same key differs by map: Home goes from 40 to 3,
// the text start, with standardKeys off, and from 10 to 3, the line start, with it on.
TEST_F(Responder, KeysThroughBothKeyMaps) {
    // In the word moves, Right from 3 stops at 6, the end of "One", while Left from 9 stops at 7,
    // the start of "two".
    const KeyPress cases[] = {
        {"right", false, Qt::Key_Right, {}, 5, 5, 6, 6},
        {"Command-Right by word", false, Qt::Key_Right, Qt::ControlModifier, 3, 3, 6, 6},
        {"Option-Left to the line start", false, Qt::Key_Left, Qt::AltModifier, 10, 10, 3, 3},
        {"Shift-Right extends", false, Qt::Key_Right, Qt::ShiftModifier, 5, 5, 5, 6},
        {"Home to the text start", false, Qt::Key_Home, {}, 40, 40, 3, 3},
        {"End to the text end", false, Qt::Key_End, {}, 5, 5, kLast, kLast},
        {"Up at the top stays", false, Qt::Key_Up, {}, 3, 3, 3, 3},
        {"a letter types nothing", false, Qt::Key_A, {}, 5, 5, 5, 5},
        {"the desktop's Left", true, Qt::Key_Left, {}, 5, 5, 4, 4},
        {"the desktop's Ctrl+Left by word", true, Qt::Key_Left, Qt::ControlModifier, 9, 9, 7, 7},
        {"the desktop's Home to the line start", true, Qt::Key_Home, {}, 10, 10, 3, 3},
        {"the desktop's Ctrl+End to the text end", true, Qt::Key_End, Qt::ControlModifier, 5, 5, kLast,
         kLast},
        {"the desktop's Shift+End extends", true, Qt::Key_End, Qt::ShiftModifier, 5, 5, 5, 29},
    };
    for (const KeyPress& c : cases) {
        service.standardKeys = c.standardKeys;
        select(c.start, c.end);
        QTest::keyClick(shown.view, c.key, c.modifiers);
        EXPECT_EQ(selection(), std::make_pair(c.newStart, c.newEnd)) << c.name;
    }
}

TEST_F(Responder, AKeyWithCommandGoesOnlyToTheNextResponder) {
    KeyCounter counter;
    shown.scroll.installEventFilter(&counter);
    // The view neither selects anything nor calls selectAll in either map; the press travels on to
    // the scroll view, once for each map, which makes the 2 below.
    for (const bool standard : {false, true}) {
        service.standardKeys = standard;
        select(5, 5);
        QTest::keyClick(shown.view, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(service.selectAlls, 0) << standard;
        EXPECT_EQ(selection(), std::make_pair(5, 5)) << standard;
    }
    EXPECT_EQ(counter.handedOn, 2);
}

// Qt moves the focus to another widget on Tab unless the view takes the key.
TEST_F(Responder, TabStaysInTheView) {
    QTest::keyClick(shown.view, Qt::Key_Tab);
    QTest::keyClick(shown.view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(shown.view->hasFocus());
}

TEST_F(Responder, ClicksDragsAndMultipleClicks) {
    QTest::mouseClick(shown.view, Qt::LeftButton, {}, pointOf(9));
    EXPECT_EQ(selection(), std::make_pair(9, 9));
    QTest::mouseDClick(shown.view, Qt::LeftButton, {}, pointOf(4));
    // A word is selected with its blank: "One " runs from 3 to 7.
    EXPECT_EQ(selection(), std::make_pair(3, 7));
    // A third press soon after the double click selects the sentence.
    send(QEvent::MouseButtonPress, pointOf(4), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pointOf(4), Qt::NoButton);
    // "One two, three. " is 16 characters with its blank, so 3 to 19; the sentence after it stays
    // out.
    EXPECT_EQ(selection(), std::make_pair(3, 19));
    QTest::mouseClick(shown.view, Qt::LeftButton, Qt::ShiftModifier, pointOf(12));
    EXPECT_EQ(selection(), std::make_pair(3, 19));  // a sentence extends by sentences
    // Waiting past the double-click time makes the next press a first click again, so the drag
    // goes by characters.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    send(QEvent::MouseButtonPress, pointOf(9), Qt::LeftButton);
    send(QEvent::MouseMove, pointOf(15), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pointOf(15), Qt::NoButton);
    EXPECT_EQ(selection(), std::make_pair(9, 15));
    // Shift keeps the anchor at 9 from the drag and moves the other end from 15 to 20.
    QTest::mouseClick(shown.view, Qt::LeftButton, Qt::ShiftModifier, pointOf(20));
    EXPECT_EQ(selection(), std::make_pair(9, 20));
}

TEST_F(Responder, RefusedAndStrayMouseEventsChangeNothing) {
    select(7, 10);
    // No press came first, so there is no tracking for the release or the move to act on, even
    // though the move reports a held button.
    send(QEvent::MouseButtonRelease, pointOf(20), Qt::NoButton);
    send(QEvent::MouseMove, pointOf(20), Qt::LeftButton);
    EXPECT_EQ(selection(), std::make_pair(7, 10));
    // With mayRespond false, a full click with press and release is refused too.
    service.respond = false;
    QTest::mouseClick(shown.view, Qt::LeftButton, {}, pointOf(20));
    EXPECT_EQ(selection(), std::make_pair(7, 10));
}

TEST_F(Responder, NothingActsAfterTheDocumentCloses) {
    select(7, 10);
    const std::pair<int32_t, int32_t> before = selection();
    // Measured before the close, since pointOf works through the pane and its lines.
    const QPoint at = pointOf(20);
    const SelectionRecord kept = shown.pane->selection;
    shown.document->documentWillClose();
    QTest::mouseClick(shown.view, Qt::LeftButton, {}, at);
    QTest::mouseDClick(shown.view, Qt::LeftButton, {}, at);
    QTest::keyClick(shown.view, Qt::Key_Right);
    send(QEvent::MouseMove, at, Qt::NoButton);
    EXPECT_EQ(shown.view->document(), nullptr);
    EXPECT_EQ(shown.view->selectionType(), 0);
    EXPECT_EQ(shown.doc()->selectionTracking, nullptr);
    EXPECT_EQ(kept.start, before.first);
}

TEST(ResponderScrolling, PageDownScrollsAndDownFollowsTheCaret) {
    TestService service;
    ShownDocument shown(ParagraphsDocument(60), ViewOfLines(5));
    shown.pushLimits();
    shown.view->setViewService(&service);
    shown.view->setFocus();
    shown.paint();
    shown.document->setSelection(SelectionRange{ParaCp(0), 0});
    QTest::keyClick(shown.view, Qt::Key_PageDown);
    EXPECT_GT(shown.pane->firstVisibleCp, ParaCp(0));
    EXPECT_EQ(shown.pane->selection.start, ParaCp(0));  // the selection stays where it was
    // The scroller must follow a scroll that came from the keyboard.
    EXPECT_EQ(shown.scroll.currentPosition(true), shown.pane->firstVisibleCp);
    // Down from the last shown line brings the next line into view.
    shown.document->setSelection(SelectionRange{ParaCp(8), 0});
    shown.paint();
    const int32_t firstBefore = shown.pane->firstVisibleCp;
    // Each Down moves one paragraph, from 8 to 16 in all, more than the five lines shown can hold,
    // so the view must scroll to keep the caret in sight.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(shown.view, Qt::Key_Down);
        shown.paint();
    }
    EXPECT_EQ(shown.pane->selection.start, ParaCp(16));
    EXPECT_GT(shown.pane->firstVisibleCp, firstBefore);
    EXPECT_LE(shown.pane->firstVisibleCp, ParaCp(16));
}

// The help fixture: "Welcome" at 19 on the line of the link "Help" (30-44),
// whose target "#target" is relative.
TEST(ResponderOnTheHelpFixture, ADoubleClickSelectsAWordAndTheLinkBeeps) {
    TestService service;
    ShownDocument shown(text_testing::ReadMini(), ViewOfLines(12));
    shown.view->setViewService(&service);
    shown.view->setFocus();
    shown.paint();
    CpLocator l = MakeLocator(shown.doc(), 21);
    l.pane = shown.pane;
    PointRect r;
    ASSERT_TRUE(GetRectContainingCp(&l, &r, false));
    QTest::mouseDClick(shown.view, Qt::LeftButton, {}, QPoint(int(r.x + 1), int(r.y + r.height / 2)));
    EXPECT_EQ(shown.pane->selection.start, 19);
    EXPECT_EQ(shown.pane->selection.end, 27);  // "Welcome " with its blank
    // Without the wait, the click on the link could count as a third click after the double click
    // above.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    l = MakeLocator(shown.doc(), 30);
    l.pane = shown.pane;
    PointRect link;
    ASSERT_TRUE(IsLocationVisible(&l, &link, false));
    // Sets the rectangle's x and width to run from cp 30 to 44, so that its middle lies on the
    // link text.
    XAndWidthForCp(&l, 44, &link);
    const uint64_t beeps = SystemBeepCount();
    QTest::mouseClick(shown.view, Qt::LeftButton, {},
                      QPoint(int(link.x + link.width / 2), int(link.y + link.height / 2)));
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    // The word selected before is gone: the click leaves a caret.
    EXPECT_EQ(shown.pane->selection.start, shown.pane->selection.end);
}

}  // namespace
