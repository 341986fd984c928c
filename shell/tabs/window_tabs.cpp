/*
 * Holds a bar's tab records, lays them out, and turns mouse, menu and drop events into calls on
 * the delegate. reloadTabs copies the tabs from the delegate; layoutTabs then gives them left
 * edges, with -1 for those moved to the pull-down, and hit tests rely on these edges. A press sets
 * clickedTab_ and perhaps a drag state, moves act on that state, and the release resets it before
 * reporting. Setting layoutWidth_ to 0 requests a new layout, which the next updateTrackingAreas
 * makes.
 */
#include "shell/tabs/window_tabs.h"

#include "shell/tabs/tab_overflow_button.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLeftMargin = 10.0;
constexpr double kRightMargin = 10.0;
constexpr float kDragThreshold = 3.0f;
constexpr int kTrackingRefreshMs = 500;
const QString kOverflowTitle = QStringLiteral("\u273D");

}  // namespace

KLWindowTabs::KLWindowTabs(QWidget* parent) : QWidget(parent) {
    // Qt does not erase the background of such a widget, so painting has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held and hovering would go unnoticed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without the pull-down the tabs that do not fit could not be reached, so
    // every bar has one.
    overflowButton_ = new KLTabOverflowButton(this);
    overflowButton_->setText(kOverflowTitle);
    overflowMenu_ = new QMenu(overflowButton_);
    overflowButton_->setMenu(overflowMenu_);
    overflowButton_->hide();
    connect(overflowMenu_, &QMenu::triggered, this, [this](QAction* item) { selectFromOverflow(item); });
}

KLWindowTabs::~KLWindowTabs() = default;

QSize KLWindowTabs::sizeHint() const {
    return {400, static_cast<int>(tabBarHeight())};
}

void KLWindowTabs::setDelegate(KLWindowTabsDelegate* delegate) {
    delegate_ = delegate;
    // The answers are cached here, so a delegate whose abilities or tab width change must be
    // interrogated again.
    interrogateDelegate();
}

void KLWindowTabs::interrogateDelegate() {
    KLWindowTabsDelegate* d = delegate_;
    respondsToDrag_ = d && d->hasDragTabs();
    respondsToFlush_ = d && d->hasIsTabFlushRight();
    respondsToVisible_ = d && d->hasIsTabVisible();
    respondsToLocked_ = d && d->hasIsTabLocked();
    tabWidth_ = d && d->hasTabWidth() ? d->tabWidthInTabView(*this) : 200.0;
    if (d && d->hasDragPasteboard()) {
        const QStringList types = d->typesForDragIntoTabView(*this);
        if (!types.isEmpty()) {
            draggedTypes_ = types;
            respondsToDragIn_ = true;
            setAcceptDrops(true);
        }
    }
}

void KLWindowTabs::reloadTabs() {
    tabs_.clear();
    const uint64_t count = delegate_ ? delegate_->numberOfTabsInTabView(*this) : 0;
    for (uint64_t i = 0; i < count; ++i) {
        const QString guid = delegate_->identifierOfTabAtIndex(*this, i);
        if (respondsToVisible_ && !delegate_->isTabVisible(*this, guid)) {
            continue;
        }
        TabRecord tab;
        tab.guid = guid;
        tab.name = delegate_->nameOfTab(*this, guid);
        tab.right = respondsToFlush_ && delegate_->isTabFlushRight(*this, guid);
        // Hidden tabs are skipped, so a place in the bar can differ from the delegate's index:
        // with tab 1 of 0, 1, 2 hidden, bar place 1 stands for delegate index 2.
        tab.delegateIndex = i;
        tabs_.push_back(tab);
    }
    // The first tab becomes current without the delegate being told. An empty bar has 0 here too,
    // which is why selectedTab checks the range.
    currentTab_ = 0;
    // Forgetting the listed range makes listOverflow rebuild the menu even when the same indices
    // overflow again, since the names may have changed.
    firstOverflowTab_ = overflowEnd_ = clickedTab_ = hoverTab_ = -1;
    layoutTabs();
    update();
}

