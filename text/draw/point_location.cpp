/*
 * Maps points in a pane to cps and cps back to rectangles. LocatePointInDoc finds the cached line
 * at a point, then CpFromLineX lays that line out again and picks the cp from its runs or table
 * cells. The other way, IsLocationVisible finds the line of a cp and XAndWidthForCp narrows the
 * line's rectangle to the cp's part. The CpLocator carries question and answers between the steps:
 * CpFromLineX needs its lineIndex set, and XAndWidthForCp needs a rectangle that already holds the
 * line's place.
 */
#include "text/draw/point_location.h"

#include "foundation/collections/kl_array_cp.h"
#include "text/draw/table_row_location.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/line_layout.h"
#include "text/layout/line_segments.h"
#include "text/layout/pane_lines.h"
#include "text/layout/table_geometry.h"
#include "text/layout/typesetter.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Holds a line context for one call.
class LocatorContext {
  public:
    LocatorContext(DocRecord* doc, PaneRecord* pane, uint32_t flags) {
        ok_ = InitFormatLine(doc, pane, &context_, flags);
    }
    ~LocatorContext() {
        // Runs are released only after a successful InitFormatLine. Copies are deleted because two
        // holders would release the same runs.
        if (ok_) {
            ReleaseRunArray(&context_);
        }
    }
    LocatorContext(const LocatorContext&) = delete;
    LocatorContext& operator=(const LocatorContext&) = delete;
    bool ok() const { return ok_; }
    FormatLineContext* get() { return &context_; }

  private:
    FormatLineContext context_{};
    bool ok_ = false;
};

LineCacheEntry EntryAt(const KLArrayCP* lines, int64_t index) {
    LineCacheEntry entry{};
    lines->getEntry(&entry, index);
    return entry;
}

