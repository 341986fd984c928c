/*
 * Draws one table row by settling everything the cells have in common first, then painting the
 * cells left to right and finishing with what must lie on top. DrawTableRow fills a RowPlan from
 * the row's format context and asks for the cell rectangles; DrawCell then paints border, fill and
 * text lines for each column in turn. The cells share one second format context, formatted anew
 * for each line, so the row's own context is not overwritten. While drawing, the cells leave their
 * edges and possibly a caret in RowCells, and the grid and then the caret are painted from those
 * after the last cell.
 */
#include "foundation/collections/kl_array_cp.h"
#include "foundation/environment/kernel.h"
#include "foundation/graphics/current_painter.h"
#include "platform/look/system_colors.h"
#include "text/draw/border_painter.h"
#include "text/draw/drawing_primitives.h"
#include "text/draw/formatted_line_drawing.h"
#include "text/draw/line_highlights.h"
#include "text/layout/border_geometry.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/line_layout.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/pane_record.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Dark mode swaps colours by exact match against kWhiteKolor, kTitleFill and kLightStripe; a
// colour that differs by a single step counts as the user's own and is kept.
constexpr Kolor kWhiteKolor = 0x64FFFFFF;
constexpr Kolor kLightStripe = 0x64FAF6F3;
constexpr Kolor kDarkStripe = 0x64781404;
constexpr Kolor kTitleFill = 0x64E6E6E6;
constexpr Kolor kDarkTitleFill = 0x644D4141;
constexpr Kolor kTitleGrid = 0x64C0C0C0;
constexpr Kolor kPlainGrid = 0x64E0E0E0;

// Clips pushed by row drawing and not yet popped; guards the restore.
uint64_t g_rowClipNesting = 0;

Kolor TextBackgroundKolor() {
    return KolorFromColor(NamedSystemColor(SystemColorRole::TextBackground, true));
}

// What one row's drawing decides before its cells.
struct RowPlan {
    // Borrowed from the caller, so the plan must not outlive the context that DrawTableRow was
    // given.
    FormatLineContext* row;
    KnotRecord table;
    KnotRecord rowKnot;
    TableProps props;
    uint32_t columns;
    bool highlight;
    bool dragImage;
    bool dark;
    bool titleRow;
    bool hasBackground;
    bool systemBackground;
    bool striped;
    bool grid;
    // May already be the dark mode replacement; props.border.backColor keeps the stored colour,
    // and FillCellBackground still tests that one for stripes.
    Kolor back;
    uint32_t rowIndex;
    uint32_t rowCount;
    QRectF visible;
    double zoom;
};

// Both ends are inclusive, so a selection that merely touches the row counts: with the row at cps
// 10 to 20, a selection from 20 to 30 passes.
bool HighlightsCells(const FormatLineContext& c) {
    const SelectionRecord& sel = c.pane->selection;
    return sel.unit == 1 && sel.end >= c.startCp && sel.start <= c.endCp && !c.drawAllLines &&
           ShouldHighlightSelection(c.doc, c.pane) != 0;
}

// The view's bounds right of its text inset; without a view, everywhere.
QRectF VisibleArea(const PaneRecord* pane) {
    // Large but finite, so that intersecting an ordinary cell rectangle with this area leaves it
    // unchanged.
    constexpr double kFar = 1.0e7;
    if (!pane->view || !g_draftViewHooks.bounds) {
        return QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar);
    }
    const DraftViewRect bounds = g_draftViewHooks.bounds(pane->view);
    const double zoom = pane->zoom > 0 && std::isfinite(pane->zoom) ? pane->zoom : 1.0;
    // The inset is divided by the zoom to match the bounds: an inset of 20 at zoom 2 puts the left
    // edge at 10 or further right. The width below shrinks by the same shift, which keeps the
    // right edge in place.
    const double left = std::max(bounds.x, pane->textInset / zoom);
    return QRectF(left, bounds.y, bounds.x + bounds.width - left, bounds.height);
}

// The row's place among the table's rows, counted by row begin kinks.
uint32_t RowPosition(DocRecord* doc, const DocRange& table, int32_t rowStart) {
    uint32_t position = 0;
    const int64_t count = doc->knots->count();
    for (int64_t i = doc->knots->indexOfCpSafe(table.start + 1); i >= 0 && i < count; ++i) {
        KnotEntry entry;
        const int32_t cp = doc->knots->cpGetEntry(&entry, i);
        // Relies on kinks coming in ascending cp order. Stopping at the row's own begin kink
        // leaves it uncounted, so the first row gets position 0.
        if (cp >= rowStart) {
            break;
        }
        if (cp > table.start && entry.knotType == kKnotRow && entry.kinkType == kKinkBegin) {
            ++position;
        }
    }
    return position;
}