void KLWindowTabs::reloadTabsWithoutSwitching() {
    // The selection is kept by place, not by identifier: if tabs were added or removed before it,
    // another tab becomes current. A place that no longer exists leaves the first tab current.
    const int64_t remembered = currentTab_;
    reloadTabs();
    if (remembered >= 0 && remembered < numberOfTabs()) {
        selectTabIndex(remembered);
    }
}

void KLWindowTabs::selectTab(const QString& identifier) {
    if (identifier.isNull() || tabs_.empty()) {
        return;
    }
    const auto found = std::find_if(tabs_.begin(), tabs_.end(),
                                    [&](const TabRecord& tab) { return tab.guid == identifier; });
    if (found != tabs_.end()) {
        selectTabIndex(found - tabs_.begin());
    }
}

void KLWindowTabs::selectTabIndex(int64_t index) {
    if (index == currentTab_) {
        return;
    }
    // The old item is unchecked while currentTab_ still names it. The delegate hears nothing from
    // this method; selectAndReport is the path for the user's choices.
    if (QAction* item = overflowItem(currentTab_)) {
        item->setChecked(false);
    }
    currentTab_ = index;
    hoverTab_ = clickedTab_ = -1;
    hoverOverCloseButton_ = false;
    update();
    if (QAction* item = overflowItem(currentTab_)) {
        item->setChecked(true);
    }
}

std::optional<QString> KLWindowTabs::selectedTab() const {
    if (currentTab_ < 0 || currentTab_ >= numberOfTabs()) {
        return std::nullopt;
    }
    return tabs_[currentTab_].guid;
}

// Items carry their tab's index; only tabs at or past the first listed one
// can have one.
QAction* KLWindowTabs::overflowItem(int64_t index) const {
    if (firstOverflowTab_ < 0 || index < firstOverflowTab_) {
        return nullptr;
    }
    const QList<QAction*> items = overflowMenu_->actions();
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](QAction* item) { return item->data().toLongLong() == index; });
    return found == items.end() ? nullptr : *found;
}

void KLWindowTabs::selectFromOverflow(QAction* item) {
    bool ok = false;
    const int64_t index = item->data().toLongLong(&ok);
    if (ok && index >= 0 && index < numberOfTabs()) {
        selectAndReport(index);
    }
}

void KLWindowTabs::selectAndReport(int64_t index) {
    // A copy, because the delegate may reload the bar while it handles selectTab, which would
    // destroy the record.
    const QString guid = tabs_[index].guid;
    selectTab(guid);
    if (delegate_) {
        delegate_->selectTab(*this, guid);
    }
}

// Geometry

double KLWindowTabs::positionForTab(int64_t index) const {
    return index >= 0 && index < numberOfTabs() ? tabs_[index].pos : 0.0;
}

QRectF KLWindowTabs::rectForTab(int64_t index) const {
    if (index < 0 || index >= numberOfTabs() || tabs_[index].pos < 0) {
        return {};
    }
    return {tabs_[index].pos, 0.0, tabWidth_, static_cast<double>(height())};
}

int64_t KLWindowTabs::tabForPoint(QPointF point) const {
    for (int64_t i = numberOfTabs() - 1; i >= 0; --i) {
        const double pos = tabs_[i].pos;
        // Tabs in the pull-down have a negative edge and are never hit. The right edge is
        // exclusive: with tabs 200 wide at 10 and 210, x = 210 belongs to the second.
        if (pos > 0 && pos <= point.x() && point.x() < pos + tabWidth_) {
            return i;
        }
    }
    return -1;
}

QRectF KLWindowTabs::closeButtonRect(int64_t index) const {
    // For a tab at 210 the button spans 216 to 229 across and 5 to 18 down.
    return {rectForTab(index).x() + 6, 5, 13, 13};
}

void KLWindowTabs::invalidateCloseButton(int64_t index) {
    if (index >= 0) {
        update(closeButtonRect(index).toAlignedRect());
    }
}

bool KLWindowTabs::isDragged(int64_t index) const {
    return dragState_ == Dragging && index == clickedTab_;
}

