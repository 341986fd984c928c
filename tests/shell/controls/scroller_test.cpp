/*
 * Checks a scroller's painting, geometry and mouse tracking by grabbing pixels, asking for part
 * rectangles and sending mouse events. The fixture turns on dark mode through a global and gives a
 * 15 by 200 scroller a knob of 0.3, so at value 0 the knob fills rows 0 to 59 and the groove the
 * rest. A press sets the hit part, and the target is told of page presses and knob drags. Tests
 * that send mouse events show and activate the window first.
 */
#include "shell/controls/scroller.h"

#include "foundation/environment/kernel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Stands in for the scroll view: records each action and pages by a tenth.
class RecordingTarget : public KLScrollerTarget {
  public:
    struct Action {
        KLScrollerPart part;
        double value;
    };
    // The value is recorded before it is changed, so a test sees what the scroller itself
    // reported.
    void scrollerAction(KLScrollerControl& scroller) override {
        actions.push_back({scroller.hitPart(), scroller.doubleValue()});
        if (scroller.hitPart() == KLScrollerPart::IncrementPage) {
            scroller.setDoubleValue(scroller.doubleValue() + 0.1);
        }
    }
    std::vector<Action> actions;
};

class ScrollerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The mode is a global shared with other tests, so the old value is kept here and put back
        // in TearDown.
        savedDarkMode_ = g_darkMode;
        g_darkMode = 1;
        host.resize(120, 260);
        scroller = new KLScroller(&host);
        scroller->setGeometry(10, 10, 15, 200);
        scroller->setKnobProportion(0.3);
        scroller->setTarget(&target);
    }
    void TearDown() override { g_darkMode = savedDarkMode_; }

    // The highlight needs an active window, and activation may come some time after the request,
    // so the helper waits for it.
    void ShowActive() {
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    // The grey level of a scroller pixel; -1 when it is not a grey.
    int Grey(int x, int y) const {
        const QColor color = scroller->grab().toImage().pixelColor(x, y);
        return color.red() == color.green() && color.green() == color.blue() ? color.red() : -1;
    }

    QWidget host;
    KLScroller* scroller = nullptr;
    RecordingTarget target;

  private:
    uint8_t savedDarkMode_ = 0;
};

TEST_F(ScrollerTest, DarkGrooveIsLighterWithoutAKnob) {
    struct Case {
        bool enabled;
        double proportion;
        int groove;
    };
    // A disabled scroller and a proportion of 0 both mean no knob, giving 47 in place of 31; the
    // edge columns 0 and 14 stay at 56 in all three cases.
    for (const Case& c : {Case{true, 0.3, 31}, Case{false, 0.3, 47}, Case{true, 0.0, 47}}) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " proportion " << c.proportion);
        scroller->setEnabled(c.enabled);
        scroller->setKnobProportion(c.proportion);
        EXPECT_EQ(Grey(7, 180), c.groove);
        EXPECT_EQ(Grey(0, 180), 56);
        EXPECT_EQ(Grey(14, 180), 56);
    }
}

TEST_F(ScrollerTest, HorizontalGrooveHasItsEdgesTopAndBottom) {
    scroller->setHorizontal(true);
    scroller->setGeometry(10, 10, 200, 15);
    // The knob covers columns 0 to 59 (0.3 of 200), so column 150 is bare groove and column 30 the
    // middle of the knob.
    EXPECT_EQ(Grey(150, 0), 56);
    EXPECT_EQ(Grey(150, 14), 56);
    EXPECT_EQ(Grey(150, 7), 31);
    // The knob lies along the left end, its capsule across the thickness.
    EXPECT_EQ(Grey(30, 7), 70);
    EXPECT_EQ(Grey(30, 1), 31);
}

TEST_F(ScrollerTest, KnobKeepsItsInsetFromTheLongEdges) {
    for (KLScrollerSize size : {KLScrollerSize::Regular, KLScrollerSize::Small}) {
        const int width = KLScroller::scrollerWidth(size);
        // The knob spans the columns from inset to width - inset - 1. With a width of 15 and an
        // inset of 2, say, columns 3 and 11 are sampled inside it and 1 and 13 just outside.
        const int inset = static_cast<int>(KLScroller::knobInset(size));
        SCOPED_TRACE(testing::Message() << "width " << width << " inset " << inset);
        scroller->setControlSize(size);
        scroller->setGeometry(10, 10, width, 200);
        // Row 30 is the middle of the knob (rows 0-59).
        EXPECT_EQ(Grey(inset + 1, 30), 70);
        EXPECT_EQ(Grey(width - inset - 2, 30), 70);
        EXPECT_LT(Grey(inset - 1, 30), 40);  // the outline's edge over the groove
        EXPECT_LT(Grey(width - inset, 30), 40);
    }
    EXPECT_EQ(KLScroller::knobInset(KLScrollerSize::Mini), 2.0);
}

TEST_F(ScrollerTest, KnobLightsUpWhileThePointerIsOverItInTheActiveWindow) {
    ShowActive();
    // Row 150 is below the knob's last row, 59, so a pointer over the groove is enough to light
    // the knob.
    QTest::mouseMove(scroller, QPoint(7, 150));
    EXPECT_TRUE(scroller->highlighted());
    EXPECT_EQ(Grey(7, 30), 140);
    QTest::mouseMove(&host, QPoint(80, 150));
    EXPECT_FALSE(scroller->highlighted());
    EXPECT_EQ(Grey(7, 30), 70);
}

TEST_F(ScrollerTest, KnobStaysDarkInABackgroundWindow) {
    ShowActive();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::mouseMove(scroller, QPoint(7, 150));
    EXPECT_FALSE(scroller->highlighted());
}

