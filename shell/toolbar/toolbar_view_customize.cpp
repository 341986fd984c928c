// KLToolbarView: customisation by dragging tools into, within and out of the
// toolbar while the palette is over the window.
#include "shell/toolbar/toolbar_view.h"

#include "foundation/graphics/current_painter.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "platform/settings/user_defaults.h"
#include "shell/controls/search_field.h"
#include "shell/images/image_focus.h"
#include "shell/images/kl_image.h"
#include "shell/services/drag_pasteboard.h"
#include "shell/toolbar/toolbar_config.h"
#include "shell/toolbar/toolbar_delegate.h"
#include "shell/toolbar/toolbar_edit_view.h"
#include "shell/toolbar/toolbar_tool_refs.h"
#include "shell/windows/application_windows.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The side of the square a flexible space is dragged as.
constexpr double kFlexDragSide = 32;

// Wiggle offsets over the eight phases of the animation.
constexpr double kWiggleOffsets[8] = {0, 1, 2, 1, 0, -1, -2, -1};

// The view drawn as it would look in the toolbar; a search field without its
// placeholder, text and text cursor, which a picture of it should not show.
void DrawViewForPicture(QWidget* view, QPainter& painter) {
    auto* field = qobject_cast<KLSearchField*>(view);
    if (!field) {
        view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        return;
    }
    const QString text = field->text();
    const QString placeholder = field->placeholderText();
    const bool readOnly = field->isReadOnly();
    field->setPlaceholderText(QString());
    field->setText(QString());
    field->setReadOnly(true);
    view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    field->setReadOnly(readOnly);
    field->setPlaceholderText(placeholder);
    field->setText(text);
}

// The first widget of the window's focus chain that takes keyboard focus.
void FocusInitialResponder(QWidget* window) {
    // Qt's focus chain is a ring, so the walk ends when it comes back to the window. The TabFocus
    // bit is also part of StrongFocus and WheelFocus, so widgets with those policies qualify too.
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window) && widget->isEnabled()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // With no suitable widget, the window itself takes the focus.
    window->setFocus(Qt::OtherFocusReason);
}

// The wider of the tool's frame and its label: a 32 point icon over a 41.5 point label counts as
// 41.5. Both go through float, so that positionForWindowPoint() can compare two widths for
// equality at the same precision.
double DragWidth(const ToolbarToolRecord& tool) {
    return std::max(static_cast<float>(tool.rect.width()), static_cast<float>(tool.labelWidth));
}

}  // namespace

// Does nothing when customising is not allowed or already runs. The toolbar is shown and switched
// to icon and text before the pictures are made, and the state of a drag is reset before the
// palette exists.
void KLToolbarView::customizeToolbar() {
    if (!canCustomize_ || customizing_) {
        return;
    }
    if (!isShown_) {
        toggleToolbar();
    }
    // Kept before the switch below, which overwrites displayMode_.
    originalDisplayMode_ = displayMode_;
    if (displayMode_ != kToolbarIconAndText) {
        updateDisplayMode(kToolbarIconAndText, false);
    }
    for (ToolbarToolRecord& tool : tools_) {
        if (QWidget* view = tool.view()) {
            // Hidden first: a field that loses the focus draws no text cursor in its picture.
            view->hide();
            createImageOfViewTool(&tool);
        }
    }
    // The delegate is told while isCustomizing() is still false; customizationComplete() likewise
    // clears the flag before its closing call to the delegate.
    if (delegate_) {
        delegate_->customizationWillBeginForToolbar(this);
    }
    customizing_ = true;
    wiggleIndex_ = 0;
    dragToIndex_ = kNotFound;
    dragFromIndex_ = kNotFound;
    // Started only after customizing_ is set, because wiggleTimerFired() stops the timer when it
    // finds the flag clear.
    wiggleTimer_->start();
    toolsetChanged_ = false;
    customizingView_ = new KLToolbarEditView(this);
    updateLayout();
}

