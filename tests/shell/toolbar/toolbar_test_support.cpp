/*
 * Gives toolbar tests their fixtures: two static item tables, a delegate that records what the
 * toolbar tells it, and a window holding a real KLToolbarView. A table reaches the toolbar through
 * the delegate, which start() hands over before it shows the window and settles the layout. The
 * remaining helpers read and write the saved configuration under a key made from the guid, and
 * turn palette layout into widget points that QTest can press, drag and release.
 */
#include "toolbar_test_support.h"

#include "platform/settings/user_defaults.h"
#include "shell/toolbar/toolbar_config.h"
#include "shell/toolbar/toolbar_edit_view.h"

#include <QTest>

#include <iterator>

namespace toolbar_testing {

namespace {

// Adjacent string literals join, so guid must be a literal: ICON("A", "A", 1) gets the action
// "actA:".
#define ICON(guid, label, tag) \
    { guid, "Transfer", label, nullptr, "act" guid ":", nullptr, tag, {0, 0}, 0, 0, 0 }

const ToolbarItemRecord kItems[] = {
    {"NSToolbarSpaceItem", nullptr, nullptr, "Space", nullptr, nullptr, 0, {0, 0}, 0, 0, 0},
    {"NSToolbarFlexibleSpaceItem", nullptr, nullptr, "Flexible Space", nullptr, nullptr, 0, {0, 0}, 0, 0, 0},
    {"NSToolbarPrintItem", nullptr, "P", nullptr, "print:", "Print the register", 0, {0, 0}, 0, 0, 0},
    ICON("A", "A", 1),
    ICON("B", "B", 2),
    ICON("C", "C", 3),
    ICON("D", "D", 4),
    ICON("E", "E", 5),
    ICON("F", "F", 6),
    ICON("G", "G", 7),
    {"NOLABEL", "Reconcile", nullptr, "Palette Only", "nolabel:", nullptr, 8, {0, 0}, 0, 0, 0},
    {"LONG", "Everything", "Show All Transactions", nullptr, "long:", nullptr, 9, {0, 0}, 0, 0, 0},
    {"SEARCH", "NSSearchField", nullptr, "Search", "quickFind:", nullptr, 0, {1, 1}, 0, 0, 1},
    {"ACCOUNT", "KLToolbarSegments", "Account", nullptr, nullptr, nullptr, 1, {167, 21}, 1, 0, 0},
    {"BROKEN", "NoSuchImage", "Broken", nullptr, "broken:", nullptr, 0, {0, 0}, 0, 0, 0},
};

#undef ICON

// Each guid that RegisterDefaults() lists has a row here; dropping a row would leave the default
// set naming an item the table does not hold.
const ToolbarItemRecord kRegisterItems[] = {
    {"NSToolbarSpaceItem", nullptr, nullptr, "Space", nullptr, nullptr, 0, {0, 0}, 0, 0, 0},
    {"NSToolbarFlexibleSpaceItem", nullptr, nullptr, "Flexible Space", nullptr, nullptr, 0, {0, 0}, 0, 0, 0},
    {kAccountGuid, "KLToolbarSegments", "Account", nullptr, nullptr, nullptr, 1, {167, 21}, 1, 0, 0},
    {kHighlightGuid,
     "HighlightTool",
     "Highlight",
     nullptr,
     "highlight:",
     "Toggle highlight on selected transactions",
     0,
     {0, 0},
     0,
     0,
     0},
    {kReconcileGuid, "Reconcile", "Reconcile", nullptr, "reconcile:", nullptr, 0, {0, 0}, 0, 0, 0},
    {kSearchGuid, "NSSearchField", nullptr, "Search", "quickFind:", nullptr, 0, {1, 1}, 0, 0, 1},
    {kShowAllGuid, "Everything", "Show All", nullptr, "showAll:", nullptr, 0, {0, 0}, 0, 0, 0},
    {kTransferGuid, "Transfer", "Transfer", nullptr, "transfer:", nullptr, 0, {0, 0}, 0, 0, 0},
};

}  // namespace

const ToolbarItemRecord* TestItems() {
    return kItems;
}

uint64_t TestItemCount() {
    return std::size(kItems);
}

ItemTable RegisterItems() {
    return {kRegisterItems, std::size(kRegisterItems)};
}

// The flexible space appears twice, so the list has eight entries but only seven different guids.
QStringList RegisterDefaults() {
    return {kAccountGuid,   "NSToolbarFlexibleSpaceItem", kShowAllGuid, kReconcileGuid, kTransferGuid,
            kHighlightGuid, "NSToolbarFlexibleSpaceItem", kSearchGuid};
}

// Inside the parentheses each name is the parameter, which hides the member. The table is copied
// as a pointer and a count, so its records must outlive the delegate.
TestDelegate::TestDelegate(QString guid, QStringList defaults, ItemTable table)
    : guid(std::move(guid)), defaults(std::move(defaults)), table(table) {}

// Samples the palette's state during the call, because it may have changed by the time a test
// looks.
void TestDelegate::customizationWillBeginForToolbar(KLToolbarView* toolbar) {
    customizationBegan.push_back(KLToolbarEditView::isCustomizingOver(toolbar));
}

void TestDelegate::customizationDidEndForToolbar(KLToolbarView* toolbar) {
    customizationEnded.push_back(KLToolbarEditView::isCustomizingOver(toolbar));
}

// The three lists grow together, so one index describes one call. The tag is read now because it
// may differ after the action; -1 marks a sender that is null or no KLToolbarView.
void TestDelegate::toolbarAction(const QString& actionName, QObject* sender) {
    actions << actionName;
    senders.push_back(sender);
    auto* toolbar = qobject_cast<KLToolbarView*>(sender);
    tagsDuringAction.push_back(toolbar ? toolbar->tag() : -1);
}

std::vector<KLSegmentTab> TestDelegate::tabsForSegments(KLToolbarSegments*) {
    return {QStringLiteral("Checking"), QStringLiteral("Savings")};
}

ToolbarWindow::ToolbarWindow(const QString& guid, const QStringList& defaults, int width, int height)
    : ToolbarWindow(guid, defaults, {TestItems(), TestItemCount()}, width, height) {}

// Qt's parent chain owns the widgets: destroying window also deletes content, toolbar and
// container, so the raw pointers must not be deleted separately.
ToolbarWindow::ToolbarWindow(const QString& guid, const QStringList& defaults, ItemTable table, int width,
                             int height)
    : window(std::make_unique<QMainWindow>()), delegate(guid, defaults, table) {
    content = new QWidget;
    window->setCentralWidget(content);
    window->resize(width, height);
    toolbar = new KLToolbarView(content);
    toolbar->setGeometry(0, 0, width, 56);
    container = new QWidget(content);
    // For a height of 300 the container is 300 - 56 - 20 = 224 high and ends at 280.
    container->setGeometry(0, 56, width, height - 56 - 20);
    toolbar->setContainerView(container);
}

void ToolbarWindow::start() {
    toolbar->awakeFromNib(&delegate);
    window->show();
    // A window that is not exposed in time ends start() here, with neither the wait nor the layout
    // done.
    if (!QTest::qWaitForWindowExposed(window.get())) {
        return;
    }
    // The saved height is applied on a later turn of the loop.
    (void)QTest::qWaitFor([&] { return !toolbar->isHeightPending(); });
    toolbar->layoutIfNeeded();
}

void StoreConfiguration(const QString& guid, const QVariantMap& entry) {
    KLUserDefaults::standard().setValue(ToolbarPrefKey(guid), entry);
}

QVariantMap StoredConfiguration(const QString& guid) {
    return KLUserDefaults::standard().dictionary(ToolbarPrefKey(guid));
}

// Keeps the order of the tools, duplicates included. Each tool's item is dereferenced, so it must
// not be null.
QStringList GuidsOf(const std::vector<ToolbarToolRecord>& tools) {
    QStringList guids;
    for (const ToolbarToolRecord& tool : tools) {
        guids << QString::fromUtf8(tool.item->guid);
    }
    return guids;
}

KLToolbarEditView* Customize(ToolbarWindow& w) {
    w.toolbar->customizeToolbar();
    w.toolbar->layoutIfNeeded();
    return w.toolbar->customizingView();
}

// Goes through screen coordinates, so the two widgets need not be related. With source at (90, 20)
// and target at (100, 50) on screen, point (5, 5) becomes (105, 55) and then (15, 35).
QPoint Toward(const QWidget* source, const QWidget* target, QPointF point) {
    return source->mapFromGlobal(target->mapToGlobal(point)).toPoint();
}

// Tool rectangles count from the item area's corner, and that area is shifted by the panel's x
// only. With the panel at x 40, the area at (10, 30) and a tool centred on (16, 20), the result is
// (66, 50). An unknown guid gives (0, 0).
QPoint PaletteToolPoint(const KLToolbarEditView& palette, const QString& guid) {
    const QPointF origin = palette.panelRect(KLToolbarEditView::kItemArea).topLeft() +
                           QPointF(palette.panelRect(KLToolbarEditView::kPanel).x(), 0);
    for (const ToolbarToolRecord& tool : palette.tools()) {
        if (ItemGuidEquals(tool.item, guid)) {
            return (origin + tool.rect.center()).toPoint();
        }
    }
    return {};
}

// Aims 4 points inside the box's corner, to hit the box and not its edge. A panel at x 40 and a
// box at (10, 200) give (54, 204).
QPoint DefaultSetPoint(const KLToolbarEditView& palette) {
    const QRectF box = palette.panelRect(KLToolbarEditView::kDefaultSetBox)
                           .translated(palette.panelRect(KLToolbarEditView::kPanel).x(), 0);
    return (box.topLeft() + QPointF(4, 4)).toPoint();
}

void Press(QWidget* source, QPoint at) {
    QTest::mousePress(source, Qt::LeftButton, {}, at);
}

// The moves name no button, so they amount to a drag only between Press() and Release().
void MoveAlong(QWidget* source, const std::vector<QPoint>& path) {
    for (const QPoint& point : path) {
        QTest::mouseMove(source, point);
    }
}

void Release(QWidget* source, QPoint at) {
    QTest::mouseRelease(source, Qt::LeftButton, {}, at);
}

void DragAlong(QWidget* source, QPoint from, const std::vector<QPoint>& path) {
    Press(source, from);
    MoveAlong(source, path);
    // An empty path makes this a plain click at from; back() may not be called on an empty vector.
    Release(source, path.empty() ? from : path.back());
}

}  // namespace toolbar_testing
