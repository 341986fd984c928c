#pragma once

#include <QList>
#include <QString>
#include <QTabBar>

class QFontMetrics;
class QStyleOptionTab;

namespace window_tabbing {

// The tabs of a window tab group as the desktop's tabs are: each with a
// close button, shown on the selected tab and on the tab under the pointer;
// a middle click closes a tab too; tabs are dragged into another order; a
// long title is cut short with an ellipsis, its tab no wider than a fixed
// number of characters, and the whole title is the tab's tooltip. The
// selected tab is underlined in the accent colour, in light and dark
// appearances alike.
//
// A tab pressed with the mouse is chosen when the button is released, so
// that a tab dragged to another place stays in the bar it is dragged in
// until it is dropped.
class WindowTabBar : public QTabBar {
    Q_OBJECT
  public:
    // A tab is at most this many average characters wide.
    static constexpr int kMaxTabCharacters = 30;

    explicit WindowTabBar(QWidget* parent = nullptr);

    // Sets the tab's shown text, tooltip and whole title. A changed
    // document's title ends in its unsaved mark, which a title cut short
    // keeps.
    void setTabTitle(int index, const QString& title, bool changed = false);
    QString tabTitle(int index) const;
    // The text the tab shows now, cut short to its width.
    QString shownText(int index) const;
    // Whether the tab's title ends in an unsaved mark.
    bool tabChanged(int index) const { return changedTabs_.value(index); }
    // The whole title cut short to the width with `mode`, an unsaved mark
    // kept after the name.
    QString elidedTitle(int index, Qt::TextElideMode mode, int width, const QFontMetrics& metrics) const;

    // The tab under the pointer, or -1.
    int hoveredTab() const { return hoveredTab_; }
    // The tab's close button, when the tab is selected or under the pointer.
    bool closeButtonShown(int index) const;
    QWidget* closeButton(int index) const;
    // Redraws the close buttons after the selection changed.
    void updateCloseButtons();
    // Shows the tabs whose flag is set and hides the others, and lays the
    // tabs out again at once.
    void setTabsShown(const QList<bool>& shown);
    QSize tabSizeHint(int index) const override;

    // The least contrast of the selected tab's mark with the tab faces.
    static constexpr double kMarkContrast = 3.0;
    // Thickness of the line under the selected tab.
    static constexpr int kMarkThickness = 3;
    // The colour of that line: the desktop's accent colour, moved towards
    // white over dark tabs or black over light ones until it stands apart.
    static QColor selectedTabMarkColor(const QPalette& palette);

  Q_SIGNALS:
    // The user chose the tab (a click, the wheel).
    void tabChosen(int index);
    // The user asked to close the tab (its close button, a middle click).
    void tabCloseAsked(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void initStyleOption(QStyleOptionTab* option, int tabIndex) const override;
    void tabInserted(int index) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void setHoveredTab(int index);
    void closeButtonClicked(QWidget* button);

    // Set by setTabTitle for the tabs of changed documents.
    QList<bool> changedTabs_;
    int hoveredTab_ = -1;
    int middlePressedTab_ = -1;
    bool pressed_ = false;
    // The pressed tab has moved with the pointer: the style draws it apart.
    bool dragging_ = false;
    QPoint pressedAt_;
};

}  // namespace window_tabbing
