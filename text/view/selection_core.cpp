/*
 * Keeps the current pane's selection and decides which areas of the view must be redrawn when it
 * changes. SelectCpsCore is the main path: StartSelection turns the old selection off and stores a
 * range clamped to visible text, a range covering a list grows over it, and the new area is
 * marked. Marking goes through MarkCps, which walks the cached lines and hands table rows to
 * MarkTableRow. These steps share the pane's SelectionRecord, so the old area must be marked
 * before the fields change. SafeMoveCp and ChangeLinearSelection compute positions for moving a
 * caret or extending a range.
 */
#include "text/view/selection_core.h"

#include "foundation/collections/kl_array_cp.h"
#include "platform/base/notification_center.h"
#include "text/draw/point_location.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/line_layout.h"
#include "text/layout/pane_lines.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/document_changes.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"

#include <algorithm>
#include <vector>

namespace {

void InvalidateRect(PaneRecord* pane, const PointRect& r) {
    if (pane->view && g_draftViewHooks.setNeedsDisplay) {
        g_draftViewHooks.setNeedsDisplay(pane->view, DraftViewRect{r.x, r.y, r.width, r.height});
    }
}

void InvalidateWholeView(PaneRecord* pane) {
    InvalidateRect(pane, VisibleRectOf(pane));
}

bool IsCellSelection(const SelectionRecord& s) {
    return s.cellAnchor != kNoIndex;
}

bool IsCaret(const SelectionRecord& s) {
    return !IsCellSelection(s) && s.start == s.end;
}

// Marks the cell lines of a row line that [from, to) meets; false when the
// whole view had to be marked.
bool MarkTableRow(DocRecord* doc, PaneRecord* pane, int32_t rowCp, const LineCacheEntry& entry, int32_t* from,
                  int32_t to, int32_t rowEnd) {
    FormatLineContext line;
    if (!InitFormatLine(doc, pane, &line, kKeepRuns)) {
        InvalidateWholeView(pane);
        return false;
    }
    FormatLine(rowCp, DraftWidth(doc, pane), &line);
    KnotRecord table, row;
    TableProps props;
    bool ok = FetchTable(doc, line.rowBeginCp >= 0 ? line.rowBeginCp : rowCp, &table, &row, &props);
    if (ok && *from <= VisibleCpCore(doc, pane, rowCp, true, false) && to <= rowEnd) {
        ok = false;
    }
    if (ok) {
        const uint32_t columns = TableColumnCount(props);
        std::vector<CellRect> cells(columns);
        std::vector<int32_t> widths(columns);
        uint32_t count = 0;
        const uint32_t index =
            ApproximateRowNumber(table.range, row.range, props, line.scanStart, line.scanEnd, &count);
        CellRect rowRect{entry.x, entry.top, line.width / 12700.0, entry.height};
        GetCellRects(props, index, count, table.range, row.range, &rowRect, cells.data(), widths.data());
        FormatLineContext cellLine = line;
        cellLine.flags |= kCellLayout;
        for (uint32_t c = 0; c < columns && c + 1 < row.kinkCount && *from < to; ++c) {
            DocRange cell;
            if (IndexAndRangeForCell(&table.range, row, row.range.start, int32_t(c), &cell) < 0 ||
                cell.end < *from) {
                continue;
            }
            const CellIndents in = GetCellIndents(props, c, &table.range, &row.range);
            double y = cells[c].y + in.top / 12700.0;
            // Lays the cell out again line by line, because the line cache holds one entry for the
            // row. Lines ending before *from are formatted only to add their height to y.
            for (int32_t start = cell.start; start <= cell.end && *from < to;) {
                FormatLine(start, widths[c], &cellLine);
                if (cellLine.endCp >= *from) {
                    const double x = cells[c].x + in.left / 12700.0;
                    const double w = cells[c].width - (in.left + in.right) / 12700.0;
                    InvalidateRect(pane, PointRect{x, y, w, cellLine.height});
                    *from = std::max(*from, cellLine.endCp);
                }
                y += cellLine.height;
                // A line that does not advance past its own start would repeat the loop forever.
                if (cellLine.endCp <= start) {
                    break;
                }
                start = cellLine.endCp;
            }
        }
    }
    ReleaseRunArray(&line);
    if (!ok) {
        InvalidateWholeView(pane);
    }
    return ok;
}

void InvalidateCaret(DocRecord* doc, PaneRecord* pane) {
    SelectionRecord& s = pane->selection;
    CpLocator locator = MakeLocator(doc, s.lineEnd ? s.start - 1 : s.start);
    locator.pane = pane;
    PointRect r;
    if (!GetRectContainingCp(&locator, &r, false)) {
        return;
    }
    const double zoom = PaneZoom(pane);
    const double x = s.lineEnd ? r.x + r.width : std::max(r.x - 1.0, pane->textInset / zoom);
    // Dividing by the zoom keeps the caret's width constant on screen. The marked area leaves two
    // widths before x and three after: at zoom 2 with a width of 0.5, x = 100 marks 99 to 101.5.
    const double width = (g_lumovexConfig.bytes[20] ? 3.0 : 1.0) / zoom;
    InvalidateRect(pane, PointRect{x - 2 * width, r.y, width * 5, r.height});
}

bool InKnotOfType(DocRecord* doc, int32_t cp, uint32_t type, DocRange* range) {
    return CpIsWithinKnot(doc, cp, type, range);
}

}  // namespace

