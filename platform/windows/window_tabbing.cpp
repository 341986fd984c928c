#include "platform/windows/window_tabbing.h"

#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "platform/windows/window_order.h"
#include "platform/windows/window_tab_strip.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QToolBar>
#include <QVariant>

namespace window_tabbing {
namespace {

constexpr char kIdentifierProperty[] = "kl.tabbingIdentifier";
constexpr char kModeProperty[] = "kl.tabbingMode";
constexpr char kGroupProperty[] = "kl.tabGroup";
constexpr char kStripName[] = "kl.windowTabStrip";

TabbingPreference g_preference = TabbingPreference::Manual;

QToolBar* StripOf(const QMainWindow* window) {
    return window->findChild<QToolBar*>(QLatin1String(kStripName), Qt::FindDirectChildrenOnly);
}

// Who keeps the groups for the next launch hears of each change.
void TellGroupsChanged() {
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kWindowTabsChange));
}

bool TabsWhenShown(const QMainWindow* window, const QMainWindow* host) {
    switch (tabbingMode(window)) {
        case TabbingMode::Preferred:
            return true;
        case TabbingMode::Disallowed:
            return false;
        case TabbingMode::Automatic:
            break;
    }
    switch (g_preference) {
        case TabbingPreference::Always:
            return true;
        case TabbingPreference::InFullScreen:
            return host->isFullScreen();
        case TabbingPreference::Manual:
            break;
    }
    return false;
}

// The shown windows modal to the window, as a sheet is.
QList<QWidget*> SheetsOf(const QMainWindow* window) {
    QList<QWidget*> sheets;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowModality() == Qt::WindowModal && top->parentWidget() &&
            top->parentWidget()->window() == window) {
            sheets.append(top);
        }
    }
    return sheets;
}

// Raises and activates the window, or the sheet over it that takes its keys.
void OrderFront(QMainWindow* window) {
    window->raise();
    const QList<QWidget*> sheets = SheetsOf(window);
    for (QWidget* sheet : sheets) {
        sheet->raise();
    }
    (sheets.isEmpty() ? static_cast<QWidget*>(window) : sheets.last())->activateWindow();
}

QMainWindow* FrontmostWindowToTabWith(const QMainWindow* window) {
    const QString identifier = tabbingIdentifier(window);
    for (QWidget* candidate : window_order::frontToBack()) {
        auto* other = qobject_cast<QMainWindow*>(candidate);
        if (other && other != window && tabbingIdentifier(other) == identifier) {
            return other;
        }
    }
    return nullptr;
}

// Does for a window being shown what the system's automatic tabbing does.
class ShowWatcher : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QMainWindow*>(watched);
        if (event->type() == QEvent::Show && window && window->isWindow() && !tabGroup(window)) {
            QMainWindow* host = FrontmostWindowToTabWith(window);
            if (host && TabsWhenShown(window, host)) {
                addTabbedWindowAtEnd(host, window);
            }
        }
        return false;
    }
};

void WatchShowing(QMainWindow* window) {
    static ShowWatcher* watcher = new ShowWatcher;
    window_order::startTracking();
    window->removeEventFilter(watcher);
    window->installEventFilter(watcher);
}

}  // namespace

TabbingPreference userTabbingPreference() {
    return g_preference;
}
void setUserTabbingPreference(TabbingPreference preference) {
    g_preference = preference;
}

QString tabbingIdentifier(const QMainWindow* window) {
    if (!window) {
        return {};
    }
    const QString identifier = window->property(kIdentifierProperty).toString();
    return identifier.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : identifier;
}

void setTabbingIdentifier(QMainWindow* window, const QString& identifier) {
    if (window) {
        window->setProperty(kIdentifierProperty, identifier);
        WatchShowing(window);
    }
}

TabbingMode tabbingMode(const QMainWindow* window) {
    return window ? static_cast<TabbingMode>(window->property(kModeProperty).toInt())
                  : TabbingMode::Automatic;
}

void setTabbingMode(QMainWindow* window, TabbingMode mode) {
    if (window) {
        window->setProperty(kModeProperty, static_cast<int>(mode));
        WatchShowing(window);
    }
}

