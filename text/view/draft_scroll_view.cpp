/*
 * Surrounds a document view with a vertical and an optional horizontal scroller and keeps a
 * position, extent and visible part for each direction. Wheel turns and scroller hits end in the
 * two scroll handlers: the vertical one leaves the move to the document, the horizontal one works
 * out the position here and then passes it on. setScrollPosition takes in new positions and
 * extents and sizes the knobs to match. Redisplaying repaints the document view and posts a notice
 * about it. Once the document closes, both pointers are dropped and scroller hits have no effect.
 */
#include "text/view/draft_scroll_view.h"

#include "foundation/environment/kernel.h"
#include "foundation/graphics/kolor.h"
#include "platform/base/notification_center.h"
#include "shell/controls/scroller.h"
#include "text/layout/continuous_layout.h"
#include "text/view/draft_view.h"
#include "text/view/lx_document.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHorizontalLine = 32;
// Qt counts wheel angles in eighths of a degree, and a usual notch is 15 degrees, which makes 120.
constexpr int kEighthsPerNotch = 120;

const QString& DocClosing() {
    static const QString name = QStringLiteral("lxb.docClosing");
    return name;
}

KLScroller* MakeScroller(LXDraftScrollView* parent, KLScrollerTarget* target, bool horizontal) {
    auto* scroller = new KLScroller(parent);
    scroller->setHorizontal(horizontal);
    scroller->setControlSize(KLScrollerSize::Regular);
    scroller->setTarget(target);
    return scroller;
}

}  // namespace

