/*
 * Rebuilds groups of tabbed windows from saved records and gathers new records to save. After
 * loadWindowTabDicts, an opening file is looked up with tabDictForFile; assignWindow then stores
 * the first window's tabbing identifier in the record, so later files of that group find it and
 * join, and restoreFrontmostTabbedWindows brings the active tabs forward and empties the list. For
 * saving, prepareToSaveState must come first, then registerWindowTab for the windows, then
 * saveStateToPrefs. Both directions use the one optional list windowTabDicts_; while it is unset,
 * lookups find no record and registrations do nothing.
 */
#include "shell/documents/window_tab_manager.h"

#include "foundation/files/file_helpers.h"
#include "foundation/strings/string_helpers.h"
#include "platform/base/rect_text.h"
#include "platform/settings/user_defaults.h"
#include "platform/windows/window_order.h"
#include "platform/windows/window_tabbing.h"
#include "shell/documents/document_app_hooks.h"
#include "shell/documents/document_window_controller.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>

namespace {

constexpr char kTabKey[] = "tab";
constexpr char kGroupKey[] = "group";
constexpr char kPathsKey[] = "paths";
constexpr char kFrameKey[] = "frame";
constexpr char kActiveKey[] = "active";
constexpr char kAllowTabbingTimer[] = "kl.allowTabbingTimer";
constexpr int kAllowTabbingDelayMs = 1000;
constexpr int kFrontTabDelayMs = 750;

bool OptionHeld() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
}

bool Launching() {
    KLDocumentAppHooks* hooks = DocumentAppHooks();
    return hooks && hooks->launching();
}

QMainWindow* WindowForFile(const QString& path) {
    KLDocumentAppHooks* hooks = DocumentAppHooks();
    return hooks ? hooks->windowForFile(path) : nullptr;
}

// A window standing alone is a group of its own.
qint64 GroupIdentity(const QMainWindow* window) {
    window_tabbing::TabGroup* group = window_tabbing::tabGroup(window);
    return group ? qint64(quintptr(group)) : qint64(quintptr(window));
}

QStringList PathsOf(const QVariantMap& record) {
    return record.value(QLatin1String(kPathsKey)).toStringList();
}

// The window's strip will show when it is a tab already or when another
// file of its saved group is there to join it.
bool StripWillShow(const QMainWindow* window, const QVariantMap& record, const QString& path) {
    if (window_tabbing::tabGroup(window)) {
        return true;
    }
    const QStringList members = PathsOf(record);
    for (const QString& member : members) {
        // The file's own path does not count: a record listing only that file brings no strip.
        if (member != path && ItemExistsAtPath(member)) {
            return true;
        }
    }
    return false;
}

}  // namespace

KLWindowTabManager& KLWindowTabManager::sharedInstance() {
    static KLWindowTabManager* manager = new KLWindowTabManager;
    return *manager;
}

KLWindowTabManager::KLWindowTabManager() : controllerClass_(&KLDocumentWC::staticMetaObject) {
    // The methods below search windows through window_order::frontToBack(), so tracking starts
    // before any of them can run.
    window_order::startTracking();
}

bool KLWindowTabManager::canTabWindows() const {
    // Zero leaves the choice to the user's preference, 2 turns tabbing on, and another value turns
    // it off.
    if (tabOverride_ != 0) {
        return tabOverride_ == 2;
    }
    const window_tabbing::TabbingPreference preference = window_tabbing::userTabbingPreference();
    return preference == window_tabbing::TabbingPreference::Always ||
           preference == window_tabbing::TabbingPreference::InFullScreen;
}

bool KLWindowTabManager::shouldTabWithWindow(const QMainWindow* window) const {
    // Alt turns an override around: at 2 it gives false, at 1 true. While launching it is ignored,
    // so a key held then does not change how windows are grouped.
    const bool option = OptionHeld() && !Launching();
    if (tabOverride_ == 2) {
        return !option;
    }
    if (tabOverride_ != 0) {
        return option;
    }
    switch (window_tabbing::userTabbingPreference()) {
        case window_tabbing::TabbingPreference::Always:
            return !option;
        case window_tabbing::TabbingPreference::InFullScreen:
            // Alt only prevents a tab here; for a window that is not full screen the answer is
            // false with or without it.
            return !option && window && window->isFullScreen();
        case window_tabbing::TabbingPreference::Manual:
            break;
    }
    return option;
}