// The right and bottom edges are outside, so a point on the edge shared by two rectangles is in
// just one of them.
bool PointInRect(const PointRect& r, double x, double y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The line index of cp in the cache, kNoIndex when none holds it.
uint32_t LineIndexOf(const KLArrayCP* lines, int32_t cp) {
    const int64_t index = lines->indexOfCpSafe(cp);
    // The array has a cp at index count, past the last line, so that index must not pass for a
    // line.
    return index >= 0 && index < lines->count() ? uint32_t(index) : kNoIndex;
}

// x and width of [cp, endCp) in a table row line; rect is the line's.
void XAndWidthInTableRow(CpLocator* locator, FormatLineContext* rowLine, int32_t endCp, PointRect* rect) {
    DocRecord* doc = locator->doc;
    DocRange tableRange;
    int32_t c = locator->cp;
    if (!CpIsWithinKnot(doc, c, kKnotTable, &tableRange)) {
        // A cp outside the table knot gets a second try from the next cp on. If that is in no
        // table either, the width is 0 and the rest of the rectangle stays the line's.
        c = VisibleCpCore(doc, locator->pane, c + 1, true, false);
        if (!CpIsWithinKnot(doc, c, kKnotTable, &tableRange)) {
            rect->width = 0;
            return;
        }
    }
    // Keeps c off the table's outermost cps. The inner max keeps the bounds in order, which
    // std::clamp requires: a table from 100 to 103 would otherwise give a low of 102 and a high of
    // 101.
    c = std::clamp(c, tableRange.start + 2, std::max(tableRange.start + 2, tableRange.end - 2));
    // c may have moved forward, and the range must not end before it starts.
    endCp = std::max(endCp, c);
    KnotRecord table, row;
    TableProps props;
    if (!FetchTable(doc, c, &table, &row, &props)) {
        rect->width = 0;
        return;
    }
    const uint32_t columns = TableColumnCount(props);
    std::vector<CellRect> cells(columns);
    std::vector<int32_t> widths(columns);
    uint32_t count = 0;
    const uint32_t index =
        ApproximateRowNumber(table.range, row.range, props, rowLine->scanStart, rowLine->scanEnd, &count);
    CellRect rowRect{rect->x, rect->y, rowLine->width / 12700.0, rect->height};
    GetCellRects(props, index, count, table.range, row.range, &rowRect, cells.data(), widths.data());
    uint32_t cell = 0;
    // A cp equal to a kink belongs to the cell before it. With kinks at 10, 20 and 30, cp 20 is in
    // cell 0 and cp 21 in cell 1.
    while (cell + 1 < row.kinkCount && row.kinkCps[cell + 1] < c) {
        ++cell;
    }
    // The row may hold more kinks than the table has columns, and the arrays are sized by columns.
    if (cell >= columns) {
        rect->width = 0;
        return;
    }
    const CellIndents indents = GetCellIndents(props, cell, &table.range, &row.range);
    FormatLineContext cellLine = *rowLine;
    cellLine.flags |= kCellLayout;
    // The first cell of the table's first row starts at the table's own start, one cp before the
    // row's. Later cells start just past their kink.
    int32_t start = cell == 0
                        ? (row.range.start == table.range.start + 1 ? table.range.start : row.range.start)
                        : row.kinkCps[cell] + 1;
    double y = cells[cell].y + indents.top / 12700.0;
    const int32_t cellEnd = row.kinkCps[std::min(cell + 1, row.kinkCount - 1)];
    // Lays out the cell's lines from the top until one reaches past c, adding up heights for y.
    // The other two tests end the loop at a line that makes no progress and at the end of the
    // cell.
    for (;;) {
        FormatLine(start, widths[cell], &cellLine);
        if (cellLine.endCp > c || cellLine.endCp <= start || cellLine.endCp >= cellEnd) {
            break;
        }
        y += cellLine.height;
        start = cellLine.endCp;
    }
    float width = 0;
    const float x = XAndWidthForCpOnLine(&cellLine, c, endCp, &width,
                                         cellLine.leftX + float(cells[cell].x + indents.left / 12700.0));
    *rect = PointRect{x, y, width, cellLine.height};
    // Replaces the row's baseline, which XAndWidthForCp stored before the call, with that of the
    // cell's line.
    locator->baseline = cellLine.baseline;
    ReleaseLineRuns(&cellLine);
}

// Only the right edge is tested. LocateCpInLine takes the first run that answers, so a point in a
// gap before a run counts as on that run.
bool IsHit(const LineRun& run, double x) {
    return x < run.x + run.width;
}

// The cp of a segment's UTF-16 index through its pieces; false when no
// piece starts at or before the index.
bool CpOfSegmentIndex(const CpLocator* locator, const LineRun& run, int32_t index, double dx, int32_t* cp) {
    const LineSegment* segment = run.data.text.segment;
    const std::vector<SegmentPiece>& pieces = segment->pieces;
    int64_t p = -1;
    // The last piece that starts at or before the index wins, so of several pieces with one offset
    // the later is taken.
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (int32_t(pieces[i].offset) <= index) {
            p = int64_t(i);
        }
    }
    if (p < 0) {
        return false;
    }
    const SegmentPiece& piece = pieces[size_t(p)];
    const uint32_t nextOffset =
        size_t(p + 1) < pieces.size() ? pieces[size_t(p + 1)].offset : run.data.text.laidOutLength;
    const double p0 = PositionOfLineSegmentIndex(&run, int32_t(piece.offset));
    const double p1 = PositionOfLineSegmentIndex(&run, int32_t(nextOffset));
    const bool rightHalf = dx >= (p0 + p1) / 2;
    // A piece without cps sends the point to its neighbours. The right half gives the first cp of
    // the next piece that has one, or the run's end; the left half gives the limit of the nearest
    // such piece before, or the run's start.
    if (piece.firstCp < 0) {
        if (rightHalf) {
            *cp = run.endCp;
            for (size_t i = size_t(p) + 1; i < pieces.size(); ++i) {
                if (pieces[i].firstCp >= 0) {
                    *cp = pieces[i].firstCp;
                    break;
                }
            }
        } else {
            *cp = run.startCp;
            for (int64_t i = p - 1; i >= 0; --i) {
                if (pieces[size_t(i)].firstCp >= 0) {
                    *cp = pieces[size_t(i)].limitCp;
                    break;
                }
            }
        }
        return true;
    }
    // One cp shown as several units, or none, cannot be counted into, so the halves decide between
    // before and after it. Other pieces go unit by unit: with offset 4 and firstCp 100, index 6
    // gives cp 102.
    const bool onePieceCp = piece.limitCp - piece.firstCp == 1 && nextOffset - piece.offset != 1;
    if (onePieceCp) {
        if (locator->insideCharacter || !rightHalf) {
            *cp = piece.firstCp;
        } else {
            // Stepping past the cp means stepping past the whole knot when there is one, so that
            // the result does not land inside it.
            const int32_t limit = KnotLimitCp(locator->doc, piece.firstCp);
            *cp = limit != kNoCp ? limit : piece.limitCp;
        }
        return true;
    }
    *cp = piece.firstCp + (index - int32_t(piece.offset));
    return true;
}

