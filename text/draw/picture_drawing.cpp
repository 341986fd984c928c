/*
 * Works out where a picture run's image lies in its line and, on request, paints its border, image
 * and marks frame there. Measuring and drawing share one path, so the rectangle found with draw
 * false is the one painted with draw true. The knot entry ties it together: its value names the
 * image, value2 the alignment PictureTop applies, and its properties the border whose insets shift
 * the image.
 */
#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/graphics/current_painter.h"
#include "text/draw/border_painter.h"
#include "text/draw/formatted_line_drawing.h"
#include "text/draw/line_highlights.h"
#include "text/layout/border_geometry.h"
#include "text/layout/line_layout.h"
#include "text/model/doc_record.h"
#include "text/model/pictures.h"
#include "text/model/properties.h"

#include <QPainter>

#include <cmath>

namespace {

enum PictureAlign : uint32_t { kAlignTop = 0, kAlignBottom = 1, kAlignCentre = 2, kAlignBaseline = 3 };

// The picture's border and the display it is measured and drawn with; false
// for a picture without one.
bool PictureBorder(DocRecord* doc, const KnotEntry& entry, BorderProps* border, BorderDisplay* display) {
    // On false neither output is written, so the caller must go by the result before it uses them.
    PropsRecord record;
    if (entry.propsIndex == kNoIndex || !PropsAtIndex(doc, entry.propsIndex, &record)) {
        return false;
    }
    *border = record.frame.border;
    const uint32_t bottom = uint32_t(border->kind) == kBorderRow1BoxBetween ? 4u : 2u;
    *display = BorderDisplay{2, bottom, 2, 2, 0, 1, 0, 1, 0, 0, {0, 0}};
    return true;
}

double PictureTop(const FormatLineContext& c, uint32_t align, const BorderInsets& insets, double height,
                  double baselineOffset, double lineTop, double lineHeight) {
    // All cases give the top of the image, not of its border. Centre puts the middle of the
    // bordered box on the baseline: with insets of 2, height 20 and a baseline at 50, the image
    // starts at 40 and the box spans 38 to 62.
    switch (align) {
        case kAlignBottom:
            return lineTop + lineHeight - insets.bottom - height;
        case kAlignCentre:
            return std::floor(float(insets.top + lineTop + c.baseline + baselineOffset -
                                    0.5 * (insets.top + height + insets.bottom)));
        case kAlignBaseline:
            return lineTop + c.baseline + baselineOffset - insets.bottom - height;
        default:
            return insets.top + std::floor(float(lineTop));
    }
}

// Opacity values count from 1 in thousandths; 0 is opaque.
double PictureOpacity(uint16_t value) {
    // 1 gives 0.0, 501 gives 0.5 and 1001 or more gives 1.0.
    return value == 0 ? 1.0 : std::clamp((value - 1) / 1000.0, 0.0, 1.0);
}

// Beyond this a picture's side is a damaged value, not a picture.
constexpr double kMaxPictureSide = 1.0e5;

bool IsDrawable(const QRectF& r) {
    // A width or height that is not a number fails too, since each comparison with it is false.
    return std::isfinite(r.x()) && std::isfinite(r.y()) && r.width() > 0 && r.height() > 0 &&
           r.width() <= kMaxPictureSide && r.height() <= kMaxPictureSide;
}

}  // namespace

bool DrawOrFindPicture(QRectF* out, FormatLineContext* context, const LineRun& run, bool draw, float runX,
                       double lineTop, double lineHeight) {
    *out = QRectF();
    if (!context || !context->doc || run.kind != kRunPicture) {
        return false;
    }
    DocRecord* doc = context->doc;
    const int64_t entryIndex = int64_t(run.data.picture.entry);
    if (!doc->knots || entryIndex >= doc->knots->count()) {
        return false;
    }
    KnotEntry entry{};
    doc->knots->cpGetEntry(&entry, entryIndex);
    BorderProps border{};
    BorderDisplay display{};
    const bool bordered = PictureBorder(doc, entry, &border, &display);
    const BorderInsets insets = bordered ? BorderThickness(&border, display) : BorderInsets{0, 0, 0, 0};
    PropsRecord chars;
    FetchCharProps(doc, run.startCp, nullptr, &chars);
    // The stored offset counts 12700 to the point, so 6350 is half a point.
    const double baselineOffset = chars.character.subscript / 12700.0;
    const double height = run.data.picture.height;
    const double x = std::floor(runX) + insets.left;
    // The run's width includes the room for the border, which is not part of the image.
    const double width = run.width - run.data.picture.borderAllowance;
    const double y = PictureTop(*context, entry.value2, insets, height, baselineOffset, lineTop, lineHeight);
    *out = QRectF(x, y, width, height);
    if (!draw) {
        return true;
    }
    QPainter* painter = CurrentQuartzContext();
    // A damaged knot naming no picture, or one of an absurd size, draws
    // nothing, not even its frame.
    if (!painter || !doc->pictures || entry.value >= uint64_t(doc->pictures->count()) || !IsDrawable(*out)) {
        // Still true: the result says that the rectangle was found, not that anything was painted.
        return true;
    }
    // The order matters: the image goes over the border, and the marks frame goes last so that the
    // image does not cover it.
    if (bordered) {
        DrawBorder(&border, kCellOrPictureBorder, display, *out);
    }
    PictureEntry picture;
    doc->pictures->getEntry(&picture, entry.value);
    DrawPicture(*painter, picture.image, *out, PictureOpacity(entry.shortValue2));
    if (context->pane && context->pane->showMarks) {
        DrawOutline(*out, context->pane->zoom);
    }
    return true;
}