bool KLWindowTabManager::isDocumentWindow(const QMainWindow* window) const {
    const KLDocumentWC* controller = KLDocumentWC::controllerOfWindow(window);
    // Subclasses of controllerClass_ count too; while it is null, no window does.
    return controller && controllerClass_ && controller->metaObject()->inherits(controllerClass_);
}

QString KLWindowTabManager::documentPath(const QMainWindow* window) const {
    const KLDocumentWC* controller = KLDocumentWC::controllerOfWindow(window);
    return controller ? controller->filePath() : QString();
}

QString KLWindowTabManager::mainWindowTabIdentifier(bool* ok) const {
    // Only the frontmost document window is asked. Its identifier is returned even when `ok` is
    // false, so callers must check `ok`.
    for (QWidget* widget : window_order::frontToBack()) {
        auto* window = qobject_cast<QMainWindow*>(widget);
        if (isDocumentWindow(window)) {
            *ok = shouldTabWithWindow(window);
            return window_tabbing::tabbingIdentifier(window);
        }
    }
    *ok = false;
    return {};
}

void KLWindowTabManager::setTabIdentifier(const QString& identifier, QMainWindow* window) {
    if (!window) {
        return;
    }
    // An identifier makes the window prefer tabs; an empty one bars it from them for 1000 ms,
    // after which the app's hook is asked to allow them.
    if (!identifier.isEmpty()) {
        window_tabbing::setTabbingIdentifier(window, identifier);
        window_tabbing::setTabbingMode(window, window_tabbing::TabbingMode::Preferred);
        return;
    }
    window_tabbing::setTabbingMode(window, window_tabbing::TabbingMode::Disallowed);
    // A timer still waiting from an earlier call goes first, so the hook runs once, counted from
    // the latest call.
    cancelAllowTabbing(window);
    auto* timer = new QTimer(window);
    timer->setObjectName(QLatin1String(kAllowTabbingTimer));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer] {
        // The timer is emitting the signal that runs this, so it can't be deleted outright. As the
        // window's child it also goes when the window does.
        timer->deleteLater();
        if (KLDocumentAppHooks* hooks = DocumentAppHooks()) {
            hooks->allowTabbing(window);
        }
    });
    timer->start(kAllowTabbingDelayMs);
}

void KLWindowTabManager::cancelAllowTabbing(QMainWindow* window) {
    if (!window) {
        return;
    }
    const auto timers =
        window->findChildren<QTimer*>(QLatin1String(kAllowTabbingTimer), Qt::FindDirectChildrenOnly);
    for (QTimer* timer : timers) {
        delete timer;
    }
}

bool KLWindowTabManager::isAllowTabbingPending(const QMainWindow* window) const {
    if (!window) {
        return false;
    }
    const auto timers =
        window->findChildren<QTimer*>(QLatin1String(kAllowTabbingTimer), Qt::FindDirectChildrenOnly);
    // A single-shot timer that has fired is no longer active, though it stays a child until
    // deleteLater() takes effect.
    return std::any_of(timers.begin(), timers.end(), [](const QTimer* timer) { return timer->isActive(); });
}

void KLWindowTabManager::forceWindow(QMainWindow* window, const QString& identifier) {
    // Acts only while tabbing is off and the window stands alone; the frontmost other window with
    // the identifier becomes its host.
    if (!window || canTabWindows() || window_tabbing::tabGroup(window)) {
        return;
    }
    for (QWidget* widget : window_order::frontToBack()) {
        auto* other = qobject_cast<QMainWindow*>(widget);
        if (other && other != window && window_tabbing::tabbingIdentifier(other) == identifier) {
            window_tabbing::addTabbedWindowAtEnd(other, window);
            return;
        }
    }
}

// The returned pointer leads into windowTabDicts_, so it is good only until that list changes.
// With no record, `tabIdentifier` gets the front document window's identifier, or is empty if a
// new window should not join it.
QVariantMap* KLWindowTabManager::tabDictForFile(const QString& path, QString* tabIdentifier) {
    if (windowTabDicts_) {
        for (QVariantMap& record : *windowTabDicts_) {
            if (PathsOf(record).contains(path)) {
                *tabIdentifier = record.value(QLatin1String(kTabKey)).toString();
                return &record;
            }
        }
    }
    bool ok = false;
    const QString identifier = mainWindowTabIdentifier(&ok);
    *tabIdentifier = ok ? identifier : QString();
    return nullptr;
}

