/*
 * Draws check boxes in the system's colors, either directly as shapes or through a pixmap kept in
 * QPixmapCache. DrawCheckBox takes the pixmap only where copying it gives the same pixels as
 * drawing, and otherwise falls back to the shapes that DrawCheckBoxShape draws in every case.
 */
#include "register/window/check_box_drawing.h"

#include "platform/system_colors.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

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
    // The half pixel keeps the one-pixel border sharp: on a box at 0 the line is centered on 1.5
    // and covers exactly the pixels from 1 to 2.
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
    // A scaled, turned or fractionally shifted pixmap would be resampled and blurred, while shapes
    // are drawn sharply under any transform.
    const QTransform& transform = painter->deviceTransform();
    return transform.type() <= QTransform::TxTranslate && transform.dx() == qRound(transform.dx()) &&
           transform.dy() == qRound(transform.dy());
}

}  // namespace

void DrawCheckBoxShape(QPainter* painter, const QRectF& box, Qt::CheckState state, bool dark) {
    DrawShape(painter, box, state, ColorsOf(state, dark));
}

void DrawCheckBox(QPainter* painter, const QRect& box, Qt::CheckState state, bool dark) {
    const BoxColors colors = ColorsOf(state, dark);
    const QPaintDevice* device = painter->device();
    // The pixmap holds one pixel per unit, so it suits only a ratio of 1. With partial opacity the
    // border and fill would blend one by one when drawn but as a whole when copied, and other
    // composition modes may also treat the transparent corners differently. An empty box has no
    // pixmap to draw on.
    if (box.isEmpty() || !device || device->devicePixelRatioF() != 1.0 || !MovesByWholePixels(painter) ||
        painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        DrawShape(painter, box, state, colors);
        return;
    }
    // Every input of the drawing is in the key: a copy cannot differ from it.
    const QString key = QStringLiteral("pr-check-box:%1:%2x%3:%4:%5")
                            .arg(int(state))
                            .arg(box.width())
                            .arg(box.height())
                            .arg(quint64(colors.border.rgba64()), 0, 16)
                            .arg(quint64(colors.fill.rgba64()), 0, 16);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(box.size());
        // A new pixmap's content is undefined, and the rounded corners must let the cell's
        // background through.
        pixmap.fill(Qt::transparent);
        QPainter onPixmap(&pixmap);
        DrawShape(&onPixmap, QRectF(QPointF(0, 0), QSizeF(box.size())), state, colors);
        // Painting has to end before the pixmap is shared with the cache and drawn.
        onPixmap.end();
        QPixmapCache::insert(key, pixmap);
    }
    painter->drawPixmap(box.topLeft(), pixmap);
}
