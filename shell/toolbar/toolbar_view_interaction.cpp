// KLToolbarView: clicks, context menu and menu validation, display modes,
// showing and hiding.
#include "shell/toolbar/toolbar_view.h"

#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "platform/settings/user_defaults.h"
#include "shell/commands/framework_commands.h"
#include "shell/toolbar/toolbar_config.h"
#include "shell/toolbar/toolbar_delegate.h"
#include "shell/toolbar/toolbar_geometry.h"
#include "shell/windows/application_windows.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QToolTip>

#include <cmath>

namespace {

// Turns mouse, menu and window events into changes of the toolbar's state, and shows, hides or
// resizes it together with the container view. A press records clickIndex_ and highlightTool_,
// moves only switch the highlight, and the release acts if the pointer is still over the pressed
// tool. While customizing, a press on a tool starts a drag instead, and an active drag session
// takes the moves and the release. Changes of display mode and visibility run in the same order:
// store the value, save the preferences, enforceHeight, then updateLayout, which leaves the new
// layout to the next paint or resize.
constexpr int kContainerAnimationMs = 200;
// Where a hidden toolbar lies: outside its window.
constexpr int kHiddenToolbarY = -2000;

// Stores the command's name on the action, where validateMenuItem reads it to choose the rule for
// enabling. Connecting the action is left to the caller.
QAction* AddCommand(QMenu* menu, const QString& title, const char* command) {
    QAction* action = menu->addAction(title);
    action->setProperty(KLToolbarView::kMenuActionProperty, QString::fromLatin1(command));
    return action;
}

}  // namespace

// Can be called repeatedly: the remembered pointers keep the filter from being installed again for
// the same widget. eventFilter acts only on events from these two.
void KLToolbarView::watchWindow() {
    if (QWidget* parent = parentWidget(); parent && parent != watchedParent_) {
        parent->installEventFilter(this);
        watchedParent_ = parent;
    }
    // A toolbar without a parent is its own window and must not filter itself.
    if (QWidget* topLevel = window(); topLevel != this && topLevel != watchedWindow_) {
        topLevel->installEventFilter(this);
        watchedWindow_ = topLevel;
    }
}

void KLToolbarView::followMainState() {
    if (const bool main = isActive(); main != shownAsMain_) {
        shownAsMain_ = main;
        update();
    }
}

// Only observes: the event goes on to its widget whatever is done here.
bool KLToolbarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedParent_ && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        followParentResize(resize->oldSize(), resize->size());
    } else if (watched == watchedWindow_ &&
               (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)) {
        // The colours depend on whether the window is main, so the whole toolbar is repainted.
        update();
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps the toolbar as wide as its window's content and the container
// between the toolbar and its fixed distance to the bottom.
void KLToolbarView::followParentResize(const QSize& oldSize, const QSize& newSize) {
    QRect frame = geometry();
    frame.setWidth(newSize.width() - frame.x());
    setGeometry(frame);
    // Without a valid old size the distance to the bottom can't be computed, so the container is
    // left as it is.
    if (!containerView_ || containerView_->parentWidget() != parentWidget() || !oldSize.isValid()) {
        return;
    }
    QRect container = containerView_->geometry();
    // The margin comes from the old size and is kept in the new one. With an old height of 600 and
    // a container at y 40 that is 540 high, the margin is 20; at a new height of 700 the container
    // becomes 640 high.
    const int bottomMargin = oldSize.height() - (container.y() + container.height());
    container.setWidth(newSize.width() - container.x());
    container.setHeight(newSize.height() - bottomMargin - container.y());
    containerView_->setGeometry(container);
}

void KLToolbarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutIfNeeded();
}

// Serves tool tips from toolTips_, which layoutToolbar fills, instead of one tip for the whole
// widget.
bool KLToolbarView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const ToolTipArea& area : toolTips_) {
            if (RectHoldsPoint(area.rect, help->pos())) {
                QToolTip::showText(help->globalPos(), area.text, this, area.rect.toAlignedRect());
                return true;
            }
        }
        QToolTip::hideText();
        // Away from the listed areas the event is ignored, so that Qt can offer it to the parent
        // widget.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void KLToolbarView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        handlePress(WholePoint(event->position()));
    }
}

