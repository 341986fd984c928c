#pragma once

#include "shell/tabs/window_tabs_delegate.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QPainter;
class QPainterPath;
class QToolButton;

// A horizontal strip of fixed-width tabs for a delegate's list: tabs laid out
// from the left, tabs kept flush against the right end, a pull-down at the
// right end listing the tabs that do not fit, a close button on the tab under
// the pointer, lock icons, reordering by dragging, and dropping data onto a
// tab. The bar keeps only the identifiers and names it was given; the
// delegate owns the list and reloads the bar after changing it.
class KLWindowTabs : public QWidget {
  public:
    explicit KLWindowTabs(QWidget* parent = nullptr);
    ~KLWindowTabs() override;

    // The height the owner gives the bar.
    static double tabBarHeight() { return 23.0; }
    // The two bands along the top and bottom edges of a bar in rect.
    static void drawBands(QPainter& painter, const QRectF& rect);

    KLWindowTabsDelegate* delegate() const { return delegate_; }
    // Not owned; reads which optional operations the delegate answers.
    void setDelegate(KLWindowTabsDelegate* delegate);
    void interrogateDelegate();

    void reloadTabs();
    // Reloads and selects the same index again when it still exists.
    void reloadTabsWithoutSwitching();
    // Neither tells the delegate.
    void selectTab(const QString& identifier);
    void selectTabIndex(int64_t index);
    std::optional<QString> selectedTab() const;
    int64_t currentTab() const { return currentTab_; }

    // Geometry, in the bar's coordinates. A tab listed in the pull-down has
    // position -1 and an empty rectangle.
    int64_t numberOfTabs() const { return static_cast<int64_t>(tabs_.size()); }
    double tabWidth() const { return tabWidth_; }
    double positionForTab(int64_t index) const;
    QRectF rectForTab(int64_t index) const;
    int64_t tabForPoint(QPointF point) const;
    QRectF closeButtonRect(int64_t index) const;
    int64_t firstOverflowTab() const { return firstOverflowTab_; }
    int64_t lastLeftTab() const { return lastLeftTab_; }
    int64_t firstRightTab() const { return firstRightTab_; }
    int64_t hoverTab() const { return hoverTab_; }
    int64_t externalDragTab() const { return externalDragTab_; }
    QToolButton* overflowButton() const { return overflowButton_; }
    // The full name of a tab whose title is too wide to show, over its title.
    QString toolTipAt(QPointF point) const;
    // The delegate's context menu for the point; selects the tab under it first.
    QMenu* menuForEvent(QPointF point);

    // Lays out again when the width changed since the last layout.
    void updateTrackingAreas();
    QSize sizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    struct TabRecord {
        QString guid;
        QString name;
        bool right = false;
        float pos = 0.0f;
        uint64_t delegateIndex = 0;  // where the delegate lists it, hidden tabs counted
    };
    enum DragState { Idle = 0, CloseButtonPressed = 1, MayDrag = 2, Dragging = 3 };

    void layoutTabs();
    int64_t placeRightTabs(int64_t rightStart, double* limit);
    int64_t placeLeftTabs(int64_t rightStart, double limit);
    void listOverflow(int64_t first, int64_t end);
    QAction* overflowItem(int64_t index) const;
    void selectFromOverflow(QAction* item);
    void selectAndReport(int64_t index);
    bool isDragged(int64_t index) const;

    void mouseDown(QPointF point, int clickCount);
    void mouseDragged(QPointF point);
    void moveDraggedTab(QPointF point);
    void mouseUp();
    void mouseMoved(QPointF point);
    void mouseExited();
    void clearHover();
    void invalidateCloseButton(int64_t index);
    bool canClose(int64_t index);
    int64_t acceptingDropTab(const QDropEvent& event);
    void setExternalDragTab(int64_t index);

    void drawTab(QPainter& painter, int64_t index, const QRectF& r, bool highlighted);
    void drawCloseButton(QPainter& painter, int64_t index, const QRectF& r);
    void drawLock(QPainter& painter, int64_t index, const QRectF& r);
    bool rightSideShown(int64_t index, const QRectF& r) const;

    KLWindowTabsDelegate* delegate_ = nullptr;
    QToolButton* overflowButton_ = nullptr;
    QMenu* overflowMenu_ = nullptr;
    std::vector<TabRecord> tabs_;
    int64_t currentTab_ = 0;
    int64_t firstOverflowTab_ = -1;
    int64_t overflowEnd_ = -1;  // one past the last listed tab
    int64_t lastLeftTab_ = -1;
    int64_t firstRightTab_ = -1;
    double layoutWidth_ = 0.0;
    double tabWidth_ = 200.0;
    DragState dragState_ = Idle;
    int64_t hoverTab_ = -1;
    int64_t clickedTab_ = -1;
    int64_t externalDragTab_ = -1;
    int64_t dragToTab_ = 0;
    float clickOffset_ = 0.0f;
    float currentDragPosition_ = 0.0f;
    QPointF startDragPoint_;
    bool hoverOverCloseButton_ = false;
    bool highlightOn_ = false;
    bool respondsToDrag_ = false;
    bool respondsToDragIn_ = false;
    bool respondsToFlush_ = false;
    bool respondsToVisible_ = false;
    bool respondsToLocked_ = false;
    QStringList draggedTypes_;
};
