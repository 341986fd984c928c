/*
 * Keeps the help text's scale, scroll limits and focus in step with what happens to its widget.
 * The zoom is held both by the view and by the pane's record, and a change of size or zoom leads
 * to setScrollLimits, at once after a resize and after a short delay for a zoom. Focus gain is
 * passed on through the controller, so without one only the base class handles it; focus loss goes
 * straight to the document.
 */
#include "help/help_view.h"

#include "help/help_deferred_work.h"
#include "platform/base/notification_center.h"
#include "text/layout/continuous_layout.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/view/draft_scroll_view.h"
#include "text/view/lx_document.h"

#include <QApplication>
#include <QFocusEvent>
#include <QResizeEvent>

namespace {

constexpr int kScrollLimitsDelayMs = 100;

}  // namespace

KLLumovexHelpView::KLLumovexHelpView(QWidget* parent) : LXDraftView(parent) {}

KLLumovexHelpView::~KLLumovexHelpView() {
    // The observers registered in viewDidMoveToWindow capture this view and must not outlive it.
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

void KLLumovexHelpView::resizeEvent(QResizeEvent* event) {
    if (event->size() != event->oldSize() && zoomValue() != 0) {
        setBoundsScale(zoomValue());
    }
    LXDraftView::resizeEvent(event);
    // The limits are worked out after the base class has handled the new size; with an unchanged
    // size or a zoom of 0 they stay as they are.
    if (event->size() == event->oldSize() || zoomValue() == 0) {
        return;
    }
    if (LXDraftScrollView* scroll = enclosingScrollView()) {
        scroll->resetKnobs();
    }
    setScrollLimits();
}

void KLLumovexHelpView::showEvent(QShowEvent* event) {
    LXDraftView::showEvent(event);
    if (windowController_) {
        windowController_->viewShown(this);
    }
}

void KLLumovexHelpView::viewDidMoveToWindow() {
    LXDraftView::viewDidMoveToWindow();
    if (!window()) {
        return;
    }
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("lxb.scrollDone"), this,
                       [this](const KLNotification&) { setScrollLimits(); });
    center.addObserver(this, QStringLiteral("harrowmint.hscroll"), this,
                       [this](const KLNotification&) { horizontalScrolling(); });
}

void KLLumovexHelpView::focusInEvent(QFocusEvent* event) {
    LXDraftView::focusInEvent(event);
    if (!windowController_ || !document()) {
        return;
    }
    windowController_->focusView(this);
    update();
    KLNotificationCenter::defaultCenter().post(QStringLiteral("lxb.selectionPriorityChange"), document());
    // Only focus gained by a click with the left button still down sets the flag; focus by
    // keyboard or by code leaves it alone.
    if (event->reason() == Qt::MouseFocusReason && (QApplication::mouseButtons() & Qt::LeftButton)) {
        setInitialClick(true);
    }
}

void KLLumovexHelpView::focusOutEvent(QFocusEvent* event) {
    LXDraftView::focusOutEvent(event);
    if (document()) {
        document()->unfocusView(this);
    }
    update();
}

void KLLumovexHelpView::setScrollLimits() {
    LXDocument* doc = document();
    LXDraftScrollView* scroll = enclosingScrollView();
    if (!doc || !pane() || !scroll) {
        return;
    }
    // The pane's own place, not the scroll view's: after a topic change the
    // scroll view still holds the old topic's, which may lie past the new
    // topic's end and would scroll it there.
    const PaneSpan range = doc->paneRange(this);
    scroll->setScrollPosition(DraftScrollPosition(doc->lumovexDoc(), pane()), range.length - 1,
                              doc->draftHeight(this), true);
    scroll->setScrollPosition(0, 0, 0, false);
}

void KLLumovexHelpView::setZoomValue(double value) {
    value = SanitizedZoom(value);
    PaneRecord* p = pane();
    // Compared as float because the pane stores one: 1.1 as a double never equals its float copy,
    // and the same zoom would be applied again each time. Both copies must agree before the work
    // is skipped.
    if (!p || (zoomValue() == value && p->zoom == float(value))) {
        return;
    }
    setZoomValueOnly(value);
    p->zoom = float(value);
    setBoundsScale(value);
    update();
    document()->trashDisplay(this);
    DeferHelpWork(this, kScrollLimitsDelayMs, [this] { setScrollLimits(); });
    updateTrackingAreas();
    KLNotificationCenter::defaultCenter().post(QStringLiteral("lxb.zoomChange"), this);
}