void KLToolbarView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt reports the second press of a quick pair as a double click. Forwarding it makes fast
    // clicks count one by one.
    mousePressEvent(event);
}

void KLToolbarView::handlePress(QPointF point) {
    // The button is tested before the tools. While customizing it swallows the press, so no drag
    // starts from it.
    if (hasOverflowButton() && RectHoldsPoint(overflowRect_, point)) {
        if (customizing_) {
            return;
        }
        // The button has no index of its own and borrows that of the first hidden tool. The move
        // and release handlers recognize it by comparing with overflowIndex_.
        clickIndex_ = overflowIndex_;
        highlightTool_ = true;
        update(overflowRect_.toAlignedRect());
        return;
    }
    const int64_t index = toolIndexAtPoint(point);
    if (index == kNotFound) {
        return;
    }
    if (customizing_) {
        // clickIndex_ is not set for a drag, so the release cannot send the tool's action.
        beginDrag(index, point);
        return;
    }
    highlightTool_ = true;
    clickIndex_ = index;
    invalTool(index);
}

void KLToolbarView::mouseMoveEvent(QMouseEvent* event) {
    if (dragSession_ && dragSession_->isActive()) {
        dragSession_->moveTo(event->globalPosition());
        return;
    }
    if (clickIndex_ == kNotFound) {
        return;
    }
    const QPointF point = WholePoint(event->position());
    const bool onOverflow = clickIndex_ == overflowIndex_ && hasOverflowButton();
    const bool over =
        onOverflow ? RectHoldsPoint(overflowRect_, point) : toolIndexAtPoint(point) == clickIndex_;
    // Repaints only when the pointer crosses the edge of the pressed tool. clickIndex_ is kept
    // while the pointer is away, so coming back highlights the tool again.
    if (over == highlightTool_) {
        return;
    }
    highlightTool_ = over;
    if (onOverflow) {
        update(overflowRect_.toAlignedRect());
    } else {
        invalTool(clickIndex_);
    }
}

void KLToolbarView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragSession_ && dragSession_->isActive()) {
        dragSession_->finish(event->globalPosition());
        return;
    }
    // Releasing another button leaves a press of the left one pending.
    if (event->button() != Qt::LeftButton || clickIndex_ == kNotFound) {
        return;
    }
    // Releasing away from the pressed tool cancels the click: only the state below is reset.
    if (highlightTool_) {
        if (clickIndex_ == overflowIndex_ && hasOverflowButton()) {
            // The overflow button opens no list of hidden tools. It zooms the window, which may
            // make room for them.
            ZoomWindow(this);
            update(overflowRect_.toAlignedRect());
        } else if (clickIndex_ < static_cast<int64_t>(tools_.size())) {
            // A copy, so the record stays valid if the delegate changes tools_ while handling the
            // action.
            const ToolbarToolRecord tool = tools_[clickIndex_];
            // In the Text Only mode the tool's widget is hidden, so a click on its label switches
            // to a mode that shows it and sends no action.
            if (tool.toolType == kToolView && isTextOnly()) {
                updateDisplayMode(kToolbarIconAndText, true);
            } else {
                if (isPreferences_) {
                    prefSelection_ = clickIndex_;
                    // Both the old and the new selection change their look, so one tool's area
                    // would not be enough.
                    update();
                } else {
                    invalTool(clickIndex_);
                }
                sendAction(tool);
            }
        }
    }
    // Reset only after sendAction, so that the delegate can ask tag() or selectedTag() about the
    // clicked tool during the call.
    clickIndex_ = kNotFound;
    highlightTool_ = false;
}

void KLToolbarView::sendAction(const ToolbarToolRecord& tool) {
    if (tool.action && delegate_) {
        delegate_->toolbarAction(QString::fromUtf8(tool.action), this);
    }
}