void KLToolbarView::wiggleTimerFired() {
    if (customizing_) {
        // The counter just grows; wiggleOffset() takes it modulo 8.
        ++wiggleIndex_;
    } else {
        wiggleTimer_->stop();
    }
    update();
}

// Ends the drag, the palette and the animation in that order, drops the pictures, then either
// saves a changed set of tools or applies the chosen mode. A second call returns at once.
void KLToolbarView::customizationComplete(uint64_t displayMode) {
    if (!customizing_) {
        return;
    }
    // Cancelled while customizing_ is still set and the palette still known, since isOwnDrag()
    // refuses every drag once the flag is clear.
    if (dragSession_) {
        dragSession_->cancel();
    }
    if (KLToolbarEditView* palette = customizingView_) {
        // Cleared before dismiss(), so that code reached from there already finds no palette.
        customizingView_ = nullptr;
        palette->dismiss();
        // Later: the palette may be handling the key or click that ended it.
        palette->deleteLater();
    }
    FocusInitialResponder(window());
    customizing_ = false;
    wiggleTimer_->stop();
    if (delegate_) {
        delegate_->customizationDidEndForToolbar(this);
    }
    for (ToolbarToolRecord& tool : tools_) {
        if (tool.view()) {
            // Drops the reference taken in createImageOfViewTool(). The pointer is cleared with
            // it, so that the same picture is not released again when the next customisation makes
            // a new one.
            ReleaseToolImage(tool.customizingImage);
            tool.customizingImage = nullptr;
        }
    }
    // With a changed set, the chosen mode is not applied to this view here: it is saved together
    // with the identifiers, and the notification below carries "arrange" as true.
    if (toolsetChanged_) {
        QStringList identifiers;
        for (const ToolbarToolRecord& tool : tools_) {
            identifiers << ItemText(tool.item->guid);
        }
        MergeToolbarEntry(
            KLUserDefaults::standard(), prefKey_,
            {{QString::fromLatin1(kToolbarDisplayModeKey),
              QVariant::fromValue<qulonglong>(ValidDisplayMode(static_cast<int64_t>(displayMode)))},
             {QString::fromLatin1(kToolbarIsShownKey), true},
             {QString::fromLatin1(kToolbarItemIdentifiersKey), identifiers}});
    } else if (displayMode == displayMode_) {
        // customizeToolbar() switched to icon and text, so choosing that mode normally needs only
        // a new layout. Another choice, even the mode used before customising, goes through
        // updateDisplayMode().
        layoutAtCurrentWidth();
        update();
    } else {
        updateDisplayMode(displayMode, false);
    }
    KLNotificationCenter::defaultCenter().postWhenIdle(QString::fromLatin1(notification::kToolbarCustomize),
                                                       identifierObject(),
                                                       {{QStringLiteral("arrange"), toolsetChanged_}});
}

// The copy of an existing tool keeps its sequenceID, so it still counts as the same tool in
// indexOfDraggingTool(). When this returns false the record should not be used;
// fillDraggingToolFromPalette() clears it.
bool KLToolbarView::getCustomizingTool(ToolbarToolRecord* tool, const QString& guid) {
    if (!IsSpaceGuid(guid)) {
        if (const ToolbarToolRecord* existing = toolForGuid(guid)) {
            *tool = *existing;
            if (QWidget* view = tool->view()) {
                // The plain copy shares the view and picture with the toolbar's record, so it
                // takes a reference of its own to each.
                RetainToolView(view);
                RetainToolImage(tool->customizingImage);
            }
            return true;
        }
    }
    if (!setupItem(tool, guid)) {
        return false;
    }
    if (QWidget* view = tool->view()) {
        // A new tool's view stays hidden, as only its picture is shown while customising.
        view->hide();
        createImageOfViewTool(tool);
    }
    return true;
}