bool ShowsGrid(const FormatLineContext& c, const RowPlan& plan) {
    if (plan.props.border.kind != kBorderNone || c.drawAllLines || plan.dragImage) {
        return false;
    }
    const SelectionRecord& sel = c.pane->selection;
    const DocRange& row = plan.rowKnot.range;
    // Without showBounds[1] the selection has to span the row, give or take two cps at each end,
    // and have no cell anchor. For a row at 100 to 150 that means a start of at most 102 and an
    // end of at least 148.
    return c.pane->showBounds[1] ||
           (sel.cellAnchor == kNoIndex && sel.start <= row.start + 2 && sel.end >= row.end - 2);
}

// On false the plan is only partly filled and must not be used. The order of steps matters:
// ShowsGrid reads dragImage, props and rowKnot from the plan, so it has to come after them.
bool PlanRow(FormatLineContext& c, RowPlan* plan) {
    plan->row = &c;
    plan->highlight = HighlightsCells(c);
    plan->dragImage = c.flags & kDragImage;
    plan->dark = g_darkMode && !c.drawAllLines;
    plan->visible = VisibleArea(c.pane);
    plan->zoom = DeviceZoom(CurrentQuartzContext(), c.pane->zoom);
    const int32_t rowCp = c.rowBeginCp >= 0 ? c.rowBeginCp : c.startCp;
    if (!FetchTable(c.doc, rowCp, &plan->table, &plan->rowKnot, &plan->props)) {
        return false;
    }
    plan->columns = TableColumnCount(plan->props);
    const DocRange& table = plan->table.range;
    const DocRange& row = plan->rowKnot.range;
    // Only the first row can be the title row: its range begins one cp after the table's.
    plan->titleRow = plan->props.titleRow && row.start == table.start + 1;
    plan->back = plan->props.border.backColor;
    plan->systemBackground = false;
    // A table with no valid background, or an exactly white one, takes the system's text
    // background in dark mode. Setting systemBackground lets the cell, title and stripe colours
    // follow suit later.
    if (plan->dark && (!IsValidKolor(plan->back) || plan->back == kWhiteKolor)) {
        plan->back = TextBackgroundKolor();
        plan->systemBackground = true;
    }
    plan->hasBackground = IsValidKolor(plan->back) && !plan->dragImage;
    // This number serves the border display and the cell rectangles. Stripes use the exact count
    // from RowPosition instead, because an error of one would swap the striped and plain rows.
    plan->rowIndex = ApproximateRowNumber(table, row, plan->props, c.scanStart, c.scanEnd, &plan->rowCount);
    plan->striped = false;
    if (!plan->titleRow && plan->props.stripe) {
        uint32_t position = RowPosition(c.doc, table, row.start);
        // The title row is left out of the alternation: with a title, position 1 becomes 0 and
        // stays plain, and position 2 becomes 1 and is striped. Without a title, positions 0 and 1
        // are plain and striped.
        if (plan->props.titleRow && position > 0) {
            position -= 1;
        }
        plan->striped = position % 2 == 1;
    }
    plan->grid = ShowsGrid(c, *plan);
    return true;
}

void FillCell(const QRectF& rect, Kolor kolor) {
    // An invalid colour paints nothing, so callers can pass on a stored colour without testing it
    // first.
    if (QPainter* painter = CurrentQuartzContext(); painter && IsValidKolor(kolor)) {
        FillEngineRect(*painter, rect, ColorFromKolor(kolor));
    }
}

