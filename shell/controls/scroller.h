#pragma once

#include "shell/controls/scroller_control.h"

#include <QColor>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWidget>

class QPainter;

// The groove colours that the scroller and the text engine's scroll view share
// (its corner box between the scrollers); invalid until setupDarkGroove().
extern QColor g_grooveEdgeColor;
extern QColor g_grooveFillColor;
extern QColor g_noKnobFillColor;

// The framework's scroller: always the classic style with a slot the full
// length of the scroller and no arrows. In dark mode it draws its own dark
// groove and a capsule knob that lights up while the pointer is over it in the
// active window; in light mode the desktop style draws the groove and knob.
// It does not move the content itself: it tells its target.
class KLScroller : public QWidget, public KLScrollerControl {
  public:
    explicit KLScroller(QWidget* parent = nullptr);
    ~KLScroller() override;

    static void setupDarkGroove();
    // Thickness for a control size: 15 regular, 11 otherwise.
    static int scrollerWidth(KLScrollerSize size);
    // The knob keeps 3 points from the long edges at the regular size, else 2.
    static double knobInset(KLScrollerSize size);

    QWidget* scrollerWidget() override { return this; }
    bool horizontal() const override { return horizontal_; }
    // No redraw: the owner sets it before showing the scroller.
    void setHorizontal(bool horizontal) override { horizontal_ = horizontal; }
    KLScrollerSize controlSize() const override { return controlSize_; }
    void setControlSize(KLScrollerSize size) override;
    double doubleValue() const override { return value_; }
    void setDoubleValue(double value) override;
    double knobProportion() const override { return proportion_; }
    void setKnobProportion(double proportion) override;
    bool isScrollerEnabled() const override { return isEnabled(); }
    void setScrollerEnabled(bool enabled) override { setEnabled(enabled); }
    KLScrollerPart hitPart() const override { return hitPart_; }
    KLScrollerPart testPart(QPointF point) const override;
    QRectF rectForPart(KLScrollerPart part) const override;
    KLScrollerTarget* target() const override { return target_; }
    void setTarget(KLScrollerTarget* target) override { target_ = target; }

    bool highlighted() const { return highlighted_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void drawKnobSlot(QPainter& painter, const QRectF& rect);
    void drawKnob(QPainter& painter);
    void drawStyleScroller(QPainter& painter);
    struct StyleGeometry {
        QStyleOptionSlider option;
        int before = 0;  // the stretched part ahead of the scroller
    };
    StyleGeometry styleGeometry() const;
    bool hasKnob() const;
    double slotLength() const;
    double knobLength() const;
    double alongSlot(QPointF point) const;
    void trackPointer(QPointF point);
    void dragKnobTo(QPointF point);
    void repeatPage();
    void setHighlighted(bool highlighted);
    void sendAction();

    bool horizontal_ = false;
    bool highlighted_ = false;
    KLScrollerSize controlSize_ = KLScrollerSize::Regular;
    double value_ = 0.0;
    double proportion_ = 0.0;
    KLScrollerPart hitPart_ = KLScrollerPart::NoPart;
    KLScrollerTarget* target_ = nullptr;
    bool draggingKnob_ = false;
    double grabOffset_ = 0.0;
    QPointF lastPointer_;
    QTimer pageRepeat_;
};
