/*
 * Measures and redraws the current pane's selection by formatting its lines a second time: the
 * lines cache gives each line's place, FormatLine its content. GetTextDragRect finds the cached
 * lines and unites the selected part of each; DrawDragImage calls it first for those indexes, then
 * walks the same lines and draws them clipped. Both walks share one FormatLineContext that is
 * refilled line by line, so its values must be used inside the step. A table row not selected
 * whole is narrowed to one cell, whose lines are formatted in a separate context.
 */
#include "text/draw/drag_image.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/graphics/current_painter.h"
#include "text/draw/drawing_primitives.h"
#include "text/draw/formatted_line_drawing.h"
#include "text/draw/point_location.h"
#include "text/layout/line_layout.h"
#include "text/layout/pane_lines.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/pictures.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Flags of the context that draws the image: runs kept, no marks, draft.
constexpr uint32_t kDragImageFlags = kKeepRuns | kDragImage | 32;

struct SelectionBounds {
    int32_t start;
    int32_t end;
};

LineCacheEntry CacheEntry(const PaneRecord* pane, int64_t index) {
    LineCacheEntry entry;
    pane->lines->getEntry(&entry, index);
    return entry;
}

QRectF EntryRect(const LineCacheEntry& entry) {
    return QRectF(entry.x, entry.top, entry.width, entry.height);
}

// The cached line holding cp, as locating it without scrolling finds it;
// -1 for none.
int64_t CachedLineHolding(DocRecord* doc, int32_t cp) {
    CpLocator locator = MakeLocator(doc, cp);
    IsLocationVisible(&locator, nullptr, false);
    return locator.lineIndex == kNoIndex ? -1 : int64_t(locator.lineIndex);
}

float XOfCp(const FormatLineContext* context, int32_t cp) {
    float width = 0;
    return XAndWidthForCpOnLine(context, cp, cp, &width, 0);
}

// A selection edge at either end of the line cuts nothing off: for cps 10 to 20, 11 through 19 are
// inside, and 10 and 20 are not.
bool IsStrictlyInside(const FormatLineContext* context, int32_t cp) {
    return cp > context->startCp && cp < context->endCp;
}

// The union, in which a part of no width still counts.
void Unite(QRectF* rect, const QRectF& part) {
    if (rect->width() <= 0 || rect->height() <= 0) {
        *rect = part;
        return;
    }
    const double left = std::min(rect->left(), part.left());
    const double top = std::min(rect->top(), part.top());
    const double right = std::max(rect->right(), part.right());
    const double bottom = std::max(rect->bottom(), part.bottom());
    *rect = QRectF(left, top, right - left, bottom - top);
}

// Unites the selected part of one formatted line with the rectangle.
void AddDragLine(const FormatLineContext* context, SelectionBounds bounds, QRectF* rect, const QRectF& line) {
    double x = line.x();
    double width = context->endX;
    if (context->lineKind == kTextLine) {
        // The width is first measured from the text's left, then loses what lies before the
        // selection. With cp 12 at x 14 and cp 15 at x 35, the selection 12..15 moves x by 14 and
        // leaves a width of 21.
        width = bounds.end < context->endCp ? XOfCp(context, bounds.end) : context->endX;
        if (IsStrictlyInside(context, bounds.start)) {
            const float startX = XOfCp(context, bounds.start);
            width -= startX;
            x += startX;
        }
    }
    // Cell lines arrive without leftX, whereas GetTextDragRect has already added it for other
    // lines; adding it in both cases would count it twice.
    if (context->flags & kCellLayout) {
        x += context->leftX;
    }
    Unite(rect, QRectF(x, line.y(), width, line.height()));
}

// Draws one formatted line clipped to its selected part.
void DrawSimpleDragLine(FormatLineContext* context, SelectionBounds bounds, const QRectF& line) {
    QRectF clip(line.x() + context->leftX, line.y(), line.width() - context->leftX, line.height());
    // The end has to be cut before the start, because this sets the width from the text's left.
    // With the end at x 35 and the start at 14, the width goes to 35, then 21; in the other order
    // setWidth would undo the start's cut.
    if (IsStrictlyInside(context, bounds.end)) {
        clip.setWidth(XOfCp(context, bounds.end));
    }
    if (IsStrictlyInside(context, bounds.start)) {
        const float startX = XOfCp(context, bounds.start);
        clip.setWidth(clip.width() - startX);
        clip.moveLeft(clip.x() + startX);
    }
    DrawFormattedLine(context, kNoKolor, nullptr, 0, line, clip);
}