// Layout

void KLWindowTabs::updateTrackingAreas() {
    if (layoutWidth_ != width()) {
        layoutTabs();
        update();
    }
}

void KLWindowTabs::layoutTabs() {
    layoutWidth_ = width();
    lastLeftTab_ = -1;
    int64_t rightStart = numberOfTabs();
    // Only the unbroken run of flush-right tabs at the end goes to the right; one that precedes an
    // ordinary tab is laid out with the left-hand tabs.
    while (rightStart > 0 && tabs_[rightStart - 1].right) {
        --rightStart;
    }
    // Room for the pull-down is set aside even while it is hidden, so showing it does not change
    // which tabs fit. A bar 800 wide gives 800 - 10 - 32 = 758.
    double limit = width() - kRightMargin - KLTabOverflowButton::kWidth;
    const int64_t placedRight = placeRightTabs(rightStart, &limit);
    firstRightTab_ = placedRight < numberOfTabs() ? placedRight : -1;
    // The flush-right tabs are placed first and the others share what is left. With tabs 200 wide,
    // three left and two right in a bar of 800, the right ones get 558 and 358; then tab 0 fits at
    // 10, but tab 1 would end at 410, so tabs 1 and 2 are listed.
    int64_t overflow = placeLeftTabs(rightStart, limit);
    if (overflow < 0 && placedRight > rightStart) {
        overflow = rightStart;  // flush-right tabs without room
    }
    if (overflow < 0) {
        overflowButton_->hide();
        firstOverflowTab_ = overflowEnd_ = -1;
        return;
    }
    for (int64_t i = overflow; i < placedRight; ++i) {
        // A dragged tab keeps the edge that moveDraggedTab gave it.
        if (!isDragged(i)) {
            tabs_[i].pos = -1.0f;
        }
    }
    listOverflow(overflow, placedRight);
}

// From the end backwards while tabs are flush right; a tab that would reach
// past the left margin is left for the pull-down, with the flush-right tabs
// before it. Answers the first placed one (the count when none is).
int64_t KLWindowTabs::placeRightTabs(int64_t rightStart, double* limit) {
    int64_t placed = numberOfTabs();
    for (int64_t i = numberOfTabs() - 1; i >= rightStart; --i) {
        // The test precedes the subtraction, so a tab that does not fit takes no room from the
        // left-hand tabs.
        if (*limit - tabWidth_ < kLeftMargin) {
            break;
        }
        *limit -= tabWidth_;
        tabs_[i].pos = static_cast<float>(*limit);
        placed = i;
    }
    return placed;
}

// Places the left-hand tabs from the left margin, opening the gap for a
// dragged tab. Answers the first tab that does not fit, or -1.
int64_t KLWindowTabs::placeLeftTabs(int64_t rightStart, double limit) {
    const bool dragging = dragState_ == Dragging;
    double x = kLeftMargin;
    for (int64_t i = 0; i < rightStart; ++i) {
        // The gap opens before the target when dragging left and after it when dragging right.
        // With tabs 200 wide, moving tab 2 to place 0 puts tabs 0 and 1 at 210 and 410; moving tab
        // 0 to place 1 puts tab 1 at 10 and tab 2 at 410.
        if (dragging && i == dragToTab_ && i <= clickedTab_) {
            x += tabWidth_;
        }
        if (dragging && i == clickedTab_) {
            lastLeftTab_ = i;  // its position follows the pointer
            continue;
        }
        if (x + tabWidth_ > limit) {
            return i;
        }
        tabs_[i].pos = static_cast<float>(x);
        x += tabWidth_;
        lastLeftTab_ = i;
        if (dragging && i == dragToTab_ && i > clickedTab_) {
            x += tabWidth_;
        }
    }
    return -1;
}

