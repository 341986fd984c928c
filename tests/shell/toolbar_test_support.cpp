/*
 * Gives toolbar tests one static item table, a delegate that serves it and records the toolbar's
 * calls, and a window holding a real KLToolbarView. A test builds the window, then calls start(),
 * which hands over the delegate, shows the window and forces a layout. The two configuration
 * helpers share one settings key made from the guid.
 */
#include "toolbar_test_support.h"

#include "platform/user_defaults.h"
#include "shell/toolbar_config.h"

#include <QTest>

#include <iterator>

namespace toolbar_testing {

namespace {

// The action name is joined from literals, so ICON("C", "C", 3) yields "actC:" and guid cannot be
// a variable.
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

}  // namespace

const ToolbarItemRecord* TestItems() {
    return kItems;
}

uint64_t TestItemCount() {
    // The count follows the array, so a new row needs no change here.
    return std::size(kItems);
}

TestDelegate::TestDelegate(QString guid, QStringList defaults)
    : guid(std::move(guid)), defaults(std::move(defaults)) {}

// Adds one entry to each of three lists, so equal indexes belong to the same call. A sender that
// is no KLToolbarView is recorded with tag -1.
void TestDelegate::toolbarAction(const QString& actionName, QObject* sender) {
    actions << actionName;
    senders.push_back(sender);
    auto* toolbar = qobject_cast<KLToolbarView*>(sender);
    tagsDuringAction.push_back(toolbar ? toolbar->tag() : -1);
}

ToolbarWindow::ToolbarWindow(const QString& guid, const QStringList& defaults, int width, int height)
    : window(std::make_unique<QMainWindow>()), delegate(guid, defaults) {
    content = new QWidget;
    window->setCentralWidget(content);
    window->resize(width, height);
    toolbar = new KLToolbarView(content);
    toolbar->setGeometry(0, 0, width, 56);
    container = new QWidget(content);
    // A 300-high window gives the container 224, from y 56 to 280.
    container->setGeometry(0, 56, width, height - 56 - 20);
    toolbar->setContainerView(container);
}

void ToolbarWindow::start() {
    toolbar->awakeFromNib(&delegate);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        return;
    }
    // Keeps the event loop running for 30 ms, so work the toolbar has put off to a later turn can
    // happen before the layout is forced.
    QTest::qWait(30);
    toolbar->layoutIfNeeded();
}

void StoreConfiguration(const QString& guid, const QVariantMap& entry) {
    KLUserDefaults::standard().setValue(ToolbarPrefKey(guid), entry);
}

QVariantMap StoredConfiguration(const QString& guid) {
    return KLUserDefaults::standard().dictionary(ToolbarPrefKey(guid));
}

}  // namespace toolbar_testing
