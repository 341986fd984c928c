#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <utility>

class QMainWindow;
struct QMetaObject;

// Looks after the window tabs of document windows: whether a new document
// window joins the tab group of the main window, the user's tabbing
// override, and which documents were tabs of one group, with the group's
// frame and selected tab, saved at quit under "hm.kl.windowTabs" and rebuilt
// while the files reopen at the next launch.
//
// A tab-group record holds "tab" (the group's tabbing identifier, only while
// the application runs), "group" (the group's identity in this run), "paths"
// (the documents in tab order), "frame" (the front window's content
// rectangle as text) and "active" (the front window's document, when it has
// a path).
class KLWindowTabManager {
  public:
    static KLWindowTabManager& sharedInstance();

    // The loaded groups until they are restored; the groups collected at quit.
    const std::optional<QList<QVariantMap>>& windowTabDicts() const { return windowTabDicts_; }

    // Windows whose controller is of this class (or a subclass) count as
    // document windows.
    const QMetaObject* controllerClass() const { return controllerClass_; }
    void setControllerClass(const QMetaObject* controllerClass) { controllerClass_ = controllerClass; }

    // 0 follows the user's tabbing preference, 2 tabs new document windows,
    // any other value does not (unless Alt is held).
    int32_t tabOverride() const { return tabOverride_; }
    void setTabOverride(int32_t tabOverride) { tabOverride_ = tabOverride; }

    // A pending tab identifier for the next untitled window (new-tab request).
    const QString& windowTabIdentifier() const { return windowTabIdentifier_; }
    void setWindowTabIdentifier(const QString& identifier) { windowTabIdentifier_ = identifier; }

    bool canTabWindows() const;
    // Whether a new document window should join the group of this window.
    bool shouldTabWithWindow(const QMainWindow* window) const;
    // The tabbing identifier of the frontmost document window, with ok set to
    // shouldTabWithWindow for it; empty and NO when there is none.
    QString mainWindowTabIdentifier(bool* ok) const;
    // With an identifier the window prefers to join that group; without one
    // it opens alone and may be tabbed again after 1 s.
    void setTabIdentifier(const QString& identifier, QMainWindow* window);
    // Cancels the pending re-allowing of tabbing for the window.
    void cancelAllowTabbing(QMainWindow* window);
    // YES while the window waits to be allowed to tab again.
    bool isAllowTabbingPending(const QMainWindow* window) const;
    // Makes the window the last tab of the frontmost other window of the
    // identifier, when windows would not be tabbed otherwise.
    void forceWindow(QMainWindow* window, const QString& identifier);

    // The first record holding the path, with the identifier set to its "tab";
    // null when none holds it, the identifier then being the main window's
    // when a new window should tab with it.
    QVariantMap* tabDictForFile(const QString& path, QString* tabIdentifier);
    // Places a reopened window of a saved group.
    void assignWindow(QMainWindow* window, QVariantMap* record, const QString& tabIdentifier,
                      const QString& path);

    void loadWindowTabDicts();
    void restoreFrontmostTabbedWindows();
    void prepareToSaveState();
    void registerWindowTab(QMainWindow* window, const QString& path);
    void saveStateToPrefs();
    // The groups of the windows with their files, given back to front, as
    // registerWindowTab collects them at quit: the session of a running
    // application, kept as windows open and close.
    QList<QVariantMap> groupsOf(const QList<std::pair<QMainWindow*, QString>>& windows) const;
    // Stores the groups for the next launch; none removes the key.
    static void saveGroups(const QList<QVariantMap>& groups);

    // Content rectangle of a window: its geometry without the tab strip.
    static QRect contentRectOfWindow(const QMainWindow* window);

  private:
    KLWindowTabManager();

    bool isDocumentWindow(const QMainWindow* window) const;
    QString documentPath(const QMainWindow* window) const;
    void placeAmongOpenMembers(QMainWindow* window, const QStringList& paths, int64_t index);
    void applySavedFrame(QMainWindow* window, const QVariantMap& record);
    QVariantMap newRecord(QMainWindow* window, const QString& path) const;
    void registerWindowTabIn(QList<QVariantMap>& records, QMainWindow* window, const QString& path) const;

    std::optional<QList<QVariantMap>> windowTabDicts_;
    const QMetaObject* controllerClass_ = nullptr;
    int32_t tabOverride_ = 0;
    QString windowTabIdentifier_;
};

// The user-defaults key of the saved tab groups.
inline constexpr const char kWindowTabsKey[] = "hm.kl.windowTabs";
