// KLToolbarEditView: making the palette, its controls, keys and drags.
#include "shell/toolbar/toolbar_edit_view.h"

#include "shell/controls/popup_button.h"
#include "shell/look/system_fonts.h"
#include "shell/services/drag_pasteboard.h"
#include "shell/toolbar/toolbar_delegate.h"
#include "shell/toolbar/toolbar_geometry.h"
#include "shell/toolbar/toolbar_view.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include <cmath>

namespace {

// The palette takes the keyboard a moment after it appears.
constexpr int kFocusDelayMs = 100;

}  // namespace

KLToolbarEditView::KLToolbarEditView(KLToolbarView* toolbar)
    : QWidget(toolbar->parentWidget()),
      toolbar_(toolbar),
      window_(toolbar->window()),
      content_(toolbar->parentWidget()),
      focusTimer_(new QTimer(this)) {
    KLToolbarDelegate* delegate = toolbar->delegate();
    const QStringList defaults = delegate ? delegate->defaultToolbarItems() : QStringList();
    const ToolbarItemRecord* items = delegate ? delegate->toolbarItems() : nullptr;
    const uint64_t count = items ? delegate->numberOfToolbarItems() : 0;
    if (content_) {
        const int toolbarHeight = toolbar->height();
        setGeometry(0, toolbarHeight, content_->width(), content_->height() - toolbarHeight);
        content_->installEventFilter(this);
    }
    originalDisplayMode_ = toolbar->originalDisplayMode();
    displayMode_ = originalDisplayMode_;
    for (uint64_t i = 0; i < count; ++i) {
        ToolbarToolRecord tool{};
        if (toolbar->getCustomizingTool(&tool, ItemText(items[i].guid))) {
            tools_.push_back(tool);
        }
    }
    // The default set follows the delegate's order and holds copies, so the layout can give a tool
    // one rectangle here and another in tools_. A default identifier with no tool in tools_ is
    // left out.
    for (const QString& guid : defaults) {
        const auto found = std::find_if(tools_.begin(), tools_.end(), [&guid](const ToolbarToolRecord& tool) {
            return ItemGuidEquals(tool.item, guid);
        });
        if (found != tools_.end()) {
            defaultTools_.push_back(*found);
        }
    }
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    makeControls();
    focusTimer_->setSingleShot(true);
    connect(focusTimer_, &QTimer::timeout, this, [this] { setFocus(Qt::OtherFocusReason); });
    focusTimer_->start(kFocusDelayMs);
    // When the content is the window itself, the filter installed above already sees its close
    // event.
    if (window_ && window_ != content_) {
        window_->installEventFilter(this);
    }
    // The geometry was set before the tools and controls existed, so the first layout happens
    // here; a later resize event with the same size changes nothing.
    layoutIfNeeded();
    raise();
    show();
}

// A palette that goes away without dismiss, for instance with its parent, still gives its tools
// back. The drag session has this view as its source, so it goes first.
KLToolbarEditView::~KLToolbarEditView() {
    if (!dismissed_) {
        dragSession_.reset();
        releaseTools();
    }
}

void KLToolbarEditView::makeControls() {
    doneButton_ = new QPushButton(QStringLiteral("Done"), this);
    doneButton_->setDefault(true);
    // Neither control takes focus, so Return and Escape keep reaching keyPressEvent.
    doneButton_->setFocusPolicy(Qt::NoFocus);
    connect(doneButton_, &QPushButton::clicked, this, &KLToolbarEditView::done);
    doneButton_->resize(96, doneButton_->sizeHint().height());

    modePopup_ = new KLPopUpButton(false, this);
    modePopup_->setFont(SystemFont());
    modePopup_->setToolTip(QStringLiteral("Change the toolbar display; takes effect when you click Done"));
    modePopup_->setFocusPolicy(Qt::NoFocus);
    modePopup_->itemMenu()->clear();
    toolbar_->addModeItemsToMenu(modePopup_->itemMenu());
    modePopup_->selectItemWithTag(static_cast<int>(displayMode_));
    connect(modePopup_, &KLPopUpButton::itemChosen, this, &KLToolbarEditView::setMode);
    modePopup_->resize(135, modePopup_->sizeHint().height());
}

bool KLToolbarEditView::isCustomizingOver(const QWidget* windowOrView) {
    const QWidget* window = windowOrView ? windowOrView->window() : nullptr;
    if (!window) {
        return false;
    }
    const auto* mainWindow = qobject_cast<const QMainWindow*>(window);
    const QWidget* content = mainWindow ? mainWindow->centralWidget() : window;
    if (!content) {
        return false;
    }
    const QObjectList& children = content->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->metaObject() == &KLToolbarEditView::staticMetaObject) {
            return true;
        }
    }
    return false;
}

void KLToolbarEditView::done() {
    if (toolbar_) {
        toolbar_->customizationComplete(displayMode_);
    }
}

// Only stores the choice; done hands it to the toolbar. A null sender keeps the mode as it was.
void KLToolbarEditView::setMode(QAction* sender) {
    if (sender) {
        displayMode_ = ValidDisplayMode(sender->data().toLongLong());
    }
}

void KLToolbarEditView::dismiss() {
    if (dismissed_) {
        return;
    }
    // The drag ends first, while the palette still has its tools and its place in the window.
    if (dragSession_) {
        dragSession_->cancel();
    }
    // Makes a second call do nothing and keeps the destructor from releasing the tools again.
    dismissed_ = true;
    focusTimer_->stop();
    if (window_) {
        window_->removeEventFilter(this);
    }
    if (content_) {
        content_->removeEventFilter(this);
    }
    releaseTools();
    hide();
    // Out of the content's children, the palette is no longer deleted with them, and
    // isCustomizingOver stops finding it.
    setParent(nullptr);
}

