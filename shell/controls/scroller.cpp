/*
 * Turns a value and a knob proportion, both from 0 to 1, into a drawn scroller, and mouse input
 * into calls on its target. styleGeometry asks the desktop style where groove and knob lie;
 * rectForPart converts that to the scroller's own coordinates, and hit testing, dragging and dark
 * drawing all build on it. A drag changes the value here before the target is told, while a page
 * press leaves the value alone and reports the part hit, so the target must scroll and set the new
 * value.
 */
#include "shell/controls/scroller.h"

#include "foundation/environment/kernel.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

QColor g_grooveEdgeColor;
QColor g_grooveFillColor;
QColor g_noKnobFillColor;

namespace {

// Dark knob greys, made on first use like the groove's.
struct KnobColors {
    QColor fill;
    QColor highlight;
    QColor outline;
};

const KnobColors& DarkKnobColors() {
    static const KnobColors colors{QColor(70, 70, 70), QColor(140, 140, 140), QColor(24, 24, 24)};
    return colors;
}

// A page press repeats after a pause, as long as the button is held over the
// page part.
constexpr int kFirstRepeatMs = 350;
// The interval after the first repeat, about 20 pages a second.
constexpr int kRepeatMs = 50;

double Clamped(double value) {
    // std::clamp would let NaN through, and as NaN differs from itself the setters would then
    // redraw on each call. Otherwise 1.4 becomes 1 and -0.2 becomes 0.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

}  // namespace

KLScroller::KLScroller(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Move events then arrive with no button held, which keeps the highlight current.
    setMouseTracking(true);
    pageRepeat_.setSingleShot(false);
    connect(&pageRepeat_, &QTimer::timeout, this, [this] { repeatPage(); });
}

KLScroller::~KLScroller() = default;

void KLScroller::setupDarkGroove() {
    // The fill colour doubles as the mark that all three colours are set.
    if (g_grooveFillColor.isValid()) {
        return;
    }
    g_grooveEdgeColor = QColor(56, 56, 56);
    g_grooveFillColor = QColor(31, 31, 31);
    g_noKnobFillColor = QColor(47, 47, 47);
}

int KLScroller::scrollerWidth(KLScrollerSize size) {
    return size == KLScrollerSize::Regular ? 15 : 11;
}

double KLScroller::knobInset(KLScrollerSize size) {
    return size == KLScrollerSize::Regular ? 3.0 : 2.0;
}

void KLScroller::setControlSize(KLScrollerSize size) {
    controlSize_ = size;
    // sizeHint depends on the control size, so the layout has to ask again.
    updateGeometry();
    update();
}

void KLScroller::setDoubleValue(double value) {
    const double clamped = Clamped(value);
    // The target is not told of values set from code, so it can set one from within its own action
    // without a loop.
    if (clamped != value_) {
        value_ = clamped;
        update();
    }
}

void KLScroller::setKnobProportion(double proportion) {
    const double clamped = Clamped(proportion);
    if (clamped != proportion_) {
        proportion_ = clamped;
        update();
    }
}

QSize KLScroller::sizeHint() const {
    const int thickness = scrollerWidth(controlSize_);
    return horizontal_ ? QSize(4 * thickness, thickness) : QSize(thickness, 4 * thickness);
}

double KLScroller::slotLength() const {
    return horizontal_ ? width() : height();
}

double KLScroller::alongSlot(QPointF point) const {
    return horizontal_ ? point.x() : point.y();
}

// There is no knob when the scroller is disabled, when the proportion is 0, or when the slot is
// shorter than the style's smallest slider. This asks styleGeometry directly, because rectForPart
// itself calls hasKnob.
bool KLScroller::hasKnob() const {
    if (!isEnabled() || proportion_ <= 0.0) {
        return false;
    }
    const StyleGeometry geometry = styleGeometry();
    return slotLength() >= style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, &geometry.option, this);
}

// Gives 0 when there is no knob, since rectForPart then returns an empty rectangle.
double KLScroller::knobLength() const {
    const QRectF knob = rectForPart(KLScrollerPart::Knob);
    return horizontal_ ? knob.width() : knob.height();
}

QRectF KLScroller::rectForPart(KLScrollerPart part) const {
    const QRectF bounds = rect();
    if (part == KLScrollerPart::KnobSlot) {
        return bounds;
    }
    if (!hasKnob()) {
        return {};
    }
    const StyleGeometry geometry = styleGeometry();
    const QRect slider =
        style()->subControlRect(QStyle::CC_ScrollBar, &geometry.option, QStyle::SC_ScrollBarSlider, this);
    // Shifts the style's coordinates back to the scroller's. In a slot of 200 with 16 ahead of it,
    // a slider at 46 that is 40 long gives a knob from 30 to 70, a decrement page from 0 to 30 and
    // an increment page from 70 to 200.
    const double start = (horizontal_ ? slider.x() : slider.y()) - geometry.before;
    const double end = start + (horizontal_ ? slider.width() : slider.height());
    const auto span = [&](double from, double to) {
        return horizontal_ ? QRectF(from, 0, to - from, height()) : QRectF(0, from, width(), to - from);
    };
    switch (part) {
        case KLScrollerPart::Knob:
            return span(start, end);
        case KLScrollerPart::DecrementPage:
            return start > 0 ? span(0, start) : QRectF();
        case KLScrollerPart::IncrementPage:
            return end < slotLength() ? span(end, slotLength()) : QRectF();
        default:
            return {};  // no arrows
    }
}

