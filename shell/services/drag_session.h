#pragma once

#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class KLDragPasteboard;
class QWidget;

// Operations of a drag, as bits of a mask (the platform's numbering).
enum KLDragOperation : uint64_t {
    kDragOperationNone = 0,
    kDragOperationCopy = 1,
    kDragOperationMove = 16,
    kDragOperationDelete = 32,
};

enum class KLDraggingContext { WithinApplication, OutsideApplication };

// The pointer shapes a drag shows.
enum class KLDragCursor { Arrow, DragCopy, DisappearingItem };

// What a destination is told of the drag under the pointer.
struct KLDraggingInfo {
    const QObject* source = nullptr;  // the widget the drag began in
    const QMimeData* data = nullptr;
    QPointF windowLocation;  // in the coordinates of the destination's window

    std::optional<QString> stringForType(const QString& type) const;
};

class KLDraggingSource {
  public:
    virtual ~KLDraggingSource() = default;
    virtual uint64_t sourceOperationMask(KLDraggingContext context) = 0;
    // The operation the destination performed; none when the drag was
    // refused, cancelled or ended where nothing takes it.
    virtual void draggingSessionEnded(QPointF screenPoint, uint64_t operation) = 0;
};

// A widget that takes drags of the types it registered.
class KLDraggingDestination {
  public:
    virtual ~KLDraggingDestination() = default;

    void registerForDraggedTypes(const QStringList& types) { draggedTypes_ = types; }
    bool takesDrag(const QMimeData& data) const;

    virtual uint64_t draggingEntered(const KLDraggingInfo& info) = 0;
    virtual uint64_t draggingUpdated(const KLDraggingInfo& info) = 0;
    virtual void draggingExited(const KLDraggingInfo& info) = 0;
    virtual bool prepareForDragOperation(const KLDraggingInfo& info) = 0;
    virtual bool performDragOperation(const KLDraggingInfo& info) = 0;
    virtual void concludeDragOperation(const KLDraggingInfo& info) = 0;

  private:
    QStringList draggedTypes_;
};

// A drag inside the application, carried by the mouse grab of the widget that
// was pressed: that widget passes on its mouse moves and its release. The
// picture follows the pointer over the source's window, and the destination
// is the registered widget under the pointer in that window; destinations are
// told only when the pointer moves. Escape cancels the drag, and other keys
// wait until it ends, as in the platform's own drag loop.
class KLDragSession : public QObject {
  public:
    // Starts a drag at the press point (source coordinates); the picture
    // stands in the frame and keeps its offset from the pointer.
    static std::unique_ptr<KLDragSession> begin(QWidget* sourceWidget, KLDraggingSource* source,
                                                const KLDragPasteboard& pasteboard, const QImage& picture,
                                                const QRectF& frame, QPointF pressPoint);
    ~KLDragSession() override;

    // The drag under way in the application; null when none.
    static KLDragSession* current();
    // Shows the shape while a drag is under way.
    static void setCursor(KLDragCursor cursor);

    bool isActive() const { return active_; }
    void moveTo(QPointF globalPoint);
    // The release: the destination under the pointer takes the drop or not.
    void finish(QPointF globalPoint);
    void cancel();

    KLDragCursor cursor() const { return cursor_; }
    const QMimeData& data() const { return data_; }
    const QImage& picture() const { return picture_; }
    // The picture's place in its window's coordinates.
    QRectF pictureFrame() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KLDragSession(QWidget* sourceWidget, KLDraggingSource* source);

    KLDraggingInfo infoFor(QWidget* destination, QPointF globalPoint) const;
    void track(QPointF globalPoint);
    void leaveDestination(QPointF globalPoint);
    uint64_t allowed(uint64_t operation) const;
    // Takes the drag out of the application's way; the source is told last.
    void stop();

    QPointer<QWidget> sourceWidget_;
    KLDraggingSource* source_;
    QMimeData data_;
    QImage picture_;
    QPointF pictureOffset_;
    QPointer<QWidget> pictureView_;
    QPointer<QWidget> destinationWidget_;
    KLDraggingDestination* destination_ = nullptr;
    uint64_t operation_ = kDragOperationNone;
    std::optional<QPointF> lastPoint_;
    KLDragCursor cursor_ = KLDragCursor::Arrow;
    bool active_ = true;
};

class KLImage;

// The image drawn at size into a transparent picture for dragging, at the
// widget's pixel density; an empty picture for a null image.
QImage DragPicture(const KLImage* image, QSizeF size, const QWidget* widget);
