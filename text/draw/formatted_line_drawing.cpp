/*
 * Paints one line that has already been formatted into a FormatLineContext, from back to front:
 * line background, paragraph box, then the divider or the runs inside a clip, and the caret last.
 * Table rows branch off to DrawTableRow after the background. The box's rectangle, when there is
 * one, bounds the highlights drawn later. Each clip is a saved painter state that has to be
 * restored before the next stage, and g_clipNesting counts those that PushLineClip makes.
 */
#include "text/draw/formatted_line_drawing.h"

#include "foundation/environment/kernel.h"
#include "foundation/graphics/current_painter.h"
#include "platform/look/system_colors.h"
#include "text/draw/border_painter.h"
#include "text/draw/divider_drawing.h"
#include "text/draw/drawing_primitives.h"
#include "text/draw/line_decorations.h"
#include "text/draw/line_highlights.h"
#include "text/layout/border_geometry.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/line_layout.h"
#include "text/layout/line_segments.h"
#include "text/model/doc_record.h"
#include "text/model/pane_record.h"
#include "text/model/properties.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr Kolor kFoundKolor = 0x64C0C0C0;

// Clips pushed by line drawing and not yet popped; guards the restore.
uint64_t g_clipNesting = 0;

// Taller than this a line is a damaged value, not a line.
constexpr double kMaxLineHeight = 1.0e5;

