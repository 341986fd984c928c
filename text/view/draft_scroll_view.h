#pragma once

#include "shell/controls/scroller_control.h"

#include <QWidget>

class KLScroller;
class LXDocument;
class LXDraftView;
class QWheelEvent;

// One axis of the scroll view. Vertical positions are cps from the start of
// the pane's range, horizontal ones points.
struct ScrollState {
    KLScroller* scroller = nullptr;  // null for an axis without scroller
    double currentPosition = 0;
    double maxPosition = 0;
    double visiblePortion = 0;  // how much of the axis shows, in its unit
    double knobFraction = 0;    // the knob proportion last given
    double maxForKnob = 0;      // the maximum that proportion was computed for; 0 none
    bool drawLineAbove = false;
};

// Automatic-scroll directions, as the engine's arrow and page keys give them.
enum DraftAutoScroll : int {
    kAutoScrollDown = 0,
    kAutoScrollLeft = 1,
    kAutoScrollRight = 2,
    kAutoScrollUp = 3,
    kAutoScrollPageDown = 4,
    kAutoScrollPageUp = 5,
};

// The container of a text view. The text view never moves inside it: the
// scroll view keeps a scroller and a scroll state per axis and turns
// scroller clicks, drags and the wheel into the document's own scrolling,
// which moves the pane's first shown cp. The owner pushes the limits with
// setScrollPosition. The vertical scroller runs along the right edge beside
// the text view, the horizontal one (when asked for) along the bottom, with
// the corner square between them at the bottom right.
class LXDraftScrollView : public QWidget, private KLScrollerTarget {
  public:
    explicit LXDraftScrollView(QWidget* parent = nullptr);
    ~LXDraftScrollView() override;

    // Thickness of both scrollers.
    static int scrollerWidth();

    void setup(bool withHorizontal);
    LXDocument* document() const { return document_; }
    void setDocument(LXDocument* document);
    LXDraftView* documentView() const { return documentView_; }
    void setDocumentView(LXDraftView* view);
    bool drawLineAbove() const { return drawLineAbove_; }
    void setDrawLineAbove(bool draw);

    double currentPosition(bool vertical) const;
    const ScrollState& state(bool vertical) const { return vertical ? verticalState_ : horizontalState_; }
    KLScroller* scroller(bool vertical) const { return state(vertical).scroller; }
    void setScrollPosition(double position, double max, double visible, bool vertical);
    void resetKnobs();
    bool scroll(ScrollState& state, double position);
    void scrollToHorizontal(double position, bool relative, bool redraw);
    void scrollToVertical(double position, bool relative, bool redraw);
    void autoScroll(int direction, bool vertical);
    void handleVerticalScroll(KLScrollerPart part);
    void handleHorizontalScroll(KLScrollerPart part);
    void redisplayDocument(bool vertical);
    QRect cornerRect() const;
    void redrawCornerRect();
    QWidget* contentView() const;

    void scrollLineDown();
    void scrollLineUp();
    void scrollPageDown();
    void scrollPageUp();
    void scrollToBeginningOfDocument();
    void scrollToEndOfDocument();

    // The wheel, from this view or the text view: pixel deltas go through
    // the document's line count for the delta; wheel notches scroll the
    // desktop's lines per notch, one line at a time.
    void scrollWheel(QWheelEvent* event);
    void layoutView();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void scrollerAction(KLScrollerControl& scroller) override;
    void positionScroller(ScrollState& state, double fraction);
    void moveVertical(double position);
    void shutDown();

    ScrollState horizontalState_;
    ScrollState verticalState_;
    bool drawLineAbove_ = false;
    LXDocument* document_ = nullptr;
    LXDraftView* documentView_ = nullptr;
    int wheelRemainder_ = 0;  // eighths of a degree short of a notch
};