TEST_F(ScrollerTest, DraggingTheKnobOutOfTheScrollerEndsTheHighlight) {
    ShowActive();
    QTest::mouseMove(scroller, QPoint(7, 30));
    QTest::mousePress(scroller, Qt::LeftButton, {}, QPoint(7, 30));
    ASSERT_TRUE(scroller->highlighted());
    // No leave event arrives while the button is held.
    QTest::mouseMove(scroller, QPoint(60, 30));
    // Column 60 is beyond the 15-pixel width, so the highlight has to end on the position of the
    // move alone.
    EXPECT_FALSE(scroller->highlighted());
    QTest::mouseRelease(scroller, Qt::LeftButton, {}, QPoint(60, 30));
}

TEST_F(ScrollerTest, LightModeLeavesDrawingToTheStyle) {
    // Each grab paints the widget afresh, so the changed global takes effect without a repaint
    // request.
    g_darkMode = 0;
    for (int grey : {Grey(7, 180), Grey(7, 30)}) {
        EXPECT_NE(grey, 31);
        EXPECT_NE(grey, 47);
        EXPECT_NE(grey, 70);
    }
    EXPECT_NE(Grey(0, 180), 56);
}

TEST_F(ScrollerTest, PartsFollowValueAndProportion) {
    scroller->setKnobProportion(0.25);
    scroller->setDoubleValue(0.5);
    // The knob is 0.25 * 200 = 50 long, which leaves a travel of 150. At value 0.5 it starts at 75
    // and ends at 125, and the page areas take what lies before and after it.
    EXPECT_EQ(scroller->rectForPart(KLScrollerPart::Knob), QRectF(0, 75, 15, 50));
    EXPECT_EQ(scroller->rectForPart(KLScrollerPart::DecrementPage), QRectF(0, 0, 15, 75));
    EXPECT_EQ(scroller->rectForPart(KLScrollerPart::IncrementPage), QRectF(0, 125, 15, 75));
    EXPECT_EQ(scroller->rectForPart(KLScrollerPart::KnobSlot), QRectF(0, 0, 15, 200));
    EXPECT_TRUE(scroller->rectForPart(KLScrollerPart::IncrementLine).isEmpty());
    struct Case {
        QPointF point;
        KLScrollerPart part;
    };
    for (const Case& c :
         {Case{{7, 10}, KLScrollerPart::DecrementPage}, Case{{7, 100}, KLScrollerPart::Knob},
          Case{{7, 190}, KLScrollerPart::IncrementPage}, Case{{20, 100}, KLScrollerPart::NoPart}}) {
        EXPECT_EQ(scroller->testPart(c.point), c.part) << c.point.x() << "," << c.point.y();
    }
    scroller->setScrollerEnabled(false);
    EXPECT_TRUE(scroller->rectForPart(KLScrollerPart::Knob).isEmpty());
    EXPECT_EQ(scroller->testPart({7, 100}), KLScrollerPart::KnobSlot);
}

TEST_F(ScrollerTest, ValuesStayBetweenZeroAndOne) {
    struct Case {
        double given;
        double kept;
    };
    // Not-a-number fails every ordered comparison, so a plain range check could let it through; it
    // has to become 0.
    for (const Case& c : {Case{1.5, 1.0}, Case{-0.5, 0.0},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0.0}, Case{0.25, 0.25}}) {
        scroller->setDoubleValue(c.given);
        scroller->setKnobProportion(c.given);
        EXPECT_EQ(scroller->doubleValue(), c.kept);
        EXPECT_EQ(scroller->knobProportion(), c.kept);
    }
}

TEST_F(ScrollerTest, DraggingTheKnobReportsItsNewValue) {
    ShowActive();
    scroller->setKnobProportion(0.25);  // knob rows 0-49, travel 150
    QTest::mousePress(scroller, Qt::LeftButton, {}, QPoint(7, 20));
    // The pointer moves 75 of the 150 rows of travel, giving 0.5; row 400 would give (400 - 20) /
    // 150, about 2.5, which is held at 1.
    QTest::mouseMove(scroller, QPoint(7, 95));
    QTest::mouseMove(scroller, QPoint(7, 400));
    QTest::mouseMove(scroller, QPoint(7, 500));  // already at the end: no action
    QTest::mouseRelease(scroller, Qt::LeftButton, {}, QPoint(7, 500));
    ASSERT_EQ(target.actions.size(), 2u);
    EXPECT_EQ(target.actions[0].part, KLScrollerPart::Knob);
    EXPECT_DOUBLE_EQ(target.actions[0].value, 0.5);
    EXPECT_DOUBLE_EQ(target.actions[1].value, 1.0);
    EXPECT_EQ(scroller->hitPart(), KLScrollerPart::Knob);
}

TEST_F(ScrollerTest, APagePressLeavesTheScrollingToTheTarget) {
    ShowActive();
    QTest::mouseClick(scroller, Qt::LeftButton, {}, QPoint(7, 180));
    ASSERT_EQ(target.actions.size(), 1u);
    EXPECT_EQ(target.actions[0].part, KLScrollerPart::IncrementPage);
    // The target was told the old value, 0.0, and moved the scroller to 0.1 itself during the
    // click.
    EXPECT_DOUBLE_EQ(target.actions[0].value, 0.0);
    EXPECT_DOUBLE_EQ(scroller->doubleValue(), 0.1);
    // A press in the slot of a scroller without a knob hits no page.
    scroller->setKnobProportion(0.0);
    QTest::mouseClick(scroller, Qt::LeftButton, {}, QPoint(7, 180));
    EXPECT_EQ(target.actions.size(), 1u);
    EXPECT_EQ(scroller->hitPart(), KLScrollerPart::KnobSlot);
}

}  // namespace
