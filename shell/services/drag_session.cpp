/*
 * Carries a drag from press to drop within the source widget's window. begin() copies the
 * pasteboard into MIME data, puts up the picture, pushes a cursor and filters the application's
 * keys; moveTo() then shifts the picture and tells destinations of entering, moving and leaving.
 * finish() and cancel() both take all this down through stop() before the source hears the result.
 * The caller owns the session, while g_currentSession only points at the one under way, so a new
 * drag cancels the old.
 */
#include "shell/services/drag_session.h"

#include "shell/images/kl_image.h"
#include "shell/services/drag_pasteboard.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {

KLDragSession* g_currentSession = nullptr;

// The dragged picture, above everything in the window and blind to the mouse.
class DragPictureView : public QWidget {
  public:
    DragPictureView(QWidget* window, const QImage& picture) : QWidget(window), picture_(picture) {
        // Besides letting events through, this makes childAt() in track() skip the picture, which
        // otherwise would be the widget found under the pointer.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // The size is in logical units: a picture of 200x100 pixels at ratio 2 makes a 100x50
        // view.
        resize(picture.deviceIndependentSize().toSize());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(0.75);
        painter.drawImage(rect(), picture_);
    }

  private:
    QImage picture_;
};

Qt::CursorShape ShapeOf(KLDragCursor cursor) {
    switch (cursor) {
        case KLDragCursor::DragCopy:
            return Qt::DragCopyCursor;
        case KLDragCursor::DisappearingItem:
            // Qt has no disappearing-item cursor: the forbidden sign says the item will not stay.
            return Qt::ForbiddenCursor;
        case KLDragCursor::Arrow:
            break;
    }
    return Qt::ArrowCursor;
}

// Copies the pasteboard's values onto the drag's data, as the platform does
// when a drag begins: strings as UTF-8, data as it is.
void WriteDragData(const KLDragPasteboard& pasteboard, QMimeData* data) {
    // A type stored twice is written twice with the same value, its latest, so the repeat changes
    // nothing. Values of other kinds than string and byte array are left out of the drag's data.
    for (const QString& type : pasteboard.writableTypes()) {
        const QVariant value = pasteboard.pasteboardPropertyList(type);
        if (value.typeId() == QMetaType::QString) {
            data->setData(type, value.toString().toUtf8());
        } else if (value.typeId() == QMetaType::QByteArray) {
            data->setData(type, value.toByteArray());
        }
    }
}

}  // namespace

std::optional<QString> KLDraggingInfo::stringForType(const QString& type) const {
    // Asking for the format first keeps a missing type (nullopt) apart from one whose data is
    // empty.
    if (!data || !data->hasFormat(type)) {
        return std::nullopt;
    }
    return QString::fromUtf8(data->data(type));
}

bool KLDraggingDestination::takesDrag(const QMimeData& data) const {
    for (const QString& type : draggedTypes_) {
        if (data.hasFormat(type)) {
            return true;
        }
    }
    return false;
}

KLDragSession::KLDragSession(QWidget* sourceWidget, KLDraggingSource* source)
    : sourceWidget_(sourceWidget), source_(source) {}

std::unique_ptr<KLDragSession> KLDragSession::begin(QWidget* sourceWidget, KLDraggingSource* source,
                                                    const KLDragPasteboard& pasteboard, const QImage& picture,
                                                    const QRectF& frame, QPointF pressPoint) {
    // The old drag must end before this one sets anything up: its stop() pops the top override
    // cursor and clears g_currentSession.
    if (g_currentSession) {
        g_currentSession->cancel();
    }
    std::unique_ptr<KLDragSession> session(new KLDragSession(sourceWidget, source));
    WriteDragData(pasteboard, &session->data_);
    session->picture_ = picture;
    // As a difference of two points this holds in window coordinates too. A frame at (10, 10)
    // pressed at (14, 13) gives (-4, -3), so a pointer at (100, 50) puts the picture at (96, 47).
    session->pictureOffset_ = frame.topLeft() - pressPoint;
    QWidget* window = sourceWidget->window();
    auto* view = new DragPictureView(window, picture);
    view->move(sourceWidget->mapTo(window, frame.topLeft()).toPoint());
    view->raise();
    view->show();
    session->pictureView_ = view;
    QGuiApplication::setOverrideCursor(QCursor(ShapeOf(session->cursor_)));
    qApp->installEventFilter(session.get());
    g_currentSession = session.get();
    return session;
}

KLDragSession::~KLDragSession() {
    // Destroying a live session takes it down without a word to the source or the destination.
    if (active_) {
        stop();
    }
}

KLDragSession* KLDragSession::current() {
    return g_currentSession;
}

void KLDragSession::setCursor(KLDragCursor cursor) {
    if (!g_currentSession || g_currentSession->cursor_ == cursor) {
        return;
    }
    g_currentSession->cursor_ = cursor;
    // Replaces the cursor begin() pushed instead of pushing another, so the single restore in
    // stop() is enough.
    QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(cursor)));
}