void KLToolbarView::createImageOfViewTool(ToolbarToolRecord* tool) {
    QWidget* view = tool->view();
    if (!view) {
        return;
    }
    // The old picture goes first, so every early return below leaves the field null rather than
    // pointing at a released image.
    ReleaseToolImage(tool->customizingImage);
    tool->customizingImage = nullptr;
    std::unique_ptr<KLImage> image = KLImage::createWithSize(tool->rect.size());
    if (!image || !LockImageFocus(image.get())) {
        return;
    }
    // The current context belongs to the image only between LockImageFocus() and
    // UnlockImageFocus(), so the drawing must stay between them.
    DrawViewForPicture(view, *CurrentQuartzContext());
    UnlockImageFocus(image.get());
    // Ownership passes from the unique_ptr to the counting done by RetainToolImage() and
    // ReleaseToolImage().
    tool->customizingImage = image.release();
    RetainToolImage(tool->customizingImage);
}

void KLToolbarView::drawCustomizingItem(QPainter& painter, const ToolbarToolRecord& tool,
                                        const QRectF& rect) const {
    if (tool.isSpace()) {
        // Spaces stay still.
        drawImage(painter, tool.image(), tool.rect, true, false);
    } else if (tool.view() && tool.customizingImage) {
        drawImage(painter, tool.customizingImage, rect, true, false);
    }
}

// Neighbouring tools move in opposite directions. At wiggleIndex_ 10 the phase is 10 % 8 = 2, so
// even tools are offset by 2 and odd ones by -2. Nothing moves while the toolbar is inactive.
double KLToolbarView::wiggleOffset(int64_t drawnIndex) const {
    if (!isActive()) {
        return 0;
    }
    const double offset = kWiggleOffsets[wiggleIndex_ % 8];
    return drawnIndex % 2 == 0 ? offset : -offset;
}

// Compares sequenceID and not the identifier, because several spaces can share one identifier.
int64_t KLToolbarView::indexOfDraggingTool() const {
    for (size_t i = 0; i < tools_.size(); ++i) {
        if (tools_[i].sequenceID == draggingTool_.sequenceID) {
            return static_cast<int64_t>(i);
        }
    }
    return kNotFound;
}

int64_t KLToolbarView::indexOfToolForGuid(const QString& guid) const {
    for (size_t i = 0; i < tools_.size(); ++i) {
        if (ItemGuidEquals(tools_[i].item, guid)) {
            return static_cast<int64_t>(i);
        }
    }
    return kNotFound;
}

// Returns an index into tools_ as it stands with the dragged tool still in it; moveDraggingTool()
// corrects for the removal.
int64_t KLToolbarView::positionForWindowPoint(QPointF point) {
    // The tools stand where the last move put them before the next one is measured.
    layoutIfNeeded();
    const QWidget* topLevel = window();
    const QPointF local = topLevel == this ? point : mapFrom(topLevel, point);
    const double x = std::floor(static_cast<float>(local.x()));
    const int64_t shown = shownToolCount();
    const int64_t dragged = indexOfDraggingTool();
    for (int64_t k = 0; k < shown; ++k) {
        const ToolbarToolRecord& tool = tools_[k];
        // Skips tools that end left of the pointer; a pointer exactly on the right edge still
        // counts as over the tool.
        if (tool.rect.x() + tool.rect.width() < x) {
            continue;
        }
        // Over itself the tool keeps its index, which moveDraggingTool() treats as no move.
        if (tool.sequenceID == draggingTool_.sequenceID) {
            return k;
        }
        // For equal widths, a tool dragged from index 1 over index 3 gets 4, which becomes 3 once
        // it is taken out; one dragged from index 5 gets 3 directly.
        const double draggedWidth = DragWidth(draggingTool_);
        const double toolWidth = DragWidth(tool);
        if (draggedWidth == toolWidth) {
            // Takes the tool's place from either side.
            return dragged != kNotFound && dragged < k ? k + 1 : k;
        }
        // The narrower width sets the boundary, which keeps the tools from swapping back and
        // forth. With a 30 wide tool dragged over an 80 wide one at x 100, a pointer at 120 gives
        // the place before it, where the dragged tool then lies under the pointer; at 150 it gives
        // the place after.
        return x < tool.rect.x() + std::min(draggedWidth, toolWidth) ? k : k + 1;
    }
    return shown;
}

