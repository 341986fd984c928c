#pragma once

#include "platform/base/platform_types.h"
#include "shell/services/drag_session.h"
#include "shell/toolbar/toolbar_items.h"

#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class KLDragPasteboard;
class KLImage;
class KLSearchField;
class KLToolbarDelegate;
class KLToolbarEditView;
class QAction;
class QTimer;
#include <QMenu>
struct KLNotification;

// The framework's own toolbar: a view along the top of a window's content
// that makes its tools from its delegate's item table and the saved
// configuration, lays them out in one of three display modes and resizes
// the container view below it as it is shown, hidden or changes height.
// While it is customised it is the source and the destination of drags of
// its tools.
class KLToolbarView : public QWidget, public KLDraggingSource, public KLDraggingDestination {
    Q_OBJECT
  public:
    // The help window's toolbar has no context menu and no show/hide command.
    static constexpr char kHelpToolbarGuid[] = "CF78FC39-F3E9-4420-AD9B-AD6F1F178826";
    // The QAction property that names the command a menu item sends (one of
    // toolbar_command, shell/commands/framework_commands.h).
    static constexpr char kMenuActionProperty[] = "klAction";

    explicit KLToolbarView(QWidget* parent = nullptr);
    ~KLToolbarView() override;

    // Parts of the window, set while it is built and before awakeFromNib.
    void setContainerView(QWidget* view) { containerView_ = view; }
    QWidget* containerView() const { return containerView_; }
    void setSearchFieldMenu(QMenu* menu) { searchFieldMenu_ = menu; }

    // Start: takes the window's controller as delegate (not owned), reads the
    // saved configuration, makes the tools, and applies the saved visibility
    // and height on the next turn of the event loop.
    void awakeFromNib(KLToolbarDelegate* delegate);
    void setInitialConfig();
    // YES from awakeFromNib until the saved visibility and height are applied.
    bool isHeightPending() const;

    // Making and releasing tools.
    bool setupItem(ToolbarToolRecord* tool, const QString& guid);
    bool setupIconItem(ToolbarToolRecord* tool);
    bool setupViewItem(ToolbarToolRecord* tool);
    KLSearchField* createSearchField(ToolbarToolRecord* tool);
    // The named image, or its alternate ("NAME*"), from a cache kept for the
    // life of the process; null when there is none.
    static KLImage* imageNamed(const QString& name, bool alternate);
    void releaseTool(ToolbarToolRecord* tool, bool detachView);
    void setToolsFromGuids(const QStringList& guids);

    // Widths and layout.
    QString labelforTool(const ToolbarToolRecord& tool, bool forPalette, double* width = nullptr) const;
    double widthOfTool(const ToolbarToolRecord& tool, bool forPalette, double* labelWidth = nullptr) const;
    void layoutToolbar(bool squeeze);
    double widthOfFlexAtIndex(int64_t index, double x, int64_t count, int64_t* flexCount) const;
    void addOverflowToolAtIndex(int64_t index, double x);
    // Asks for a new layout at the next drawing.
    void updateLayout();
    // Lays out now when the width changed since the last layout.
    void layoutIfNeeded();

    // Lookup and enabling.
    using QWidget::setEnabled;
    void setEnabled(bool enabled, ToolbarToolRecord* tool, int64_t index);
    void setEnabledForToolWithAction(bool enabled, const QString& action);
    void setEnabledForToolWithGuid(bool enabled, const QString& guid);
    void setAlternate(bool alternate, const QString& action);
    ToolbarToolRecord* toolForAction(const QString& action, int64_t* index = nullptr);
    ToolbarToolRecord* toolForGuid(const QString& guid, int64_t* index = nullptr);
    QWidget* viewForAction(const QString& action);
    QWidget* viewForGuid(const QString& guid);
    bool isViewToolVisible(const QWidget* view) const;
    std::vector<ToolbarItemRecord> visibleItems() const;

    KLToolbarDelegate* delegate() const { return delegate_; }
    uint64_t displayMode() const { return displayMode_; }
    bool isShown() const { return isShown_; }
    const std::vector<ToolbarToolRecord>& tools() const { return tools_; }
    uint64_t originalDisplayMode() const { return originalDisplayMode_; }
    QString prefKey() const { return prefKey_; }
    int64_t overflowIndex() const { return overflowIndex_; }
    QRectF overflowRect() const { return overflowRect_; }
    bool canCustomize() const { return canCustomize_; }
    bool isPreferences() const { return isPreferences_; }
    bool isCustomizing() const { return customizing_; }

    // Customisation by dragging, with the palette over the window.
    void customizeToolbar();
    void wiggleTimerFired();
    // Ends customisation with the display mode chosen in the palette.
    void customizationComplete(uint64_t displayMode);
    // A record of the item for the palette or a drag: a copy (with its own
    // references) of the toolbar's tool of that identifier, or a new tool
    // with the picture of its view. Spaces are always new.
    bool getCustomizingTool(ToolbarToolRecord* tool, const QString& guid);
    void createImageOfViewTool(ToolbarToolRecord* tool);
    void drawCustomizingItem(QPainter& painter, const ToolbarToolRecord& tool, const QRectF& rect) const;
    int64_t indexOfDraggingTool() const;
    int64_t indexOfToolForGuid(const QString& guid) const;
    // Where the dragged tool goes for a pointer in window coordinates.
    int64_t positionForWindowPoint(QPointF point);
    KLToolbarEditView* customizingView() const;
    KLDragPasteboard* dragPasteboard() const { return dragPasteboard_.get(); }
    void setDragPasteboard(std::unique_ptr<KLDragPasteboard> pasteboard);
    bool toolsetChanged() const { return toolsetChanged_; }
    uint64_t wiggleIndex() const { return wiggleIndex_; }
    int64_t dragFromIndex() const { return dragFromIndex_; }
    int64_t dragToIndex() const { return dragToIndex_; }
    const ToolbarToolRecord& draggingTool() const { return draggingTool_; }

