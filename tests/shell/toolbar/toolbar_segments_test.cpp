/*
 * Tests the segmented control used in the toolbar: how it divides its width among tabs, finds the
 * tab under a point, reacts to clicks in its selection styles, and paints. SegmentsWindow puts a
 * control in a real window and connects it to a RecordingDelegate, which supplies the tabs and
 * notes each report. Tests send mouse events to the control, then compare the delegate's records
 * with the control's state. A test that replaces the delegate's tabs has to make the control load
 * or lay them out again before relying on positions. Dark mode is a shared setting, so tests that
 * turn it on also turn it off.
 */
#include "shell/toolbar/toolbar_segments.h"
#include "shell/images/kl_image.h"
#include "shell/images/named_images.h"
#include "shell/look/appearance.h"
#include "shell/look/toolbar_colors.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace {

// Supplies the tabs and records the calls. It also reads the control's state inside the callback,
// which lets tests tell whether a selection changed before the report or after it.
class RecordingDelegate : public KLToolbarSegmentsDelegate {
  public:
    std::vector<KLSegmentTab> tabsForSegments(KLToolbarSegments*) override {
        ++tabsAsked;
        return tabs;
    }
    void tabWasSelected(uint64_t tab, KLToolbarSegments* segments) override {
        selected.push_back(tab);
        indexDuringCall.push_back(segments->selectedTabIndex());
        stateDuringCall.push_back(segments->isTabSelected(tab));
    }
    // Switches reports about clicks on the already selected tab on or off, even while the control
    // is in use.
    bool hasSameTabWasSelected() const override { return answersSame; }
    void sameTabWasSelected(uint64_t tab, KLToolbarSegments*) override { same.push_back(tab); }

    std::vector<KLSegmentTab> tabs{QStringLiteral("Checking"), QStringLiteral("Savings")};
    bool answersSame = true;
    int tabsAsked = 0;
    std::vector<uint64_t> selected;
    std::vector<uint64_t> same;
    std::vector<int64_t> indexDuringCall;
    std::vector<bool> stateDuringCall;
};

// A control in a real, active window.
struct SegmentsWindow {
    // Puts the control at (20, 20) in a window 40 points larger, leaving a margin on all sides.
    // Delegate and style are set before awakeFromNib(), and the final layoutTabs() makes sure that
    // tab widths exist before a test clicks.
    SegmentsWindow(QSize size, uint64_t style, bool round = false) : window(std::make_unique<QWidget>()) {
        window->resize(size.width() + 40, size.height() + 40);
        segments = new KLToolbarSegments(QRect(QPoint(20, 20), size), window.get());
        segments->setDelegate(&delegate);
        segments->setSelectStyle(style);
        segments->setRoundEndcaps(round);
        segments->awakeFromNib();
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        segments->layoutTabs();
    }
    // Coordinates are relative to the control. The default y = 10 is about half the height of the
    // 19- and 21-point controls used here.
    void click(int x, int y = 10) { QTest::mouseClick(segments, Qt::LeftButton, {}, QPoint(x, y)); }
    // Draws the control afresh for each call, so the colour reflects its present state.
    QColor pixel(int x, int y) { return segments->grab().toImage().pixelColor(x, y); }

    // Declared before the window so that it is destroyed after it: the control, a child of the
    // window, holds this object's address.
    RecordingDelegate delegate;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent relation, so it must not be deleted here.
    KLToolbarSegments* segments = nullptr;
};

TEST(ToolbarSegments, WidthsShareTheControlByTheTable) {
    const struct {
        QSize size;
        bool round;
        int tabCount;
        double extraCentre;
        double endcap;
        std::vector<double> widths;
    } cases[] = {
        {{167, 21}, false, 2, 0, 5, {84, 83}},     {{61, 19}, false, 2, 0, 5, {31, 30}},
        {{100, 21}, false, 3, 0, 5, {33, 36, 31}}, {{100, 21}, false, 3, 10, 5, {30, 42, 28}},
        {{100, 21}, true, 2, 0, 10, {51, 49}},     {{80, 21}, false, 1, 0, 5, {80}},
        {{5, 3}, false, 2, 0, 2, {3, 2}},
    };
    for (const auto& c : cases) {
        SegmentsWindow w(c.size, KLToolbarSegments::kRadio, c.round);
        w.delegate.tabs.assign(c.tabCount, QStringLiteral("T"));
        w.segments->setExtraCenterTabWidth(c.extraCentre);
        // The constructor already laid out two tabs with no extra width, so the changed values
        // need another pass.
        w.segments->layoutTabs();
        EXPECT_EQ(w.segments->endcapWidth(), c.endcap) << c.size.width();
        EXPECT_EQ(w.segments->tabWidths(), c.widths) << c.size.width() << " " << c.tabCount;
    }
}