int32_t LastUsableCp(DocRecord* doc, const PaneRecord* pane) {
    const DocRange range = PaneRangeOf(doc, pane);
    const int32_t mode = pane->displayMode;
    return (mode == 0 || mode == 1 || mode == 4) ? range.end - 1 : range.end - 2;
}

int32_t VisibleSelectionEnd(DocRecord* doc, int32_t end, int32_t start) {
    PaneRecord* pane = CurrentPane(doc);
    // Searches back from end. With end 20 and the nearest visible cp at 14 the result is 15, so
    // the hidden tail is dropped; if start is 17 the result is 17, so the range cannot turn inside
    // out.
    const int32_t visible = VisibleCpCore(doc, pane, end, false, false);
    if (visible == end || visible == end - 1) {
        return end;
    }
    return std::max(visible + 1, start);
}

void StartSelection(DocRecord* doc, int32_t start, int32_t end) {
    PaneRecord* pane = CurrentPane(doc);
    SelectionRecord& s = pane->selection;
    const int32_t oldStart = s.start;
    // Must come before the fields are reset: it marks the old caret or range from the stored start
    // and end.
    TurnOffSel(doc);
    DocRange range = PaneRangeOf(doc, pane);
    const int32_t mode = pane->displayMode;
    if (mode != 0 && mode != 1 && mode != 4) {
        range.end -= 1;
    }
    s.shown = 0;
    s.lineEnd = 0;
    s.activeEnd = kNoActiveEnd;
    s.extraState = 0;
    s.firstCell = s.lastCell = s.cellAnchor = kNoIndex;
    s.unit = kUnitCharacter;
    // Taken before clamping so that a caret stays a caret. In a pane [0, 50) in mode 0, a caret at
    // 80 clamps to start 49 and end 50, which would otherwise select the last character.
    const bool same = start == end;
    start = std::min(range.end - 1, start);
    end = std::min(range.end, end);
    int32_t visible = VisibleCpCore(doc, pane, start, true, false);
    if (visible < range.start || visible >= range.end) {
        visible = VisibleCpCore(doc, pane, range.start, true, false);
    }
    start = std::max(visible, range.start);
    end = same ? start : VisibleSelectionEnd(doc, std::max(start, end), start);
    s.start = start;
    s.end = end;
    pane->savedInsertionCp = pane->savedInsertionCp != kNoCp ? oldStart : start;
    SetInsertionPropsFromText(doc, pane);
}

bool SelectStreamEdge(DocRecord* doc, const SelectionRecord& s, KnotRecord* knot) {
    DocRange list;
    bool covers = false;
    // For a list [10, 20), the selections [11, 19) and [5, 19) count as covering it, while [12,
    // 19) does not. The first test takes a start just after the list's first cp, the second a
    // start at or before it.
    if (CpIsWithinKnot(doc, s.start, kKnotList, &list) && s.start == list.start + 1 &&
        s.end >= list.end - 1) {
        covers = true;
    } else if (s.end > 0 && CpIsWithinKnot(doc, s.end - 1, kKnotList, &list) && s.end >= list.end - 1 &&
               s.start <= list.start) {
        covers = true;
    }
    if (covers && knot) {
        FetchKnot(doc, list.start, knot, kKnotList);
    }
    return covers;
}

