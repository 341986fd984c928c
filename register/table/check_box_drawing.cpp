/*
 * Draws check boxes as a rounded frame holding a tick, a dash or nothing, in system colours picked
 * for the state and for a light or dark look. DrawCheckBox copies a kept pixmap when the painter
 * would place it pixel for pixel, and otherwise draws the shape directly. Both ways end in
 * DrawShape, so they show the same box. The pixmaps themselves live in QPixmapCache; DrawnBoxes
 * holds their keys beside the inputs they were drawn from.
 */
#include "register/table/check_box_drawing.h"

#include "platform/look/system_colors.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <array>

namespace {

struct BoxColors {
    QColor border;
    QColor fill;
};

BoxColors ColorsOf(Qt::CheckState state, bool dark) {
    QColor border = NamedSystemColor(SystemColorRole::Text, dark);
    border.setAlphaF(0.5F);
    const QColor fill = state == Qt::Unchecked ? NamedSystemColor(SystemColorRole::Control, dark)
                                               : NamedSystemColor(SystemColorRole::Accent, dark);
    return {border, fill};
}

void DrawShape(QPainter* painter, const QRectF& box, Qt::CheckState state, const BoxColors& colors) {
    // The one pixel pen is centred on the frame's edge, so an inset of 1.5 makes it cover whole
    // pixels: in a box 16 wide the frame runs from 1.5 to 14.5 and the left line fills 1 to 2.
    const QRectF frame = box.adjusted(1.5, 1.5, -1.5, -1.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(state == Qt::Unchecked ? colors.border : colors.fill, 1));
    painter->setBrush(colors.fill);
    painter->drawRoundedRect(frame, 2.5, 2.5);
    const QPen mark(Qt::white, 1.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    const double w = frame.width();
    const double h = frame.height();
    if (state == Qt::Checked) {
        // The points are fractions of the frame so that the tick scales with it: in a frame 13
        // wide and high it starts at 2.86, 6.76.
        const QPointF tick[] = {frame.topLeft() + QPointF(0.22 * w, 0.52 * h),
                                frame.topLeft() + QPointF(0.42 * w, 0.72 * h),
                                frame.topLeft() + QPointF(0.78 * w, 0.28 * h)};
        painter->drawPolyline(tick, 3);
    } else if (state == Qt::PartiallyChecked) {
        painter->drawLine(frame.topLeft() + QPointF(0.25 * w, 0.5 * h),
                          frame.topLeft() + QPointF(0.75 * w, 0.5 * h));
    }
    painter->restore();
}

// The painter's offset when it only moves by whole pixels.
bool MovesByWholePixels(const QPainter* painter) {
    const QTransform& transform = painter->deviceTransform();
    // Scaling or turning would resample a copied pixmap, and a shift such as 10.5 would blur it.
    return transform.type() <= QTransform::TxTranslate && transform.dx() == qRound(transform.dx()) &&
           transform.dy() == qRound(transform.dy());
}

// The drawn boxes, looked up by every input of the drawing without building
// a text key: a copy cannot differ from a box drawn afresh. The cache may
// drop a pixmap; it is drawn again then.
class DrawnBoxes {
  public:
    QPixmap find(Qt::CheckState state, QSize size, const BoxColors& colors) {
        const Inputs inputs{state, size, colors.border.rgba64(), colors.fill.rgba64()};
        Entry* entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& kept) { return kept.inputs == inputs; });
        QPixmap pixmap;
        // An entry whose pixmap the cache has dropped is drawn again and keeps its place.
        if (entry != entries_.end() && QPixmapCache::find(entry->key, &pixmap)) {
            return pixmap;
        }
        pixmap = QPixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter onPixmap(&pixmap);
        DrawShape(&onPixmap, QRectF(QPointF(0, 0), QSizeF(size)), state, colors);
        onPixmap.end();
        // New inputs take the places in turn; the seventeenth different box replaces the first.
        if (entry == entries_.end()) {
            entry = &entries_[next_++ % entries_.size()];
        }
        // Without this the replaced pixmap would stay in the cache with no entry left to find it.
        QPixmapCache::remove(entry->key);
        *entry = {inputs, QPixmapCache::insert(pixmap)};
        return pixmap;
    }

  private:
    struct Inputs {
        Qt::CheckState state = Qt::Unchecked;
        // A default QSize is -1 by -1, so an unused entry matches no box, as DrawCheckBox lets no
        // empty one through to here.
        QSize size;
        QRgba64 border{};
        QRgba64 fill{};
        bool operator==(const Inputs& other) const {
            return state == other.state && size == other.size && border == other.border && fill == other.fill;
        }
    };
    struct Entry {
        Inputs inputs;
        QPixmapCache::Key key;
    };
    // Three states, light and dark, a size or two.
    std::array<Entry, 16> entries_;
    size_t next_ = 0;
};

}  // namespace

void DrawCheckBoxShape(QPainter* painter, const QRectF& box, Qt::CheckState state, bool dark) {
    DrawShape(painter, box, state, ColorsOf(state, dark));
}

void DrawCheckBox(QPainter* painter, const QRect& box, Qt::CheckState state, bool dark) {
    const BoxColors colors = ColorsOf(state, dark);
    const QPaintDevice* device = painter->device();
    // The pixmap is made at one pixel per unit and fully composed, so a scaled device, a faded
    // painter or another composition mode needs the direct drawing.
    if (box.isEmpty() || !device || device->devicePixelRatioF() != 1.0 || !MovesByWholePixels(painter) ||
        painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        DrawShape(painter, box, state, colors);
        return;
    }
    static DrawnBoxes drawn;
    painter->drawPixmap(box.topLeft(), drawn.find(state, box.size(), colors));
}
