#pragma once

#include <QPointF>
#include <QRectF>

class QWidget;
class KLScrollerControl;

// The parts of a scroller, numbered as stored hit parts are.
enum class KLScrollerPart : int {
    NoPart = 0,
    DecrementPage = 1,
    Knob = 2,
    IncrementPage = 3,
    DecrementLine = 4,
    IncrementLine = 5,
    KnobSlot = 6,
};

enum class KLScrollerSize : int { Regular = 0, Small = 1, Mini = 2 };

// Told each time the user works a scroller. The scroller's hitPart() says
// what was hit: for the knob, doubleValue() already holds the new position;
// for a page part the target scrolls by a page and sets the new value.
class KLScrollerTarget {
  public:
    virtual ~KLScrollerTarget() = default;
    virtual void scrollerAction(KLScrollerControl& scroller) = 0;
};

// What a scroll view drives on each of its scrollers: the position of the
// knob along the slot (0 at the top or left, 1 at the bottom or right), the
// knob's share of the slot (the visible part of the content), and the parts
// under the pointer.
class KLScrollerControl {
  public:
    virtual ~KLScrollerControl() = default;

    // The widget the scroll view places along its edge.
    virtual QWidget* scrollerWidget() = 0;

    virtual bool horizontal() const = 0;
    virtual void setHorizontal(bool horizontal) = 0;
    virtual KLScrollerSize controlSize() const = 0;
    virtual void setControlSize(KLScrollerSize size) = 0;

    // Both kept within 0...1.
    virtual double doubleValue() const = 0;
    virtual void setDoubleValue(double value) = 0;
    virtual double knobProportion() const = 0;
    virtual void setKnobProportion(double proportion) = 0;

    // A disabled scroller shows no knob and answers no clicks.
    virtual bool isScrollerEnabled() const = 0;
    virtual void setScrollerEnabled(bool enabled) = 0;

    // The part the last press went down on; NoPart before any.
    virtual KLScrollerPart hitPart() const = 0;
    virtual KLScrollerPart testPart(QPointF point) const = 0;
    // In the scroller's own coordinates; empty for a part it does not show.
    virtual QRectF rectForPart(KLScrollerPart part) const = 0;

    virtual KLScrollerTarget* target() const = 0;
    virtual void setTarget(KLScrollerTarget* target) = 0;
};
