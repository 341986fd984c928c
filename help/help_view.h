#pragma once

#include "text/view/draft_view.h"

class KLLumovexHelpView;

// What the help view tells the help window controller.
class KLHelpViewController {
  public:
    virtual ~KLHelpViewController() = default;
    // The view became the window's focus.
    virtual void focusView(KLLumovexHelpView* view) = 0;
    // The view was shown, laid out at its size.
    virtual void viewShown(KLLumovexHelpView*) {}
};

// The text view of a help window: scales its content by the zoom through its
// bounds, keeps the engine's scroll view around it in step (limits after
// every scroll, resize and zoom) and reports focus changes to its
// controller.
class KLLumovexHelpView : public LXDraftView {
  public:
    explicit KLLumovexHelpView(QWidget* parent = nullptr);
    ~KLLumovexHelpView() override;

    KLHelpViewController* windowController() const { return windowController_; }
    void setWindowController(KLHelpViewController* controller) { windowController_ = controller; }
    // The engine's scroll view that holds it, or null.
    LXDraftScrollView* enclosingScrollView() const { return draftScrollView(); }

    void setScrollLimits() override;
    // A zoom outside 50-400 % counts as 100 %.
    void setZoomValue(double value) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void viewDidMoveToWindow() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    KLHelpViewController* windowController_ = nullptr;
};