// The same listed tabs as before leave the menu as it is.
void KLWindowTabs::listOverflow(int64_t first, int64_t end) {
    overflowButton_->show();
    if (first == firstOverflowTab_ && end == overflowEnd_) {
        return;
    }
    firstOverflowTab_ = first;
    overflowEnd_ = end;
    overflowMenu_->clear();
    for (int64_t i = first; i < end; ++i) {
        QString title = tabs_[i].name;
        // QMenu takes a single ampersand as a shortcut mark, so "R&D" must be passed as "R&&D".
        // The title is a copy and the record keeps its name.
        QAction* item = overflowMenu_->addAction(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(QVariant::fromValue<qlonglong>(i));
        item->setCheckable(true);
        item->setChecked(i == currentTab_);
    }
}

// Events

void KLWindowTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    overflowButton_->move(width() - KLTabOverflowButton::kWidth,
                          static_cast<int>(std::floor((height() - KLTabOverflowButton::kHeight) * 0.5)));
    updateTrackingAreas();
}

bool KLWindowTabs::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            // Hides a tip still showing from a tab the pointer has left.
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

bool KLWindowTabs::canClose(int64_t index) {
    // The index must be that of an existing tab; callers rule out -1 first.
    return delegate_ && delegate_->canCloseTab(*this, tabs_[index].guid);
}

void KLWindowTabs::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mouseDown(event->position(), 1);
    }
}

// The second press of a double click arrives here rather than as a press.
void KLWindowTabs::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mouseDown(event->position(), 2);
    }
}

void KLWindowTabs::mouseDown(QPointF point, int clickCount) {
    clickedTab_ = tabForPoint(point);
    if (clickedTab_ < 0) {
        return;
    }
    clearHover();
    // The close button is tested before dragging and selecting, so pressing it does neither.
    // Closing waits for the release.
    if (closeButtonRect(clickedTab_).contains(point) && canClose(clickedTab_)) {
        dragState_ = CloseButtonPressed;
        highlightOn_ = true;
        invalidateCloseButton(clickedTab_);
        return;
    }
    // A drag needs at least two placed left-hand tabs, hence an index of 1 or more. The selection
    // then waits for the release, while a press that cannot start a drag selects at once.
    if (clickCount == 1 && respondsToDrag_ && lastLeftTab_ >= 1 && !tabs_[clickedTab_].right &&
        delegate_->canDragTabsInTabView(*this)) {
        dragToTab_ = clickedTab_;
        dragState_ = MayDrag;
        startDragPoint_ = point;
        currentDragPosition_ = std::floor(static_cast<float>(point.x()));
        // How far into the tab it was gripped: a press at 250 on a tab at 210 gives 40, which
        // later keeps the same spot under the pointer.
        clickOffset_ = currentDragPosition_ - tabs_[clickedTab_].pos;
        return;
    }
    const int64_t clicked = clickedTab_;
    // Ends the press here; a remaining index would keep mouseMoved from showing any hover.
    clickedTab_ = -1;
    if (clicked != currentTab_) {
        selectAndReport(clicked);
    } else if (clickCount == 2 && delegate_ && delegate_->hasDoubleClickedTab()) {
        delegate_->doubleClickedTab(*this, tabs_[clicked].guid);
    }
}

void KLWindowTabs::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    const bool inside = rect().contains(point.toPoint());
    if (event->buttons() & Qt::LeftButton) {
        mouseDragged(point);
        // The button holds the pointer grab, so no leave event comes.
        if (!inside) {
            mouseExited();
        }
        return;
    }
    if (!inside) {
        mouseExited();
    } else if (isActiveWindow()) {
        mouseMoved(point);
    }
}

void KLWindowTabs::mouseDragged(QPointF point) {
    switch (dragState_) {
        case MayDrag: {
            const QPointF moved = point - startDragPoint_;
            const float distance = std::hypot(static_cast<float>(moved.x()), static_cast<float>(moved.y()));
            // A small wobble stays a click: a move of (2, 2) is about 2.8 long, while (3, 1) is
            // about 3.2 and starts the drag.
            if (distance > kDragThreshold) {
                dragState_ = Dragging;
                moveDraggedTab(point);
            }
            break;
        }
        case CloseButtonPressed: {
            const bool inside = closeButtonRect(clickedTab_).contains(point);
            // Repaints only when the pointer crosses the button's edge. The last value decides in
            // mouseUp whether the tab closes.
            if (inside != highlightOn_) {
                highlightOn_ = inside;
                invalidateCloseButton(clickedTab_);
            }
            break;
        }
        case Dragging:
            moveDraggedTab(point);
            break;
        case Idle:
            break;
    }
}