void DrawTitleGradient(const QRectF& rect, bool dark) {
    QPainter* painter = CurrentQuartzContext();
    // Written as a negated comparison so that a NaN size is turned away along with zero and
    // negative ones.
    if (!painter || !(rect.width() > 0) || !(rect.height() > 0)) {
        return;
    }
    QLinearGradient gradient(rect.left(), rect.bottom(), rect.left(), rect.top());
    const QColor end = dark ? QColor::fromRgbF(96 / 255.0, 96 / 255.0, 96 / 255.0) : GrayColor(1);
    const QColor middle = dark ? QColor::fromRgbF(48 / 255.0, 48 / 255.0, 48 / 255.0)
                               : QColor::fromRgbF(226 / 255.0, 226 / 255.0, 226 / 255.0);
    // The same colour at both ends with the middle tone halfway makes the gradient symmetric, so
    // it looks the same whichever way the y axis runs.
    gradient.setColorAt(0.0, end);
    gradient.setColorAt(0.5, middle);
    gradient.setColorAt(1.0, end);
    QPainterPath path;
    path.addRect(rect);
    FillEnginePath(*painter, path, QBrush(gradient));
}

// The cell's fill as the background rules decide it; answers the colour its
// lines get as their background, and whether the title fill was used.
Kolor FillCellBackground(const RowPlan& plan, uint32_t column, Kolor cellKolor, const QRectF& rect,
                         bool* titleFilled) {
    const FormatLineContext& c = *plan.row;
    const SelectionRecord& sel = c.pane->selection;
    // The order of the tests is the priority: selection, the cell's own colour, title fill,
    // stripe. The selected columns are half-open, so firstCell 1 and lastCell 3 cover columns 1
    // and 2. A selected cell in a drag image gets no fill at all.
    if (plan.highlight && sel.firstCell <= column && column < sel.lastCell) {
        if (!plan.dragImage) {
            DrawLineHighlight(c.doc, c.pane, rect);
        }
        return kNoKolor;
    }
    if (IsValidKolor(cellKolor)) {
        Kolor fill = cellKolor;
        // A white cell is darkened only if the table's background was replaced too; on a table
        // with its own colour, white stays white.
        if (plan.dark && plan.systemBackground && fill == kWhiteKolor) {
            fill = TextBackgroundKolor();
        }
        FillCell(rect, fill);
        return fill;
    }
    if (plan.titleRow) {
        *titleFilled = true;
        const bool darkSystem = plan.dark && plan.systemBackground;
        if (g_lumovexConfig.bytes[25]) {
            Kolor fill = 0;
            // Copied bytewise because a position inside a byte array need not be aligned for a
            // Kolor.
            std::memcpy(&fill, &g_lumovexConfig.bytes[40], sizeof fill);
            if (darkSystem && fill == kTitleFill) {
                fill = kDarkTitleFill;
            }
            FillCell(rect, fill);
        } else {
            DrawTitleGradient(rect, darkSystem);
        }
        return kNoKolor;
    }
    if (plan.striped) {
        Kolor stripe = plan.props.stripeColor;
        // Only the light stripe colour above is exchanged; any other stripe colour is painted as
        // stored, in dark mode too.
        if (plan.dark && stripe == kLightStripe &&
            (plan.systemBackground || !IsValidKolor(plan.props.border.backColor) ||
             plan.props.border.backColor == kWhiteKolor)) {
            stripe = kDarkStripe;
        }
        FillCell(rect, stripe);
        return IsValidKolor(stripe) ? stripe : kNoKolor;
    }
    return kNoKolor;
}

// The cell's lines from the top of its text rectangle down, clipped to the
// cell within the visible area.
void DrawCellLines(const RowPlan& plan, FormatLineContext& cells, const DocRange& range, const QRectF& cell,
                   const QRectF& text, int32_t width, Kolor background, LineCaret* caret,
                   const QRectF& clip) {
    const FormatLineContext& c = *plan.row;
    // With drawAllLines the cell's own rectangle does not clip; the loop below stops before a line
    // that would cross the cell's bottom instead.
    QRectF cellClip = c.drawAllLines ? plan.visible : cell.intersected(plan.visible);
    // An empty clip means no further restriction, not that nothing is drawn.
    if (clip.width() > 0 && clip.height() > 0) {
        cellClip = cellClip.intersected(clip);
    }
    if (cellClip.isEmpty()) {
        return;
    }
    double y = text.y();
    int32_t cp = range.start;
    while (cp < range.end) {
        // Reformats the shared context in place, so height and endCp must be read after this call
        // and hold only until the next one.
        FormatLine(cp, width, &cells);
        const double height = cells.height;
        if (cells.endCp <= cp || !std::isfinite(height) || height < 0) {
            break;  // a line that does not move forward ends the cell
        }
        // Leaves out whole lines rather than cutting them: with the bottom at 100, a line of
        // height 14 starting at 90 would reach 104 and ends the cell.
        if (c.drawAllLines && y + height > cell.bottom()) {
            break;
        }
        DrawFormattedLine(&cells, background, caret, 0, QRectF(text.x(), y, text.width(), height), cellClip);
        y += height;
        cp = cells.endCp;
    }
}

