// The selected tab of a window tab strip stands clearly apart from the
// others, in the light and in the dark appearance.

#include "platform/look/color_contrast.h"
#include "platform/windows/window_tab_bar.h"
#include "platform/windows/window_tab_strip.h"
#include "tests/support/desktop_palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

namespace window_tabbing {
namespace {

// The parameter is true for the dark appearance.
class SelectedTabLookTest : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        // The palette belongs to the whole application, so it is saved here and put back in
        // TearDown; otherwise the dark one would reach later tests. The light run keeps the
        // palette it finds.
        saved_ = QApplication::palette();
        QApplication::setPalette(GetParam() ? testing_support::DarkDesktopPalette(saved_) : saved_);
    }
    void TearDown() override { QApplication::setPalette(saved_); }

    QPalette saved_;
};

// The colour found most often in the row of the image within the span.
QColor CommonestColor(const QImage& image, int y, int left, int right) {
    // Counting colours lets the tab's face outweigh the few pixels of other things drawn in the
    // row. The right end is excluded; an empty span gives black, and a tie goes to whichever
    // colour the hash yields first.
    QHash<QRgb, int> counts;
    for (int x = left; x < right; ++x) {
        ++counts[image.pixel(x, y)];
    }
    QRgb commonest = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    return QColor(commonest);
}

TEST_P(SelectedTabLookTest, TheSelectedTabIsMarkedInClearContrastWithTheOthers) {
    WindowTabStrip strip;
    strip.resize(700, 40);
    const QStringList titles{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"),
                             QStringLiteral("T4")};
    // One strip serves a middle, the last and the first tab in turn, so a mark left behind on the
    // earlier tab would fail too.
    for (const int selected : {1, 3, 0}) {
        SCOPED_TRACE(testing::Message() << "tab " << selected << " selected");
        strip.setTabs(titles, selected);
        strip.show();
        WindowTabBar* bar = strip.tabBar();
        const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect chosen = bar->tabRect(selected);
        // The row just above the tab's lowest one: a tab with rows 0 to 29 is read at row 28.
        const int y = chosen.bottom() - 1;
        // Away from the edges, where the tabs' outlines are.
        const auto middleOf = [&](const QRect& tab) {
            // Leaves out a quarter of the width at each side: a tab 100 wide starting at 0 is read
            // from 25 to 73.
            return CommonestColor(image, y, tab.left() + tab.width() / 4, tab.right() - tab.width() / 4);
        };
        const QColor mark = middleOf(chosen);
        for (int other = 0; other < titles.size(); ++other) {
            if (other == selected) {
                continue;
            }
            const QColor face = middleOf(bar->tabRect(other));
            EXPECT_GE(ContrastRatio(mark, face), WindowTabBar::kMarkContrast)
                << "tab " << other << ": " << face.name().toStdString() << ", the selected tab "
                << mark.name().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, SelectedTabLookTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Dark" : "Light";
                         });

}  // namespace
}  // namespace window_tabbing