TabGroup* tabGroup(const QMainWindow* window) {
    return window ? qobject_cast<TabGroup*>(window->property(kGroupProperty).value<QObject*>()) : nullptr;
}

QList<QMainWindow*> tabbedWindows(const QMainWindow* window) {
    TabGroup* group = tabGroup(window);
    return group ? group->windows() : QList<QMainWindow*>();
}

int tabStripHeight() {
    // Measured once on a strip of two tabs, as the style draws them.
    static const int height = [] {
        QToolBar probe;
        probe.setMovable(false);
        auto* tabs = new WindowTabStrip(&probe);
        tabs->setTabs({QStringLiteral("A"), QStringLiteral("B")}, 0);
        probe.addWidget(tabs);
        return probe.sizeHint().height();
    }();
    return height;
}

QString displayedTitle(const QMainWindow* window) {
    if (!window) {
        return {};
    }
    QString title = window->windowTitle();
    title.replace(QLatin1String("[*]"), window->isWindowModified() ? QStringLiteral("*") : QString());
    return title;
}

void makeKeyAndOrderFront(QMainWindow* window) {
    if (!window) {
        return;
    }
    if (TabGroup* group = tabGroup(window)) {
        group->selectWindow(window);
    }
    // Raising a minimised window leaves it minimised: it comes back as it
    // was, maximised or not.
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    OrderFront(window);
}

void addTabbedWindow(QMainWindow* host, QMainWindow* window, Placement placement) {
    if (!host || !window || host == window) {
        return;
    }
    if (TabGroup* old = tabGroup(window)) {
        old->removeWindow(window);
    }
    TabGroup* group = tabGroup(host);
    if (!group) {
        // The group deletes itself once no window is left in it.
        group = new TabGroup;
        group->insertWindow(host, 0);
        group->selected_ = host;
    }
    const int hostIndex = group->indexOf(host);
    group->insertWindow(window, placement == Placement::Above ? hostIndex + 1 : hostIndex);
    group->selectWindow(window);
}

void addTabbedWindowAtEnd(QMainWindow* host, QMainWindow* window) {
    const QList<QMainWindow*> group = tabbedWindows(host);
    QMainWindow* last = group.isEmpty() ? host : group.last();
    addTabbedWindow(last == window ? host : last, window, Placement::Above);
}

bool showNeighbourTab(const QMainWindow* window, int steps) {
    TabGroup* group = tabGroup(window);
    QMainWindow* neighbour = group ? group->neighbourOfSelected(steps) : nullptr;
    if (!neighbour) {
        return false;
    }
    if (group->chooseWindow(neighbour)) {
        makeKeyAndOrderFront(neighbour);
    }
    return true;
}

TabGroup::TabGroup(QObject* parent) : QObject(parent) {}

QList<QMainWindow*> TabGroup::windows() const {
    QList<QMainWindow*> list;
    for (const QPointer<QObject>& w : windows_) {
        if (w) {
            list.append(static_cast<QMainWindow*>(w.data()));
        }
    }
    return list;
}

QMainWindow* TabGroup::selectedWindow() const {
    return static_cast<QMainWindow*>(selected_.data());
}

QMainWindow* TabGroup::neighbourOfSelected(int steps) const {
    const QList<QMainWindow*> list = windows();
    const int count = static_cast<int>(list.size());
    const int current = static_cast<int>(list.indexOf(selectedWindow()));
    if (count < 2 || current < 0) {
        return nullptr;
    }
    return list.value(((current + steps) % count + count) % count);
}

int TabGroup::indexOf(const QObject* window) const {
    for (int i = 0; i < windows_.size(); ++i) {
        if (windows_[i] == window) {
            return i;
        }
    }
    return -1;
}

void TabGroup::insertWindow(QMainWindow* window, int index) {
    windows_.insert(qBound(0, index, static_cast<int>(windows_.size())), window);
    window->setProperty(kGroupProperty, QVariant::fromValue<QObject*>(this));
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, &TabGroup::pruneDestroyed, Qt::UniqueConnection);
    attachStrip(window);
    refreshStrips();
    TellGroupsChanged();
}

QEvent::Type goingBehindEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void TabGroup::selectWindow(QMainWindow* window) {
    select(window, false);
}

