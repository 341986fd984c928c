/*
 * Works out where the selection lies and draws a coloured flash behind it that grows, holds and
 * shrinks. FlashRectForSelection supplies the rectangle, RunFlashAnimation feeds eased progress
 * from 0 to 1 to a callback, and DrawFlash paints one frame for a given progress. FlashFillRect
 * and FlashedArea use the same growth limits, so the second bounds what the first can return for
 * the same rectangle and zoom.
 */
#include "text/view/selection_flash.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/environment/kernel.h"
#include "foundation/graphics/current_painter.h"
#include "platform/look/system_colors.h"
#include "text/draw/drag_image.h"
#include "text/draw/drawing_primitives.h"
#include "text/draw/formatted_line_drawing.h"
#include "text/layout/line_layout.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/model/pictures.h"
#include "text/view/selection_core.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGrowPart = 0.17;
constexpr double kHorizontalGrowth = 20.0;
constexpr double kVerticalGrowth = 6.0;
constexpr double kCellVerticalGrowth = 20.0;
constexpr double kCaretFlashWidth = 16.0;

QRectF Grown(const QRectF& rect, double dx, double dy, double zoom) {
    // Edges are rounded outward to whole steps of 1/z, so nothing is cut off: at zoom 2, a left
    // edge of 10.3 becomes 10 and a right edge of 20.3 becomes 20.5. A zoom that is zero, negative
    // or not finite counts as 1.
    const double z = zoom > 0 && std::isfinite(zoom) ? zoom : 1.0;
    const QRectF grown = rect.adjusted(-dx, -dy, dx, dy);
    const double left = std::floor(grown.left() * z) / z;
    const double top = std::floor(grown.top() * z) / z;
    const double right = std::ceil(grown.right() * z) / z;
    const double bottom = std::ceil(grown.bottom() * z) / z;
    return QRectF(left, top, right - left, bottom - top);
}

// The picture's own rectangle on its laid-out line, which the context holds.
bool PictureRect(const FormatLineContext& context, int32_t cp, const QRectF& line, QRectF* rect) {
    for (const LineRun& run : *context.runs) {
        if (run.kind == kRunPicture && run.startCp == cp) {
            FormatLineContext probe = context;
            return DrawOrFindPicture(rect, &probe, run, false, float(line.x() + context.leftX + run.x),
                                     line.y(), line.height());
        }
    }
    return false;
}

}  // namespace

// Rises over the first 0.17 of the progress, holds at 1 and falls over the last 0.17: 0.085 and
// 0.915 both give 0.5. Progress outside 0 to 1 gives 0.
double FlashGrowFactor(double progress) {
    if (progress < kGrowPart) {
        return std::max(progress, 0.0) / kGrowPart;
    }
    if (progress > 1.0 - kGrowPart) {
        return std::max(1.0 - progress, 0.0) / kGrowPart;
    }
    return 1.0;
}

QRectF FlashFillRect(const QRectF& flashRect, double progress, bool cellSelection, double zoom) {
    const double f = FlashGrowFactor(progress);
    return Grown(flashRect, kHorizontalGrowth * f,
                 f * (cellSelection ? kCellVerticalGrowth : kVerticalGrowth), zoom);
}

QRectF FlashedArea(const QRectF& flashRect, bool cellSelection, double zoom) {
    return Grown(flashRect, kHorizontalGrowth, cellSelection ? kCellVerticalGrowth : kVerticalGrowth, zoom);
}

bool FlashRectForSelection(DocRecord* doc, QRectF* rect) {
    *rect = QRectF();
    PaneRecord* pane = CurrentPane(doc);
    FormatLineContext context;
    if (!pane || !InitFormatLine(doc, pane, &context, kKeepRuns)) {
        return false;
    }
    DragLines lines;
    const bool found = GetTextDragRect(doc, &context, &lines, rect);
    uint32_t picture = 0;
    if (found && IsSelectionPicture(doc, &picture)) {
        LineCacheEntry entry;
        pane->lines->getEntry(&entry, lines.first);
        QRectF own;
        if (PictureRect(context, pane->selection.start, QRectF(entry.x, entry.top, entry.width, entry.height),
                        &own)) {
            *rect = own;
        }
    }
    // Released only after PictureRect has read the runs.
    ReleaseRunArray(&context);
    const SelectionRecord& sel = pane->selection;
    if (!found || rect->height() <= 0) {
        return false;
    }
    // Only a caret may have no width: one at x = 100 gets the area from 92 to 108. A range or cell
    // selection without width fails.
    if (rect->width() <= 0) {
        if (sel.cellAnchor != kNoIndex || sel.start != sel.end) {
            return false;
        }
        *rect = QRectF(rect->x() - kCaretFlashWidth / 2, rect->y(), kCaretFlashWidth, rect->height());
    }
    return true;
}

void DrawFlash(DocRecord* doc, const QRectF& flashRect, double progress, bool cellSelection, double zoom) {
    QPainter* painter = CurrentQuartzContext();
    if (!painter || flashRect.isEmpty()) {
        return;
    }
    FillEngineRect(*painter, FlashFillRect(flashRect, progress, cellSelection, zoom),
                   NamedSystemColor(SystemColorRole::Selection, g_darkMode));
    // Drawn after the fill, which would otherwise cover it; its rectangle does not grow.
    DrawDragImage(doc, flashRect);
}

// Blocks the calling thread until the end. A duration of zero or less gives just step(0) and
// step(1).
void RunFlashAnimation(double seconds, const std::function<void(double progress)>& step) {
    const QEasingCurve curve(QEasingCurve::InOutQuad);
    const double total = std::max(seconds, 0.0) * 1000.0;
    QElapsedTimer timer;
    timer.start();
    step(0.0);  // the first frame, however late the next one comes
    for (;;) {
        // Aims at the next multiple of the frame length, but not past the total, so a slow step
        // skips frames instead of delaying the rest. The sleep is at least 1 ms, as time passing
        // between the two readings can make the difference negative.
        const qint64 next = (timer.elapsed() / kFlashFrameMilliseconds + 1) * kFlashFrameMilliseconds;
        QThread::msleep(std::max<qint64>(1, std::min<qint64>(next, qint64(total)) - timer.elapsed()));
        const double t = total > 0 ? std::min(double(timer.elapsed()) / total, 1.0) : 1.0;
        step(curve.valueForProgress(t));
        if (t >= 1.0) {
            return;
        }
    }
}