void KLToolbarEditView::releaseTools() {
    // Without the toolbar its views are gone too: nothing is left to give back.
    if (toolbar_) {
        // defaultTools_ holds copies of records in tools_, so only tools_ is released; otherwise a
        // tool would go back twice.
        for (ToolbarToolRecord& tool : tools_) {
            toolbar_->releaseTool(&tool, false);
        }
    }
    tools_.clear();
    defaultTools_.clear();
}

void KLToolbarEditView::setDragPasteboard(std::unique_ptr<KLDragPasteboard> pasteboard) {
    dragPasteboard_ = std::move(pasteboard);
}

bool KLToolbarEditView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // Only a valid old size gives a difference to apply. Content growing from 600 to 700 takes
        // a palette of 550 to 650; its top stays put and its width reaches the content's right
        // edge.
        if (resize->oldSize().isValid()) {
            const int grown = resize->size().height() - resize->oldSize().height();
            setGeometry(x(), y(), resize->size().width() - x(), height() + grown);
        }
    }
    // Closing the window ends customisation as Done does, with the chosen mode; the filter does
    // not hold the close event back.
    if (watched == window_ && event->type() == QEvent::Close) {
        done();
    }
    return QWidget::eventFilter(watched, event);
}

void KLToolbarEditView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutIfNeeded();
}

void KLToolbarEditView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        // Escape also keeps the chosen mode: it ends customisation just as Return does.
        case Qt::Key_Escape:
            done();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void KLToolbarEditView::wheelEvent(QWheelEvent* event) {
    // Scrolling over the palette reaches nothing behind it.
    event->accept();
}

bool KLToolbarEditView::focusNextPrevChild(bool) {
    // The palette keeps the keyboard while it is up.
    return true;
}

// Turns a press into a drag at once, without waiting for movement: the default set if its box was
// hit, otherwise the tool under the pointer. A press elsewhere on the palette does nothing.
void KLToolbarEditView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !toolbar_) {
        return;
    }
    const QPointF point = WholePoint(event->position());
    const double x0 = panelRects_[kPanel].x();
    const QRectF box = panelRects_[kDefaultSetBox].translated(x0, 0);
    if (RectHoldsPoint(box, point)) {
        beginDrag(QString::fromLatin1(kToolbarDefaultSetDrag), defaultSetPicture(), box, point);
        return;
    }
    const QRectF area = panelRects_[kItemArea].translated(x0, 0);
    if (!RectHoldsPoint(area, point)) {
        return;
    }
    for (const ToolbarToolRecord& tool : tools_) {
        // Tool rectangles count from the item area's corner: with the area at 118, 46, a tool at
        // 14, 6 is hit from 132, 52. The gaps between pictures start no drag.
        const QRectF frame = tool.rect.translated(area.topLeft());
        if (RectHoldsPoint(frame, point)) {
            const KLImage* picture = tool.view() ? tool.customizingImage : tool.image();
            beginDrag(ItemText(tool.item->guid), DragPicture(picture, frame.size(), this), frame, point);
            return;
        }
    }
}

void KLToolbarEditView::mouseMoveEvent(QMouseEvent* event) {
    // The session object stays after its drag ends, so its presence alone does not mean a drag is
    // under way.
    if (dragSession_ && dragSession_->isActive()) {
        dragSession_->moveTo(event->globalPosition());
    }
}

void KLToolbarEditView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragSession_ && dragSession_->isActive()) {
        dragSession_->finish(event->globalPosition());
    }
}

QImage KLToolbarEditView::defaultSetPicture() const {
    const QSizeF size = panelRects_[kDefaultSetBox].size();
    QImage picture = DragPicture(nullptr, size, this);
    QPainter painter(&picture);
    for (const ToolbarToolRecord& tool : defaultTools_) {
        // Rectangles in defaultTools_ count from the box's corner, which is the picture's corner
        // here. The null label keeps the names out.
        drawTool(painter, tool, QPointF(0, 0), QString(), 0, 0);
    }
    return picture;
}

// The pasteboard must hold its type and value before the session begins, since the session is
// given that pasteboard.
void KLToolbarEditView::beginDrag(const QString& value, const QImage& picture, const QRectF& frame,
                                  QPointF point) {
    dragPasteboard_ = KLDragPasteboard::dragPasteboard();
    const QString type = QString::fromLatin1(kToolbarDragType);
    dragPasteboard_->declareTypes({type}, nullptr);
    dragPasteboard_->setString(value, type);
    dragSession_ = KLDragSession::begin(this, this, *dragPasteboard_, picture, frame, point);
    dragSession_->moveTo(mapToGlobal(point));
}

// Another application is offered no operation, so items can only be dropped within this one.
uint64_t KLToolbarEditView::sourceOperationMask(KLDraggingContext context) {
    return context == KLDraggingContext::WithinApplication ? kDragOperationCopy : kDragOperationNone;
}

// Masking out the delete bit leaves 0 for no operation and for delete alone; a copy leaves its bit
// set, and the toolbar keeps the tool.
void KLToolbarEditView::draggingSessionEnded(QPointF, uint64_t operation) {
    // Ended nowhere or as a deletion: the toolbar drops the tool it was carrying.
    if ((operation & ~uint64_t{kDragOperationDelete}) == 0 && toolbar_) {
        toolbar_->releaseTool(nullptr, false);
    }
    dragPasteboard_.reset();
}