QRectF KLDragSession::pictureFrame() const {
    return pictureView_ ? QRectF(pictureView_->geometry()) : QRectF();
}

void KLDragSession::moveTo(QPointF globalPoint) {
    if (!active_) {
        return;
    }
    if (pictureView_ && sourceWidget_) {
        const QPointF pointer = sourceWidget_->window()->mapFromGlobal(globalPoint);
        pictureView_->move((pointer + pictureOffset_).toPoint());
    }
    track(globalPoint);
}

void KLDragSession::finish(QPointF globalPoint) {
    if (!active_) {
        return;
    }
    // Brings the destination up to date with the release point, also when no move came before,
    // since an empty lastPoint_ differs from any point. A release where the last move ended sends
    // no second update.
    if (lastPoint_ != globalPoint) {
        moveTo(globalPoint);
    }
    uint64_t performed = kDragOperationNone;
    // destination_ is a plain pointer; the QPointer beside it turns null when the widget is
    // deleted, so that one decides whether it may be used.
    KLDraggingDestination* destination = destinationWidget_ ? destination_ : nullptr;
    if (destination && operation_ != kDragOperationNone) {
        const KLDraggingInfo info = infoFor(destinationWidget_, globalPoint);
        if (destination->prepareForDragOperation(info) && destination->performDragOperation(info)) {
            destination->concludeDragOperation(info);
            performed = operation_;
        }
    }
    // The source is called last, with no member used after it, so it may let go of the session in
    // that call.
    KLDraggingSource* source = source_;
    stop();
    source->draggingSessionEnded(globalPoint, performed);
}

void KLDragSession::cancel() {
    if (!active_) {
        return;
    }
    const QPointF point = lastPoint_.value_or(QCursor::pos());
    leaveDestination(point);
    KLDraggingSource* source = source_;
    stop();
    source->draggingSessionEnded(point, kDragOperationNone);
}

void KLDragSession::stop() {
    // Cleared first, so that a later finish(), cancel() or the destructor does nothing and the
    // override cursor is popped only once.
    active_ = false;
    qApp->removeEventFilter(this);
    delete pictureView_;
    QGuiApplication::restoreOverrideCursor();
    if (g_currentSession == this) {
        g_currentSession = nullptr;
    }
}

bool KLDragSession::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                cancel();
            }
            // Returning true keeps the key from its widget, Escape included.
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            return true;
        default:
            return QObject::eventFilter(watched, event);
    }
}

KLDraggingInfo KLDragSession::infoFor(QWidget* destination, QPointF globalPoint) const {
    return KLDraggingInfo{sourceWidget_, &data_, destination->window()->mapFromGlobal(globalPoint)};
}

uint64_t KLDragSession::allowed(uint64_t operation) const {
    // Only bits both sides agree on remain: a destination answering copy and move (17) to a source
    // that permits move (16) gets 16. With no common bit the result is none, and finish() then
    // skips the drop.
    return operation & source_->sourceOperationMask(KLDraggingContext::WithinApplication);
}

void KLDragSession::track(QPointF globalPoint) {
    lastPoint_ = globalPoint;
    QWidget* found = nullptr;
    if (QWidget* window = sourceWidget_ ? sourceWidget_->window() : nullptr) {
        QWidget* hit = window->childAt(window->mapFromGlobal(globalPoint).toPoint());
        // Climbs from the innermost widget, so the nearest ancestor that takes the data wins.
        // Outside the window there is no hit and thus no destination.
        for (QWidget* widget = hit; widget && !found; widget = widget->parentWidget()) {
            const auto* destination = dynamic_cast<KLDraggingDestination*>(widget);
            if (destination && destination->takesDrag(data_)) {
                found = widget;
            }
        }
    }
    // The old destination is left before the new one is entered. The entering call already carries
    // the point, so no update follows it in the same move.
    if (found != destinationWidget_) {
        leaveDestination(globalPoint);
        if (found) {
            destinationWidget_ = found;
            destination_ = dynamic_cast<KLDraggingDestination*>(found);
            operation_ = allowed(destination_->draggingEntered(infoFor(found, globalPoint)));
        }
        return;
    }
    if (found) {
        operation_ = allowed(destination_->draggingUpdated(infoFor(found, globalPoint)));
    }
}

void KLDragSession::leaveDestination(QPointF globalPoint) {
    if (destinationWidget_) {
        destination_->draggingExited(infoFor(destinationWidget_, globalPoint));
    }
    destinationWidget_ = nullptr;
    destination_ = nullptr;
    operation_ = kDragOperationNone;
}

QImage DragPicture(const KLImage* image, QSizeF size, const QWidget* widget) {
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    // Pixels are the logical size times the ratio: 50x20 at ratio 2 gives 100x40. With the ratio
    // set on the picture, the drawing below still works in logical units.
    QImage picture((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, so it is cleared even when no image is drawn.
    picture.fill(Qt::transparent);
    if (image && !picture.isNull()) {
        QPainter painter(&picture);
        image->drawInRectNormally(painter, QRectF(QPointF(0, 0), size));
    }
    return picture;
}