// The cp a text segment gives for x' (relative to the runs' origin), or -1
// when the segment is passed.
int32_t CpInTextRun(CpLocator* locator, const LineRun& run, double x, bool* found) {
    *found = false;
    // Text without a cp of its own answers only when it is a marker. The hit gives the run's endCp
    // and is noted in onGeneratedText; otherwise the caller goes on to the next run.
    if (run.startCp < 0) {
        if (IsHit(run, x) && run.data.text.marker && !locator->onCheckbox) {
            locator->onGeneratedText = 1;
            *found = true;
            return run.endCp;
        }
        return kNoCp;
    }
    // Unlike in IsHit, a point exactly on the right edge still belongs to the run.
    if (x > run.x + run.width) {
        return kNoCp;
    }
    const LineSegment* segment = run.data.text.segment;
    const double dx = x - run.x;
    int32_t index = 0;
    if (segment && segment->line) {
        index = std::max(StringIndexForPosition(*segment->line, dx), 0);
    }
    // Here the character under the point is wanted, not the nearest place for a caret. With
    // character edges at 0, 6 and 12 and dx 5, an index of 1 goes back to 0 because 6 lies right
    // of the point.
    if (locator->insideCharacter) {
        if (PositionOfLineSegmentIndex(&run, index) > dx && index > 0) {
            --index;
        } else if (PositionOfLineSegmentIndex(&run, index + 1) <= dx &&
                   uint32_t(index) < run.data.text.laidOutLength) {
            ++index;
        }
    }
    *found = true;
    // found is already true, so kNoCp from here means that no piece covers the index.
    // LocateCpInLine then gives up instead of trying the next run.
    int32_t cp = kNoCp;
    if (!segment || !CpOfSegmentIndex(locator, run, index, dx, &cp)) {
        return kNoCp;
    }
    return cp;
}

}  // namespace

PointRect VisibleRectOf(const PaneRecord* pane) {
    // Without a view the rectangle is empty, and PointInRect finds no point in it.
    if (!pane || !pane->view || !g_draftViewHooks.bounds) {
        return PointRect{};
    }
    const DraftViewRect r = g_draftViewHooks.bounds(pane->view);
    return PointRect{r.x, r.y, r.width, r.height};
}

// A null doc gives a null pane. The kNoIndex in lineIndex tells XAndWidthForCp to look the line up
// itself.
CpLocator MakeLocator(DocRecord* doc, int32_t cp) {
    CpLocator locator{};
    locator.doc = doc;
    locator.pane = doc ? CurrentPane(doc) : nullptr;
    locator.cp = cp;
    locator.lineIndex = kNoIndex;
    locator.resizeColumn = kNoIndex;
    locator.headerColumn = kNoIndex;
    return locator;
}

// Callers rely on more than the result: cp is held to the pane's last cp, lineIndex is set, and
// lineRect is filled whenever the cache holds the line, even when the answer is false. After a
// scroll lineRect still has the line's earlier place.
bool IsLocationVisible(CpLocator* locator, PointRect* lineRect, bool scroll) {
    DocRecord* doc = locator->doc;
    PaneRecord* pane = locator->pane;
    if (!doc || !doc->viewService || !pane) {
        return false;
    }
    const PointRect visible = VisibleRectOf(pane);
    const double vy = visible.y;
    const double vh = visible.height;
    const DocRange range = PaneRangeOf(doc, pane);
    locator->cp = std::min(locator->cp, range.end - 1);
    locator->lineIndex = LineIndexOf(pane->lines, locator->cp);
    if (locator->lineIndex != kNoIndex) {
        const LineCacheEntry entry = EntryAt(pane->lines, locator->lineIndex);
        if (lineRect) {
            *lineRect = PointRect{entry.x, entry.top, entry.width, entry.height};
        }
        const double vb = float(vy + vh);
        // Part of a line is enough: one from 90 to 110 shows in a view from 100 to 300.
        const bool shows = entry.top + entry.height >= vy && vb > entry.top;
        if (shows) {
            if (!scroll) {
                return true;
            }
            const bool inside = vy <= entry.top && entry.top + entry.height <= vb;
            if (inside || vb < entry.height) {
                return true;
            }
        }
    }
    if (!scroll) {
        return false;
    }
    int32_t first = locator->cp;
    LocatorContext context(doc, pane, kKeepRuns);
    if (context.ok()) {
        float height = 0;
        // Half the view's height is passed so that the scroll can aim at a cp before the wanted
        // one and leave text above it. Without such a cp the scroll goes to the cp itself.
        const int32_t preceding =
            PrecedingPageCpCore(doc, pane, locator->cp, locator->cp, context.get(), &height, float(vh / 2));
        if (preceding >= 0) {
            first = preceding;
        }
    }
    ScrollVertDraft(doc, pane, first, kScrollToCp);
    // Callers go on to measure the cp: the cache must hold its line again.
    CalculateLines(doc, pane, nullptr);
    // The lines were calculated again after the scroll, so the earlier index no longer applies.
    locator->lineIndex = LineIndexOf(pane->lines, locator->cp);
    return true;
}

