/*
 * Paints one pane of a document into a widget and keeps the two linked: which document is shown,
 * how bounds coordinates map to widget pixels, and when the laid-out display must be thrown away.
 * Layout code reaches a view through global hooks that the constructor fills. The document
 * pointers change together, and pane() is null without them, so methods test it before using the
 * document. Painting runs from paintEvent through the document's drawView with a current painter
 * pushed, while the zoom and scroll-limit setters do nothing until a subclass overrides them.
 */
#include "text/view/draft_view.h"

#include "foundation/environment/kernel.h"
#include "foundation/graphics/current_painter.h"
#include "platform/base/notification_center.h"
#include "platform/look/system_colors.h"
#include "shell/toolbar/toolbar_edit_view.h"
#include "shell/toolbar/toolbar_view.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/view/draft_scroll_view.h"
#include "text/view/lx_document.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// NaN marks an axis without a rule. Zero would not do, since it is a real position; test with
// std::isfinite, because NaN is unequal even to itself.
constexpr double kNoRule = std::numeric_limits<double>::quiet_NaN();

const QString& DocClosing() {
    static const QString name = QStringLiteral("lxb.docClosing");
    return name;
}

DraftViewRect ToDraftRect(const QRectF& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

// The lambdas capture nothing and take the view as an argument, so one global set serves several
// views and installing it again changes nothing.
void InstallDraftViewHooks() {
    g_draftViewHooks.bounds = [](const LXDraftView* view) { return ToDraftRect(view->bounds()); };
    g_draftViewHooks.horizontalPosition = [](const LXDraftView* view) {
        const LXDraftScrollView* scroll = view->draftScrollView();
        // -1 until the owner gives the limits: not scrolled.
        return scroll ? std::max(scroll->currentPosition(false), 0.0) : 0.0;
    };
    g_draftViewHooks.setNeedsDisplay = [](LXDraftView* view, const DraftViewRect& rect) {
        view->setNeedsDisplayInRect(QRectF(rect.x, rect.y, rect.width, rect.height));
    };
    // Limits come first, so the scroller gets its position after its range is up to date. The two
    // false arguments make the position absolute and ask for no redraw.
    g_draftViewHooks.noteScrollPosition = [](LXDraftView* view, double position) {
        view->setScrollLimits();
        if (LXDraftScrollView* scroll = view->draftScrollView()) {
            scroll->scrollToVertical(position, false, false);
        }
    };
    g_draftViewHooks.scrollContent = [](LXDraftView* view, double dy) { return view->scrollContent(dy); };
    g_draftViewHooks.boundsWidth = [](const LXDraftView* view) { return view->bounds().width(); };
}

LXDraftView::LXDraftView(QWidget* parent) : QWidget(parent), rulePosition_(kNoRule, kNoRule) {
    InstallDraftViewHooks();
    // Qt then skips erasing the background before a paint, so paintEvent has to fill the dirty
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    tableHoverTimer_.setSingleShot(true);
}

LXDraftView::~LXDraftView() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
    tableHoverTimer_.stop();
    if (lumovexDoc_) {
        // The pane must not point at a view that is gone.
        for (uint32_t i = 0; i < lumovexDoc_->paneCount && i < 2; ++i) {
            if (lumovexDoc_->panes[i].view == this) {
                lumovexDoc_->panes[i].view = nullptr;
            }
        }
    }
}

void LXDraftView::observeDocument() {
    if (!document_) {
        return;
    }
    KLNotificationCenter::defaultCenter().addObserver(this, DocClosing(), document_,
                                                      [this](const KLNotification&) { shutDown(); });
}

// Just the closing observer is removed; the flash observer stays. document_ must be assigned
// before observeDocument, which registers for that document and does nothing on null.
void LXDraftView::setDocument(LXDocument* document) {
    KLNotificationCenter::defaultCenter().removeObserver(this, DocClosing());
    document_ = document;
    lumovexDoc_ = document ? document->lumovexDoc() : nullptr;
    observeDocument();
    accessibilityRegistered_ = true;
}

void LXDraftView::setViewService(LXViewService* service) {
    viewService_ = service;
    canBlockBlink_ = service && service->hasSetBlockBlink();
    doesStatusMessage_ = service && service->hasSetStatusMessage();
}

PaneRecord* LXDraftView::pane() const {
    return document_ && lumovexDoc_ ? document_->paneForView(this) : nullptr;
}

// A view 600 pixels wide at scale 1.5 has bounds 400 wide. The division relies on setBoundsScale,
// which turns NaN, infinite, zero and negative scales into 1.
QRectF LXDraftView::bounds() const {
    return QRectF(0, 0, width() / boundsScale_, height() / boundsScale_);
}