int64_t KLToolbarView::tag() const {
    if (clickIndex_ == kNotFound || clickIndex_ >= static_cast<int64_t>(tools_.size())) {
        return -1;
    }
    const ToolbarToolRecord& tool = tools_[clickIndex_];
    return tool.toolType == kToolIcon ? tool.item->tag : -1;
}

int64_t KLToolbarView::selectedTag() const {
    // In a preferences toolbar the selection outlasts the click. Elsewhere there is a tag only
    // from the press until the end of the release.
    const int64_t index = isPreferences_ ? prefSelection_ : clickIndex_;
    if (index == kNotFound || index >= static_cast<int64_t>(tools_.size())) {
        return -1;
    }
    return tools_[index].item->tag;
}

// Selects the first tool with this tag without sending its action. An unknown tag leaves the
// selection alone.
void KLToolbarView::selectTag(int64_t tag) {
    if (!isPreferences_) {
        return;
    }
    for (size_t i = 0; i < tools_.size(); ++i) {
        if (tools_[i].item->tag == tag) {
            if (prefSelection_ != static_cast<int64_t>(i)) {
                prefSelection_ = static_cast<int64_t>(i);
                update();
            }
            return;
        }
    }
}

bool KLToolbarView::toolbarCommandsOff() const {
    return WindowHasSheet(this) || isPreferences_ || customizing_ || guid_ == QLatin1String(kHelpToolbarGuid);
}

// Returns null when the toolbar's commands are off. Otherwise the caller gets a new menu and
// should delete it after use, since its parent would keep it until the toolbar goes.
QMenu* KLToolbarView::menuForEvent() {
    if (toolbarCommandsOff()) {
        return nullptr;
    }
    auto* menu = new QMenu(this);
    // The mode is both the stored value and the index into g_modeSpecs, so the modes must stay
    // consecutive.
    for (uint64_t mode = kToolbarIconAndText; mode <= kToolbarTextOnly; ++mode) {
        QAction* item =
            AddCommand(menu, QString::fromUtf8(g_modeSpecs[mode].title), toolbar_command::kChangeDisplayMode);
        item->setData(QVariant::fromValue<qulonglong>(mode));
        item->setCheckable(true);
        item->setChecked(mode == displayMode_);
        connect(item, &QAction::triggered, this, [this, item] { changeDisplayMode(item); });
    }
    if (canCustomize_) {
        menu->addSeparator();
        QAction* hide = AddCommand(menu, QStringLiteral("Hide Toolbar"), toolbar_command::kToggle);
        connect(hide, &QAction::triggered, this, &KLToolbarView::toggleToolbar);
        QAction* customize =
            AddCommand(menu, QStringLiteral("Customize Toolbar…"), toolbar_command::kCustomize);
        connect(customize, &QAction::triggered, this, &KLToolbarView::customizeToolbar);
    }
    // Qt doesn't validate menu items by itself, so each is checked once here. Separators carry no
    // command.
    for (QAction* item : menu->actions()) {
        if (!item->isSeparator()) {
            validateMenuItem(item);
        }
    }
    return menu;
}

void KLToolbarView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = menuForEvent();
    if (!menu) {
        return;
    }
    // exec returns only after the menu has closed, so the menu can be deleted right after it.
    menu->exec(event->globalPos());
    delete menu;
}

// Unlike menuForEvent, this sets only the title and the mode. The items are neither connected nor
// checked here.
void KLToolbarView::addModeItemsToMenu(QMenu* menu) {
    for (uint64_t mode = kToolbarIconAndText; mode <= kToolbarTextOnly; ++mode) {
        menu->addAction(QString::fromUtf8(g_modeSpecs[mode].title))
            ->setData(QVariant::fromValue<qulonglong>(mode));
    }
}

