// The tab strip alone, too narrow for its tabs: whichever way a tab becomes
// the chosen one, it is laid out inside the bar, every other tab is either
// laid out inside the bar too or listed in the pull-down, and the bar shows
// its tabs in their real order.

#include "platform/windows/window_tab_strip.h"
#include "tests/support/window_tab_strip_checks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <ostream>

namespace window_tabbing {
namespace {

// Thirteen titles as a user opens them: about seven fit in kNarrow.
QStringList ThirteenTitles() {
    QStringList titles;
    for (const QString& name : testing_support::ThirteenTabNames()) {
        titles.append(name + QStringLiteral(".HMpennyroll"));
    }
    return titles;
}

constexpr int kNarrow = 900;
// Taller than any tab.
constexpr int kHeight = 60;

// Where the strip stands and what the tabs are when `chosen` is chosen,
// `earlier` having been the selected tab before.
struct Way {
    const char* name;
    // Brings the strip to the state in which `chosen` is the selected tab;
    // answers the titles the strip then holds.
    std::function<QStringList(WindowTabStrip& strip, int earlier, int chosen)> choose;
};

void PrintTo(const Way& way, std::ostream* out) {
    *out << way.name;
}

QStringList AfterAnother(WindowTabStrip& strip, int earlier, int chosen) {
    strip.setTabs(ThirteenTitles(), earlier);
    strip.setTabs(ThirteenTitles(), chosen);
    return ThirteenTitles();
}

const Way kWays[] = {
    {"at once",
     [](WindowTabStrip& strip, int, int chosen) {
         strip.setTabs(ThirteenTitles(), chosen);
         return ThirteenTitles();
     }},
    {"after another", AfterAnother},
    {"while hidden, then shown",
     [](WindowTabStrip& strip, int earlier, int chosen) {
         strip.hide();
         const QStringList titles = AfterAnother(strip, earlier, chosen);
         strip.show();
         return titles;
     }},
    {"then the strip is resized",
     [](WindowTabStrip& strip, int earlier, int chosen) {
         const QStringList titles = AfterAnother(strip, earlier, chosen);
         strip.resize(kNarrow * 2 / 3, kHeight);
         strip.resize(kNarrow - 50, kHeight);
         return titles;
     }},
    {"after a tab before it closed",
     [](WindowTabStrip& strip, int earlier, int chosen) {
         QStringList titles = ThirteenTitles();
         titles.prepend(QStringLiteral("Closing.HMpennyroll"));
         strip.setTabs(titles, earlier + 1);
         strip.setTabs(titles, chosen + 1);
         titles.removeFirst();
         strip.setTabs(titles, chosen);
         return titles;
     }},
    {"after a tab was added",
     [](WindowTabStrip& strip, int earlier, int chosen) {
         QStringList titles = AfterAnother(strip, earlier, chosen);
         titles.append(QStringLiteral("Added.HMpennyroll"));
         strip.setTabs(titles, chosen);
         return titles;
     }},
    {"as the tab just added",
     [](WindowTabStrip& strip, int earlier, int chosen) {
         QStringList others = ThirteenTitles();
         others.removeAt(chosen);
         strip.setTabs(others, qMin(earlier, static_cast<int>(others.size()) - 1));
         strip.setTabs(ThirteenTitles(), chosen);
         return ThirteenTitles();
     }},
};

class ChosenTabTest : public testing::TestWithParam<Way> {};

TEST_P(ChosenTabTest, IsLaidOutInsideTheBarAndEveryOtherTabIsInTheBarOrThePullDown) {
    const int count = static_cast<int>(ThirteenTitles().size());
    for (int earlier = 0; earlier < count; ++earlier) {
        for (int chosen = 0; chosen < count; ++chosen) {
            SCOPED_TRACE(testing::Message() << "tab " << chosen << " chosen after tab " << earlier);
            WindowTabStrip strip;
            strip.resize(kNarrow, kHeight);
            strip.show();
            const QStringList titles = GetParam().choose(strip, earlier, chosen);
            QCoreApplication::processEvents();

            ASSERT_EQ(strip.tabBar()->count(), titles.size());
            ASSERT_EQ(strip.tabBar()->currentIndex(), chosen);
            ASSERT_FALSE(strip.overflowTabs().isEmpty()) << "the strip is too narrow for every tab";
            EXPECT_TRUE(testing_support::EveryTabInTheBarOrThePullDown(strip));
            EXPECT_TRUE(testing_support::TabsInTheBarAreOneRun(strip));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, ChosenTabTest, testing::ValuesIn(kWays));

}  // namespace
}  // namespace window_tabbing