TEST(ToolbarSegments, RoundCapsAndACentreTabUseTheSmallFont) {
    SegmentsWindow square(QSize(100, 21), KLToolbarSegments::kRadio, false);
    EXPECT_TRUE(square.segments->useNormalFont());
    SegmentsWindow round(QSize(100, 21), KLToolbarSegments::kRadio, true);
    EXPECT_FALSE(round.segments->useNormalFont());
    // The centre width alone is enough to switch a square control to the small font, once the tabs
    // are laid out again.
    square.segments->setExtraCenterTabWidth(10);
    square.segments->layoutTabs();
    EXPECT_FALSE(square.segments->useNormalFont());
}

TEST(ToolbarSegments, HitTestStaysInsideTheControl) {
    SegmentsWindow w(QSize(167, 21), KLToolbarSegments::kRadio);
    const struct {
        QPointF point;
        int64_t tab;
    } cases[] = {{{0, 10}, 0},   {{83.5, 10}, 0}, {{84, 10}, 1},  {{167, 21}, 1},
                 {{-1, 10}, -1}, {{168, 10}, -1}, {{50, -1}, -1}, {{50, 21.5}, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(w.segments->tabFromPoint(c.point), c.tab) << c.point.x() << "," << c.point.y();
    }
    w.delegate.tabs = {QStringLiteral("Only")};
    w.segments->reloadTabs();
    w.segments->layoutTabs();
    EXPECT_EQ(w.segments->tabFromPoint(QPointF(150, 10)), 0);
    // Without tabs even a point inside the control finds none.
    w.delegate.tabs.clear();
    w.segments->reloadTabs();
    w.segments->layoutTabs();
    EXPECT_EQ(w.segments->tabFromPoint(QPointF(10, 10)), -1);
}

TEST(ToolbarSegments, RadioClicksSelectAndReportOnce) {
    SegmentsWindow w(QSize(167, 21), KLToolbarSegments::kRadio);
    // 120 lies in the second tab, which covers 84 to 167. The recorded index shows that the
    // selection is already in place when the delegate is told.
    w.click(120);
    EXPECT_EQ(w.delegate.selected, std::vector<uint64_t>{1});
    EXPECT_EQ(w.delegate.indexDuringCall, std::vector<int64_t>{1});
    EXPECT_TRUE(w.segments->isTabSelected(1));
    // A click on the selected tab goes to sameTabWasSelected() and is not reported as a new
    // selection.
    w.click(120);
    EXPECT_EQ(w.delegate.selected, std::vector<uint64_t>{1});
    EXPECT_EQ(w.delegate.same, std::vector<uint64_t>{1});
    // When the delegate declines, such a click is reported in neither list.
    w.delegate.answersSame = false;
    w.click(120);
    EXPECT_EQ(w.delegate.same, std::vector<uint64_t>{1});
    w.click(20);
    EXPECT_EQ(w.delegate.selected, (std::vector<uint64_t>{1, 0}));
    EXPECT_FALSE(w.segments->isTabSelected(1));
    EXPECT_EQ(w.segments->pressedTab(), -1);
}

TEST(ToolbarSegments, MomentaryTabsOnlyLightWhilePressed) {
    SegmentsWindow w(QSize(61, 19), KLToolbarSegments::kMomentary);
    // With widths 31 and 30, x = 45 is in the second tab. Both clicks are reported as selections,
    // since nothing stays selected between them; the index is 1 only during the callback and -1
    // afterwards.
    w.click(45);
    w.click(45);
    EXPECT_EQ(w.delegate.selected, (std::vector<uint64_t>{1, 1}));
    EXPECT_EQ(w.delegate.indexDuringCall, (std::vector<int64_t>{1, 1}));
    EXPECT_FALSE(w.segments->isTabSelected(1));
    EXPECT_EQ(w.segments->selectedTabIndex(), -1);
}

TEST(ToolbarSegments, TogglesSwitchEachTabBeforeReporting) {
    SegmentsWindow w(QSize(100, 21), KLToolbarSegments::kToggles);
    w.delegate.tabs.assign(3, QStringLiteral("T"));
    w.segments->reloadTabs();
    w.segments->layoutTabs();
    // The three tabs are 33, 36 and 31 wide, so 10 falls in tab 0 and 50 in tab 1. The third click
    // turns tab 0 off again, and the delegate already sees the new state in each call.
    w.click(10);
    w.click(50);
    w.click(10);
    EXPECT_EQ(w.delegate.selected, (std::vector<uint64_t>{0, 1, 0}));
    EXPECT_EQ(w.delegate.stateDuringCall, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(w.segments->isTabSelected(0));
    EXPECT_TRUE(w.segments->isTabSelected(1));
}

TEST(ToolbarSegments, StyleAboveTogglesNeverTurnsATabOn) {
    // 7 lies above the named styles. The click is still reported, but no tab is turned on.
    SegmentsWindow w(QSize(100, 21), 7);
    w.click(10);
    EXPECT_EQ(w.delegate.selected, std::vector<uint64_t>{0});
    EXPECT_FALSE(w.segments->isTabSelected(0));
}

TEST(ToolbarSegments, ReleasingOffThePressedTabReportsNothing) {
    SegmentsWindow w(QSize(167, 21), KLToolbarSegments::kRadio);
    KLToolbarSegments* s = w.segments;
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(120, 10));
    EXPECT_TRUE(s->isPressed());
    // 20 is in the other tab. Moving there ends the pressed look without passing the press on, so
    // the release selects neither tab.
    QTest::mouseMove(s, QPoint(20, 10));
    EXPECT_FALSE(s->isPressed());
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(w.delegate.selected.empty());

    // Beyond the right edge is outside the control, not the last tab.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(160, 10));
    QTest::mouseMove(s, QPoint(200, 10));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_TRUE(w.delegate.selected.empty());
    EXPECT_EQ(s->selectedTabIndex(), -1);

    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(120, 10));
    QTest::mouseMove(s, QPoint(20, 10));
    // Back over the tab where the press began, the press takes effect again. Any point of that tab
    // will do.
    QTest::mouseMove(s, QPoint(130, 12));
    EXPECT_TRUE(s->isPressed());
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(130, 12));
    EXPECT_EQ(w.delegate.selected, std::vector<uint64_t>{1});
}

