// The tab strip of a window tab group as the user meets it: titles as they
// are written, long ones cut short (a changed one keeping its mark), a pull-down for the tabs that do not
// fit, a close button on the selected tab and the tab under the pointer, a
// middle click that closes, and tabs dragged into another order.

#include "platform/windows/window_tab_strip.h"
#include "platform/windows/window_tab_bar.h"
#include "platform/windows/window_tabbing.h"
#include "tests/platform/refusing_close.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <ostream>
#include <vector>

namespace window_tabbing {
namespace {

// The text as the user reads it: the toolkit draws "&x" as an underlined x
// and "&&" as "&".
QString Shown(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

QToolBar* StripOf(QMainWindow* window) {
    return window->findChild<QToolBar*>(QStringLiteral("kl.windowTabStrip"));
}

QTabBar* BarOf(QMainWindow* window) {
    QToolBar* strip = StripOf(window);
    return strip ? strip->findChild<QTabBar*>() : nullptr;
}

// The strip's pull-down, when it has one.
QToolButton* PullDownOf(QMainWindow* window) {
    QToolBar* strip = StripOf(window);
    if (!strip) {
        return nullptr;
    }
    for (QToolButton* button : strip->findChildren<QToolButton*>()) {
        if (button->parentWidget() != BarOf(window) && !button->inherits("QToolBarExtension")) {
            return button;
        }
    }
    return nullptr;
}

// Moves the pointer onto the tab. The pointer of the platform stays where
// the last test left it, and a move to where it is already is no move.
void HoverOver(QTabBar* bar, int index) {
    const QPoint point = bar->tabRect(index).center();
    QTest::mouseMove(bar, point + QPoint(1, 0));
    QTest::mouseMove(bar, point);
}

QWidget* CloseButtonOf(QTabBar* bar, int index) {
    QWidget* right = bar->tabButton(index, QTabBar::RightSide);
    return right ? right : bar->tabButton(index, QTabBar::LeftSide);
}

// Windows with the titles, the tabs of one group in that order, shown at the
// width given; the last one is selected.
class TabStripTest : public ::testing::Test {
  protected:
    void open(const QStringList& titles, int width = 900) {
        for (const QString& title : titles) {
            windows_.push_back(std::make_unique<QMainWindow>());
            windows_.back()->setWindowTitle(title);
        }
        windows_[0]->setGeometry(100, 100, width, 400);
        windows_[0]->show();
        for (size_t i = 1; i < windows_.size(); ++i) {
            addTabbedWindow(window(int(i) - 1), window(int(i)), Placement::Above);
        }
        settle();
    }

    QMainWindow* window(int i) const { return windows_[size_t(i)].get(); }
    // The selected window of the group, or null when there is no group.
    QMainWindow* shown() const {
        for (const std::unique_ptr<QMainWindow>& member : windows_) {
            if (TabGroup* group = tabGroup(member.get())) {
                return group->selectedWindow();
            }
        }
        return nullptr;
    }
    QTabBar* bar() const { return BarOf(shown()); }

    QStringList groupTitles() const {
        QStringList titles;
        for (QMainWindow* member : tabbedWindows(shown())) {
            titles.append(member->windowTitle());
        }
        return titles;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    std::vector<std::unique_ptr<QMainWindow>> windows_;
};

TEST_F(TabStripTest, TitlesReadAsTheyAreWritten) {
    const QStringList titles{QStringLiteral("R&D"), QStringLiteral("Tom && Jerry"), QStringLiteral("&"),
                             QStringLiteral("Plain")};
    open(titles, 260);
    QTabBar* tabs = bar();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(Shown(tabs->tabText(i)), titles[i]);
        EXPECT_EQ(tabs->tabToolTip(i), titles[i]);
    }
    QToolButton* pullDown = PullDownOf(shown());
    ASSERT_NE(pullDown, nullptr);
    ASSERT_TRUE(pullDown->isVisible()) << "four tabs in a narrow window";
    for (QAction* item : pullDown->parentWidget()->findChild<QMenu*>()->actions()) {
        EXPECT_TRUE(titles.contains(Shown(item->text()))) << item->text().toStdString();
    }
}

TEST_F(TabStripTest, ALongTitleIsCutShortAndLeavesRoomForTheOthers) {
    const QString longTitle = QStringLiteral("Household ").repeated(24);
    open({QStringLiteral("Alpha"), longTitle, QStringLiteral("Omega")});
    QTabBar* tabs = bar();
    ASSERT_NE(tabs, nullptr);
    const QRect visible = tabs->rect();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(tabs->isTabVisible(i)) << i;
        EXPECT_TRUE(visible.contains(tabs->tabRect(i))) << i;
    }
    EXPECT_LE(tabs->tabRect(1).width(), tabs->tabRect(0).width() + 1);
    EXPECT_EQ(tabs->tabToolTip(1), longTitle);
    QToolButton* pullDown = PullDownOf(shown());
    EXPECT_TRUE(!pullDown || !pullDown->isVisible());
}

// Names cut short, at widths from wide to narrow, and a name that only just
// fits or only just does not, at every width of a scan.
struct CutCase {
    const char* name;
    QString pattern;  // %1: the tab's number
    int tabs;
    QList<int> changed;
    QList<int> widths;
};

QList<int> Scan(int from, int to, int step) {
    QList<int> widths;
    for (int width = from; width <= to; width += step) {
        widths.append(width);
    }
    return widths;
}

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

class ChangedMarkTest : public TabStripTest, public testing::WithParamInterface<CutCase> {};

// However short the tab, a changed document's name gives way to the ellipsis
// and its unsaved mark stays at the end, in the bar and in the pull-down.
TEST_P(ChangedMarkTest, AChangedDocumentKeepsItsMarkWhateverTheCut) {
    const CutCase& c = GetParam();
    QStringList titles;
    for (int i = 0; i < c.tabs; ++i) {
        titles.append(c.pattern.arg(i) + QStringLiteral("[*]"));
    }
    const QString stem = c.pattern.section(u'%', 0, 0);
    for (const int width : c.widths) {
        SCOPED_TRACE(testing::Message() << width << " wide");
        windows_.clear();
        open(titles, width);
        for (const int changed : c.changed) {
            window(changed)->setWindowModified(true);
        }
        settle();
        WindowTabBar* tabs = qobject_cast<WindowTabBar*>(bar());
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) {
                continue;
            }
            const QString shown = Shown(tabs->shownText(i));
            EXPECT_EQ(shown.endsWith(QLatin1Char('*')), c.changed.contains(i))
                << i << " shows " << shown.toStdString();
            EXPECT_TRUE(shown.contains(QChar(0x2026)) || shown.startsWith(stem)) << shown.toStdString();
        }
        for (QAction* item : StripOf(shown())->findChild<WindowTabStrip*>()->overflowMenu()->actions()) {
            const int index = item->data().toInt();
            EXPECT_EQ(Shown(item->text()).endsWith(QLatin1Char('*')), c.changed.contains(index)) << index;
        }
    }
}