bool KLToolbarView::validateMenuItem(QAction* item) {
    // Closes every open popover.
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kClosePopovers));
    const QString command = item->property(kMenuActionProperty).toString();
    const bool sheet = WindowHasSheet(this);
    // The display modes, and commands not named below, are disabled only by a sheet.
    bool enabled = !sheet;
    if (command == QLatin1String(toolbar_command::kToggle)) {
        // The title follows the toolbar's actual position, not isShown_.
        item->setText(y() < 0 ? QStringLiteral("Show Toolbar") : QStringLiteral("Hide Toolbar"));
        enabled = guid_ != QLatin1String(kHelpToolbarGuid) && !customizing_ && !sheet;
    } else if (command == QLatin1String(toolbar_command::kCustomize)) {
        enabled = canCustomize_ && !customizing_ && !sheet;
    }
    item->setEnabled(enabled);
    return enabled;
}

void KLToolbarView::changeDisplayMode(QAction* sender) {
    updateDisplayMode(sender->data().toULongLong(), true);
}

// Does nothing for the current mode and posts no notification, whereas a choice from the menu goes
// through the whole update and posts one.
void KLToolbarView::setDisplayMode(uint64_t mode) {
    if (mode != displayMode_) {
        updateDisplayMode(mode, false);
    }
}

void KLToolbarView::updateDisplayMode(uint64_t mode, bool notify) {
    // Must be stored first: the preferences, the height and the layout below are all taken from
    // the new mode.
    displayMode_ = ValidDisplayMode(static_cast<int64_t>(mode));
    updateDisplayPrefs();
    enforceHeight(false);
    updateLayout();
    if (notify) {
        // Carries this view's address as an integer, by which a receiver can tell the toolbar that
        // changed.
        const QVariantMap userInfo{
            {QStringLiteral("sender"), QVariant::fromValue(reinterpret_cast<quintptr>(this))}};
        KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kToolbarCustomize),
                                                   identifierObject(), userInfo);
    }
}

void KLToolbarView::updateDisplayPrefs() {
    MergeToolbarEntry(
        KLUserDefaults::standard(), prefKey_,
        {{QString::fromLatin1(kToolbarDisplayModeKey), QVariant::fromValue<qulonglong>(displayMode_)},
         {QString::fromLatin1(kToolbarIsShownKey), isShown_}});
}

void KLToolbarView::toggleToolbar() {
    isShown_ = !isShown_;
    updateDisplayPrefs();
    enforceHeight(true);
    updateLayout();
    if (isShown_ && delegate_) {
        delegate_->toolbarBecameVisible(this);
    }
}

// Setting the current state again neither writes preferences nor calls the delegate.
void KLToolbarView::setShown(bool shown) {
    if (shown != isShown_) {
        toggleToolbar();
    }
}

void KLToolbarView::enforceHeight(bool animate) {
    if (!containerView_) {
        return;
    }
    const int h = isShown_ ? static_cast<int>(modeSpec().height) : 0;
    const QRect frame = geometry();
    // Already in the wanted state, so a running animation is not restarted and the delegate is not
    // called.
    if ((isShown_ && frame.height() == h && frame.y() >= 0) ||
        (!isShown_ && frame.height() == 0 && frame.y() < 0)) {
        return;
    }
    QRect container = containerView_->geometry();
    if (h != 0) {
        setGeometry(frame.x(), 0, frame.width(), h);
        // setTop keeps the bottom edge, so the container shrinks instead of moving: with h at 60,
        // one from 0 to 500 then runs from 60 to 500.
        container.setTop(h);
    } else {
        // Gives the toolbar's old height back to the container. frame is a copy taken before the
        // toolbar is moved and still holds that height.
        container.setTop(container.top() - frame.height());
        setGeometry(frame.x(), kHiddenToolbarY, frame.width(), 0);
    }
    // A running animation would go on setting the container's geometry and override the new
    // target.
    delete containerAnimation_;
    if (animate) {
        auto* animation = new QPropertyAnimation(containerView_, "geometry", this);
        animation->setDuration(kContainerAnimationMs);
        animation->setStartValue(containerView_->geometry());
        animation->setEndValue(container);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        containerAnimation_ = animation;
    } else {
        containerView_->setGeometry(container);
    }
    if (delegate_) {
        // With animation this call comes when the movement starts, before the container has its
        // final geometry.
        delegate_->toolbarResizedContainer(containerView_);
    }
}