bool TabGroup::chooseWindow(QMainWindow* window) {
    return select(window, true);
}

bool TabGroup::select(QMainWindow* window, bool mayStay) {
    if (indexOf(window) < 0) {
        return false;
    }
    QMainWindow* previous = selectedWindow();
    if (previous && previous != window && !tellGoingBehind(previous, window, mayStay)) {
        return selectedWindow() == window;
    }
    selected_ = window;
    switching_ = true;
    if (previous && previous != window) {
        rememberFocus(previous);
        hideSheets(previous);
        window->setGeometry(previous->geometry());
        if (previous->isVisible()) {
            window->show();
        }
        previous->hide();
    }
    switching_ = false;
    restoreFocus(window);
    showSheets(window);
    OrderFront(window);
    refreshStrips();
    return true;
}

// A strip clicked has marked the chosen tab already: while the shown tab is
// told, and may show the user a question over itself, the strips mark it.
// A change of tab asked for meanwhile is made at once, without telling.
bool TabGroup::tellGoingBehind(QMainWindow* shown, QMainWindow* next, bool mayStay) {
    if (tellingTabBehind_) {
        return true;
    }
    const QPointer<TabGroup> self(this);
    const QPointer<QMainWindow> guardedNext(next);
    tellingTabBehind_ = true;
    refreshStrips();
    GoingBehindEvent goingBehind(mayStay);
    QCoreApplication::sendEvent(shown, &goingBehind);
    if (!self) {
        return false;
    }
    tellingTabBehind_ = false;
    const bool stays = mayStay && !goingBehind.isAccepted();
    return !stays && guardedNext && indexOf(guardedNext) >= 0 && selectedWindow() == shown;
}

void TabGroup::rememberFocus(QMainWindow* window) {
    focusBehind_.insert(window, window->focusWidget());
}

// The window system may still activate a tab after it went behind, as it
// was asked to before; Qt then moves that hidden window's keyboard focus to
// the first widget of its focus chain. The tab comes forward with the focus
// it had, as any window is activated.
// A tab's sheets go behind with it and come forward with it: a sheet left
// over another tab would ask about a document not shown, and its own tab
// would come back blocked by a question it no longer shows.
void TabGroup::hideSheets(QMainWindow* window) {
    QList<QPointer<QWidget>> hidden;
    for (QWidget* sheet : SheetsOf(window)) {
        sheet->hide();
        hidden.append(sheet);
    }
    if (!hidden.isEmpty()) {
        sheetsBehind_.insert(window, hidden);
    }
}

void TabGroup::showSheets(QMainWindow* window) {
    for (const QPointer<QWidget>& sheet : sheetsBehind_.take(window)) {
        if (sheet) {
            sheet->show();
        }
    }
}

void TabGroup::restoreFocus(QMainWindow* window) {
    const QPointer<QWidget> focus = focusBehind_.take(window);
    if (focus && focus->window() == window && focus->isEnabled() && focus->isVisibleTo(window)) {
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TabGroup::pruneDestroyed(QObject* gone) {
    // QWidget announces its end before its pointers are cleared.
    windows_.removeIf([gone](const QPointer<QObject>& w) { return !w || w.data() == gone; });
    focusBehind_.remove(gone);
    sheetsBehind_.remove(gone);
    if (selected_.data() == gone) {
        selected_ = nullptr;
    }
    const QList<QMainWindow*> rest = windows();
    if (!selected_ && !rest.isEmpty()) {
        selected_ = rest.first();
    }
    if (rest.size() == 1) {
        removeWindow(rest.first());
    } else if (rest.isEmpty()) {
        deleteLater();
    } else {
        refreshStrips();
    }
}

void TabGroup::removeWindow(QMainWindow* window) {
    leave(window, window->isVisible());
}

// With handOver the window's neighbour takes its frame and is shown in its
// place: the window is going, or goes on as a window of its own.
void TabGroup::leave(QWidget* window, bool handOver) {
    const int index = indexOf(window);
    if (index < 0) {
        return;
    }
    const QRect frame = window->geometry();
    windows_.removeAt(index);
    focusBehind_.remove(window);
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window); mainWindow && window->isVisible()) {
        showSheets(mainWindow);
    }
    sheetsBehind_.remove(window);
    window->removeEventFilter(this);
    disconnect(window, &QObject::destroyed, this, nullptr);
    window->setProperty(kGroupProperty, QVariant());
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window)) {
        detachStrip(mainWindow);
    }
    TellGroupsChanged();
    const QList<QMainWindow*> rest = windows();
    if (selected_ == window || !selected_) {
        selected_ = rest.isEmpty() ? nullptr : rest.value(qMin(index, static_cast<int>(rest.size()) - 1));
        if (QMainWindow* next = selectedWindow(); next && handOver) {
            next->setGeometry(frame);
            next->show();
            restoreFocus(next);
            showSheets(next);
            OrderFront(next);
        }
    }
    if (rest.size() == 1) {
        removeWindow(rest.first());
        return;
    }
    if (rest.isEmpty()) {
        deleteLater();
        return;
    }
    refreshStrips();
}