void KLWindowTabManager::assignWindow(QMainWindow* window, QVariantMap* record, const QString& tabIdentifier,
                                      const QString& path) {
    if (!window || !record) {
        return;
    }
    if (tabIdentifier.isEmpty()) {
        // The first window of its group: the others open with its identifier.
        // Windows of one kind share an identifier, so a group to rebuild gets
        // one of its own, and its files join this window rather than another.
        if (PathsOf(*record).size() > 1) {
            window_tabbing::setTabbingIdentifier(window, guidString());
        }
        // From here on tabDictForFile gives this identifier for the group's other files: with
        // paths [a, b], opening a stores it, and opening b finds it and, if tabbing is on, goes on
        // to placeAmongOpenMembers.
        record->insert(QLatin1String(kTabKey), window_tabbing::tabbingIdentifier(window));
    } else if (canTabWindows()) {
        const QStringList paths = PathsOf(*record);
        const int64_t index = paths.indexOf(path);
        if (index >= 0) {
            placeAmongOpenMembers(window, paths, index);
        }
    }
    applySavedFrame(window, *record);
}

// Looks for the nearest open neighbour, earlier ones first, to keep the saved order. With [a, b,
// c, d], c at index 2 and only a and d open, b is passed over and c goes Above a; were only d
// open, c would go Below d.
void KLWindowTabManager::placeAmongOpenMembers(QMainWindow* window, const QStringList& paths, int64_t index) {
    for (int64_t i = index - 1; i >= 0; --i) {
        QMainWindow* host = WindowForFile(paths[i]);
        if (host && host != window) {
            window_tabbing::addTabbedWindow(host, window, window_tabbing::Placement::Above);
            return;
        }
    }
    for (int64_t i = index + 1; i < paths.size(); ++i) {
        QMainWindow* host = WindowForFile(paths[i]);
        if (host && host != window) {
            window_tabbing::addTabbedWindow(host, window, window_tabbing::Placement::Below);
            return;
        }
    }
}

void KLWindowTabManager::applySavedFrame(QMainWindow* window, const QVariantMap& record) {
    if (!record.contains(QLatin1String(kFrameKey))) {
        return;
    }
    QRect frame = RectFromString(record.value(QLatin1String(kFrameKey)).toString()).toRect();
    if (StripWillShow(window, record, documentPath(window))) {
        // The saved rectangle leaves out the strip. Moving only the top edge keeps the bottom
        // where it was: with a top of 100 and a strip 30 high, the top becomes 70.
        frame.setTop(frame.top() - window_tabbing::tabStripHeight());
    }
    window->setGeometry(frame);
}

QRect KLWindowTabManager::contentRectOfWindow(const QMainWindow* window) {
    QRect content = window->geometry();
    if (window_tabbing::tabGroup(window)) {
        // Undoes what applySavedFrame adds, 70 back to 100 for a strip of 30, so a window does not
        // grow with each save and restore.
        content.setTop(content.top() + window_tabbing::tabStripHeight());
    }
    return content;
}

void KLWindowTabManager::loadWindowTabDicts() {
    KLUserDefaults& defaults = KLUserDefaults::standard();
    if (!defaults.contains(QLatin1String(kWindowTabsKey))) {
        // The list stays unset if it was, which is not the same as empty: registerWindowTab does
        // nothing then.
        return;
    }
    QList<QVariantMap> records;
    // Read through a const list: a shared one would be copied, capacity and all.
    const QVariantList stored = defaults.array(QLatin1String(kWindowTabsKey));
    for (const QVariant& value : stored) {
        QVariantMap record = value.toMap();
        if (record.isEmpty()) {
            continue;
        }
        // Identifiers and group identities are valid for one run only.
        record.remove(QLatin1String(kTabKey));
        record.remove(QLatin1String(kGroupKey));
        records.append(record);
    }
    windowTabDicts_ = records;
}

void KLWindowTabManager::restoreFrontmostTabbedWindows() {
    if (!windowTabDicts_) {
        return;
    }
    for (const QVariantMap& record : *windowTabDicts_) {
        QMainWindow* window = WindowForFile(record.value(QLatin1String(kActiveKey)).toString());
        if (window) {
            // The window is the timer's context, so one destroyed within the 750 ms is not
            // touched.
            QTimer::singleShot(kFrontTabDelayMs, window,
                               [window] { window_tabbing::makeKeyAndOrderFront(window); });
        }
    }
    // Empties the list but keeps it set: files opened later match no old record, and
    // registerWindowTab still works.
    windowTabDicts_->clear();
}