// A table row around a line and the cell a cp lies in.
struct RowCell {
    // FetchRow fills table, row and props, and FindCell works out the rest from them; until
    // FindCell answers true, firstCp must not be read.
    KnotRecord table;
    KnotRecord row;
    TableProps props;
    uint32_t cell;
    int32_t firstCp;  // where the cell's text starts
    int32_t closingKink;
};

// The row a formatted row line shows; a line that starts before its table
// names the row it laid out.
bool FetchRow(DocRecord* doc, const FormatLineContext* context, int32_t lineCp, RowCell* out) {
    int32_t cp = lineCp == 0 ? FirstVisibleCp(doc) : lineCp;
    if (context->rowBeginCp >= 0) {
        cp = context->rowBeginCp;
    }
    return FetchTable(doc, cp, &out->table, &out->row, &out->props);
}

// The cell of the row whose closing kink is at or after cp; false for none.
bool FindCell(RowCell* out, int32_t cp) {
    for (uint32_t k = 1; k < out->row.kinkCount; ++k) {
        // Kink k closes cell k - 1, so the search starts at 1. With kinks at 100, 105 and 112, cps
        // 103 and 105 fall in cell 0, 106 in cell 1, and 113 finds none.
        if (out->row.kinkCps[k] >= cp) {
            out->cell = k - 1;
            out->closingKink = out->row.kinkCps[k];
            DocRange range;
            if (IndexAndRangeForCell(&out->table.range, out->row, -1, int32_t(out->cell), &range) < 0) {
                return false;
            }
            out->firstCp = range.start;
            return true;
        }
    }
    return false;
}

// The layout width (EMU) of a table cell and, in cellRect, its text
// rectangle inside the row's line rectangle.
int32_t WidthForDraggingCell(const RowCell& row, const FormatLineContext& cellContext, QRectF* cellRect,
                             const QRectF& line) {
    uint32_t rowCount = 0;
    const uint32_t rowIndex = ApproximateRowNumber(row.table.range, row.row.range, row.props,
                                                   cellContext.scanStart, cellContext.scanEnd, &rowCount);
    CellRect rowRect{line.x(), line.y(), cellContext.width / 12700.0, line.height()};
    std::array<CellRect, kMaxTableColumns> cells{};
    std::array<int32_t, kMaxTableColumns> widths{};
    GetCellRects(row.props, rowIndex, rowCount, row.table.range, row.row.range, &rowRect, cells.data(),
                 widths.data());
    // Clamped so that a cell number past the last column the arrays can hold still indexes inside
    // them.
    const uint32_t column = std::min<uint32_t>(row.cell, kMaxTableColumns - 1);
    const CellIndents indents = GetCellIndents(row.props, column, &row.table.range, &row.row.range);
    const CellRect& c = cells[column];
    *cellRect = QRectF(c.x + indents.left / 12700.0, c.y + indents.top / 12700.0,
                       c.width - (indents.left + indents.right) / 12700.0, c.height);
    // Stays in EMU, unlike cellRect, which is in points, because it goes to FormatLine as the
    // layout width.
    return widths[column];
}

// A context for a cell's lines: the row's context with cell layout and
// runs of its own.
class CellContext {
  public:
    explicit CellContext(const FormatLineContext& row) : context_(row) {
        context_.flags |= kCellLayout;
        // A run vector of its own keeps the cell's formatting from overwriting the row's runs.
        // Copying is barred below, since two copies would release the same vector.
        context_.runs = new std::vector<LineRun>;
    }
    ~CellContext() { ReleaseRunArray(&context_); }
    CellContext(const CellContext&) = delete;
    CellContext& operator=(const CellContext&) = delete;
    FormatLineContext* get() { return &context_; }

  private:
    FormatLineContext context_;
};