LXDraftScrollView::LXDraftScrollView(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

LXDraftScrollView::~LXDraftScrollView() {
    // The closing callback captures this, so it must not outlive the widget.
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

int LXDraftScrollView::scrollerWidth() {
    static const int width = KLScroller::scrollerWidth(KLScrollerSize::Regular);
    return width;
}

// Makes just the scrollers still missing, so a later call can add the horizontal one. The sizes
// given here are provisional; layoutView sets the real ones at the end.
void LXDraftScrollView::setup(bool withHorizontal) {
    if (withHorizontal && !horizontalState_.scroller) {
        const int w = scrollerWidth();
        horizontalState_.scroller = MakeScroller(this, this, true);
        horizontalState_.scroller->setGeometry(0, 0, 2 * w, w);
    }
    if (!verticalState_.scroller) {
        const int w = scrollerWidth();
        verticalState_.scroller = MakeScroller(this, this, false);
        verticalState_.scroller->setGeometry(0, 0, w, 2 * w);
    }
    layoutView();
}

void LXDraftScrollView::setDocument(LXDocument* document) {
    // No real position is negative, so the first setScrollPosition for the new document sees a
    // change and does not return early.
    horizontalState_.currentPosition = -1.0;
    verticalState_.currentPosition = -1.0;
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    // The old observer goes first; otherwise the closing of the previous document would shut down
    // a view that already shows another.
    center.removeObserver(this, DocClosing());
    document_ = document;
    if (document) {
        center.addObserver(this, DocClosing(), document, [this](const KLNotification&) { shutDown(); });
    }
}

// Clears the pointers without deleting anything. The scroll handlers and setScrollPosition test
// them and return.
void LXDraftScrollView::shutDown() {
    document_ = nullptr;
    documentView_ = nullptr;
}

void LXDraftScrollView::setDocumentView(LXDraftView* view) {
    if (view && view->parentWidget() != this) {
        if (documentView_ && documentView_ != view) {
            // The scroll view owns its document view.
            documentView_->hide();
            // Deletion waits for the event loop, so the old view may still be running one of its
            // own methods when it is replaced.
            documentView_->deleteLater();
        }
        view->setParent(this);
        // setParent leaves a widget hidden even if it was visible before, so it has to be shown
        // again.
        view->show();
    }
    documentView_ = view;
    layoutView();
}

void LXDraftScrollView::setDrawLineAbove(bool draw) {
    drawLineAbove_ = draw;
    layoutView();
    update();
}

void LXDraftScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutView();
}

void LXDraftScrollView::layoutView() {
    const int w = scrollerWidth();
    const int lineAbove = drawLineAbove_ ? 1 : 0;
    const int bottom = horizontalState_.scroller ? w : 0;
    // The scrollers and the line above are taken off the widget's size, with zero as the floor for
    // tiny widgets. At 500 by 400 with scrollers 15 wide and the line drawn, the content is 485 by
    // 384 starting at y 1, and the horizontal scroller begins at y 385.
    const QRect content(0, lineAbove, std::max(width() - w, 0), std::max(height() - lineAbove - bottom, 0));
    if (documentView_) {
        documentView_->setGeometry(content);
    }
    if (KLScroller* vertical = verticalState_.scroller) {
        vertical->setGeometry(width() - w, content.y(), w, content.height());
        vertical->update();
    }
    if (KLScroller* horizontal = horizontalState_.scroller) {
        horizontal->setGeometry(0, height() - w, std::max(width() - w, 0), w);
        horizontal->update();
    }
    redisplayDocument(true);
    if (horizontalState_.scroller) {
        redisplayDocument(false);
    }
}

double LXDraftScrollView::currentPosition(bool vertical) const {
    return state(vertical).currentPosition;
}

// Moves the knob to the fraction and sizes it. When everything fits, the remembered size is
// dropped too, so the next longer extent starts afresh.
void LXDraftScrollView::positionScroller(ScrollState& state, double fraction) {
    if (!state.scroller) {
        return;
    }
    if (state.maxPosition == 0 || state.visiblePortion >= state.maxPosition) {
        state.knobFraction = 0;
        state.maxForKnob = 0;
        state.scroller->setKnobProportion(0);
        return;
    }
    state.scroller->setDoubleValue(std::isfinite(fraction) ? fraction : 0.0);
    state.scroller->update();
    // The knob keeps its size while the estimated length changes by 10 %
    // or less, so it does not jitter while the layout refines it.
    double floor = 0;
    // The old proportion acts as a floor: the knob may grow but not shrink. With 100 visible of
    // 1000 the proportion is 0.1; if the extent becomes 1050 the ratio is 1.05, and the knob stays
    // at 0.1 instead of falling to about 0.095.
    if (state.maxForKnob != 0 &&
        std::max(state.maxPosition, state.maxForKnob) / std::min(state.maxPosition, state.maxForKnob) <=
            1.1) {
        floor = state.knobFraction;
    } else {
        // The first extent, or one more than 10 % away, becomes the new reference. Smaller changes
        // leave the reference alone, so slow drift is still measured from the same value.
        state.maxForKnob = state.maxPosition;
    }
    const double proportion = std::min(1.0, std::max(state.visiblePortion / state.maxPosition, floor));
    state.knobFraction = proportion;
    state.scroller->setKnobProportion(proportion);
}

void LXDraftScrollView::setScrollPosition(double position, double max, double visible, bool vertical) {
    if (!document_) {
        return;
    }
    ScrollState& s = vertical ? verticalState_ : horizontalState_;
    const double oldPosition = s.currentPosition;
    const double oldMax = s.maxPosition;
    const double oldVisible = s.visiblePortion;
    // Vertical positions may run up to the extent itself, horizontal ones stop where the last
    // visible part begins. For 1000 with 300 visible the limits are 1000 and 700.
    const double limit = vertical ? max : std::max(max - visible, 0.0);
    s.currentPosition = std::min(position, limit);
    s.maxPosition = max;
    s.visiblePortion = visible;
    // With nothing to scroll the position returns to 0 and the scroller is disabled, which also
    // makes the scroll handlers ignore it. It also keeps a zero limit out of the division below.
    if (limit == 0 || (vertical && visible >= max)) {
        s.currentPosition = 0;
        s.knobFraction = 0;
        s.maxForKnob = 0;
        if (s.scroller) {
            s.scroller->setKnobProportion(0);
            s.scroller->setScrollerEnabled(false);
        }
    } else {
        if (s.scroller) {
            s.scroller->setScrollerEnabled(true);
        }
        positionScroller(s, s.currentPosition / limit);
    }
    // An unmoved position needs no redisplay if the extent is the same or the old visible part
    // ended before the old extent. At position 0 with 100 visible, growth from 500 to 600 is
    // skipped, but growth from 100 to 150 is not, since the view had reached the end.
    if (s.currentPosition == oldPosition && (max == oldMax || oldPosition + oldVisible < oldMax)) {
        return;
    }
    redisplayDocument(vertical);
    if (documentView_) {
        document_->scrollDraft(documentView_, int32_t(s.currentPosition), kScrollToCp, vertical);
    }
    // Runs from the event loop after the current work; with this as its context, Qt drops the call
    // if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] { redrawCornerRect(); });
}

// Takes away the floor that positionScroller keeps, so the next knob size follows the visible part
// and the extent alone.
void LXDraftScrollView::resetKnobs() {
    horizontalState_.knobFraction = 0;
    verticalState_.knobFraction = 0;
}

// Clamps and stores a position and tells whether it changed, leaving the redisplay to the caller.
// The direction is found by address, so state must be one of the two members and not a copy.
bool LXDraftScrollView::scroll(ScrollState& state, double position) {
    const bool vertical = &state == &verticalState_;
    const double visible = state.visiblePortion == 0 ? 1.0 : state.visiblePortion;
    const double limit = vertical ? state.maxPosition : std::max(state.maxPosition - visible, 0.0);
    // NaN stands for the far end. Other values are clamped: asking for 900 horizontally with an
    // extent of 1000 and 300 visible gives 700, which puts the knob at 1.0.
    const double wanted = std::isnan(position) ? limit : std::max(0.0, std::min(position, limit));
    if (wanted == state.currentPosition) {
        return false;
    }
    state.currentPosition = wanted;
    positionScroller(state, limit > 0 ? wanted / limit : 0.0);
    if (QInputMethod* input = QGuiApplication::inputMethod()) {
        // The caret moves on screen with the text, so the input method is told to ask for its
        // rectangle again.
        input->update(Qt::ImCursorRectangle);
    }
    return true;
}

void LXDraftScrollView::scrollToHorizontal(double position, bool relative, bool redraw) {
    if (!horizontalState_.scroller) {
        return;
    }
    if (scroll(horizontalState_, relative ? horizontalState_.currentPosition + position : position) &&
        redraw) {
        redisplayDocument(false);
    }
}

void LXDraftScrollView::scrollToVertical(double position, bool relative, bool redraw) {
    if (scroll(verticalState_, relative ? verticalState_.currentPosition + position : position) && redraw) {
        redisplayDocument(true);
    }
}

void LXDraftScrollView::autoScroll(int direction, bool vertical) {
    KLScrollerPart part;
    // Directions of both axes share the same parts, since the vertical flag alone picks the axis.
    // An unknown direction does nothing.
    switch (direction) {
        case kAutoScrollDown:
        case kAutoScrollRight:
            part = KLScrollerPart::IncrementLine;
            break;
        case kAutoScrollLeft:
        case kAutoScrollUp:
            part = KLScrollerPart::DecrementLine;
            break;
        case kAutoScrollPageDown:
            part = KLScrollerPart::IncrementPage;
            break;
        case kAutoScrollPageUp:
            part = KLScrollerPart::DecrementPage;
            break;
        default:
            return;
    }
    if (vertical) {
        handleVerticalScroll(part);
    } else {
        handleHorizontalScroll(part);
    }
}

void LXDraftScrollView::scrollerAction(KLScrollerControl& scroller) {
    // The casts bring both sides to the same base type before the addresses are compared. A
    // scroller that was not made stays null and cannot match.
    if (&scroller == static_cast<KLScrollerControl*>(verticalState_.scroller)) {
        handleVerticalScroll(scroller.hitPart());
    } else if (&scroller == static_cast<KLScrollerControl*>(horizontalState_.scroller)) {
        handleHorizontalScroll(scroller.hitPart());
    }
}

void LXDraftScrollView::moveVertical(double position) {
    if (scroll(verticalState_, position)) {
        redisplayDocument(true);
    }
}

// Turns a scroller part into a count and a unit for the document, and does not change the scroll
// state itself.
void LXDraftScrollView::handleVerticalScroll(KLScrollerPart part) {
    KLScroller* scroller = verticalState_.scroller;
    if (!document_ || !documentView_ || !scroller || !scroller->isScrollerEnabled()) {
        return;
    }
    int32_t position;
    int32_t unit;
    switch (part) {
        case KLScrollerPart::DecrementPage:
            position = -1, unit = kScrollByPage;
            break;
        case KLScrollerPart::IncrementPage:
            position = 1, unit = kScrollByPage;
            break;
        case KLScrollerPart::DecrementLine:
            position = -1, unit = kScrollByLine;
            break;
        case KLScrollerPart::IncrementLine:
            position = 1, unit = kScrollByLine;
            break;
        case KLScrollerPart::Knob:
        case KLScrollerPart::KnobSlot:
            // The knob's fraction is scaled by the whole extent: 0.25 of 2000 asks for cp 500.
            position = int32_t(scroller->doubleValue() * verticalState_.maxPosition);
            unit = kScrollToCp;
            break;
        default:
            return;
    }
    document_->scrollDraft(documentView_, position, unit, true);
    // A burst of scroller events gives one notice once the loop is idle.
    KLNotificationCenter::defaultCenter().postWhenIdle(QStringLiteral("lxb.scrollDone"), documentView_);
}

void LXDraftScrollView::handleHorizontalScroll(KLScrollerPart part) {
    KLScroller* scroller = horizontalState_.scroller;
    if (!document_ || !documentView_ || !scroller || !scroller->isScrollerEnabled()) {
        return;
    }
    const double current = horizontalState_.currentPosition;
    // A page is rounded down to whole line steps, so paging and line steps land on the same grid.
    // A view 500 wide gives 15 steps, or 480.
    const double page = kHorizontalLine * std::floor(documentView_->bounds().width() / kHorizontalLine);
    double position;
    switch (part) {
        case KLScrollerPart::DecrementPage:
            position = current - page;
            break;
        case KLScrollerPart::IncrementPage:
            position = current + page;
            break;
        case KLScrollerPart::DecrementLine:
            position = current - kHorizontalLine;
            break;
        case KLScrollerPart::IncrementLine:
            position = current + kHorizontalLine;
            break;
        case KLScrollerPart::Knob:
        case KLScrollerPart::KnobSlot: {
            const double visible =
                horizontalState_.visiblePortion == 0 ? 1.0 : horizontalState_.visiblePortion;
            // Uses the same limit as scroll, so a knob at 1.0 lands exactly on the last allowed
            // position.
            position = scroller->doubleValue() * std::max(horizontalState_.maxPosition - visible, 0.0);
            break;
        }
        default:
            return;
    }
    // Rounded before it is clamped and stored. The document is told only when the position really
    // changes, so pushing against either end has no effect.
    if (scroll(horizontalState_, std::rint(position))) {
        document_->scrollDraft(documentView_, int32_t(horizontalState_.currentPosition), kScrollToCp, false);
        redisplayDocument(false);
    }
}

// The repaint is merely scheduled, so the notice normally goes out before the view is painted.
// Without a document view neither happens.
void LXDraftScrollView::redisplayDocument(bool vertical) {
    if (!documentView_) {
        return;
    }
    documentView_->update();
    KLNotificationCenter::defaultCenter().post(
        vertical ? QStringLiteral("harrowmint.vscroll") : QStringLiteral("harrowmint.hscroll"),
        documentView_);
}

QRect LXDraftScrollView::cornerRect() const {
    // The corner exists only where two scrollers meet; an empty rectangle tells the callers that
    // there is nothing to paint.
    if (!horizontalState_.scroller || !verticalState_.scroller) {
        return QRect();
    }
    const int w = scrollerWidth();
    return QRect(width() - w, height() - w, w, w);
}

void LXDraftScrollView::redrawCornerRect() {
    const QRect corner = cornerRect();
    if (!corner.isEmpty()) {
        update(corner);
    }
}

QWidget* LXDraftScrollView::contentView() const {
    return window();
}

void LXDraftScrollView::scrollLineDown() {
    moveVertical(verticalState_.currentPosition + 1);
}

void LXDraftScrollView::scrollLineUp() {
    moveVertical(verticalState_.currentPosition - 1);
}

void LXDraftScrollView::scrollPageDown() {
    // One unit of the old page stays in view: from 200 with 50 visible the next position is 249.
    moveVertical(verticalState_.currentPosition + verticalState_.visiblePortion - 1);
}

void LXDraftScrollView::scrollPageUp() {
    moveVertical(verticalState_.currentPosition - verticalState_.visiblePortion + 1);
}

void LXDraftScrollView::scrollToBeginningOfDocument() {
    moveVertical(0);
}

void LXDraftScrollView::scrollToEndOfDocument() {
    // The last position that still fills the view, 950 for an extent of 1000 with 50 visible. When
    // the document is shorter than the view the result is negative, and scroll clamps it to 0.
    moveVertical(verticalState_.maxPosition - verticalState_.visiblePortion);
}

void LXDraftScrollView::wheelEvent(QWheelEvent* event) {
    scrollWheel(event);
    // Accepting the event keeps Qt from passing it on to the parent widget.
    event->accept();
}

void LXDraftScrollView::scrollWheel(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Pixel deltas are preferred when the device gives them. Horizontally the sign alone counts,
    // so each event moves by one line step whatever its size.
    const int dx = pixels.isNull() ? angle.x() : pixels.x();
    if (dx != 0) {
        autoScroll(dx < 0 ? kAutoScrollRight : kAutoScrollLeft, false);
    }
    int lines = 0;
    int dy = 0;
    if (!pixels.isNull()) {
        dy = pixels.y();
        if (dy != 0 && document_ && documentView_) {
            lines = int(document_->lineCountForDelta(dy, documentView_));
        }
    } else if (angle.y() != 0) {
        // Finer wheels send parts of a notch, which add up here. Two turns of 70 give nothing and
        // then one notch with 20 left over; division rounds toward zero, so turns the other way
        // work alike.
        wheelRemainder_ += angle.y();
        const int notches = wheelRemainder_ / kEighthsPerNotch;
        wheelRemainder_ -= notches * kEighthsPerNotch;
        dy = notches;
        lines = std::abs(notches) * QApplication::wheelScrollLines();
    }
    for (int i = 0; i < lines; ++i) {
        // Positive deltas move toward the start of the document. Each line is a separate step
        // through the vertical handler, which ignores it while the scroller is disabled.
        autoScroll(dy > 0 ? kAutoScrollUp : kAutoScrollDown, true);
    }
}

void LXDraftScrollView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    const bool dark = g_darkMode != 0;
    const QRect corner = cornerRect();
    if (!corner.isEmpty()) {
        if (dark) {
            KLScroller::setupDarkGroove();
            // One enabled scroller is enough for the corner to take the groove's colour; the
            // no-knob colour needs both to be disabled or absent.
            const bool enabled =
                (verticalState_.scroller && verticalState_.scroller->isScrollerEnabled()) ||
                (horizontalState_.scroller && horizontalState_.scroller->isScrollerEnabled());
            painter.fillRect(corner, enabled ? g_grooveFillColor : g_noKnobFillColor);
        } else {
            painter.fillRect(corner, GrayColor(1));
        }
        // A pen one unit wide centred half a unit in covers a single row or column of pixels
        // instead of straddling two.
        painter.setPen(QPen(dark ? g_grooveEdgeColor : GrayColor(2), 1.0, Qt::SolidLine, Qt::FlatCap));
        const QRectF c(corner);
        painter.drawLine(QPointF(c.left() + 0.5, c.top()), QPointF(c.left() + 0.5, c.bottom() + 1));
        painter.drawLine(QPointF(c.left(), c.top() + 0.5), QPointF(c.right() + 1, c.top() + 0.5));
    }
    // Drawn in the top row that layoutView keeps free of the content.
    if (drawLineAbove_) {
        painter.setPen(QPen(GrayColor(dark ? 5 : 3), 1.0, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    }
}