void KLWindowTabManager::prepareToSaveState() {
    // Drops whatever was loaded, so old records aren't saved again; the list, empty but set, lets
    // registerWindowTab start collecting.
    windowTabDicts_ = QList<QVariantMap>();
}

void KLWindowTabManager::registerWindowTab(QMainWindow* window, const QString& path) {
    if (windowTabDicts_) {
        registerWindowTabIn(*windowTabDicts_, window, path);
    }
}

void KLWindowTabManager::registerWindowTabIn(QList<QVariantMap>& records, QMainWindow* window,
                                             const QString& path) const {
    if (path.isEmpty() || !window) {
        return;
    }
    const QString identifier = window_tabbing::tabbingIdentifier(window);
    if (identifier.isEmpty()) {
        return;
    }
    const qint64 identity = GroupIdentity(window);
    // Separate groups can share an identifier, so the group identity or a listed path must match
    // as well.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        // The first window of a group to be collected lists every tab; the
        // quit closes that tab, and the group may have dissolved by the time
        // the last of its windows comes.
        if (it->value(QLatin1String(kTabKey)).toString() == identifier &&
            (VariantToInteger(it->value(QLatin1String(kGroupKey))) == identity ||
             PathsOf(*it).contains(path))) {
            QStringList paths = PathsOf(*it);
            if (!paths.contains(path)) {
                paths.append(path);
                it->insert(QLatin1String(kPathsKey), paths);
            }
            return;
        }
    }
    records.append(newRecord(window, path));
}

QList<QVariantMap> KLWindowTabManager::groupsOf(
    const QList<std::pair<QMainWindow*, QString>>& windows) const {
    QList<QVariantMap> records;
    for (const auto& [window, path] : windows) {
        registerWindowTabIn(records, window, path);
    }
    return records;
}

QVariantMap KLWindowTabManager::newRecord(QMainWindow* window, const QString& path) const {
    const QList<QMainWindow*> tabbed = window_tabbing::tabbedWindows(window);
    // The frontmost document tab gives the frame and the active path; if none is found, the window
    // itself does.
    QMainWindow* front = window;
    for (QWidget* widget : window_order::frontToBack(true)) {
        auto* candidate = qobject_cast<QMainWindow*>(widget);
        if (candidate && tabbed.contains(candidate) && isDocumentWindow(candidate)) {
            front = candidate;
            break;
        }
    }
    QStringList paths;
    for (QMainWindow* member : tabbed) {
        // The caller's path stands for the window itself; other members are asked for theirs, and
        // those without one are left out.
        const QString memberPath = member == window ? path : documentPath(member);
        if (!memberPath.isEmpty()) {
            paths.append(memberPath);
        }
    }
    if (tabbed.isEmpty()) {
        paths.append(path);
    }
    QVariantMap record;
    record.insert(QLatin1String(kTabKey), window_tabbing::tabbingIdentifier(window));
    record.insert(QLatin1String(kGroupKey), GroupIdentity(window));
    record.insert(QLatin1String(kPathsKey), paths);
    record.insert(QLatin1String(kFrameKey), StringFromRect(contentRectOfWindow(front)));
    const QString activePath = front == window ? path : documentPath(front);
    if (!activePath.isEmpty()) {
        record.insert(QLatin1String(kActiveKey), activePath);
    }
    return record;
}

void KLWindowTabManager::saveStateToPrefs() {
    // With no list set this passes an empty one, which makes saveGroups remove the key.
    saveGroups(windowTabDicts_.value_or(QList<QVariantMap>()));
}

void KLWindowTabManager::saveGroups(const QList<QVariantMap>& groups) {
    KLUserDefaults& defaults = KLUserDefaults::standard();
    if (groups.isEmpty()) {
        // With the key gone, the next loadWindowTabDicts returns early instead of reading old
        // groups.
        defaults.remove(QLatin1String(kWindowTabsKey));
        return;
    }
    QVariantList records;
    for (const QVariantMap& record : groups) {
        records.append(record);
    }
    defaults.setValue(QLatin1String(kWindowTabsKey), records);
}