KLScrollerPart KLScroller::testPart(QPointF point) const {
    if (!rect().contains(point.toPoint())) {
        return KLScrollerPart::NoPart;
    }
    for (KLScrollerPart part :
         {KLScrollerPart::Knob, KLScrollerPart::DecrementPage, KLScrollerPart::IncrementPage}) {
        if (rectForPart(part).contains(point)) {
            return part;
        }
    }
    // Inside the scroller but on no other part, which is the answer for the whole slot when there
    // is no knob.
    return KLScrollerPart::KnobSlot;
}

// The style's scroll bar, stretched past both ends so that its groove covers
// exactly this scroller: its arrows lie outside and are never shown, and the
// style's own knob geometry serves both appearances.
KLScroller::StyleGeometry KLScroller::styleGeometry() const {
    constexpr int kSteps = 10000;
    // Keeps the page step within an int: a proportion of 0.99999 would ask for about 1e9 steps and
    // gets 1e8.
    constexpr double kMostPageSteps = 1e8;
    StyleGeometry geometry;
    QStyleOptionSlider& option = geometry.option;
    option.initFrom(this);
    option.orientation = horizontal_ ? Qt::Horizontal : Qt::Vertical;
    if (horizontal_) {
        option.state |= QStyle::State_Horizontal;
    }
    option.minimum = 0;
    // The style's knob takes pageStep / (range + pageStep) of the groove.
    option.maximum = proportion_ >= 1.0 ? 0 : kSteps;
    // The share above solved for pageStep: 0.25 gives 0.25 / 0.75 * 10000, rounded up to 3334, and
    // 3334 / 13334 is again about 0.25. A proportion of 1 would divide by zero, so it uses an
    // empty range with a page of 1, and the knob fills the groove.
    option.pageStep = proportion_ >= 1.0
                          ? 1
                          : static_cast<int>(std::min(std::ceil(proportion_ / (1.0 - proportion_) * kSteps),
                                                      kMostPageSteps));
    option.sliderPosition = option.sliderValue = static_cast<int>(std::lround(value_ * option.maximum));
    if (highlighted_) {
        option.state |= QStyle::State_MouseOver;
        option.activeSubControls = QStyle::SC_ScrollBarSlider;
    }
    if (draggingKnob_) {
        option.state |= QStyle::State_Sunken;
    }
    const int length = static_cast<int>(slotLength());
    int stretched = length;
    // Grows the bar by whatever the groove lacks. For a length of 200 and two arrows of 16 the
    // first groove is 168, so the bar becomes 232 and the second pass finds a groove of 200 that
    // starts at 16. The limit of three ends the search for a style whose groove does not grow in
    // step.
    for (int pass = 0; pass < 3; ++pass) {
        option.rect = horizontal_ ? QRect(0, 0, stretched, height()) : QRect(0, 0, width(), stretched);
        // Sub-control rectangles count from the option's origin.
        const QRect groove =
            style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
        const int grooveStart = horizontal_ ? groove.x() : groove.y();
        const int grooveLength = horizontal_ ? groove.width() : groove.height();
        geometry.before = grooveStart;
        if (grooveLength == length) {
            break;
        }
        stretched += length - grooveLength;
    }
    return geometry;
}

void KLScroller::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!g_darkMode) {
        drawStyleScroller(painter);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    drawKnobSlot(painter, rect());
    if (hasKnob()) {
        drawKnob(painter);
    }
}

// The desktop style's own groove and knob, placed on this scroller's slot.
void KLScroller::drawStyleScroller(QPainter& painter) {
    StyleGeometry geometry = styleGeometry();
    geometry.option.subControls = QStyle::SC_ScrollBarGroove;
    if (hasKnob()) {
        geometry.option.subControls |= QStyle::SC_ScrollBarSlider;
    }
    // The clip must be set before the translation, or it would move along with the bar and no
    // longer match the scroller.
    painter.setClipRect(rect());
    painter.translate(horizontal_ ? QPointF(-geometry.before, 0) : QPointF(0, -geometry.before));
    style()->drawComplexControl(QStyle::CC_ScrollBar, &geometry.option, &painter, this);
}