void LXDraftView::setBoundsScale(double scale) {
    boundsScale_ = std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

// Rounds outward and adds a pixel per side to cover antialiased edges: x 10.2, width 5 at scale
// 1.5 spans 15.3 to 22.8, aligned to 15 to 23, widened to 14 to 24.
void LXDraftView::setNeedsDisplayInRect(const QRectF& rect) {
    const QRectF frame(rect.x() * boundsScale_, rect.y() * boundsScale_, rect.width() * boundsScale_,
                       rect.height() * boundsScale_);
    update(frame.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Shown pixels are reused for a whole upward shift smaller than the view: at scale 1.25, dy 8 is
// 10 pixels and moves, while dy 10 is 12.5 and is refused. A finite rule y refuses too.
bool LXDraftView::scrollContent(double dy) {
    const double pixels = dy * boundsScale_;
    if (!isVisible() || pixels <= 0 || pixels != std::round(pixels) || pixels >= height() ||
        std::isfinite(rulePosition_.y())) {
        return false;
    }
    scroll(0, -int(pixels));
    return true;
}

LXDraftScrollView* LXDraftView::draftScrollView() const {
    return dynamic_cast<LXDraftScrollView*>(parentWidget());
}

void LXDraftView::drawSetup(const QRectF&) {}
void LXDraftView::setScrollLimits() {}
void LXDraftView::setZoomValue(double) {}
void LXDraftView::fixZoomValue(double) {}

void LXDraftView::setRulePosition(QPointF point) {
    if (std::isfinite(rulePosition_.x()) || std::isfinite(rulePosition_.y())) {
        invalidateDragRule();
    }
    rulePosition_ = point;
    invalidateDragRule();
}

// With zoom 2, a rule at x 100 lies at 50 and the strip runs from 49 to 51, which holds the line
// paintEvent draws from 50 to 50.5. Since this reads rulePosition_, setRulePosition calls it
// before and after the change.
void LXDraftView::invalidateDragRule() {
    const double zoom = zoomValue_ > 0 ? zoomValue_ : 1.0;
    const double half = 2.0 / zoom;
    const QRectF b = bounds();
    if (std::isfinite(rulePosition_.x())) {
        const double x = rulePosition_.x() / zoom;
        setNeedsDisplayInRect(QRectF(x - half, b.y(), 2 * half, b.height()));
    }
    if (std::isfinite(rulePosition_.y())) {
        const LXDraftScrollView* scroll = draftScrollView();
        const double y = (scroll ? scroll->currentPosition(true) : 0.0) + rulePosition_.y() / zoom;
        setNeedsDisplayInRect(QRectF(b.x(), y - half, b.width(), 2 * half));
    }
}

void LXDraftView::paintEvent(QPaintEvent* event) {
    if (!lumovexDoc_ || !pane()) {
        return;
    }
    QPainter painter(this);
    painter.scale(boundsScale_, boundsScale_);
    const QRectF frameRect(event->rect());
    const QRectF dirty(frameRect.topLeft() / boundsScale_, frameRect.size() / boundsScale_);
    painter.save();
    // Push and pop must stay paired around the drawing, with no return between them.
    PushCurrentPainter(&painter);
    drawSetup(dirty);
    painter.fillRect(dirty, NamedSystemColor(SystemColorRole::TextBackground, g_darkMode != 0));
    document_->drawView(this, dirty);
    if (!flashRect_.isEmpty()) {
        drawFlash();
    }
    PopCurrentPainter(&painter);
    // The scale was set before save(), so it survives restore() and the rule is still drawn in
    // bounds coordinates.
    painter.restore();
    if (std::isfinite(rulePosition_.x())) {
        const double zoom = zoomValue_ > 0 ? zoomValue_ : 1.0;
        const double x = rulePosition_.x() / zoom + 0.5 / zoom;
        painter.setPen(QPen(Qt::blue, 1.0 / zoom, Qt::SolidLine, Qt::FlatCap));
        const QRectF b = bounds();
        painter.drawLine(QPointF(x, b.top()), QPointF(x, b.bottom()));
    }
}

void LXDraftView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    didResize();
}

void LXDraftView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            activate();
        } else {
            deactivate();
        }
    }
    QWidget::changeEvent(event);
}

void LXDraftView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (window() != shownWindow_) {
        shownWindow_ = window();
        viewDidMoveToWindow();
    }
}

// All observers of this view go first, so that none is registered twice. The flash observer is
// added here alone, so a view that was not yet shown does not answer a flash.
void LXDraftView::viewDidMoveToWindow() {
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.removeObserver(this);
    observeDocument();
    observeFlash();
}

void LXDraftView::activate() {
    if (hasFocus()) {
        update();
        initialClick_ = false;
    }
}

void LXDraftView::deactivate() {
    resignRequest_ = true;
    if (document_) {
        document_->unfocusView(this);
    }
    resignRequest_ = false;
    update();
}

// Runs when the document closes. With the pointers null, pane() answers null and painting,
// resizing and mouse handling return early, while the widget itself lives on.
void LXDraftView::shutDown() {
    document_ = nullptr;
    lumovexDoc_ = nullptr;
    viewService_ = nullptr;
    canBlockBlink_ = doesStatusMessage_ = false;
    tableHoverTimer_.stop();
    setMouseTracking(false);
}

// False without a pane, which is why didResize may use document_ unchecked after a true answer.
bool LXDraftView::shouldTrashOnResize() const {
    const PaneRecord* p = pane();
    if (!p) {
        return false;
    }
    return lumovexDoc_->docProps.ignoreMargins || p->displayMode == 2;
}

void LXDraftView::didResize() {
    if (shouldTrashOnResize()) {
        document_->trashDisplay(this);
    }
}

void LXDraftView::horizontalScrolling() {
    if (pane()) {
        document_->hideInsertionPoint();
        document_->trashDisplay(this);
    }
}

void LXDraftView::updateTrackingAreas() {
    PaneRecord* p = pane();
    if (!p) {
        return;
    }
    setScrollLimits();
    // Without tracking Qt sends no moves while no button is held, so the cursor stops following
    // the text during toolbar customizing.
    setMouseTracking(!KLToolbarEditView::isCustomizingOver(this));
    if (!p->wholeTextLayout && shouldTrashOnResize()) {
        document_->trashDisplay(this);
    }
}

bool ViewIsFocused(const LXDraftView* view) {
    return view && view->hasFocus() && view->isActiveWindow();
}