    uint64_t sourceOperationMask(KLDraggingContext context) override;
    void draggingSessionEnded(QPointF screenPoint, uint64_t operation) override;
    uint64_t draggingEntered(const KLDraggingInfo& info) override;
    uint64_t draggingUpdated(const KLDraggingInfo& info) override;
    void draggingExited(const KLDraggingInfo& info) override;
    bool prepareForDragOperation(const KLDraggingInfo& info) override;
    bool performDragOperation(const KLDraggingInfo& info) override;
    void concludeDragOperation(const KLDraggingInfo& info) override;

    // Drawing and hit testing.
    void drawImage(QPainter& painter, const KLImage* image, const QRectF& rect, bool enabled,
                   bool highlighted) const;
    void drawLabel(QPainter& painter, const QString& label, QPointF point, bool active,
                   bool highlighted) const;
    int64_t toolIndexAtPoint(QPointF point) const;
    void invalTool(int64_t index);
    void redraw() { update(); }

    // While an icon tool's action runs: its item's tag; else -1.
    int64_t tag() const;
    int64_t selectedTag() const;
    void selectTag(int64_t tag);

    // Menus, display modes, showing and hiding.
    QMenu* menuForEvent();  // owned by the caller; null when there is none
    void addModeItemsToMenu(QMenu* menu);
    bool validateMenuItem(QAction* item);
    void changeDisplayMode(QAction* sender);
    void setDisplayMode(uint64_t mode);
    void updateDisplayMode(uint64_t mode, bool notify);
    void updateDisplayPrefs();
    void toggleToolbar();
    void setShown(bool shown);
    void enforceHeight(bool animate);

    // The object with which toolbars of an identifier post and observe
    // "kltoolbar.customize": one per identifier string.
    static const void* notificationObject(const QString& guid);

    // Height of a label line in the small system font.
    static double toolbarLabelHeight();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct ToolTipArea {
        QRectF rect;
        QString text;
    };

    const ToolbarModeSpec& modeSpec() const { return g_modeSpecs[displayMode_]; }
    bool isTextOnly() const { return displayMode_ == kToolbarTextOnly; }
    bool isWideTool(const ToolbarToolRecord& tool) const;
    double gapAfter(const ToolbarToolRecord& tool, bool* previousWide) const;
    int64_t shownToolCount() const;
    bool hasOverflowButton() const;
    double textLabelX(int64_t index, double start) const;
    QRectF toolArea(int64_t index) const;
    bool isActive() const;
    bool toolbarCommandsOff() const;
    void sendAction(const ToolbarToolRecord& tool);
    void handlePress(QPointF point);
    void hideToolViews(size_t from);
    void watchWindow();
    // The colours follow whether the window is main. Its sheet taking or
    // losing the activation changes that without an event of its own.
    void followMainState();
    void followParentResize(const QSize& oldSize, const QSize& newSize);
    void customized(const KLNotification& notification);
    void layoutAtCurrentWidth();
    double wiggleOffset(int64_t drawnIndex) const;
    void beginDrag(int64_t index, QPointF point);
    bool fillDraggingToolFromPalette(const QString& guid);
    void moveDraggingTool(int64_t position);
    bool isOwnDrag(const KLDraggingInfo& info, bool* fromToolbar) const;
    const void* identifierObject() const { return notificationObject(guid_); }

    QPointer<QWidget> containerView_;
    QPointer<QMenu> searchFieldMenu_;
    KLToolbarDelegate* delegate_ = nullptr;
    QString guid_;
    QString prefKey_;
    std::vector<ToolbarToolRecord> tools_;
    uint64_t displayMode_ = kToolbarIconAndText;
    double layoutWidth_ = 0;
    QRectF overflowRect_;
    int64_t overflowIndex_ = kNotFound;
    int64_t prefSelection_ = 0;
    int64_t clickIndex_ = kNotFound;
    bool highlightTool_ = false;
    bool isPreferences_ = false;
    bool canCustomize_ = false;
    bool customizing_ = false;
    bool isShown_ = true;
    bool firstLayoutDone_ = false;
    bool toolsetChanged_ = false;
    uint64_t originalDisplayMode_ = kToolbarIconAndText;
    QPointer<KLToolbarEditView> customizingView_;
    std::unique_ptr<KLDragPasteboard> dragPasteboard_;
    std::unique_ptr<KLDragSession> dragSession_;
    uint64_t wiggleIndex_ = 0;
    // One timer for the toolbar's life, so that customising again at once
    // never runs a second one.
    QTimer* wiggleTimer_;
    // Applies the saved height once the window has had a turn of the loop.
    QTimer* heightTimer_;
    int64_t dragToIndex_ = kNotFound;
    int64_t dragFromIndex_ = kNotFound;
    ToolbarToolRecord draggingTool_{};
    std::vector<ToolTipArea> toolTips_;
    QPointer<QWidget> watchedWindow_;
    // Whether the last redraw asked for was in the main window's colours.
    bool shownAsMain_ = false;
    QPointer<QWidget> watchedParent_;
    QPointer<QObject> containerAnimation_;
};