void SelectCpsCore(DocRecord* doc, int32_t start, int32_t end, bool scroll, bool atLineEnd) {
    PaneRecord* pane = CurrentPane(doc);
    if (!pane) {
        return;
    }
    StartSelection(doc, start, end);
    SelectionRecord& s = pane->selection;
    s.lineEnd = atLineEnd;
    KnotRecord list;
    if (s.start != s.end && SelectStreamEdge(doc, s, &list)) {
        s.start = std::min(s.start, list.range.start);
        s.end = std::max(s.end, list.range.end);
    }
    bool caretOn = false;
    if (scroll && doc->viewService && pane->view) {
        CpLocator locator = MakeLocator(doc, s.start);
        locator.pane = pane;
        IsLocationVisible(&locator, nullptr, true);
        if (IsCaret(s)) {
            // Clearing shown first makes TurnOnSel toggle the caret on. InvalidateSel is then
            // skipped, because for a caret it would turn it off again.
            s.shown = 0;
            TurnOnSel(doc);
            caretOn = true;
        }
    }
    pane->paraCacheStart = kNoCp;
    pane->paraCacheEnd = kNoCp;
    if (doc->viewService && !caretOn) {
        InvalidateSel(doc);
    }
}

// Flips only a caret. A range or cell selection is set to shown on each call that gets past the
// checks, so TurnOffSel has to clear the flag afterwards.
void ToggleSel(DocRecord* doc) {
    PaneRecord* pane = CurrentPane(doc);
    if (!pane || !doc->viewService || !pane->layoutInUse) {
        return;
    }
    SelectionRecord& s = pane->selection;
    if (IsCaret(s)) {
        const bool wasOff = !s.shown;
        s.shown = !s.shown;
        if (wasOff && !doc->active) {
            return;
        }
        InvalidateCaret(doc, pane);
        return;
    }
    s.shown = 1;
    if (!IsCellSelection(s)) {
        MarkCps(doc, pane, s.start, s.end);
    }
}

void TurnOnSel(DocRecord* doc) {
    PaneRecord* pane = CurrentPane(doc);
    if (!pane) {
        return;
    }
    const SelectionRecord& s = pane->selection;
    // A shown caret is skipped, since toggling would hide it; a range is marked again even if
    // already shown.
    if (IsCellSelection(s) || !s.shown || s.start != s.end) {
        ToggleSel(doc);
    }
}

void TurnOffSel(DocRecord* doc) {
    PaneRecord* pane = CurrentPane(doc);
    if (!pane) {
        return;
    }
    SelectionRecord& s = pane->selection;
    if (IsCaret(s) && !s.shown) {
        return;
    }
    ToggleSel(doc);
    s.shown = 0;
}

void InvalidateSel(DocRecord* doc) {
    PaneRecord* pane = CurrentPane(doc);
    if (!pane) {
        return;
    }
    const SelectionRecord& s = pane->selection;
    // Turning a shown caret off marks its place and leaves it hidden, so a caller that wants it
    // visible must call TurnOnSel afterwards. A range is marked without touching its shown flag.
    if (IsCellSelection(s) || s.start == s.end) {
        TurnOffSel(doc);
    } else {
        MarkCps(doc, pane, s.start, s.end);
    }
}

void MarkCps(DocRecord* doc, PaneRecord* pane, int32_t from, int32_t to) {
    if (!pane || !pane->lines) {
        return;
    }
    if (pane->selection.firstCell != kNoIndex) {
        InvalidateWholeView(pane);
        return;
    }
    KLArrayCP* lines = pane->lines;
    const int64_t count = lines->count();
    if (count == 0) {
        return;
    }
    from = std::max(from, lines->cpAtIndex(0));
    to = std::min(to, lines->cpAtIndex(count));
    if (from >= to) {
        return;
    }
    // With lines starting at 0, 40 and 80 and text ending at 120, the range [50, 90) marks the
    // second and third lines: from moves from 50 to 80, then to 120, which ends the loop.
    for (int64_t i = std::max<int64_t>(lines->indexOfCp(from), 0); i < count && from < to; ++i) {
        LineCacheEntry entry;
        lines->getEntry(&entry, i);
        const int32_t cp = lines->cpAtIndex(i);
        const int32_t next = lines->cpAtIndex(i + 1);
        if (entry.lineKind == kTableRowLine) {
            if (!MarkTableRow(doc, pane, cp, entry, &from, to, next)) {
                return;
            }
        } else {
            InvalidateRect(pane, PointRect{entry.x, entry.top, entry.width, entry.height});
        }
        from = std::max(from, next);
    }
}