void KLWindowTabs::moveDraggedTab(QPointF point) {
    const float width = static_cast<float>(tabWidth_);
    const float rightLimit = firstRightTab_ >= 1
                                 ? tabs_[firstRightTab_].pos
                                 : static_cast<float>(this->width() - KLTabOverflowButton::kWidth);
    float p = std::floor(static_cast<float>(point.x()));
    // The limits are on the pointer but hold the tab's left edge between 0 and rightLimit - width.
    // With a limit of 768, a width of 200 and a grip of 40, p stops at 608. The lower bound is
    // applied last, so it wins in a bar too narrow for both.
    p = std::max(std::min(p, rightLimit - width + clickOffset_), clickOffset_);
    if (p == currentDragPosition_) {
        return;
    }
    currentDragPosition_ = p;
    update();
    tabs_[clickedTab_].pos = p - clickOffset_;
    // The slot under the pointer, never before the first one.
    const auto slot = static_cast<int64_t>((p - static_cast<float>(kLeftMargin)) / width);
    // A pointer at 450 with tabs 200 wide gives (450 - 10) / 200 = 2.2, place 2. lastLeftTab_
    // keeps the drop among the placed tabs, out of the pull-down's range.
    const int64_t dropIndex = std::max<int64_t>(std::min(lastLeftTab_, slot), 0);
    if (dropIndex != dragToTab_) {
        dragToTab_ = dropIndex;
        // Has the other tabs laid out again with the gap at its new place.
        layoutWidth_ = 0;
    }
}

void KLWindowTabs::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    mouseUp();
    if (!rect().contains(event->position().toPoint())) {
        mouseExited();
    }
}

// The state is reset before the delegate hears anything, so a delegate that
// reloads the bar from its callback gets a plain layout.
void KLWindowTabs::mouseUp() {
    const DragState state = dragState_;
    const int64_t clicked = clickedTab_;
    const bool releasedInside = highlightOn_;
    dragState_ = Idle;
    clickedTab_ = -1;
    highlightOn_ = false;
    // A reload or a change of selection during the press resets clickedTab_ to -1, and then there
    // is nothing to finish.
    if (clicked < 0 || clicked >= numberOfTabs()) {
        return;
    }
    const QString guid = tabs_[clicked].guid;
    switch (state) {
        case Dragging: {
            // The drop index is a place of this bar, from 0 to lastLeftTab.
            const bool moved = dragToTab_ != clicked;
            // Read before any callback, since a reload would replace the records. If the bar shows
            // delegate indices 0, 2 and 3, a drop on place 1 reports 2. The records are not
            // reordered here; that is left to the delegate.
            const uint64_t toPosition = tabs_[dragToTab_].delegateIndex;
            layoutWidth_ = 0;
            update();
            // Closes the gap if no layout has happened by then. With this as the context, the
            // timer is dropped if the bar is destroyed first.
            QTimer::singleShot(kTrackingRefreshMs, this, [this] { updateTrackingAreas(); });
            // A moved tab is selected before its move is reported; one put back in its place is
            // reported only if it was not current.
            if (moved || clicked != currentTab_) {
                selectAndReport(clicked);
            }
            if (moved && delegate_) {
                delegate_->didDragTab(*this, guid, toPosition);
            }
            break;
        }
        case MayDrag:
            // The pointer never passed the threshold, so this is the plain click whose selection
            // the press put off.
            if (clicked != currentTab_) {
                selectAndReport(clicked);
            }
            break;
        case CloseButtonPressed:
            if (releasedInside) {
                invalidateCloseButton(clicked);
                if (delegate_) {
                    delegate_->closeTab(*this, guid);
                }
            }
            break;
        case Idle:
            break;
    }
}

