#pragma once

// Checks that every command a window's menus or toolbar name reaches
// something that carries it out, for the windows built on the framework.

#include "platform/keys/action_dispatch.h"
#include "platform/keys/menu_bar_factory.h"
#include "shell/toolbar/toolbar_delegate.h"
#include "shell/toolbar/toolbar_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

namespace command_wiring {

// The items of the menu and its submenus, each menu filled and validated as
// it is when it opens.
inline void CollectItems(QMenu* menu, QList<QAction*>* items) {
    Q_EMIT menu->aboutToShow();
    for (QAction* item : menu->actions()) {
        if (QMenu* submenu = item->menu()) {
            CollectItems(submenu, items);
        } else if (!item->isSeparator()) {
            items->append(item);
        }
    }
}

// Expects every item of the window's menu bar to reach a responder that
// answers its command; the commands the items send.
inline QStringList ExpectEveryMenuCommandAnswered(QMainWindow* window) {
    QList<QAction*> items;
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->menu()) {
            CollectItems(menu->menu(), &items);
        }
    }
    QStringList reached;
    for (QAction* item : items) {
        const QString action = menu_bar_factory::actionOf(item);
        KLActionResponder* target = menu_bar_factory::targetOfItem(item, window);
        EXPECT_TRUE(target && target->respondsToAction(action))
            << item->text().toStdString() << " sends " << action.toStdString() << ", which nothing answers";
        reached.append(action);
    }
    return reached;
}

// A tool used as a person does, and what shows that it did its command.
struct ToolUse {
    const char* action;
    std::function<void()> use;
    std::function<bool()> done;
};

// Clicks the tool that sends the action.
inline void ClickTool(KLToolbarView* toolbar, const char* action) {
    const ToolbarToolRecord* tool = toolbar->toolForAction(QString::fromLatin1(action));
    ASSERT_NE(tool, nullptr) << action;
    QTest::mouseClick(toolbar, Qt::LeftButton, {}, tool->rect.center().toPoint());
    QApplication::processEvents();
}

// Uses the tools in turn (each followed by after) and expects each to do its
// command, and the uses to cover every item of the delegate's table that
// sends one.
inline void ExpectEveryToolDoesItsCommand(KLToolbarDelegate& delegate, const std::vector<ToolUse>& uses,
                                          const std::function<void()>& after) {
    QStringList used;
    for (const ToolUse& tool : uses) {
        tool.use();
        EXPECT_TRUE(tool.done()) << tool.action;
        after();
        used.append(QString::fromLatin1(tool.action));
    }
    QStringList named;
    for (uint64_t i = 0; i < delegate.numberOfToolbarItems(); ++i) {
        if (const char* action = delegate.toolbarItems()[i].actionName) {
            named.append(QString::fromLatin1(action));
        }
    }
    std::sort(named.begin(), named.end());
    std::sort(used.begin(), used.end());
    EXPECT_EQ(named, used) << "every tool with a command is used";
}

}  // namespace command_wiring