KLToolbarEditView* KLToolbarView::customizingView() const {
    return customizingView_;
}

void KLToolbarView::setDragPasteboard(std::unique_ptr<KLDragPasteboard> pasteboard) {
    dragPasteboard_ = std::move(pasteboard);
}

// The index must be valid in tools_. The copy takes no references of its own, as the toolbar's
// record still holds them.
void KLToolbarView::beginDrag(int64_t index, QPointF point) {
    draggingTool_ = tools_[index];
    QRectF frame = draggingTool_.rect;
    if (draggingTool_.toolType == kToolFlexibleSpace) {
        // A flexible space has no fixed width to show, so it is dragged as a square centred on the
        // pointer: a press at (200, 20) gives an origin of (184, 4).
        frame = QRectF(point.x() - kFlexDragSide / 2, point.y() - kFlexDragSide / 2, kFlexDragSide,
                       kFlexDragSide);
    }
    dragPasteboard_ = KLDragPasteboard::dragPasteboard();
    const QString type = QString::fromLatin1(kToolbarDragType);
    dragPasteboard_->declareTypes({type}, nullptr);
    dragPasteboard_->setString(ItemText(draggingTool_.item->guid), type);
    const KLImage* picture = draggingTool_.view() ? draggingTool_.customizingImage : draggingTool_.image();
    dragSession_ = KLDragSession::begin(this, this, *dragPasteboard_,
                                        DragPicture(picture, frame.size(), this), frame, point);
    KLDragSession::setCursor(KLDragCursor::DragCopy);
    // Set before moveTo(), whose update can already change dragToIndex_ and whose result
    // prepareForDragOperation() relies on.
    dragToIndex_ = index;
    dragFromIndex_ = index;
    // The drag starts over the toolbar, which hears of it at once.
    dragSession_->moveTo(mapToGlobal(point));
}

uint64_t KLToolbarView::sourceOperationMask(KLDraggingContext context) {
    return context == KLDraggingContext::WithinApplication ? kDragOperationMove | kDragOperationDelete
                                                           : kDragOperationNone;
}

void KLToolbarView::draggingSessionEnded(QPointF, uint64_t operation) {
    // Any bit other than Delete means that a destination took the drop. None, or Delete alone,
    // means the tool was dropped nowhere and is to be released.
    if ((operation & ~uint64_t{kDragOperationDelete}) != 0) {
        // Dropped in the toolbar: the tool's record there holds its references.
        draggingTool_ = ToolbarToolRecord{};
    } else {
        releaseTool(nullptr, true);
    }
    dragToIndex_ = kNotFound;
    dragFromIndex_ = kNotFound;
    dragPasteboard_.reset();
    update();
}

// Writes fromToolbar even when the answer is false. The palette is tested for null first, so that
// a drag without a source does not match a missing palette.
bool KLToolbarView::isOwnDrag(const KLDraggingInfo& info, bool* fromToolbar) const {
    *fromToolbar = info.source == this;
    return customizing_ && (*fromToolbar || (customizingView_ && info.source == customizingView_.data()));
}

uint64_t KLToolbarView::draggingEntered(const KLDraggingInfo& info) {
    return draggingUpdated(info);
}

uint64_t KLToolbarView::draggingUpdated(const KLDraggingInfo& info) {
    bool fromToolbar = false;
    if (!isOwnDrag(info, &fromToolbar)) {
        KLDragSession::setCursor(KLDragCursor::Arrow);
        return kDragOperationNone;
    }
    const uint64_t operation = fromToolbar ? kDragOperationMove : kDragOperationCopy;
    const QString guid = info.stringForType(QString::fromLatin1(kToolbarDragType)).value_or(QString());
    // The default set moves no single tool while it is over the toolbar; performDragOperation()
    // replaces them all at the drop.
    if (guid == QLatin1String(kToolbarDefaultSetDrag)) {
        KLDragSession::setCursor(KLDragCursor::DragCopy);
        return operation;
    }
    // The record is filled once, on the first update of a palette drag; later updates find it
    // filled and only move it.
    if (!fromToolbar && draggingTool_.toolType == kToolEmpty && !fillDraggingToolFromPalette(guid)) {
        KLDragSession::setCursor(KLDragCursor::Arrow);
        return kDragOperationNone;
    }
    moveDraggingTool(positionForWindowPoint(info.windowLocation));
    KLDragSession::setCursor(fromToolbar ? KLDragCursor::Arrow : KLDragCursor::DragCopy);
    return operation;
}

