#pragma once

#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QMainWindow;
class QToolBar;

// Window tabs for top-level windows: the windows of one group share one
// frame, only the selected one is shown, and each carries a tab strip.
namespace window_tabbing {

enum class TabbingMode { Automatic = 0, Preferred = 1, Disallowed = 2 };
enum class TabbingPreference { Manual = 0, Always = 1, InFullScreen = 2 };
enum class Placement { Above, Below };

// The user's "prefer tabs" choice; Manual unless set.
TabbingPreference userTabbingPreference();
void setUserTabbingPreference(TabbingPreference preference);

// A window that was given no identifier has its class name, so windows of
// one kind can tab together.
QString tabbingIdentifier(const QMainWindow* window);
// Both setters also let the window join a group when it is shown: with mode
// Preferred, or Automatic while the user's preference is Always (or In Full
// Screen over a full-screen window), it becomes a tab after the frontmost
// shown window of the same identifier; Disallowed keeps it alone.
void setTabbingIdentifier(QMainWindow* window, const QString& identifier);
TabbingMode tabbingMode(const QMainWindow* window);
void setTabbingMode(QMainWindow* window, TabbingMode mode);

class TabGroup;
// The group of a window, or null when it stands alone.
TabGroup* tabGroup(const QMainWindow* window);
// The windows of the window's group in tab order; empty when it stands alone.
QList<QMainWindow*> tabbedWindows(const QMainWindow* window);
// Makes `window` a tab of `host`'s group, placed after (Above) or before
// (Below) the host, and selects it.
void addTabbedWindow(QMainWindow* host, QMainWindow* window, Placement placement);
// Makes `window` the last tab of `host`'s group and selects it: a new tab
// stands after those opened before it, whichever of them is shown.
void addTabbedWindowAtEnd(QMainWindow* host, QMainWindow* window);
// Shows the tab `steps` places after the window's (before it when
// negative), wrapping at both ends; NO when the window stands alone.
bool showNeighbourTab(const QMainWindow* window, int steps);
// Height of the tab strip a window of a group shows.
int tabStripHeight();
// The window's title as shown, its "[*]" placeholder resolved.
QString displayedTitle(const QMainWindow* window);
// Makes the window the selected tab of its group, brings it back when it is
// minimised, raises and activates it.
void makeKeyAndOrderFront(QMainWindow* window);
// Sent to the shown tab of a group before another tab of the group takes its
// place, while it is still in front and marked in the strips: its owner ends
// what is being typed there, and may ask or tell the user first. The change
// of tab waits until the event has been handled.
QEvent::Type goingBehindEventType();

// The event of that type. Where the user chose the other tab (its strip, the
// keys that step through the tabs), the shown tab may stay: ignoring the
// event keeps it in front, and the change is called off.
class GoingBehindEvent : public QEvent {
  public:
    explicit GoingBehindEvent(bool mayStay) : QEvent(goingBehindEventType()), mayStay_(mayStay) {}
    bool mayStay() const { return mayStay_; }

  private:
    bool mayStay_;
};

class TabGroup : public QObject {
    Q_OBJECT
  public:
    QList<QMainWindow*> windows() const;
    QMainWindow* selectedWindow() const;
    void selectWindow(QMainWindow* window);
    // The change of tab the user asked for, which the shown tab may call
    // off; YES when the window is the shown tab afterwards.
    bool chooseWindow(QMainWindow* window);
    // The tab `steps` places from the selected one, wrapping at both ends.
    QMainWindow* neighbourOfSelected(int steps) const;
    // Leaves the group; a group left with one window dissolves. When the
    // window was the shown tab, the tab beside it (after it, or before it
    // when it was the last) is shown in its frame too. The owner of a window
    // closed while it was not the shown tab calls this: a hidden window's
    // close cannot be told from outside.
    void removeWindow(QMainWindow* window);

  private:
    friend void addTabbedWindow(QMainWindow*, QMainWindow*, Placement);
    explicit TabGroup(QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void insertWindow(QMainWindow* window, int index);
    void refreshStrips();
    void pruneDestroyed(QObject* gone);
    void attachStrip(QMainWindow* window);
    void detachStrip(QMainWindow* window);
    void closeTab(QMainWindow* window);
    void moveTab(int from, int to);
    void leave(QWidget* window, bool handOver);
    int indexOf(const QObject* window) const;
    void rememberFocus(QMainWindow* window);
    void restoreFocus(QMainWindow* window);
    void hideSheets(QMainWindow* window);
    void showSheets(QMainWindow* window);
    // Tells the shown tab that `next` is to take its place; NO when the group
    // changed meanwhile, so that the change asked for no longer applies, or
    // the shown tab stays where it may.
    bool tellGoingBehind(QMainWindow* shown, QMainWindow* next, bool mayStay);
    bool select(QMainWindow* window, bool mayStay);

    // Held as objects: a window announcing its end is no longer a QMainWindow,
    // so it is compared, never cast.
    QList<QPointer<QObject>> windows_;
    QPointer<QObject> selected_;
    // Where the keyboard was in each tab when it went behind.
    QHash<const QObject*, QPointer<QWidget>> focusBehind_;
    // The window-modal windows (sheets) of each tab that went behind.
    QHash<const QObject*, QList<QPointer<QWidget>>> sheetsBehind_;
    bool switching_ = false;
    // Set while the shown tab is told it goes behind.
    bool tellingTabBehind_ = false;
};

}  // namespace window_tabbing