// Has the MarkCallback signature, so it can be passed to ChangeLinearSelection.
void MarkRange(int32_t from, int32_t to, DocRecord* doc) {
    MarkCps(doc, CurrentPane(doc), from, to);
}

bool ShowSelection(DocRecord* doc, bool restore, bool flash) {
    PaneRecord* pane = CurrentPane(doc);
    if (!pane) {
        return false;
    }
    if (restore && pane->savedInsertionCp != kNoCp) {
        // Copied first because StartSelection overwrites the saved cp. No scroll is requested
        // here, since the visibility call below brings the caret into view.
        const int32_t r = pane->savedInsertionCp;
        SelectCpsCore(doc, r, r, false, false);
    }
    CpLocator locator = MakeLocator(doc, pane->selection.start);
    locator.pane = pane;
    const bool visible = IsLocationVisible(&locator, nullptr, true);
    if (flash) {
        KLNotificationCenter::defaultCenter().post(QStringLiteral("lxb.flash"), pane->view);
    }
    return visible;
}

void CollapseColumnSelection(DocRecord* doc, bool toStart) {
    PaneRecord* pane = CurrentPane(doc);
    const SelectionRecord& s = pane->selection;
    if (s.firstCell == kNoIndex) {
        return;
    }
    KnotRecord table, row;
    TableProps props;
    if (!FetchTable(doc, s.start + 1, &table, &row, &props)) {
        return;
    }
    int32_t cp;
    // The cp is worked out from the old cell indexes before SelectCpsCore resets them. A lastCell
    // at or past the column count, such as 3 in a table of 3 columns, gives the end of the table;
    // other indexes are held to the last kink.
    if (toStart) {
        cp = row.kinkCps[std::min(s.firstCell, row.kinkCount - 1)];
    } else if (s.lastCell >= TableColumnCount(props)) {
        cp = table.range.end;
    } else {
        cp = row.kinkCps[std::min(s.lastCell, row.kinkCount - 1)];
    }
    SelectCpsCore(doc, cp, cp, true, false);
}

namespace {

// The bookmark or tag knot holding cp other than at its begin.
bool InsideBookmarkOrTag(DocRecord* doc, int32_t cp, DocRange* knot) {
    return (InKnotOfType(doc, cp, kKnotBookmark, knot) || InKnotOfType(doc, cp, kKnotTag, knot)) &&
           knot->start != cp;
}

// Steps off paragraph marks in the direction; true when cp is final.
bool StepOffParaMarks(DocRecord* doc, PaneRecord* pane, int32_t last, bool backward, int32_t* cp) {
    DocRange para;
    FetchParaProps(doc, pane, *cp, &para, nullptr);
    // Forward, a mark at 30 ending [20, 31) leads to 31, and on again if that paragraph is empty.
    // Backward, an empty paragraph such as [30, 31) keeps cp on its mark.
    for (int steps = 0; steps < 64 && *cp == para.end - 1 && para.end > para.start; ++steps) {
        if (backward ? *cp <= para.start : *cp >= last) {
            return true;
        }
        *cp += backward ? -1 : 1;
        FetchParaProps(doc, pane, *cp, &para, nullptr);
    }
    return false;
}

}  // namespace

