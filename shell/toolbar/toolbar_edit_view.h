#pragma once

#include "shell/services/drag_session.h"
#include "shell/toolbar/toolbar_items.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class KLDragPasteboard;
class KLPopUpButton;
class KLToolbarView;
class QAction;
class QPushButton;
class QTimer;

// The customisation palette: a transparent view over the window's content
// below the toolbar that draws a centred panel with every item the toolbar
// can hold, the default set, the display-mode pop-up and a Done button. Items
// and the default set are dragged from it into the toolbar.
class KLToolbarEditView : public QWidget, public KLDraggingSource {
    Q_OBJECT
  public:
    // The rectangles of the panel's layout: the panel's x is within the
    // palette, every other x within the panel, every y within the palette.
    enum PanelRect : size_t {
        kPanel = 0,
        kDefaultSetBox = 1,
        kDoneButton = 2,
        kFirstInstruction = 3,
        kSecondInstruction = 4,
        kSeparator = 5,
        kModePopup = 6,
        kShowLabel = 7,
        kCheckBox = 8,
        kItemArea = 9,
    };

    // Made by the toolbar when customisation begins: takes its place in the
    // toolbar's window, over the content below the toolbar.
    explicit KLToolbarEditView(KLToolbarView* toolbar);
    ~KLToolbarEditView() override;

    // Whether a palette is over the window (of the view).
    static bool isCustomizingOver(const QWidget* windowOrView);

    void layoutPanel();
    // One tool's picture, and its label when there is one, in the row of
    // rowHeight that holds it.
    void drawTool(QPainter& painter, const ToolbarToolRecord& tool, QPointF origin, const QString& label,
                  double topSpacing, double rowHeight) const;
    // Ends customisation with the chosen display mode.
    void done();
    void setMode(QAction* sender);
    // Leaves the window and hands the tools back to the toolbar; the toolbar
    // calls it when customisation ends.
    void dismiss();

    KLToolbarView* toolbar() const { return toolbar_; }
    const std::vector<ToolbarToolRecord>& tools() const { return tools_; }
    const std::vector<ToolbarToolRecord>& defaultTools() const { return defaultTools_; }
    QRectF panelRect(PanelRect index) const { return panelRects_[index]; }
    uint64_t toolRowCount() const { return toolRowCount_; }
    uint64_t defaultRowCount() const { return defaultRowCount_; }
    double defaultRowHeight() const { return defaultRowHeight_; }
    uint64_t displayMode() const { return displayMode_; }
    uint64_t originalDisplayMode() const { return originalDisplayMode_; }
    QPushButton* doneButton() const { return doneButton_; }
    KLPopUpButton* modePopup() const { return modePopup_; }
    KLDragPasteboard* dragPasteboard() const { return dragPasteboard_.get(); }
    void setDragPasteboard(std::unique_ptr<KLDragPasteboard> pasteboard);
    KLDragSession* dragSession() const { return dragSession_.get(); }
    // Height of a line of the system font, rounded up.
    static double textHeight();

    uint64_t sourceOperationMask(KLDraggingContext context) override;
    void draggingSessionEnded(QPointF screenPoint, uint64_t operation) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void makeControls();
    void layoutIfNeeded();
    void placeControls();
    double layoutDefaultSet(double widest);
    double layoutItems(double widest);
    void drawPanel(QPainter& painter, bool dark);
    void drawTexts(QPainter& painter, double x0, bool dark) const;
    QImage defaultSetPicture() const;
    void beginDrag(const QString& value, const QImage& picture, const QRectF& frame, QPointF point);
    void releaseTools();

    QPointer<KLToolbarView> toolbar_;  // not owned: the toolbar owns the palette
    QPointer<QWidget> window_;
    QPointer<QWidget> content_;
    QPushButton* doneButton_ = nullptr;
    KLPopUpButton* modePopup_ = nullptr;
    QWidget* muteCheckbox_ = nullptr;  // has a place in the layout; never made
    QSizeF layoutSize_{0, 0};
    std::array<QRectF, 10> panelRects_{};
    std::vector<ToolbarToolRecord> tools_;
    std::vector<ToolbarToolRecord> defaultTools_;
    uint64_t toolRowCount_ = 1;
    uint64_t defaultRowCount_ = 1;
    double defaultRowHeight_ = 0;
    std::unique_ptr<KLDragPasteboard> dragPasteboard_;
    std::unique_ptr<KLDragSession> dragSession_;
    uint64_t displayMode_ = kToolbarIconAndText;
    uint64_t originalDisplayMode_ = kToolbarIconAndText;
    QTimer* focusTimer_ = nullptr;
    QImage shadow_;
    QRectF shadowPanel_;
    bool shadowDark_ = false;
    bool dismissed_ = false;
};