void KLScroller::drawKnobSlot(QPainter& painter, const QRectF& r) {
    // The shared colours are invalid until this has run.
    setupDarkGroove();
    const bool scrollable = isEnabled() && proportion_ != 0.0;
    painter.fillRect(r, scrollable ? g_grooveFillColor : g_noKnobFillColor);
    QPainterPath edges;
    if (horizontal_) {
        // Lines one pixel wide are centred on half pixels so that each fills a single row or
        // column: at a height of 15 they lie at 0.5 and 14.5.
        edges.moveTo(r.x(), r.y() + 0.5);
        edges.lineTo(r.x() + r.width(), r.y() + 0.5);
        edges.moveTo(r.x(), r.y() + r.height() - 0.5);
        edges.lineTo(r.x() + r.width(), r.y() + r.height() - 0.5);
    } else {
        edges.moveTo(r.x() + 0.5, r.y());
        edges.lineTo(r.x() + 0.5, r.y() + r.height());
        edges.moveTo(r.x() + r.width() - 0.5, r.y());
        edges.lineTo(r.x() + r.width() - 0.5, r.y() + r.height());
    }
    painter.strokePath(edges, QPen(g_grooveEdgeColor, 1.0));
}

// A capsule across the scroller's thickness that fills the knob's length.
void KLScroller::drawKnob(QPainter& painter) {
    const QRectF k = rectForPart(KLScrollerPart::Knob);
    const double inset = knobInset(controlSize_);
    const QRectF capsule = horizontal_ ? k.adjusted(0, inset, 0, -inset) : k.adjusted(inset, 0, -inset, 0);
    // Half the capsule's thickness, which makes its ends round: 15 * 0.5 - 3 = 4.5 for a capsule 9
    // thick at the regular size.
    const double radius = (horizontal_ ? k.height() : k.width()) * 0.5 - inset;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    const KnobColors& colors = DarkKnobColors();
    painter.fillPath(path, highlighted_ ? colors.highlight : colors.fill);
    painter.strokePath(path, QPen(colors.outline, 1.0));
}

void KLScroller::sendAction() {
    // The target is a plain pointer that is not owned here, so it must be reset before the target
    // goes away.
    if (target_) {
        target_->scrollerAction(*this);
    }
}

void KLScroller::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    lastPointer_ = event->position();
    // Kept after the release as well; the target reads it through hitPart() to learn what was
    // pressed.
    hitPart_ = testPart(lastPointer_);
    switch (hitPart_) {
        case KLScrollerPart::Knob:
            draggingKnob_ = true;
            // The distance from the knob's start to the pointer, so that the knob does not jump on
            // the first move: a press at 50 on a knob starting at 30 gives 20.
            grabOffset_ = alongSlot(lastPointer_) - alongSlot(rectForPart(KLScrollerPart::Knob).topLeft());
            update();
            break;
        case KLScrollerPart::DecrementPage:
        case KLScrollerPart::IncrementPage:
            // The first page is sent at once and the timer adds the later ones.
            sendAction();
            pageRepeat_.start(kFirstRepeatMs);
            break;
        default:
            break;
    }
}

void KLScroller::mouseMoveEvent(QMouseEvent* event) {
    // Saved for repeatPage, which runs from a timer and has no event to ask.
    lastPointer_ = event->position();
    if (draggingKnob_) {
        dragKnobTo(lastPointer_);
    }
    // Qt sends no leave event while the button holds the pointer grab.
    trackPointer(lastPointer_);
}

void KLScroller::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pageRepeat_.stop();
    if (draggingKnob_) {
        draggingKnob_ = false;
        update();
    }
    // The pointer may have been dragged outside, so the highlight is worked out again.
    trackPointer(event->position());
}

void KLScroller::dragKnobTo(QPointF point) {
    // The distance the knob can move. With a slot of 200, a knob of 40 and a grab offset of 20, a
    // pointer at 110 gives (110 - 20) / 160 = 0.5625. A knob that fills the slot has no travel and
    // would divide by zero.
    const double travel = slotLength() - knobLength();
    if (travel <= 0) {
        return;
    }
    const double value = Clamped((alongSlot(point) - grabOffset_) / travel);
    if (value != value_) {
        // Stored before the action, so that the target reads the new value from doubleValue().
        value_ = value;
        update();
        sendAction();
    }
}

void KLScroller::repeatPage() {
    pageRepeat_.setInterval(kRepeatMs);
    // Once the knob has moved under the pointer the part differs and paging pauses; the timer runs
    // on, so it resumes if the pointer returns to the same page part while the button is held.
    if (testPart(lastPointer_) == hitPart_) {
        sendAction();
    }
}

void KLScroller::trackPointer(QPointF point) {
    // The whole scroller counts here, not just the knob.
    setHighlighted(rect().contains(point.toPoint()) && isActiveWindow());
}

void KLScroller::enterEvent(QEnterEvent* event) {
    trackPointer(event->position());
}

void KLScroller::leaveEvent(QEvent*) {
    setHighlighted(false);
}

void KLScroller::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        // Activation can change without any pointer movement, so the pointer's place is asked from
        // Qt.
        setHighlighted(isActiveWindow() && underMouse());
    }
    QWidget::changeEvent(event);
}

void KLScroller::setHighlighted(bool highlighted) {
    // Called on each pointer move, so it redraws only on a real change.
    if (highlighted != highlighted_) {
        highlighted_ = highlighted;
        update();
    }
}