TEST(ToolbarSegments, DisabledControlAndTabsTakeNoClicks) {
    SegmentsWindow w(QSize(167, 21), KLToolbarSegments::kRadio);
    w.segments->selectTab(0);
    w.segments->setEnabled(false);
    // While the whole control is disabled no tab reads as selected, but the choice is remembered
    // and returns on enabling.
    EXPECT_FALSE(w.segments->isTabSelected(0));
    w.click(120);
    EXPECT_TRUE(w.delegate.selected.empty());
    w.segments->setEnabled(true);
    EXPECT_TRUE(w.segments->isTabSelected(0));

    // With a tab number only that tab is disabled. A press on it is not even started, so
    // pressedTab() stays at -1.
    w.segments->setEnabled(false, 1);
    QTest::mousePress(w.segments, Qt::LeftButton, {}, QPoint(120, 10));
    EXPECT_EQ(w.segments->pressedTab(), -1);
    QTest::mouseRelease(w.segments, Qt::LeftButton, {}, QPoint(120, 10));
    EXPECT_TRUE(w.delegate.selected.empty());
    w.segments->setEnabled(true, 1);
    w.click(120);
    EXPECT_EQ(w.delegate.selected, std::vector<uint64_t>{1});
}

TEST(ToolbarSegments, EnableBitsOfLaterTabsStayWithinTheirWord) {
    SegmentsWindow w(QSize(167, 21), KLToolbarSegments::kRadio);
    // Bit 31 is the highest in a 32-bit word. Clearing it must leave the lower tabs alone.
    w.segments->setEnabled(false, 31);
    EXPECT_FALSE(w.segments->isTabEnabled(31));
    for (uint64_t tab : {0, 1, 30}) {
        EXPECT_TRUE(w.segments->isTabEnabled(tab)) << tab;
    }
    w.segments->setEnabled(true, 31);
    // Tab numbers wrap at 32: 33 shares its bit with tab 1, so both read as disabled. 100 falls on
    // bit 4, which is still set.
    w.segments->setEnabled(false, 33);
    EXPECT_FALSE(w.segments->isTabEnabled(33));
    EXPECT_FALSE(w.segments->isTabEnabled(1));
    EXPECT_TRUE(w.segments->isTabEnabled(31));
    EXPECT_TRUE(w.segments->isTabEnabled(100));
}

