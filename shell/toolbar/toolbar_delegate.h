#pragma once

#include "shell/toolbar/toolbar_items.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class KLToolbarView;
class QMenu;
class QObject;
class QWidget;

// What a toolbar asks of the controller of its window. The optional
// operations have neutral default answers.
class KLToolbarDelegate {
  public:
    virtual ~KLToolbarDelegate() = default;

    virtual QStringList defaultToolbarItems() = 0;
    virtual uint64_t numberOfToolbarItems() = 0;
    virtual QString toolbarGuid() = 0;
    // The first record of a constant table of numberOfToolbarItems() records.
    virtual const ToolbarItemRecord* toolbarItems() = 0;

    virtual bool canCustomize() { return true; }
    virtual void customizationDidEndForToolbar(KLToolbarView* toolbar) {}
    virtual void customizationWillBeginForToolbar(KLToolbarView* toolbar) {}
    virtual bool isPreferences() { return false; }
    // The menu of a pop-up button item (the toolbar does not take it over);
    // null keeps the button's own.
    virtual QMenu* menuForPopup(const ToolbarItemRecord& item, KLToolbarView* toolbar) { return nullptr; }
    // The user-defaults name under which a search field keeps its recent
    // searches; empty for none.
    virtual QString recentSearchKey(const ToolbarItemRecord& item, KLToolbarView* toolbar) { return {}; }
    virtual void setupCompleteForToolbar(KLToolbarView* toolbar) {}
    virtual void toolbarBecameVisible(KLToolbarView* toolbar) {}
    virtual void toolbarItemsChanged(KLToolbarView* toolbar) {}
    virtual void toolbarResizedContainer(QWidget* container) {}
    // The view of an item of a class the toolbar does not make itself; the
    // toolbar takes it over. Null leaves the item out.
    virtual QWidget* viewForItem(const ToolbarItemRecord& item, KLToolbarView* toolbar) { return nullptr; }

    // A tool's action: an icon tool clicked (sender the toolbar, which
    // answers tag() meanwhile), a search field's search or a pop-up button's
    // choice (sender the control). Stands in for dispatching the action up
    // the focused widget's, window's and application's controllers.
    virtual void toolbarAction(const QString& actionName, QObject* sender) {}
};