const CutCase kCutCases[] = {
    {"long names", QStringLiteral("03-Charlie.HMpennyroll %1"), 12, {0, 11}, {2400, 900, 500, 260}},
    {"names that only just fit", QStringLiteral("1%1-Mike.HMpennyroll"), 7, {3, 6}, Scan(600, 1400, 7)},
};

INSTANTIATE_TEST_SUITE_P(Cuts, ChangedMarkTest, testing::ValuesIn(kCutCases));

TEST_F(TabStripTest, ALongNameOnANarrowBarIsCutShort) {
    const QString name = QStringLiteral("03-Charlie.HMpennyroll");
    QStringList titles;
    for (int i = 0; i < 12; ++i) {
        titles.append(QStringLiteral("%1 %2[*]").arg(name).arg(i));
    }
    open(titles, 260);
    window(11)->setWindowModified(true);
    settle();
    WindowTabBar* tabs = qobject_cast<WindowTabBar*>(bar());
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(Shown(tabs->shownText(11)).contains(QChar(0x2026)));
}

TEST_F(TabStripTest, TabsThatDoNotFitAreListedInThePullDown) {
    QStringList titles;
    for (int i = 0; i < 12; ++i) {
        titles.append(QStringLiteral("Register %1").arg(i + 1));
    }
    open(titles, 640);
    QTabBar* tabs = bar();
    ASSERT_NE(tabs, nullptr);
    QToolButton* pullDown = PullDownOf(shown());
    ASSERT_NE(pullDown, nullptr);
    ASSERT_TRUE(pullDown->isVisible());
    QStringList listed;
    QMenu* menu = pullDown->parentWidget()->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions()) {
        listed.append(Shown(item->text()));
    }
    QStringList inBar;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->isTabVisible(i)) {
            inBar.append(Shown(tabs->tabText(i)));
            EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << i;
        } else {
            EXPECT_TRUE(listed.contains(titles[i])) << i;
        }
    }
    EXPECT_EQ(inBar.size() + listed.size(), titles.size());
    EXPECT_TRUE(inBar.contains(titles.last())) << "the selected tab is always in the bar";
    EXPECT_FALSE(pullDown->geometry().intersects(tabs->geometry()));

    // Choosing a listed tab brings its window forward, with its tab in view.
    const int chosen = int(titles.indexOf(listed.first()));
    menu->actions().first()->trigger();
    settle();
    EXPECT_EQ(shown(), window(chosen));
    EXPECT_TRUE(window(chosen)->isVisible());
    EXPECT_TRUE(bar()->isTabVisible(chosen));
    EXPECT_EQ(bar()->currentIndex(), chosen);
}

