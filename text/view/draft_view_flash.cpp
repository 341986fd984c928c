/*
 * Runs the selection's flash as a blocking animation: a notification has flashRect_ computed, then
 * each step stores its progress and repaints at once, which makes paintEvent call drawFlash. A
 * non-empty flashRect_ is what tells paintEvent to draw it.
 */
#include "text/view/draft_view.h"

#include "platform/base/notification_center.h"
#include "text/model/pane_record.h"
#include "text/view/found_text.h"
#include "text/view/selection_flash.h"

#include <cmath>

namespace {

bool IsCellSelection(const PaneRecord* pane) {
    return pane && pane->selection.cellAnchor != kNoIndex;
}

}  // namespace

void LXDraftView::observeFlash() {
    KLNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kFlashNotification), this,
                                                      [this](const KLNotification&) { flashSelection(); });
}

void LXDraftView::flashSelection() {
    PaneRecord* pane = this->pane();
    if (!lumovexDoc_ || !pane || !FlashRectForSelection(lumovexDoc_, &flashRect_)) {
        flashRect_ = QRectF();
        return;
    }
    // Kept now because flashedArea depends on flashRect_, which is cleared before the last redraw
    // wipes the area.
    const QRectF area = flashedArea();
    pane->flashDrawing = 1;
    RunFlashAnimation(kFlashSeconds, [this](double progress) { flashProgress(float(progress)); });
    // Looked up again, since the view may have lost its pane while the animation ran.
    if (PaneRecord* still = this->pane()) {
        still->flashDrawing = 0;
    }
    flashRect_ = QRectF();
    setNeedsDisplayInRect(area);
}

void LXDraftView::flashProgress(float progress) {
    flashProgress_ = progress;
    const QRectF area = flashedArea();
    const QRectF frame(area.x() * boundsScale_, area.y() * boundsScale_, area.width() * boundsScale_,
                       area.height() * boundsScale_);
    // repaint() draws before it returns; update() would wait for the event loop, which the
    // animation keeps blocked.
    repaint(frame.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Device pixels per point of the bounds.
QRectF LXDraftView::flashedArea() const {
    return FlashedArea(flashRect_, IsCellSelection(pane()), boundsScale_ * devicePixelRatioF());
}

void LXDraftView::drawFlash() {
    if (lumovexDoc_) {
        DrawFlash(lumovexDoc_, flashRect_, flashProgress_, IsCellSelection(pane()),
                  boundsScale_ * devicePixelRatioF());
    }
}
