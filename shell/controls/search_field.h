#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <QMenu>

// A search field: a line edit with a magnifier that opens the recent
// searches, a clear button and "Search" as placeholder. It sends its action
// (searchRequested) as the user types, after each keystroke, or only for
// the whole string on Return, and when cleared.
class KLSearchField : public QLineEdit {
    Q_OBJECT
  public:
    // Menu item tags of a search menu template, as the platform defines them.
    static constexpr int kRecentsTitleTag = 1000;
    static constexpr int kRecentsTag = 1001;
    static constexpr int kClearRecentsTag = 1002;
    static constexpr int kNoRecentsTag = 1003;

    explicit KLSearchField(QWidget* parent = nullptr);

    void setSendsSearchStringImmediately(bool immediately) { sendsImmediately_ = immediately; }
    bool sendsSearchStringImmediately() const { return sendsImmediately_; }
    void setSendsWholeSearchString(bool whole) { sendsWholeString_ = whole; }
    bool sendsWholeSearchString() const { return sendsWholeString_; }

    // Recent searches are kept in the user defaults under this name.
    void setRecentsAutosaveName(const QString& name);
    QString recentsAutosaveName() const { return autosaveName_; }
    void setMaximumRecents(int maximum) { maximumRecents_ = maximum; }
    QStringList recentSearches() const { return recents_; }
    void setRecentSearches(const QStringList& recents);

    // Items of the template stand in the magnifier's menu; those tagged as
    // above show the recent searches. Not taken over.
    void setSearchMenuTemplate(QMenu* menu) { menuTemplate_ = menu; }

    // YES while a search waits for the typing to pause; it is sent when the pause ends.
    bool isSearchPending() const { return pauseTimer_.isActive(); }
    // The menu the magnifier opens now (owned by the caller).
    QMenu* createSearchMenu();

  Q_SIGNALS:
    void searchRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void textWasEdited(const QString& text);
    void sendSearch();
    void rememberSearch(const QString& text);
    void addRecentItems(QMenu* menu);
    void showSearchMenu();

    bool sendsImmediately_ = false;
    bool sendsWholeString_ = false;
    QString autosaveName_;
    int maximumRecents_ = 10;
    QStringList recents_;
    QPointer<QMenu> menuTemplate_;
    QTimer pauseTimer_;
};