// An item already in the toolbar moves that tool; any other (and a space)
// comes in as a new tool.
bool KLToolbarView::fillDraggingToolFromPalette(const QString& guid) {
    const int64_t existing = IsSpaceGuid(guid) ? kNotFound : indexOfToolForGuid(guid);
    if (existing != kNotFound) {
        // The existing tool is moved, not duplicated, so its record is copied without extra
        // references.
        dragToIndex_ = existing;
        draggingTool_ = tools_[existing];
        return true;
    }
    if (!getCustomizingTool(&draggingTool_, guid)) {
        draggingTool_ = ToolbarToolRecord{};
        return false;
    }
    return true;
}

// Takes the dragged tool out of its old place, if it has one, and inserts it at the new one, so
// tools_ already shows the result during the drag.
void KLToolbarView::moveDraggingTool(int64_t position) {
    const int64_t current = indexOfDraggingTool();
    dragToIndex_ = current;
    if (position == current) {
        return;
    }
    toolsetChanged_ = true;
    if (current != kNotFound) {
        tools_.erase(tools_.begin() + current);
        // Taking the tool out shifts those behind it: from index 1 to position 4, the place
        // becomes 3.
        if (current < position) {
            --position;
        }
    }
    position = std::min(position, static_cast<int64_t>(tools_.size()));
    dragToIndex_ = position;
    tools_.insert(tools_.begin() + position, draggingTool_);
    updateLayout();
}

void KLToolbarView::draggingExited(const KLDraggingInfo& info) {
    bool fromToolbar = false;
    if (!isOwnDrag(info, &fromToolbar)) {
        return;
    }
    const int64_t current = indexOfDraggingTool();
    if (current != kNotFound) {
        // Only the toolbar's record goes. draggingTool_ stays filled, so that coming back over the
        // toolbar inserts the same tool again.
        tools_.erase(tools_.begin() + current);
        toolsetChanged_ = true;
        dragToIndex_ = kNotFound;
        updateLayout();
    }
    KLDragSession::setCursor(fromToolbar ? KLDragCursor::DisappearingItem : KLDragCursor::Arrow);
}

bool KLToolbarView::prepareForDragOperation(const KLDraggingInfo& info) {
    bool fromToolbar = false;
    // A tool dragged from the toolbar must have a place in it at that moment; draggingExited()
    // clears dragToIndex_ when it takes the tool out.
    return isOwnDrag(info, &fromToolbar) && (!fromToolbar || dragToIndex_ != kNotFound);
}

bool KLToolbarView::performDragOperation(const KLDraggingInfo& info) {
    // A single tool was already put in place by moveDraggingTool(), so the drop only has to mark
    // the set as changed, which makes customizationComplete() save it.
    toolsetChanged_ = true;
    if (info.stringForType(QString::fromLatin1(kToolbarDragType)) == QLatin1String(kToolbarDefaultSetDrag) &&
        delegate_) {
        setToolsFromGuids(delegate_->defaultToolbarItems());
        updateLayout();
    }
    return true;
}

void KLToolbarView::concludeDragOperation(const KLDraggingInfo&) {
    dragToIndex_ = kNotFound;
    dragFromIndex_ = kNotFound;
    // Cleared without releasing anything, because the record in tools_ now holds the references.
    draggingTool_ = ToolbarToolRecord{};
    update();
}
