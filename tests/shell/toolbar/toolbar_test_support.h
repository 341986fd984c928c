#pragma once

#include "shell/toolbar/toolbar_delegate.h"
#include "shell/toolbar/toolbar_segments.h"
#include "shell/toolbar/toolbar_view.h"

#include <QMainWindow>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class KLToolbarEditView;

namespace toolbar_testing {

struct ItemTable {
    const ToolbarItemRecord* items;
    uint64_t count;
};

// Icon items "A" to "G" have one-letter labels (narrower than an icon);
// "NOLABEL" has none and "LONG" a label wider than an icon.
const ToolbarItemRecord* TestItems();
uint64_t TestItemCount();

// The register window's items: the account switch, four icon tools, the
// search field and the spaces, and its default set.
ItemTable RegisterItems();
QStringList RegisterDefaults();
inline constexpr char kAccountGuid[] = "76723F40-FC99-4BCB-931D-3E7898AF93E4";
inline constexpr char kHighlightGuid[] = "DDC59E8B-0142-4C82-86C6-73109FB0A80B";
inline constexpr char kReconcileGuid[] = "0690AD2C-6662-4A37-BB1C-AAB17473CA12";
inline constexpr char kSearchGuid[] = "3CD3F7CD-E57D-4937-A853-155F8EBB3280";
inline constexpr char kShowAllGuid[] = "A88787AB-D9F8-40B1-B264-8C405E0A41A0";
inline constexpr char kTransferGuid[] = "F7AF6B8A-A917-4F50-8A9C-A39C4D630829";

class TestDelegate : public KLToolbarDelegate, public KLToolbarSegmentsDelegate {
  public:
    explicit TestDelegate(QString guid, QStringList defaults = {},
                          ItemTable table = {TestItems(), TestItemCount()});

    QStringList defaultToolbarItems() override { return defaults; }
    uint64_t numberOfToolbarItems() override { return table.count; }
    QString toolbarGuid() override { return guid; }
    const ToolbarItemRecord* toolbarItems() override { return table.items; }
    bool canCustomize() override { return customizable; }
    void customizationWillBeginForToolbar(KLToolbarView* toolbar) override;
    void customizationDidEndForToolbar(KLToolbarView* toolbar) override;
    void setupCompleteForToolbar(KLToolbarView*) override { ++setupCompleteCount; }
    void toolbarBecameVisible(KLToolbarView*) override { ++becameVisibleCount; }
    void toolbarResizedContainer(QWidget*) override { ++resizedContainerCount; }
    void toolbarItemsChanged(KLToolbarView*) override { ++itemsChangedCount; }
    void toolbarAction(const QString& actionName, QObject* sender) override;
    bool isPreferences() override { return preferences; }
    QString recentSearchKey(const ToolbarItemRecord&, KLToolbarView*) override { return recentsKey; }
    std::vector<KLSegmentTab> tabsForSegments(KLToolbarSegments*) override;
    void tabWasSelected(uint64_t, KLToolbarSegments*) override {}

    QString guid;
    QStringList defaults;
    ItemTable table;
    bool customizable = true;
    bool preferences = false;
    QString recentsKey;
    int setupCompleteCount = 0;
    int becameVisibleCount = 0;
    int resizedContainerCount = 0;
    int itemsChangedCount = 0;
    // Told while the palette was (not) up, in the order told.
    std::vector<bool> customizationBegan;
    std::vector<bool> customizationEnded;
    QStringList actions;
    std::vector<QObject*> senders;
    std::vector<int64_t> tagsDuringAction;
};

// A real window: the toolbar along the top of the content, a container
// below it down to a 20-point strip at the bottom.
struct ToolbarWindow {
    ToolbarWindow(const QString& guid, const QStringList& defaults, int width, int height = 300);
    ToolbarWindow(const QString& guid, const QStringList& defaults, ItemTable table, int width, int height);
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

QStringList GuidsOf(const std::vector<ToolbarToolRecord>& tools);

// Starts customising and lays the toolbar out as the next drawing would.
KLToolbarEditView* Customize(ToolbarWindow& w);
// A point of target as the widget that holds the mouse grab sees it.
QPoint Toward(const QWidget* source, const QWidget* target, QPointF point);
// Where a palette item is drawn, in the palette's coordinates.
QPoint PaletteToolPoint(const KLToolbarEditView& palette, const QString& guid);
QPoint DefaultSetPoint(const KLToolbarEditView& palette);
// A mouse drag as the platform delivers it while the button is held: the
// press, the moves and the release all go to the widget pressed (points in
// its coordinates), released at the last point of the path.
void Press(QWidget* source, QPoint at);
void MoveAlong(QWidget* source, const std::vector<QPoint>& path);
void Release(QWidget* source, QPoint at);
void DragAlong(QWidget* source, QPoint from, const std::vector<QPoint>& path);

}  // namespace toolbar_testing