bool GetRectContainingCp(CpLocator* locator, PointRect* rect, bool visibility) {
    // A line that is cached but out of view is still measured; only a missing pane or line ends
    // the call here.
    if (!IsLocationVisible(locator, rect, false) && (!locator->pane || locator->lineIndex == kNoIndex)) {
        return false;
    }
    XAndWidthForCp(locator, locator->cp + 1, rect);
    if (!visibility) {
        return true;
    }
    const PointRect bounds = VisibleRectOf(locator->pane);
    // A cp that starts exactly on the view's right edge is pulled one point in and counts as
    // visible.
    if (rect->x == bounds.x + bounds.width) {
        rect->x -= 1.0;
        return true;
    }
    // An empty rectangle would take up no room in the overlap test below, so it gets one point.
    if (rect->width == 0) {
        rect->width = 1.0;
    }
    const double inset = locator->pane->textInset / PaneZoom(locator->pane);
    const double left = bounds.x + inset;
    const double right = bounds.x + bounds.width + inset;
    return rect->x < right && rect->x + rect->width > left && rect->y < bounds.y + bounds.height &&
           rect->y + rect->height > bounds.y;
}

// On an ordinary line x is added to the rectangle's, so the rectangle must be the line's and a
// second call on the same one would add twice. In a table row the whole rectangle is replaced by
// the cell line's.
float XAndWidthForCp(CpLocator* locator, int32_t endCp, PointRect* rect) {
    DocRecord* doc = locator->doc;
    PaneRecord* pane = locator->pane;
    LocatorContext context(doc, pane, kKeepRuns);
    if (!context.ok() || !pane) {
        rect->width = 0;
        return float(rect->x);
    }
    if (locator->lineIndex == kNoIndex) {
        locator->lineIndex = LineIndexOf(pane->lines, locator->cp);
        if (locator->lineIndex == kNoIndex) {
            rect->width = 0;
            return float(rect->x);
        }
    }
    FormatLineContext* line = context.get();
    // The line is laid out again because the x of a cp comes from its runs.
    FormatLine(pane->lines->cpAtIndex(locator->lineIndex), DraftWidth(doc, pane), line);
    locator->baseline = line->baseline;
    if (line->lineKind == kTableRowLine) {
        XAndWidthInTableRow(locator, line, endCp, rect);
    } else {
        float width = 0;
        const float x = XAndWidthForCpOnLine(line, locator->cp, endCp, &width, line->leftX);
        rect->x += x;
        rect->width = width;
    }
    return float(rect->x);
}

float XAndWidthForCpOnLine(const FormatLineContext* context, int32_t cp, int32_t endCp, float* width,
                           float offset) {
    const float x1 = LineXFromCpCore(context, cp, nullptr);
    if (endCp == cp) {
        *width = 0;
        return x1 + offset;
    }
    float x2 = LineXFromCpCore(context, endCp, nullptr);
    // An end left of the start is no usable width. The x of the cp after it is tried, but not
    // below x1; at or past the line's end its extent is used, so x1 40 and extent 200 give a width
    // of 160.
    if (x2 < x1) {
        x2 = endCp < context->endCp ? std::max(LineXFromCpCore(context, endCp + 1, nullptr), x1)
                                    : context->extent;
    }
    *width = x2 - x1;
    return x1 + offset;
}