// Each line of the cell from its first cp while it is before stop is handed
// to the step with its rectangle (cellRect moving down line by line).
template <typename Step>
void ForEachCellLine(FormatLineContext* cell, int32_t firstCp, int32_t stop, int32_t width, QRectF cellRect,
                     Step step) {
    for (int32_t cp = firstCp; cp < stop;) {
        FormatLine(cp, width, cell);
        // Written as a negation so that a height of NaN ends the loop as well as a negative one.
        if (cell->endCp <= cp || !(cell->height >= 0)) {
            break;  // a line that does not move forward ends the cell
        }
        cellRect.setHeight(cell->height);
        step(cellRect);
        cellRect.moveTop(cellRect.y() + cell->height);
        cp = cell->endCp;
    }
}

// The table-row part of GetTextDragRect; false when the selection cannot be
// enclosed.
bool AddDragRow(DocRecord* doc, FormatLineContext* context, SelectionBounds selection, int32_t lineCp,
                const LineCacheEntry& entry, QRectF line, QRectF* rect) {
    RowCell row;
    if (!FetchRow(doc, context, lineCp, &row)) {
        return true;
    }
    const DocRange& r = row.row.range;
    // One cp of slack at either end still counts as the whole row. For a row of 100..140, a
    // selection from 101 or earlier to 139 or later takes it whole; otherwise one that starts
    // before 99 or ends after 141 is refused, and the rest is narrowed to 101..139.
    if (selection.start <= r.start + 1 && selection.end >= r.end - 1) {
        line.setWidth(context->endX);
        AddDragLine(context, selection, rect, line);
        return true;
    }
    if (selection.start < r.start - 1 || selection.end > r.end + 1) {
        return false;
    }
    SelectionBounds narrowed{std::max(selection.start, r.start + 1), std::min(selection.end, r.end - 1)};
    if (!FindCell(&row, narrowed.start) || row.closingKink < narrowed.end) {
        return false;  // the selection leaves the cell
    }
    // A caret is widened to one cp; otherwise the walk, which stops before narrowed.end, would
    // miss the line when the caret stands at its first cp.
    if (narrowed.start == narrowed.end) {
        narrowed.end = narrowed.start + 1;
    }
    CellContext cell(*context);
    QRectF cellRect;
    const int32_t width = WidthForDraggingCell(row, *cell.get(), &cellRect, EntryRect(entry));
    ForEachCellLine(cell.get(), row.firstCp, narrowed.end, width, cellRect, [&](const QRectF& lineRect) {
        // Lines above the selection are formatted as well, because their heights place the ones
        // below, but they add nothing.
        if (narrowed.start < cell.get()->endCp) {
            AddDragLine(cell.get(), narrowed, rect, lineRect);
        }
    });
    return true;
}

void DrawDragRow(DocRecord* doc, FormatLineContext* context, SelectionBounds selection, int32_t lastCp,
                 int32_t lineCp, const QRectF& line) {
    RowCell row;
    if (!FetchRow(doc, context, lineCp, &row)) {
        return;
    }
    const DocRange& r = row.row.range;
    if (selection.start <= r.start + 1 && selection.end >= r.end - 1) {
        DrawTableRow(context, line, QRectF());
        return;
    }
    if (!FindCell(&row, std::max(selection.start, r.start + 1))) {
        return;
    }
    CellContext cell(*context);
    QRectF cellRect;
    const int32_t width = WidthForDraggingCell(row, *cell.get(), &cellRect, line);
    // lastCp + 1 is the selection's end for a range and start + 1 for a caret, so a caret's line
    // is reached too: 12..15 stops at 15, a caret at 12 stops at 13.
    ForEachCellLine(cell.get(), row.firstCp, lastCp + 1, width, cellRect, [&](const QRectF& lineRect) {
        if (selection.start < cell.get()->endCp) {
            DrawSimpleDragLine(cell.get(), selection, lineRect);
        }
    });
}