TEST_F(TabStripTest, TheSelectedTabAndTheTabUnderThePointerShowTheirCloseButtons) {
    open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QTabBar* tabs = bar();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(CloseButtonOf(tabs, i), nullptr) << i;
    }
    // The pointer away from the bar, wherever the last test left it.
    QTest::mouseMove(shown(), QPoint(5, shown()->height() - 5));
    const auto drawn = [&](int i) { return CloseButtonOf(tabs, i)->grab().toImage(); };
    const QImage hidden = drawn(0);
    EXPECT_EQ(drawn(1), hidden);
    EXPECT_NE(drawn(2), hidden) << "the selected tab";

    HoverOver(tabs, 0);
    EXPECT_NE(drawn(0), hidden);
    EXPECT_EQ(drawn(1), hidden);
    HoverOver(tabs, 1);
    EXPECT_EQ(drawn(0), hidden);
    EXPECT_NE(drawn(1), hidden);
}

TEST_F(TabStripTest, ACloseButtonClosesItsTabsWindowOnly) {
    open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QTabBar* tabs = bar();
    ASSERT_NE(tabs, nullptr);
    HoverOver(tabs, 0);
    ASSERT_NE(CloseButtonOf(tabs, 0), nullptr);
    QTest::mouseClick(CloseButtonOf(tabs, 0), Qt::LeftButton);
    settle();
    EXPECT_FALSE(window(0)->isVisible());
    EXPECT_EQ(tabGroup(window(0)), nullptr);
    EXPECT_EQ(tabbedWindows(window(2)), (QList<QMainWindow*>{window(1), window(2)}));
    EXPECT_EQ(shown(), window(2));
    EXPECT_TRUE(window(2)->isVisible());
    EXPECT_EQ(bar()->count(), 2);
}

TEST_F(TabStripTest, AMiddleClickClosesATabAndARefusedCloseKeepsIt) {
    open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    RefusingClose refusing;
    window(1)->installEventFilter(&refusing);
    QTest::mouseClick(bar(), Qt::MiddleButton, {}, bar()->tabRect(1).center());
    settle();
    EXPECT_EQ(tabbedWindows(shown()).size(), 3);
    window(1)->removeEventFilter(&refusing);

    QTest::mouseClick(bar(), Qt::MiddleButton, {}, bar()->tabRect(1).center());
    settle();
    EXPECT_EQ(tabbedWindows(shown()), (QList<QMainWindow*>{window(0), window(2)}));
    EXPECT_EQ(shown(), window(2));
}

TEST_F(TabStripTest, ATabDraggedToAnotherPlaceMovesItsWindowThere) {
    open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QTabBar* tabs = bar();
    ASSERT_NE(tabs, nullptr);
    const QPoint from = tabs->tabRect(0).center();
    const QPoint to = tabs->tabRect(2).center();
    QTest::mousePress(tabs, Qt::LeftButton, {}, from);
    // While the button is down the shown window stays: the drag goes on in
    // this window's bar.
    EXPECT_EQ(shown(), window(2));
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(tabs, from + (to - from) * step / 10);
    }
    QTest::mouseRelease(tabs, Qt::LeftButton, {}, to);
    ASSERT_TRUE(QTest::qWaitFor([&] { return groupTitles().first() != QStringLiteral("A"); }));

    EXPECT_EQ(groupTitles(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(shown(), window(0)) << "the dragged tab is chosen";
    for (int i = 0; i < 3; ++i) {
        QTabBar* strip = BarOf(window(i));
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(Shown(strip->tabText(0)), QStringLiteral("B")) << i;
        EXPECT_EQ(Shown(strip->tabText(2)), QStringLiteral("A")) << i;
    }
}

TEST_F(TabStripTest, AClickChoosesATabWhenTheButtonIsReleased) {
    open({QStringLiteral("A"), QStringLiteral("B")});
    QTabBar* tabs = bar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    settle();
    EXPECT_EQ(shown(), window(0));
    EXPECT_TRUE(window(0)->isVisible());
    EXPECT_FALSE(window(1)->isVisible());
    EXPECT_EQ(bar()->currentIndex(), 0);
}

}  // namespace
}  // namespace window_tabbing
