#pragma once

#include "shell/toolbar_delegate.h"
#include "shell/toolbar_view.h"

#include <QMainWindow>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace toolbar_testing {

// Icon items "A" to "G" have one-letter labels (narrower than an icon);
// "NOLABEL" has none and "LONG" a label wider than an icon.
const ToolbarItemRecord* TestItems();
uint64_t TestItemCount();

class TestDelegate : public KLToolbarDelegate {
  public:
    explicit TestDelegate(QString guid, QStringList defaults = {});

    QStringList defaultToolbarItems() override { return defaults; }
    uint64_t numberOfToolbarItems() override { return TestItemCount(); }
    QString toolbarGuid() override { return guid; }
    const ToolbarItemRecord* toolbarItems() override { return TestItems(); }
    bool canCustomize() override { return customizable; }
    void setupCompleteForToolbar(KLToolbarView*) override { ++setupCompleteCount; }
    void toolbarBecameVisible(KLToolbarView*) override { ++becameVisibleCount; }
    void toolbarResizedContainer(QWidget*) override { ++resizedContainerCount; }
    void toolbarItemsChanged(KLToolbarView*) override { ++itemsChangedCount; }
    void toolbarAction(const QString& actionName, QObject* sender) override;
    bool isPreferences() override { return preferences; }
    QString recentSearchKey(const ToolbarItemRecord&, KLToolbarView*) override { return recentsKey; }

    QString guid;
    QStringList defaults;
    bool customizable = true;
    bool preferences = false;
    QString recentsKey;
    int setupCompleteCount = 0;
    int becameVisibleCount = 0;
    int resizedContainerCount = 0;
    int itemsChangedCount = 0;
    QStringList actions;
    std::vector<QObject*> senders;
    std::vector<int64_t> tagsDuringAction;
};

// A real window: the toolbar along the top of the content, a container
// below it down to a 20-point strip at the bottom.
struct ToolbarWindow {
    ToolbarWindow(const QString& guid, const QStringList& defaults, int width, int height = 300);
    // Starts the toolbar and waits for its saved height to be applied.
    void start();

    std::unique_ptr<QMainWindow> window;
    QWidget* content = nullptr;
    KLToolbarView* toolbar = nullptr;
    QWidget* container = nullptr;
    TestDelegate delegate;
};

// Stores a saved configuration for the identifier.
void StoreConfiguration(const QString& guid, const QVariantMap& entry);
QVariantMap StoredConfiguration(const QString& guid);

}  // namespace toolbar_testing