TEST(ToolbarSegments, SelectionSettersAndReload) {
    SegmentsWindow w(QSize(167, 21), KLToolbarSegments::kRadio);
    w.segments->selectTab(1);
    EXPECT_EQ(w.segments->selectedTabIndex(), 1);
    // With two tabs the valid numbers are 0 and 1. A number beyond them clears the selection
    // instead of keeping the old one.
    w.segments->selectTab(2);
    EXPECT_EQ(w.segments->selectedTabIndex(), -1);
    w.segments->selectTab(1);
    const int asked = w.delegate.tabsAsked;
    // Reloading drops the selection. The reload and the drawing that follows ask the delegate for
    // its tabs just once between them.
    w.segments->reloadTabs();
    EXPECT_EQ(w.segments->selectedTabIndex(), -1);
    (void)w.segments->grab();
    EXPECT_EQ(w.delegate.tabsAsked, asked + 1);
    w.segments->updateContent(QStringLiteral("Savings!"), 1);
    // Content for a tab that does not exist is ignored and adds no tab.
    w.segments->updateContent(QStringLiteral("ignored"), 5);
    ASSERT_EQ(w.segments->tabs().size(), 2u);
    EXPECT_EQ(std::get<QString>(w.segments->tabs()[1]), QStringLiteral("Savings!"));
}

TEST(ToolbarSegments, SelectedTabIsFilledWithTheHighlight) {
    SegmentsWindow w(QSize(167, 21), KLToolbarSegments::kRadio);
    w.segments->selectTab(1);
    // y = 3 is close to the top edge, where the fill shows. 150 is in the selected second tab and
    // 20 in the first.
    EXPECT_EQ(w.pixel(150, 3), NamedControlColor(ControlColor::SelectedControl, false));
    EXPECT_EQ(w.pixel(20, 3), NamedControlColor(ControlColor::Control, false));
    w.segments->setEnabled(false);
    // A disabled control paints its remembered selection like any other tab.
    EXPECT_EQ(w.pixel(150, 3), NamedControlColor(ControlColor::Control, false));
}

// In a window that is not in front the chosen tab keeps a selection's
// colour (muted in the dark appearance) and the other the control's, so the
// chosen one still looks chosen.
TEST(ToolbarSegments, TheSelectedTabLooksChosenInAWindowNotInFront) {
    SegmentsWindow w(QSize(167, 21), KLToolbarSegments::kRadio);
    w.segments->selectTab(0);
    // Activating another window is what puts the control's window behind. Both conditions are
    // asserted before dark mode is touched, so stopping early cannot leave it on for later tests.
    QWidget front;
    front.resize(100, 100);
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    ASSERT_FALSE(w.window->isActiveWindow());
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SetShellDarkMode(dark);
        const QColor chosen = w.pixel(20, 3);
        const QColor other = w.pixel(150, 3);
        EXPECT_EQ(chosen, NamedControlColor(ControlColor::SelectedControl, dark));
        // Saturation is checked as well, because equal palette colours alone would not show that
        // the two tabs can be told apart.
        EXPECT_GT(chosen.hsvSaturation(), 60);
        EXPECT_LT(other.hsvSaturation(), 10);
    }
    SetShellDarkMode(false);
}

TEST(ToolbarSegments, TemplatePicturesAreTintedInDarkMode) {
    SegmentsWindow w(QSize(61, 19), KLToolbarSegments::kMomentary);
    w.delegate.tabs = {ImageNamed(QStringLiteral("NSGoLeftTemplate")),
                       ImageNamed(QStringLiteral("NSGoRightTemplate"))};
    w.segments->reloadTabs();
    // Scans x 8 to 25 and y 4 to 14, inside the first tab, which is 31 wide. Pixels with an alpha
    // of 200 or less are skipped, so a faint edge cannot count as bright.
    const auto brightest = [&] {
        const QImage image = w.segments->grab().toImage();
        int best = 0;
        for (int y = 4; y < 15; ++y) {
            for (int x = 8; x < 26; ++x) {
                const QColor c = image.pixelColor(x, y);
                best = std::max(best, c.alpha() > 200 ? c.lightness() : 0);
            }
        }
        return best;
    };
    const auto darkest = [&] {
        const QImage image = w.segments->grab().toImage();
        int best = 255;
        for (int y = 4; y < 15; ++y) {
            for (int x = 8; x < 26; ++x) {
                best = std::min(best, image.pixelColor(x, y).lightness());
            }
        }
        return best;
    };
    // The same picture has to appear dark in the light appearance and bright in the dark one,
    // which happens only if it is tinted when drawn.
    EXPECT_LT(darkest(), 60);
    SetShellDarkMode(true);
    w.segments->update();
    EXPECT_GT(brightest(), 200);
    SetShellDarkMode(false);
}

}  // namespace