void KLWindowTabs::mouseMoved(QPointF point) {
    if (clickedTab_ != -1) {
        return;
    }
    const int64_t tab = tabForPoint(point);
    // Only a tab that may be closed gets a hover mark, so moving onto one that may not clears the
    // previous mark.
    if (tab < 0 || !canClose(tab)) {
        clearHover();
        return;
    }
    const bool overButton = closeButtonRect(tab).contains(point);
    if (tab != hoverTab_) {
        invalidateCloseButton(hoverTab_);
        invalidateCloseButton(tab);
        hoverTab_ = tab;
        hoverOverCloseButton_ = overButton;
    } else if (overButton != hoverOverCloseButton_) {
        hoverOverCloseButton_ = overButton;
        invalidateCloseButton(tab);
    }
}

void KLWindowTabs::clearHover() {
    if (hoverTab_ >= 0) {
        invalidateCloseButton(hoverTab_);
        hoverTab_ = -1;
        hoverOverCloseButton_ = false;
    }
}

void KLWindowTabs::leaveEvent(QEvent*) {
    mouseExited();
}

void KLWindowTabs::mouseExited() {
    // Besides ending a hover, this takes the highlight off a pressed close button, so a release
    // outside the bar does not close the tab.
    if (hoverTab_ >= 0) {
        clearHover();
    } else if (dragState_ == CloseButtonPressed && highlightOn_) {
        invalidateCloseButton(clickedTab_);
        highlightOn_ = false;
    }
}

QMenu* KLWindowTabs::menuForEvent(QPointF point) {
    if (!delegate_ || !delegate_->hasContextMenuForTab()) {
        return nullptr;
    }
    const int64_t tab = tabForPoint(point);
    std::optional<QString> guid;
    if (tab >= 0) {
        guid = tabs_[tab].guid;
        // The tab under the pointer becomes current before its menu is requested. Away from the
        // tabs the delegate gets no identifier and may still supply a menu.
        if (tab != currentTab_) {
            selectAndReport(tab);
        }
    }
    return delegate_->contextMenuForTab(*this, guid);
}

void KLWindowTabs::contextMenuEvent(QContextMenuEvent* event) {
    if (QMenu* menu = menuForEvent(event->pos())) {
        menu->popup(event->globalPos());
    }
}

// Drops from elsewhere

int64_t KLWindowTabs::acceptingDropTab(const QDropEvent& event) {
    const QMimeData* data = event.mimeData();
    const int64_t tab = tabForPoint(event.position());
    if (!delegate_ || !data || tab < 0) {
        return -1;
    }
    // The delegate is asked for each tab and position anew; -1 stands for no tab or a refusal.
    return delegate_->canDragPasteboard(*this, *data, tabs_[tab].guid) ? tab : -1;
}

void KLWindowTabs::setExternalDragTab(int64_t index) {
    // Drag moves arrive in quick succession, so the bar repaints only when the marked tab changes.
    if (index != externalDragTab_) {
        externalDragTab_ = index;
        update();
    }
}

void KLWindowTabs::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    const bool known = data && std::any_of(draggedTypes_.begin(), draggedTypes_.end(),
                                           [&](const QString& type) { return data->hasFormat(type); });
    if (!respondsToDragIn_ || !known) {
        event->ignore();
        return;
    }
    // Accepting the entry keeps the moves coming; each move decides on its own.
    setExternalDragTab(acceptingDropTab(*event));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void KLWindowTabs::dragMoveEvent(QDragMoveEvent* event) {
    const int64_t tab = acceptingDropTab(*event);
    setExternalDragTab(tab);
    if (tab >= 0) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void KLWindowTabs::dragLeaveEvent(QDragLeaveEvent*) {
    setExternalDragTab(-1);
}

void KLWindowTabs::dropEvent(QDropEvent* event) {
    const int64_t tab = tabForPoint(event->position());
    const QMimeData* data = event->mimeData();
    const bool done =
        delegate_ && data && tab >= 0 && delegate_->didDragPasteboard(*this, *data, tabs_[tab].guid);
    setExternalDragTab(-1);
    if (done) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
