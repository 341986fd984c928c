#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class KLWindowTabs;
class QMenu;
class QMimeData;

// The owner of a tab bar: supplies the tabs and hears what the user does with
// them. The optional operations are asked only when their has… query answers
// true; the bar reads those once, when the delegate is set.
class KLWindowTabsDelegate {
  public:
    virtual ~KLWindowTabsDelegate() = default;

    virtual uint64_t numberOfTabsInTabView(KLWindowTabs& tabView) = 0;
    virtual QString identifierOfTabAtIndex(KLWindowTabs& tabView, uint64_t index) = 0;
    virtual QString nameOfTab(KLWindowTabs& tabView, const QString& identifier) = 0;
    virtual void selectTab(KLWindowTabs& tabView, const QString& identifier) = 0;
    virtual bool canCloseTab(KLWindowTabs& tabView, const QString& identifier) = 0;
    virtual void closeTab(KLWindowTabs& tabView, const QString& identifier) = 0;

    // A hidden tab is left out of the bar.
    virtual bool hasIsTabVisible() const { return false; }
    virtual bool isTabVisible(KLWindowTabs& tabView, const QString& identifier) { return true; }

    virtual bool hasIsTabFlushRight() const { return false; }
    virtual bool isTabFlushRight(KLWindowTabs& tabView, const QString& identifier) { return false; }

    // 0 no lock icon, 1 a closed lock, any other value an open lock.
    virtual bool hasIsTabLocked() const { return false; }
    virtual int isTabLocked(KLWindowTabs& tabView, const QString& identifier) { return 0; }

    // Reordering needs both operations. toPosition is an index into the
    // delegate's own list: the tab is to take the place of the tab there.
    virtual bool hasDragTabs() const { return false; }
    virtual bool canDragTabsInTabView(KLWindowTabs& tabView) { return false; }
    virtual void didDragTab(KLWindowTabs& tabView, const QString& identifier, uint64_t toPosition) {}

    // A double click on the selected tab.
    virtual bool hasDoubleClickedTab() const { return false; }
    virtual void doubleClickedTab(KLWindowTabs& tabView, const QString& identifier) {}

    // The bar's context menu; no identifier when no tab is under the pointer.
    // The menu stays the delegate's.
    virtual bool hasContextMenuForTab() const { return false; }
    virtual QMenu* contextMenuForTab(KLWindowTabs& tabView, const std::optional<QString>& identifier) {
        return nullptr;
    }

    // Dropping data of other origin onto a tab needs all three operations and
    // at least one MIME type.
    virtual bool hasDragPasteboard() const { return false; }
    virtual QStringList typesForDragIntoTabView(KLWindowTabs& tabView) { return {}; }
    virtual bool canDragPasteboard(KLWindowTabs& tabView, const QMimeData& pasteboard, const QString& tab) {
        return false;
    }
    virtual bool didDragPasteboard(KLWindowTabs& tabView, const QMimeData& pasteboard, const QString& tab) {
        return false;
    }

    // The width of every tab; 200 when not answered.
    virtual bool hasTabWidth() const { return false; }
    virtual double tabWidthInTabView(KLWindowTabs& tabView) { return 200.0; }
};