bool LocatePointInDoc(CpLocator* locator, uint32_t flags, double x, double y) {
    // All answers are reset first, so an early return cannot leave those of an earlier call.
    locator->cp = kNoCp;
    locator->lineIndex = kNoIndex;
    locator->resizeColumn = kNoIndex;
    locator->headerColumn = kNoIndex;
    locator->baseline = 0;
    locator->code = kPointOutsideView;
    locator->lineEnd = 0;
    locator->onCheckbox = 0;
    locator->onGeneratedText = 0;
    DocRecord* doc = locator->doc;
    PaneRecord* pane = locator->pane;
    if (!doc || !pane || !pane->lines) {
        return false;
    }
    const bool anywhere = flags & kLocateAnywhere;
    if (PointInRect(VisibleRectOf(pane), x, y)) {
        // Only a first guess. Later steps replace the code just while it still has this value, so
        // a point outside the view or above the text keeps its own code even when kLocateAnywhere
        // goes on to find a cp.
        locator->code = kPointBetweenLines;
    } else if (!anywhere) {
        return false;
    }
    if (y < DraftTopOffset(doc, pane)) {
        locator->code = kPointAboveText;
        if (!anywhere) {
            return false;
        }
    }
    KLArrayCP* lines = pane->lines;
    const int64_t count = lines->count();
    int64_t found = -1;
    bool within = false;
    // Needs the lines in order from top to bottom. With lines from 0 to 20 and 30 to 50, a y of 25
    // stops at the second one with within still false.
    for (int64_t i = 0; i < count; ++i) {
        const LineCacheEntry entry = EntryAt(lines, i);
        if (entry.top <= y && y < entry.top + entry.height) {
            found = i;
            within = true;
            break;
        }
        if (entry.top > y) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        const LineCacheEntry entry = EntryAt(lines, found);
        if (within) {
            const bool left = x < entry.x;
            const bool right = x >= entry.x + entry.width;
            if (left || right) {
                if (locator->code == kPointBetweenLines) {
                    locator->code = left ? kPointLeftOfLine : kPointRightOfLine;
                }
                if (!anywhere) {
                    return false;
                }
            } else if (locator->code == kPointBetweenLines) {
                locator->code = kPointOnLine;
            }
        }
        locator->lineIndex = uint32_t(found);
        const PointRect lineRect{entry.x, entry.top, entry.width, entry.height};
        const int32_t c0 = lines->cpAtIndex(found);
        // Also works for the last line, because the array has a closing cp at index count.
        const int32_t c1 = lines->cpAtIndex(found + 1);
        // The line's first cp is enough here, and no layout is needed.
        if (!(flags & kLocateInLine)) {
            locator->cp = c0;
        } else if (anywhere && !PointInRect(lineRect, x, y)) {
            // A point off the line's rectangle takes a visible cp from the line's start or end,
            // depending on which half of the line it is nearer.
            locator->cp = x < entry.x + entry.width / 2 ? VisibleCpCore(doc, pane, c0, true, true)
                                                        : VisibleCpCore(doc, pane, c1 - 1, false, true);
        } else {
            CpFromLineX(locator, lines, !anywhere, x - entry.x, y - entry.top);
        }
    } else {
        if (locator->code == kPointBetweenLines) {
            locator->code = kPointBelowLines;
        }
        if (count > 0) {
            locator->lineIndex = uint32_t(count - 1);
            if (!(flags & kLocateInLine)) {
                locator->cp = lines->cpAtIndex(count - 1);
            } else {
                const int32_t sentinel = lines->cpAtIndex(count);
                const DocRange range = PaneRangeOf(doc, pane);
                // The sentinel is the cp just past the last cached line, held to the pane's last
                // cp. The visible cp found from there can lie in another line, so lineIndex is
                // looked up again below.
                locator->cp = VisibleCpCore(doc, pane, std::min(sentinel, range.end - 1), false, true);
                if (locator->cp != sentinel) {
                    const uint32_t index = LineIndexOf(lines, locator->cp);
                    if (index != kNoIndex) {
                        locator->lineIndex = index;
                        locator->lineEnd = locator->cp == lines->cpAtIndex(index + 1);
                    }
                }
            }
        }
    }
    return locator->code == kPointOnLine;
}