bool IsFiniteRect(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

// At a zoom that is not whole, the line's top and height move out to device
// pixels so that neighbouring lines' backgrounds meet without a seam.
QRectF SnappedLineRect(const QRectF& line, double z) {
    // z includes the device's pixel ratio, so a zoom of 1.5 at ratio 2 counts as whole. At z 1.5 a
    // top of 10.5 goes to 10 and a height of 13 to 13.33; x and width stay.
    if (z == std::floor(z)) {
        return line;
    }
    return QRectF(line.x(), SnapEdgeDown(line.y(), z), line.width(), SnapLengthUp(line.height(), z));
}

// The paragraph's back colour or border behind the line; answers whether
// it bounds the highlights (*bounds then set).
bool DrawParagraphBox(FormatLineContext& c, const ParaProps& para, const QRectF& line, const QRectF& snapped,
                      QRectF* bounds) {
    const QRectF box(line.x() + c.boxLeft, snapped.y(), c.boxRight - c.boxLeft, snapped.height());
    const BorderProps& border = para.border;
    if (border.kind == kBorderNone) {
        Kolor back = border.backColor;
        // On white paper this one exact value gives way to the system's text background, which is
        // looked up for the current dark mode.
        if (c.whitePaper && back == 0x64FFFFFF) {
            back = KolorFromColor(NamedSystemColor(SystemColorRole::TextBackground, g_darkMode != 0));
        }
        if (!IsValidKolor(back)) {
            // bounds is left alone, so the highlights keep the line's own rectangle.
            return false;
        }
        if (QPainter* painter = CurrentQuartzContext()) {
            FillEngineRect(*painter, box, ColorFromKolor(back));
        }
        *bounds = box;
        return true;
    }
    BorderDisplay display = c.border;
    display.noTopBottomOffset = 1;
    const BorderInsets insets = BorderThickness(&border, display);
    const QRectF content(line.x() + c.boxLeft, line.y() + insets.top, c.boxRight - c.boxLeft,
                         line.height() - insets.top - insets.bottom);
    DrawBorder(&border, kParagraphBorder, c.border, content);
    *bounds = content;
    return true;
}

bool PushLineClip(QPainter& painter, const FormatLineContext& c, float rightEdge, const QRectF& line,
                  const QRectF& snapped, const QRectF& clip) {
    double width = line.width();
    // rightEdge is an x, not a width, and 0 means none: a divider at x 50 with rightEdge 450 is
    // clipped to a width of 400.
    if (c.lineKind != kTextLine && rightEdge != 0) {
        width = rightEdge - line.x();
    }
    QRectF rect(line.x(), snapped.y(), width, snapped.height());
    // An empty clip asks for no extra clipping; one that misses the line gives false with nothing
    // saved.
    if (clip.width() > 0 && clip.height() > 0) {
        rect = rect.intersected(clip);
        if (rect.isEmpty()) {
            return false;
        }
    }
    if (!IsFiniteRect(rect) || rect.width() <= 0 || rect.height() <= 0) {
        return false;
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // Each true answer owes one PopLineClip, while false leaves nothing to undo.
    ++g_clipNesting;
    return true;
}

// The line's own rows, without bound left and right: paragraph boxes and
// tables may reach into the margins, but what a damaged record says never
// draws over the lines above or below.
void PushBandClip(QPainter& painter, const QRectF& snapped) {
    constexpr double kFar = 1.0e7;
    // Not counted in g_clipNesting, so the caller ends it with painter.restore(), not with
    // PopLineClip.
    painter.save();
    painter.setClipRect(QRectF(-kFar, snapped.y(), 2 * kFar, snapped.height()), Qt::IntersectClip);
}

void PopLineClip(QPainter& painter) {
    // At 0 no clip of PushLineClip is left, and a restore would undo a state saved by someone
    // else.
    if (g_clipNesting > 0) {
        --g_clipNesting;
        painter.restore();
    }
}

void DrawTextSegment(QPainter& painter, const FormatLineContext& c, const LineRun& run, double x,
                     double top) {
    const TextRunData& text = run.data.text;
    if (((c.flags & kDragImage) && text.marker) || !text.segment || !text.segment->line) {
        return;
    }
    const QPointF baseline(x, top + c.baseline + text.baselineShift);
    if (text.shadow) {
        DrawLineInColor(painter, *text.segment->line, baseline + QPointF(4.0, 4.0), QColor(0, 0, 0, 85));
    }
    DrawLine(painter, *text.segment->line, baseline);
}

void DrawLineRuns(QPainter& painter, FormatLineContext& c, const QRectF& line, const QRectF& highlightBand,
                  double z) {
    const bool dragImage = c.flags & kDragImage;
    const bool flashing = c.pane->flashDrawing != 0;
    // Runs paint in their order in the vector, so a later one covers an earlier one. While the
    // pane flashes, found and selection fills are left out; the drag image leaves out highlights
    // as well.
    for (size_t i = 0; i < c.runs->size(); ++i) {
        const LineRun& run = (*c.runs)[i];
        const double x = line.x() + c.leftX + run.x;
        switch (run.kind) {
            case kRunHighlight:
                if (!dragImage) {
                    // highlightBand keeps the fill inside a paragraph border, while found and
                    // selection fills take the line's full height.
                    DrawRectangleCore(run.data.highlight.frame, run.data.highlight.fill, false, 1.0f,
                                      QRectF(x, highlightBand.y(), run.width, highlightBand.height()));
                }
                break;
            case kRunBarRule: {
                // Counted from the line's left edge without leftX, unlike x above.
                const float ruleX = float(line.x() + run.x);
                DrawLineCore(c.doc->docProps.textColor, nullptr, 0, ruleX, float(highlightBand.top()), ruleX,
                             float(highlightBand.bottom()), 1.0f);
                break;
            }
            case kRunUnderline:
                DrawUnderlineRun(c, i, line.x(), line.y(), z);
                break;
            case kRunFound:
                if (!dragImage && !flashing) {
                    FillEngineRect(painter, QRectF(x, line.y(), run.width, line.height()),
                                   ColorFromKolor(kFoundKolor));
                }
                break;
            case kRunText:
                DrawTextSegment(painter, c, run, x, line.y());
                break;
            case kRunPicture: {
                QRectF ignored;
                DrawOrFindPicture(&ignored, &c, run, true, float(x), line.y(), line.height());
                break;
            }
            case kRunMark:
                DrawInvisibleChar(&c, run, line);
                break;
            case kRunTab:
                DrawTabLeader(c, run, line.x(), line.y());
                if (c.pane->showMarks) {
                    DrawInvisibleChar(&c, run, line);
                }
                break;
            case kRunSelection:
                if (!dragImage && !flashing) {
                    DrawLineHighlight(c.doc, c.pane, QRectF(x, line.y(), run.width, line.height()));
                }
                break;
            default:
                break;
        }
    }
}

// The caret's colour: the opaque complement of what lies behind it.
Kolor InsertionPointKolor(const FormatLineContext& c, const ParaProps& para, Kolor lineBackground) {
    PropsRecord chars;
    // Taken at the selection's start. The first visible colour wins, from the characters' to the
    // paragraph's to the line's, and the black or white chosen below serves when there is none.
    FetchCharProps(c.doc, c.pane->selection.start, nullptr, &chars);
    Kolor behind = c.darkText ? kBlackKolor : Kolor(0x64FFFFFF);
    for (const Kolor k : {chars.character.backColor, para.border.backColor, lineBackground}) {
        if (IsValidKolor(k)) {
            behind = k;
            break;
        }
    }
    // The mask drops the old opacity and the last step sets a full one: 0x32C0C0C0 becomes
    // 0x643F3F3F.
    return ((behind & 0x00FFFFFF) ^ 0x00FFFFFF) | 0x64000000;
}

// A caret the pane asks a text line for, one device pixel wide.
void DrawLineCaret(const FormatLineContext& c, const ParaProps& para, Kolor lineBackground,
                   const QRectF& line, double z) {
    const int32_t cp = c.pane->caretCp;
    // A caret at endCp is left to the line that starts there, and 0 means that none is asked for.
    if (cp == 0 || cp < c.startCp || cp >= c.endCp) {
        return;
    }
    // Rounded to the nearest device pixel: at z 2, 10.3 becomes 10.5. DrawLineCore then adds half
    // the width, and the caret inks 10.5 to 11.
    const float x = float(std::rint((line.x() + c.leftX + LineXFromCpCore(&c, cp, nullptr)) * z) / z);
    const float top = float(line.y() + c.spaceAbove);
    const float bottom = float(line.bottom() - c.spaceBelow);
    DrawLineCore(InsertionPointKolor(c, para, lineBackground), nullptr, 0, x, top, x, bottom, float(1 / z));
}

}  // namespace

void DrawFormattedLine(FormatLineContext* context, Kolor lineBackground, LineCaret* /*caret*/,
                       float rightEdge, const QRectF& lineRect, const QRectF& clip) {
    QPainter* painter = CurrentQuartzContext();
    // The finite test is needed beside the two height limits, since NaN would pass both.
    if (!context || !context->doc || !context->pane || !context->runs || !painter ||
        !IsFiniteRect(lineRect) || lineRect.height() < 0 || lineRect.height() > kMaxLineHeight) {
        return;
    }
    FormatLineContext& c = *context;
    const double z = DeviceZoom(painter, c.pane->zoom);
    const QRectF snapped = SnappedLineRect(lineRect, z);
    const bool dragImage = c.flags & kDragImage;
    if (!dragImage && IsValidKolor(lineBackground)) {
        FillEngineRect(*painter, snapped, ColorFromKolor(lineBackground));
    }
    PropsRecord para;
    FetchParaProps(c.doc, c.pane, c.startCp, nullptr, &para);
    QRectF band = lineRect;
    if (c.lineKind == kTextLine && c.paragraphBox && !dragImage) {
        PushBandClip(*painter, snapped);
        DrawParagraphBox(c, para.para, lineRect, snapped, &band);
        painter->restore();
    }
    if (c.lineKind == kTableRowLine) {
        // A row gets the band clip but no line clip, so applying clip is left to DrawTableRow, and
        // neither rightEdge nor the pane's caret is used here.
        PushBandClip(*painter, snapped);
        DrawTableRow(context, lineRect, clip);
        painter->restore();
        return;
    }
    if (!PushLineClip(*painter, c, rightEdge, lineRect, snapped, clip)) {
        return;
    }
    if (c.lineKind == kDividerLine) {
        DrawDividerLine(context, lineRect);
    } else if (c.lineKind == kTextLine) {
        DrawLineRuns(*painter, c, lineRect, band, z);
    }
    PopLineClip(*painter);
    // Comes after the pop, so the line clip does not cut the caret; a line whose clip came out
    // empty has returned before this.
    if (c.lineKind == kTextLine) {
        DrawLineCaret(c, para.para, lineBackground, lineRect, z);
    }
}

// No line background is passed, but a paragraph's own back colour or border is still drawn.
void DrawDraftLine(FormatLineContext* context, const LineCacheEntry& entry, double rightEdge,
                   const DraftViewRect& clip) {
    DrawFormattedLine(context, kNoKolor, nullptr, float(rightEdge),
                      QRectF(entry.x, entry.top, entry.width, entry.height),
                      QRectF(clip.x, clip.y, clip.width, clip.height));
}