bool TabGroup::eventFilter(QObject* watched, QEvent* event) {
    if (switching_ || indexOf(watched) < 0) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::Hide:
            // The shown tab was closed, hidden or is being deleted: the tab
            // beside it takes its place, so the group never ends up with no
            // window shown. The desktop's minimising is spontaneous.
            if (!event->spontaneous() && watched == selected_) {
                leave(static_cast<QWidget*>(watched), true);
            }
            break;
        case QEvent::WindowTitleChange:
        case QEvent::ModifiedChange:
            refreshStrips();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void TabGroup::attachStrip(QMainWindow* window) {
    if (StripOf(window)) {
        return;
    }
    auto* strip = new QToolBar(window);
    strip->setObjectName(QLatin1String(kStripName));
    strip->setMovable(false);
    strip->setFloatable(false);
    strip->setFixedHeight(tabStripHeight());
    auto* tabs = new WindowTabStrip(strip);
    strip->addWidget(tabs);
    window->addToolBarBreak(Qt::TopToolBarArea);
    window->addToolBar(Qt::TopToolBarArea, strip);
    connect(tabs, &WindowTabStrip::tabChosen, this, [this](int index) {
        if (QMainWindow* chosen = windows().value(index)) {
            chooseWindow(chosen);
        }
    });
    connect(tabs, &WindowTabStrip::tabCloseAsked, this, [this](int index) {
        if (QMainWindow* closing = windows().value(index)) {
            closeTab(closing);
        }
    });
    connect(tabs, &WindowTabStrip::tabMoved, this, &TabGroup::moveTab);
}

// As the window's own close would: its owner may ask first and keep it.
void TabGroup::closeTab(QMainWindow* window) {
    const QPointer<QMainWindow> closing(window);
    if (window->close() && closing) {
        removeWindow(closing);
    }
}

void TabGroup::moveTab(int from, int to) {
    // The strips count the windows that are there.
    windows_.removeIf([](const QPointer<QObject>& w) { return !w; });
    const int count = static_cast<int>(windows_.size());
    if (from < 0 || to < 0 || from >= count || to >= count || from == to) {
        return;
    }
    windows_.move(from, to);
    refreshStrips();
    TellGroupsChanged();
}

void TabGroup::detachStrip(QMainWindow* window) {
    if (QToolBar* strip = StripOf(window)) {
        window->removeToolBarBreak(strip);
        window->removeToolBar(strip);
        strip->hide();
        strip->setParent(nullptr);
        strip->deleteLater();
    }
}

void TabGroup::refreshStrips() {
    const QList<QMainWindow*> list = windows();
    QStringList titles;
    QList<bool> changed;
    for (QMainWindow* member : list) {
        titles.append(displayedTitle(member));
        changed.append(member->isWindowModified() && member->windowTitle().contains(QLatin1String("[*]")));
    }
    const int current = static_cast<int>(list.indexOf(selectedWindow()));
    for (QMainWindow* window : list) {
        QToolBar* strip = StripOf(window);
        if (auto* tabs = strip ? strip->findChild<WindowTabStrip*>() : nullptr) {
            tabs->setTabs(titles, current, changed);
        }
    }
}

}  // namespace window_tabbing
