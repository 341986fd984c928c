#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class KLUndoManager;
class LXDocument;
class LXDraftScrollView;
class QMenu;
struct DocRecord;
struct PaneRecord;

// What a text view asks of its owner. In this program the help window is the
// only service; the operations for editing hosts are never sent here.
class LXViewService {
  public:
    virtual ~LXViewService() = default;

    virtual QMenu* pageContextMenu() = 0;
    virtual QMenu* paragraphContextMenu() = 0;
    virtual QMenu* pictureContextMenu() = 0;
    virtual QMenu* textContextMenu() = 0;
    virtual uint32_t newUndoID() = 0;
    virtual KLUndoManager* undoManager() = 0;
    virtual void clearGoodWordMarks(QObject* sender) = 0;
    virtual void clearSpellingError() = 0;
    virtual void correctWord(const QString& word) = 0;
    virtual void rememberWord(const QString& word) = 0;
    virtual bool spellingErrorAt(int32_t cp) = 0;
    virtual void plain(QObject* sender) = 0;
    virtual void selectAll(QObject* sender) = 0;
    virtual bool dragAndDrop() = 0;
    // YES: the desktop's key bindings; NO: the engine's own key map.
    virtual bool useStandardKeys() = 0;
    virtual double verticalRulerWidth() = 0;
    // NO makes the view ignore a click.
    virtual bool mayRespond() = 0;

    // Optional.
    virtual void dragZoomForView(class LXDraftView*) {}
    virtual QMenu* frameContextMenu() { return nullptr; }
    virtual bool hasSetBlockBlink() const { return false; }
    virtual void setBlockBlink(bool) {}
    virtual bool hasSetStatusMessage() const { return false; }
    virtual void setStatusMessage(const QString&, bool, bool) {}
};

// The engine's text view: shows one pane of a document in continuous layout
// inside the engine's scroll view. The view does not move when the text
// scrolls; its bounds are its frame divided by the bounds scale (the zoom of
// a help view), with the origin at the top left, and everything drawn in it
// is in bounds coordinates. Mouse and key handling live in the responder.
class LXDraftView : public QWidget {
  public:
    explicit LXDraftView(QWidget* parent = nullptr);
    ~LXDraftView() override;

    // --- Set-up and state
    LXDocument* document() const { return document_; }
    DocRecord* lumovexDoc() const { return lumovexDoc_; }
    void setDocument(LXDocument* document);
    LXViewService* viewService() const { return viewService_; }
    void setViewService(LXViewService* service);
    // The document's pane for this view; null without one.
    PaneRecord* pane() const;

    double zoomValue() const { return zoomValue_; }
    int32_t zoomType() const { return zoomType_; }
    void setZoomType(int32_t type) { zoomType_ = type; }
    QPointF rulePosition() const { return rulePosition_; }
    void setRulePosition(QPointF point);
    int32_t selectionType() const { return selectionType_; }
    void setSelectionType(int32_t type) { selectionType_ = type; }
    bool initialClick() const { return initialClick_; }
    void setInitialClick(bool click) { initialClick_ = click; }
    bool selectionInProgress() const { return selectionType_ != 0; }
    bool columnResizeInProgress() const { return selectionType_ == 10; }
    bool tableHover() const { return tableHover_; }
    bool canBlockBlink() const { return canBlockBlink_; }
    bool doesStatusMessage() const { return doesStatusMessage_; }
    int validModesForFontPanel() const { return 7; }

    // The bounds in the view's own coordinates (zoom 1, y down).
    QRectF bounds() const;
    // Frame size / bounds size; positive.
    double boundsScale() const { return boundsScale_; }
    // The bounds become the frame size divided by scale.
    void setBoundsScale(double scale);
    // A rectangle of bounds coordinates is drawn again.
    void setNeedsDisplayInRect(const QRectF& rect);
    // Moves what is shown up by dy points, only what that uncovers to be
    // drawn again; false (nothing moved) when the move is not a whole
    // number of pixels or the view is not shown.
    bool scrollContent(double dy);
    // The engine's scroll view around the view, or null.
    LXDraftScrollView* draftScrollView() const;

    // --- Hooks for subclasses
    virtual void drawSetup(const QRectF& rect);
    virtual void setScrollLimits();
    virtual void setZoomValue(double value);
    virtual void fixZoomValue(double value);

    // --- Notification handlers
    void activate();
    void deactivate();
    void shutDown();
    void didResize();
    void horizontalScrolling();
    bool shouldTrashOnResize() const;
    void updateTrackingAreas();
    void invalidateDragRule();

    // --- The selection's flash (draft_view_flash.cpp)
    // Answers "lxb.flash": for 0.2 s a highlight swells and shrinks around
    // the selection's image, blocking; the area is clean afterwards.
    void flashSelection();
    // One frame: stores the progress and draws the flashed area at once.
    void flashProgress(float progress);
    QRectF flashRect() const { return flashRect_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Called when the view is shown in a different window.
    virtual void viewDidMoveToWindow();

    // The responder (draft_view_responder.cpp).
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void setZoomValueOnly(double value) { zoomValue_ = value; }

    // --- Responder: the two key maps, the key bindings and mouse selection
    // (draft_view_responder.cpp).
  public:
    // The engine's key map and the desktop's key bindings; true when the
    // view took the key.
    bool performLumovexKeyCode(uint16_t keyCode, Qt::KeyboardModifiers modifiers, QKeyEvent* event);
    bool performSystemKeyCode(uint16_t keyCode, Qt::KeyboardModifiers modifiers, QKeyEvent* event);
    // The desktop's bindings for the event as a standard action; false when
    // none matches.
    bool interpretKeyEvent(QKeyEvent* event);
    // The view's point for a widget position: bounds coordinates, floored.
    QPointF boundsPoint(const QPointF& widgetPosition) const;

  protected:
    void leaveEvent(QEvent* event) override;

  private:
    void mouseDown(QMouseEvent* event, int clickCount);
    void mouseUp();
    void mouseMoved(const QPointF& position);
    void performSelectionKey(uint32_t key, uint32_t forcedModifiers);
    int clickCountOf(QMouseEvent* event, bool doubleClick);

    qint64 lastDoubleClickTime_ = -1;
    QPointF lastDoubleClickPoint_;
    bool mouseIsDown_ = false;

  private:
    void observeDocument();
    // The flash's part of observing and drawing.
    void observeFlash();
    void drawFlash();
    QRectF flashedArea() const;

    LXDocument* document_ = nullptr;
    DocRecord* lumovexDoc_ = nullptr;
    LXViewService* viewService_ = nullptr;
    double zoomValue_ = 1.0;
    int32_t zoomType_ = 0;
    QPointF rulePosition_;
    QRectF flashRect_;
    float flashProgress_ = 0;
    bool canBlockBlink_ = false;
    bool doesStatusMessage_ = false;
    bool resignRequest_ = false;
    bool accessibilityRegistered_ = false;
    int32_t selectionType_ = 0;
    bool initialClick_ = false;
    bool tableHover_ = false;
    QTimer tableHoverTimer_;
    double boundsScale_ = 1.0;
    QWidget* shownWindow_ = nullptr;
};

// YES when the view has the keyboard focus in the active window.
bool ViewIsFocused(const LXDraftView* view);

// Fills the continuous layout's view hooks (bounds, horizontal position,
// redisplay, scroll limits) from the text view; done once, by every view.
void InstallDraftViewHooks();