// x and y count from the line's top left corner. With bounds set a point beside the text gives
// kNoCp; without it the nearest end of the line is taken.
int32_t CpFromLineX(CpLocator* locator, KLArrayCP* lines, bool bounds, double x, double y) {
    DocRecord* doc = locator->doc;
    PaneRecord* pane = locator->pane;
    locator->cp = lines->cpAtIndex(locator->lineIndex);
    locator->lineEnd = 0;
    const DocRange range = PaneRangeOf(doc, pane);
    // A line that starts at the pane's last cp leaves nothing to choose, so it is not laid out.
    if (locator->cp >= range.end - 1) {
        locator->cp = range.end - 1;
        return locator->cp;
    }
    LocatorContext context(doc, pane, kKeepRuns);
    if (!context.ok()) {
        locator->cp = kNoCp;
        return kNoCp;
    }
    FormatLineContext* line = context.get();
    FormatLine(locator->cp, DraftWidth(doc, pane), line);
    const bool row = line->lineKind == kTableRowLine;
    // A row line has no end x of its own: its cells decide.
    if (bounds && (x <= 0 || (!row && x >= line->endX))) {
        locator->cp = kNoCp;
    } else if (row) {
        LocateCpInTableRow(locator, line, x, y);
    } else {
        LocateCpInLine(locator, line, x);
    }
    return locator->cp;
}

void LocateCpInLine(CpLocator* locator, const FormatLineContext* context, double x) {
    DocRecord* doc = locator->doc;
    if (context->lineKind == kDividerLine) {
        locator->cp = context->startCp;
        // A divider is one cp wide. With a box from 0 to 400, an x of 250 gives the place after
        // it, marked as the line's end.
        if (!locator->insideCharacter && x > (context->boxLeft + context->boxRight) / 2) {
            locator->cp = context->startCp + 1;
            locator->lineEnd = 1;
        }
        return;
    }
    // The last cp a point on this line may give; a list end keeps one more cp out of reach.
    const int32_t last = context->listEnd ? context->endCp - 2 : context->endCp - 1;
    if (x >= context->endX) {
        locator->cp = last;
        locator->lineEnd = 0;
        if (context->endReason == kEndLineFeed) {
            DocRange para;
            FetchParaProps(doc, locator->pane, context->endCp - 1, &para, nullptr);
            if (para.end < context->endCp) {
                locator->cp = para.end - 1;
            }
        }
        return;
    }
    const std::vector<LineRun>* runs = context->runs;
    if (!runs || runs->empty() || x < context->leftX) {
        locator->cp = context->startCp;
        return;
    }
    const double dx = x - context->leftX;
    int32_t cp = kNoCp;
    for (const LineRun& run : *runs) {
        bool found = false;
        switch (run.kind) {
            case kRunCheckbox:
                if (IsHit(run, dx)) {
                    if (run.startCp >= 0) {
                        cp = run.startCp;
                    } else {
                        // A checkbox without a cp gives a visible cp sought from the line's start,
                        // and onCheckbox tells the caller what was really hit.
                        cp = VisibleCpCore(doc, locator->pane, context->startCp, true, false);
                        locator->onCheckbox = 1;
                    }
                    found = true;
                }
                break;
            case kRunText:
                cp = CpInTextRun(locator, run, dx, &found);
                if (found && cp == kNoCp) {
                    return;  // an index before every piece: nothing to map
                }
                break;
            case kRunPicture:
            case kRunTagBox:
            case kRunTab:
                if (run.startCp >= 0 && IsHit(run, dx)) {
                    // These runs count as one cp, so the right half means the place after it
                    // unless the character itself is wanted.
                    const bool right = !locator->insideCharacter && dx > run.x + run.width / 2;
                    cp = right ? run.startCp + 1 : run.startCp;
                    found = true;
                }
                break;
            default:
                break;
        }
        if (found) {
            break;
        }
    }
    if (cp == kNoCp) {
        locator->cp = last;
        // No run took the point, so it goes to the end of the line. lineEnd is set only when the
        // line did not end with a break.
        locator->lineEnd = !IsBreakReason(context->endReason);
        return;
    }
    // The right half of the last run can give a cp beyond the line, which this brings back.
    locator->cp = std::min(cp, last);
    locator->lineEnd = 0;
}

bool PointInCpsRect(DocRecord* doc, PaneRecord* pane, int32_t from, int32_t to, double x, double y) {
    CpLocator l = MakeLocator(doc, from);
    // MakeLocator picks the document's current pane, which need not be the one asked about.
    l.pane = pane;
    PointRect r;
    if (!IsLocationVisible(&l, &r, false) || l.lineIndex == kNoIndex) {
        return false;
    }
    // At least one cp is measured, even when to is not past from. Only the line that holds from is
    // tested.
    XAndWidthForCp(&l, std::max(to, from + 1), &r);
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}