// Filled in drawing order, not by column number: a column that is skipped leaves no gap, and
// entries from count onwards are unset.
struct GridEdges {
    std::array<double, kMaxTableColumns> left;
    std::array<double, kMaxTableColumns> right;
    int count = 0;
};

void DrawGrid(const RowPlan& plan, const CellRect& first, const GridEdges& edges) {
    QPainter* painter = CurrentQuartzContext();
    if (!painter || edges.count == 0) {
        return;
    }
    const double margin = g_lumovexConfig.bytes[20] ? 6.0 : 2.0;
    painter->save();
    // The clip is widened because the left grid line falls just outside the first cell's edge and
    // would be lost when that edge meets the visible area.
    painter->setClipRect(plan.visible.adjusted(-margin, -margin, margin, margin), Qt::IntersectClip);
    ++g_rowClipNesting;
    const Kolor kolor = plan.props.titleRow ? kTitleGrid : kPlainGrid;
    const double z = plan.zoom;
    const double p = 1.0 / z;
    // Rounds to whole device pixels: at zoom 2 a pixel p is 0.5, and 10.3 becomes rint(20.6) / 2 =
    // 10.5.
    const auto grid = [z](double v) { return std::rint(v * z) / z; };
    const auto line = [&](double x0, double y0, double x1, double y1) {
        DrawLineCore(kolor, nullptr, 0, float(grid(x0)), float(grid(y0)), float(grid(x1)), float(grid(y1)),
                     float(p));
    };
    const double top = first.y;
    double bottom = first.y + first.height;
    const double left = edges.left[0] - p;
    const double right = edges.right[size_t(edges.count - 1)] - 1.0;
    line(left, top, right, top);
    const bool lastRow = plan.rowKnot.range.end >= plan.table.range.end - 1;
    // Other rows draw no bottom line, since the top line of the row below closes them. Here the
    // line moves up by one pixel to stay within the row, and it runs one pixel further right to
    // fill the corner.
    if (lastRow || plan.titleRow) {
        bottom -= p;
        line(left, bottom, right + p, bottom);
    }
    line(left, top, left, bottom);
    line(right, top, right, bottom);
    for (int i = 0; i + 1 < edges.count; ++i) {
        // Halfway across the gap between neighbours, less one pixel: edges at 100 and 104 with p =
        // 1 give 101.
        const double middle = (edges.right[size_t(i)] + edges.left[size_t(i + 1)]) / 2 - p;
        line(middle, top, middle, bottom);
    }
    if (g_rowClipNesting > 0) {
        --g_rowClipNesting;
        painter->restore();
    }
}

// What the cells of one row share while they are drawn.
struct RowCells {
    FormatLineContext* lines;
    QRectF clip;
    LineCaret caretRecord;
    // Either null or the address of caretRecord in this same object, so a RowCells must not be
    // copied or moved once it is set.
    LineCaret* caret;
    std::array<CellRect, kMaxTableColumns> rects{};
    std::array<int32_t, kMaxTableColumns> widths{};
    GridEdges edges;
    bool titleFilled = false;
};

