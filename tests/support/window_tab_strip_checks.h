#pragma once

#include "platform/windows/window_tab_bar.h"
#include "platform/windows/window_tab_strip.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QToolButton>

namespace testing_support {

// Thirteen documents' names, more tabs than a window's bar holds: ten short
// ones, one with an ampersand, one long and one more.
inline QStringList ThirteenTabNames() {
    QStringList names;
    for (int i = 1; i <= 10; ++i) {
        names.append(QStringLiteral("T%1").arg(i));
    }
    names.append(QStringLiteral("R&D"));
    names.append(QStringLiteral("Household accounts of the family for the years ahead"));
    names.append(QStringLiteral("Savings"));
    return names;
}

// The selected tab is laid out inside the bar, and every other tab is
// either laid out inside the bar or listed in the pull-down, not both.
inline testing::AssertionResult EveryTabInTheBarOrThePullDown(const window_tabbing::WindowTabStrip& strip) {
    const window_tabbing::WindowTabBar* bar = strip.tabBar();
    QList<int> listed;
    for (const QAction* item : strip.overflowMenu()->actions()) {
        listed.append(item->data().toInt());
    }
    if (listed != strip.overflowTabs() ||
        (strip.overflowButton()->text() != QString::number(listed.size()) && !listed.isEmpty())) {
        return testing::AssertionFailure() << "the pull-down does not list the tabs left out";
    }
    const int current = bar->currentIndex();
    for (int i = 0; i < bar->count(); ++i) {
        const QRect rect = bar->tabRect(i);
        const bool inBar = bar->isTabVisible(i) && !rect.isEmpty() && bar->rect().contains(rect);
        if (i == current && !inBar) {
            return testing::AssertionFailure()
                   << "the selected tab " << i << " of " << bar->count()
                   << " is not laid out in the bar (at x " << rect.x() << ", " << rect.width()
                   << " wide, shown " << bar->isTabVisible(i) << ")";
        }
        if (inBar == listed.contains(i)) {
            return testing::AssertionFailure()
                   << "tab " << i << " of " << bar->count() << " is "
                   << (inBar ? "both in the bar and" : "neither in the bar nor") << " in the pull-down";
        }
    }
    return testing::AssertionSuccess();
}

// The tabs laid out in the bar stand one after the other in their real
// order: no tab of the pull-down lies between two of them.
inline testing::AssertionResult TabsInTheBarAreOneRun(const window_tabbing::WindowTabStrip& strip) {
    const window_tabbing::WindowTabBar* bar = strip.tabBar();
    int first = -1;
    int last = -1;
    for (int i = 0; i < bar->count(); ++i) {
        if (!strip.overflowTabs().contains(i)) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    for (int i = first; i >= 0 && i <= last; ++i) {
        if (strip.overflowTabs().contains(i)) {
            return testing::AssertionFailure() << "tab " << i << " of the pull-down lies between tabs "
                                               << first << " and " << last << " of the bar";
        }
    }
    for (int i = first + 1; i >= 1 && i <= last; ++i) {
        if (bar->tabRect(i).left() < bar->tabRect(i - 1).right()) {
            return testing::AssertionFailure() << "tab " << i << " is drawn before tab " << i - 1;
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace testing_support