int32_t SafeMoveCp(DocRecord* doc, int32_t cp, int32_t limit, uint32_t flags) {
    PaneRecord* pane = CurrentPane(doc);
    const DocRange range = PaneRangeOf(doc, pane);
    const int32_t last = range.end - 1;
    bool backward = flags & kMoveBackward;
    cp = std::clamp(cp, range.start, std::max(range.start, last));
    // Each pass moves cp or ends; the bound guards against a damaged text.
    for (int pass = 0; pass < 64; ++pass) {
        if (!(flags & kMoveKeepParaMarks) && StepOffParaMarks(doc, pane, last, backward, &cp)) {
            return cp;
        }
        DocRange knot;
        // An end position is judged by the character before it: if cp - 1 is visible, cp may stay
        // even when the text at cp is hidden. Inside a bookmark or tag it moves on to the knot's
        // end and is tested again.
        if ((flags & kMoveToEnd) && !backward && cp > range.start) {
            const int32_t before = VisibleCpCore(doc, pane, std::min(cp - 1, last), false, false);
            if (before == cp - 1) {
                if (!InsideBookmarkOrTag(doc, cp, &knot) || knot.end <= cp) {
                    return cp;
                }
                cp = std::min(knot.end, last);
                continue;
            }
        }
        const int32_t visible = std::min(VisibleCpCore(doc, pane, cp, !backward, true), last);
        if (visible != cp) {
            // The direction follows the move actually made, so the later passes and the knot test
            // leave on that side.
            backward = visible < cp;
            cp = std::max(visible, range.start);
            continue;
        }
        if (InsideBookmarkOrTag(doc, cp, &knot)) {
            return backward ? knot.start : std::min(knot.end, last);
        }
        if (backward && limit != kNoCp && InKnotOfType(doc, cp, kKnotList, &knot) && knot.start == cp) {
            const int32_t prior = VisibleCpCore(doc, pane, cp - 1, false, false);
            if (prior < limit) {
                return prior;
            }
        }
        return cp;
    }
    return cp;
}

// The anchor switches sides when cp crosses it, so the unit selected at first stays in the range.
// With unit [10, 15) selected and anchor 10, cp 3 moves the anchor to 15 and gives [3, 15),
// marking [3, 10). Then cp 20 moves it back to 10, marks [3, 10) and [15, 20), and gives [10, 20).
bool ChangeLinearSelection(int32_t cp, int32_t* anchor, int32_t* start, int32_t* end, int32_t anchorStart,
                           int32_t anchorEnd, MarkCallback mark, DocRecord* doc) {
    if (cp >= *anchor) {
        if (*start < *anchor) {
            const int32_t old = *start;
            *anchor = std::max(*start, anchorStart);
            if (*anchor > old) {
                mark(old, *anchor, doc);
            }
            *start = *anchor;
        }
        if (*end != cp) {
            mark(std::min(*end, cp), std::max(*end, cp), doc);
            *end = cp;
        }
    } else {
        if (*end > *anchor) {
            const int32_t old = *end;
            *anchor = std::min(*end, anchorEnd);
            if (old > *anchor) {
                mark(*anchor, old, doc);
            }
            *end = *anchor;
        }
        if (*start != cp) {
            mark(std::min(*start, cp), std::max(*start, cp), doc);
            *start = cp;
        }
    }
    return *end > *start;
}

// For a knot [10, 20), [12, 14) becomes [10, 20) and [5, 12) becomes [5, 20). The end is tested at
// end - 1, the last selected cp, and only if the start is in no such knot.
void FixBookmarkSelection(DocRecord* doc, int32_t* start, int32_t* end, uint32_t knotType) {
    DocRange knot;
    if (CpIsWithinKnot(doc, *start, knotType, &knot)) {
        *start = knot.start;
        *end = std::max(*end, knot.end);
    } else if (*end - *start >= 2 && CpIsWithinKnot(doc, *end - 1, knotType, &knot)) {
        *start = std::min(*start, knot.start);
        *end = std::max(*end, knot.end);
    }
}

namespace {

// An edit that places the selection (a new list, a picture, a knot) sets it
// here like any other selection.
class EditSelectionListener final : public DocumentChangeListener {
  public:
    void selectionPlaced(DocRecord* doc, int32_t start, int32_t end) override {
        SelectCpsCore(doc, start, end);
    }
};

// Listening from the start: every program with a selection links this file.
EditSelectionListener g_editSelectionListener;
// Static objects in one file are built in the order written, so the listener has to stay above
// this line. Registration can run before the statics of other files are built.
const bool g_editSelectionListening = (AddDocumentChangeListener(&g_editSelectionListener), true);

}  // namespace