// The cell's border (room measured from it), fill and lines.
void DrawCell(const RowPlan& plan, uint32_t column, const DocRange& range, RowCells* row) {
    const FormatLineContext& c = *plan.row;
    const CellRect& r = row->rects[column];
    const QRectF cell(r.x, r.y, r.width, r.height);
    const CellIndents indents = GetCellIndents(plan.props, column, &plan.table.range, &plan.rowKnot.range);
    // Indents come in 12700ths of a drawing unit, so 91440 becomes 7.2. The height is not reduced
    // by the top indent; DrawCellLines uses only the x, y and width of this rectangle.
    const QRectF text(cell.x() + indents.left / 12700.0, cell.y() + indents.top / 12700.0,
                      cell.width() - (indents.left + indents.right) / 12700.0, cell.height());
    BorderInsets insets{0, 0, 0, 0};
    if (plan.props.border.kind != kBorderNone || plan.hasBackground) {
        // Works on a copy because the background colour is overridden for drawing while plan.props
        // must stay as stored for the next cells. A table with a background but no border comes
        // through here too.
        BorderProps border = plan.props.border;
        border.backColor = plan.hasBackground ? plan.back : kNoKolor;
        BorderDisplay display;
        SetBorderDisplay(uint32_t(border.kind), plan.rowIndex, plan.rowCount, column, plan.columns, &display);
        insets = BorderThickness(&border, display);
        if (!(plan.highlight && plan.dragImage)) {
            DrawBorder(&border, kCellOrPictureBorder, display, cell);
        }
    }
    Kolor cellKolor = kNoKolor;
    // A cell's colour is stored on the kink that closes it, hence column + 1: column 0 reads
    // kinkCps[1]. Without an entry there the cell has no colour of its own.
    if (const KnotEntry* closing = KinkEntryAt(c.doc, plan.rowKnot.kinkCps[column + 1])) {
        cellKolor = closing->value;
    }
    bool titleFilled = false;
    const Kolor background = FillCellBackground(plan, column, cellKolor, cell, &titleFilled);
    row->titleFilled = row->titleFilled || titleFilled;
    // The title row records its edges even when no grid is planned, because a title fill on a
    // borderless table makes DrawTableRow draw the grid anyway.
    if (plan.grid || plan.titleRow) {
        GridEdges& edges = row->edges;
        edges.left[size_t(edges.count)] = cell.x() - insets.left;
        edges.right[size_t(edges.count)] = cell.right() + insets.right;
        ++edges.count;
    }
    DrawCellLines(plan, *row->lines, range, cell, text, row->widths[column], background, row->caret,
                  row->clip);
}

}  // namespace

void DrawTableRow(FormatLineContext* context, const QRectF& lineRect, const QRectF& clip) {
    if (!context || !context->doc || !context->pane || !context->doc->knots || !CurrentQuartzContext()) {
        return;
    }
    FormatLineContext& c = *context;
    RowPlan plan{};
    if (!PlanRow(c, &plan) || plan.columns == 0) {
        return;
    }
    FormatLineContext cellLines;
    // Once this succeeds, every path has to reach ReleaseRunArray below, so an early return must
    // not be added in between.
    if (!InitFormatLine(c.doc, c.pane, &cellLines,
                        c.flags | kCellLayout | (plan.highlight ? 32u | 64u : 0u))) {
        return;
    }
    cellLines.paperColor = c.paperColor;
    RowCells row;
    row.lines = &cellLines;
    row.clip = clip;
    // When grid lines may follow, the caret is collected here and painted after them, so that they
    // do not cover it.
    row.caret = plan.grid || plan.titleRow ? &row.caretRecord : nullptr;
    CellRect rowRect{lineRect.x(), lineRect.y(), c.width / 12700.0, lineRect.height()};
    GetCellRects(plan.props, plan.rowIndex, plan.rowCount, plan.table.range, plan.rowKnot.range, &rowRect,
                 row.rects.data(), row.widths.data());
    if (plan.hasBackground) {
        // Painted before any cell so that cell colours, title fill and stripes lie over it. Its x
        // and width are read from rowRect after GetCellRects has had it, its y and height from the
        // line.
        FillCell(QRectF(rowRect.x, lineRect.y(), rowRect.width, lineRect.height()), plan.back);
    }
    const SelectionRecord& sel = c.pane->selection;
    for (uint32_t column = 0; column < plan.columns; ++column) {
        // Matters only for a highlighted drag image, which shows the selected cells and leaves out
        // the rest.
        const bool selected = sel.firstCell <= column && column < sel.lastCell;
        DocRange range{};
        // A row with fewer cells than columns: the missing ones draw nothing.
        if ((plan.highlight && plan.dragImage && !selected) ||
            IndexAndRangeForCell(&plan.table.range, plan.rowKnot, -1, int32_t(column), &range) < 0) {
            continue;
        }
        DrawCell(plan, column, range, &row);
    }
    ReleaseRunArray(&cellLines);
    // The first cell's rectangle gives the grid its top and height; the horizontal extent comes
    // from the recorded edges, and if no cell was drawn there are none and DrawGrid returns at
    // once.
    if (plan.grid || (row.titleFilled && plan.props.border.kind == kBorderNone)) {
        DrawGrid(plan, row.rects[0], row.edges);
    }
    // A height of zero means that no cell recorded a caret.
    if (row.caretRecord.rect.height() != 0) {
        DrawInsertionPoint(row.caretRecord.kolor, c.pane->zoom, row.caretRecord.rect);
    }
}
