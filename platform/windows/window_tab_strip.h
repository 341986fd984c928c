#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QMenu;
class QToolButton;

namespace window_tabbing {

class WindowTabBar;

// The strip along the top of each window of a tab group: the tab bar and,
// when not every tab fits, a pull-down at its right end that lists the tabs
// left out. The tabs shown are one unbroken run of the tab order that fits,
// the selected tab always in it; the bar never scrolls.
class WindowTabStrip : public QWidget {
    Q_OBJECT
  public:
    // An item of the pull-down is at most this many average characters wide.
    static constexpr int kMaxItemCharacters = 60;

    explicit WindowTabStrip(QWidget* parent = nullptr);

    // The group's titles in tab order and the selected tab; `changed` flags
    // the titles that end in a changed document's unsaved mark.
    void setTabs(const QStringList& titles, int current, const QList<bool>& changed = {});

    WindowTabBar* tabBar() const { return bar_; }
    QToolButton* overflowButton() const { return overflowButton_; }
    QMenu* overflowMenu() const { return overflowMenu_; }
    // The tabs listed in the pull-down, in tab order.
    const QList<int>& overflowTabs() const { return overflowTabs_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    void tabChosen(int index);
    void tabCloseAsked(int index);
    void tabMoved(int from, int to);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void fitTabs();
    QList<bool> tabsThatFit(int room) const;
    void listOverflow();
    void placeChildren();

    WindowTabBar* bar_ = nullptr;
    QToolButton* overflowButton_ = nullptr;
    QMenu* overflowMenu_ = nullptr;
    QList<int> overflowTabs_;
    bool fitting_ = false;
};

}  // namespace window_tabbing