// Formats each cached line of the selection in turn, from the first, and
// hands it to the step with its cache index; the step answers whether to
// go on.
template <typename Step>
void ForEachSelectedLine(DocRecord* doc, FormatLineContext* context, const DragLines& lines, Step step) {
    // lines.first must be a valid index. The cache supplies the first cp, and after that each line
    // starts where the formatted one before it ended.
    PaneRecord* pane = CurrentPane(doc);
    const int32_t width = DraftWidth(doc, pane);
    int32_t cp = pane->lines->cpAtIndex(lines.first);
    for (int64_t i = lines.first; i < pane->lines->count() && pane->lines->cpAtIndex(i) <= lines.lastCp;
         ++i) {
        FormatLine(cp, width, context);
        // The step comes first, so the line that holds lastCp is still handed over. A line that
        // ends where it starts stops the walk, which would otherwise repeat it.
        if (!step(i, cp) || context->endCp > lines.lastCp || context->endCp <= cp) {
            return;
        }
        cp = context->endCp;
    }
}

}  // namespace

bool GetTextDragRect(DocRecord* doc, FormatLineContext* context, DragLines* lines, QRectF* rect) {
    *rect = QRectF();
    *lines = DragLines{};
    PaneRecord* pane = CurrentPane(doc);
    if (!pane || !pane->lines) {
        return false;
    }
    const SelectionRecord& sel = pane->selection;
    const SelectionBounds selection{sel.start, sel.end};
    // A selection ending at 20, where the next line starts, has lastCp 19 and so does not pull
    // that next line in.
    lines->lastCp = sel.end > sel.start ? sel.end - 1 : sel.start;
    lines->first = CachedLineHolding(doc, sel.start);
    lines->last = CachedLineHolding(doc, lines->lastCp);
    const KLArrayCP* cache = pane->lines;
    // The start has no cached line, so the walk begins at the first cached line after it. If there
    // is none, first stays -1 and DrawDragImage draws nothing.
    if (lines->first < 0) {
        const int64_t after = cache->indexOfCpAfter(sel.start);
        if (after == kNotFound || after >= cache->count()) {
            return false;
        }
        lines->first = after;
    }
    if (lines->last < 0) {
        // Held below maxCp(), so that a selection running on past the cache is cut to what the
        // cache covers.
        const int64_t before = cache->indexOfCpSafe(std::min(lines->lastCp, cache->maxCp() - 1));
        if (before == kNotFound || before >= cache->count()) {
            *lines = DragLines{};
            return false;
        }
        lines->last = before;
    }
    bool enclosed = true;
    ForEachSelectedLine(doc, context, *lines, [&](int64_t index, int32_t lineCp) {
        const LineCacheEntry entry = CacheEntry(pane, index);
        const QRectF line(entry.x + context->leftX, entry.top, entry.width - context->leftX, entry.height);
        if (context->lineKind != kTableRowLine) {
            AddDragLine(context, selection, rect, line);
            return true;
        }
        enclosed = AddDragRow(doc, context, selection, lineCp, entry, line, rect);
        return enclosed;
    });
    // The parts already united are thrown away, but lines keeps its indexes, so DrawDragImage
    // still has them to walk.
    if (!enclosed) {
        *rect = QRectF();
        return false;
    }
    return true;
}

// rect places a picture; text ignores it and is drawn where the cache has its lines.
void DrawDragImage(DocRecord* doc, const QRectF& rect) {
    uint32_t pictureIndex = 0;
    if (IsSelectionPicture(doc, &pictureIndex)) {
        const auto* entry = static_cast<const PictureEntry*>(doc->pictures->entryAtIndex(pictureIndex));
        if (QPainter* painter = CurrentQuartzContext()) {
            DrawPicture(*painter, entry->image, rect, 1.0);
        }
        return;
    }
    PaneRecord* pane = CurrentPane(doc);
    FormatLineContext context;
    if (!InitFormatLine(doc, pane, &context, kDragImageFlags)) {
        return;
    }
    DragLines lines;
    QRectF ignored;
    // Called for lines alone: neither the rectangle nor the answer is used, and lines.first
    // decides below.
    GetTextDragRect(doc, &context, &lines, &ignored);
    if (lines.first >= 0) {
        const SelectionBounds selection{pane->selection.start, pane->selection.end};
        ForEachSelectedLine(doc, &context, lines, [&](int64_t index, int32_t lineCp) {
            const QRectF line = EntryRect(CacheEntry(pane, index));
            if (context.lineKind == kTableRowLine) {
                DrawDragRow(doc, &context, selection, lines.lastCp, lineCp, line);
            } else {
                DrawSimpleDragLine(&context, selection, line);
            }
            return true;
        });
    }
    ReleaseRunArray(&context);
}
