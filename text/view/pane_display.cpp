// The document object's display methods: drawing a view's pane, giving the
// scroll view its numbers, scrolling and focusing panes.
#include "foundation/collections/kl_array_cp.h"
#include "platform/base/notification_center.h"
#include "text/draw/formatted_line_drawing.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/line_layout.h"
#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/view/draft_view.h"
#include "text/view/lx_document.h"
#include "text/view/selection_core.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Upper bound of the count lineCountForDelta returns. LinesAbove also stops at it, so a very large
// delta cannot make it lay out paragraph after paragraph.
constexpr uint32_t kMaxWheelLines = 40;
// Stands in for a line's width in the horizontal test of DrawCachedLines, so in practice only a
// line starting at or beyond the area's right edge is rejected.
constexpr double kWideLine = 1000000.0;

float HelpTopOffset(const DocRecord* doc, const PaneRecord* pane) {
    if (doc->kind != kHelpDoc) {
        return 0;
    }
    float offset;
    // Copied out with memcpy because the float sits in a plain byte array. A non-finite value
    // counts as 0, and dividing by the zoom turns 20 at zoom 2 into 10.
    std::memcpy(&offset, &g_lumovexConfig.bytes[28], sizeof offset);
    return std::isfinite(offset) ? float(offset / PaneZoom(pane)) : 0.0f;
}

// Hides a shown caret or selection until it is drawn again.
void HideSelection(DocRecord* doc) {
    PaneRecord* pane = CurrentPane(doc);
    if (pane && pane->selection.shown) {
        pane->selection.shown = 0;
        InvalidateSel(doc);
    }
}

void PostTool(const QString& name, LXDraftView* view) {
    KLNotificationCenter::defaultCenter().post(name, view ? view->window() : nullptr);
}

// Walks the cached lines from index on, drawing those that meet the area;
// cuts the cache at the first line that reaches the limit. Whether the walk
// ran out of cached lines before the range end.
bool DrawCachedLines(DocRecord* doc, PaneRecord* pane, FormatLineContext* context, int64_t index,
                     const DraftViewRect& area, double limit, double rightEdge) {
    KLArrayCP* lines = pane->lines;
    const DocRange range = DraftPaneRange(doc, pane);
    const int32_t width = DraftLayoutWidth(doc, pane);
    for (int64_t i = index; i < lines->count(); ++i) {
        const int32_t key = lines->cpAtIndex(i);
        // Lines starting at or past the pane's range end belong to no text of this pane; false
        // tells drawView that nothing is left to lay out.
        if (key >= range.end) {
            return false;
        }
        const LineCacheEntry entry = DraftEntryAt(lines, i);
        if (entry.top >= limit) {
            lines->setCount(i, key);
            return false;
        }
        // The comparisons are strict, so a line that merely touches the area is skipped. With the
        // area at y 100 and height 50, a line whose top is 150 or whose bottom is 100 is not
        // drawn. FormatLine runs for the remaining lines only, which keeps a small clip cheap.
        const bool meets = entry.top < area.y + area.height && LineBottom(entry) > area.y &&
                           entry.x < area.x + area.width && entry.x + kWideLine > area.x;
        if (meets) {
            FormatLine(key, width, context);
            DrawDraftLine(context, entry, rightEdge, area);
        }
        // A line that reaches the limit is still partly visible and stays in the cache, while one
        // starting at the limit was cut above. With a limit of 600, a line from 590 to 610 is kept
        // and a line with top 600 is dropped.
        if (LineBottom(entry) >= limit) {
            lines->setCount(i + 1, lines->cpAtIndex(i + 1));
            return false;
        }
    }
    // True means that text remains after the last cached line, and drawView then lays out more
    // lines below it.
    return lines->maxCp() < range.end;
}

}  // namespace

PaneRecord* LXDocument::paneForView(const LXDraftView* view) const {
    DocRecord* doc = lumovexDoc_;
    if (!doc) {
        return nullptr;
    }
    // The fixed bound of 2 holds even when paneCount is larger; focusPane checks the same bound
    // before it indexes the panes.
    for (uint32_t i = 0; i < doc->paneCount && i < 2; ++i) {
        if (doc->panes[i].view == view) {
            return &doc->panes[i];
        }
    }
    return nullptr;
}

// Draws in up to three steps: new lines from the top when the cache does not start at the first
// visible cp, then the cached lines, then new lines below them if the cache ends too early.
// Nothing happens while drawState is nonzero.
void LXDocument::drawView(LXDraftView* view, const QRectF& clip) {
    DocRecord* doc = lumovexDoc_;
    PaneRecord* pane = paneForView(view);
    if (!pane || !view || doc->drawState != 0) {
        return;
    }
    const DocRange range = DraftPaneRange(doc, pane);
    KLArrayCP* lines = pane->lines;
    if (!pane->wholeTextLayout) {
        const bool changed = ShouldSetNewFirstCp(doc, pane, range.start, range.end, false);
        // Emptying the cache is what forces the layout from the top further down, where a count of
        // 0 is tested. A pane with wholeTextLayout set skips this and keeps its lines.
        if (changed || doc->displayFlags[0]) {
            lines->setCount(0, range.end);
        }
    }
    pane->trashedWholeText = 0;
    doc->displayFlags[0] = 0;

    const QRectF bounds = view->bounds();
    QRectF area = bounds.intersected(clip);
    if (area.width() <= 0 || area.height() <= 0) {
        return;
    }
    // setLeft leaves the right edge in place, so the area gets narrower and does not shift. An
    // inset of 12 at zoom 2 keeps drawing out of the first 6 units.
    area.setLeft(std::max(area.left(), pane->textInset / PaneZoom(pane)));
    const DraftViewRect drawArea{area.x(), area.y(), area.width(), area.height()};
    // Taken from the view's bottom and not from the clip's, so that repainting a thin strip does
    // not cut the cache down to that strip.
    const double limit = bounds.bottom();
    DraftContext context(doc, pane, kLayoutForCache | kKeepRuns);
    if (!context.ok()) {
        return;
    }
    bool laidOut = false;
    int64_t index = 0;
    if (lines->count() == 0 || lines->cpAtIndex(0) != pane->firstVisibleCp) {
        int32_t cp = pane->firstVisibleCp;
        // Subtracting partialOffset puts the first line's top above the view when the pane is
        // scrolled partway into that line.
        double top = bounds.y() - pane->partialOffset + HelpTopOffset(doc, pane);
        const int64_t before = lines->count();
        index = DrawNewLines(limit, doc, pane, context.get(), &cp, &top, true, &drawArea, DrawDraftLine);
        laidOut = lines->count() != before || index > 0;
    }
    const bool ranOut = DrawCachedLines(doc, pane, context.get(), index, drawArea, limit, bounds.right());
    if (ranOut) {
        const int64_t n = lines->count();
        // New lines go on directly below the last cached one; with an empty cache they start from
        // the same origin as the first step above.
        double top = n > 0 ? LineBottom(DraftEntryAt(lines, n - 1))
                           : bounds.y() - pane->partialOffset + HelpTopOffset(doc, pane);
        if (top < area.bottom()) {
            int32_t cp = n > 0 ? lines->maxCp() : pane->firstVisibleCp;
            const int64_t before = n;
            DrawNewLines(limit, doc, pane, context.get(), &cp, &top, false, &drawArea, DrawDraftLine);
            laidOut = laidOut || lines->count() != before;
        }
    }
    // Drawing from the cache alone moves nothing, so the scroll position is noted only after lines
    // were laid out.
    if (laidOut) {
        NoteNewScrollPosition(doc, pane);
    }
}

int32_t LXDocument::draftWidth(LXDraftView* view) {
    PaneRecord* pane = paneForView(view);
    return pane ? DraftWidth(lumovexDoc_, pane) : 0;
}

void LXDocument::trashDisplay(LXDraftView* view) {
    DocRecord* doc = lumovexDoc_;
    PaneRecord* pane = paneForView(view);
    if (!pane || !pane->layoutInUse) {
        return;
    }
    if (pane == CurrentPane(doc)) {
        HideSelection(doc);
    }
    if (pane->view) {
        TrashDraft(doc, pane, false);
        return;
    }
    // Reached only when view is null, since paneForView matched a pane with the same null view.
    // The text from the knot limit (0 if there is none) to the document's end is invalidated
    // instead, with displayFlags[0] raised just for that call.
    const int32_t limit = KnotLimitCp(doc, 0);
    const DocRange stale{doc, limit == kNoCp ? 0 : limit, doc->totalLength};
    doc->displayFlags[0] = 1;
    InvalText(&stale, false);
    doc->displayFlags[0] = 0;
}

bool LXDocument::draftFitsToWindow(LXDraftView* view) {
    const PaneRecord* pane = paneForView(view);
    return pane && (lumovexDoc_->docProps.ignoreMargins || pane->displayMode == 2);
}

void LXDocument::blinkInsertionPoint() {
    // Cleared ahead of the checks, so it happens even when there is no caret to blink.
    loading_ = false;
    DocRecord* doc = lumovexDoc_;
    PaneRecord* pane = CurrentPane(doc);
    // Only a caret blinks: a cell selection or a range with differing start and end is left as it
    // is.
    if (locked_ || !pane || pane->selection.cellAnchor != kNoIndex ||
        pane->selection.start != pane->selection.end) {
        return;
    }
    int32_t style;
    std::memcpy(&style, &g_lumovexConfig.bytes[64], sizeof style);
    // With 0 each call flips shown, which gives the blink. With another value shown is only
    // cleared, so further calls do nothing until something sets it again.
    if (style == 0) {
        pane->selection.shown = pane->selection.shown ? 0 : 1;
        InvalidateSel(doc);
    } else {
        HideSelection(doc);
    }
}

void LXDocument::hideInsertionPoint() {
    PaneRecord* pane = CurrentPane(lumovexDoc_);
    if (pane && pane->selection.cellAnchor == kNoIndex && pane->selection.start == pane->selection.end) {
        HideSelection(lumovexDoc_);
    }
}

bool LXDocument::showingBounds() {
    const PaneRecord* pane = CurrentPane(lumovexDoc_);
    return pane && (pane->showBounds[0] || pane->showBounds[1]);
}

void LXDocument::toggleShowBounds() {
    PaneRecord* pane = CurrentPane(lumovexDoc_);
    if (!pane) {
        return;
    }
    // The two flags are switched as one: if either is on, both go off. A pane holding 1 and 0 goes
    // to 0 and 0, and the next call gives 1 and 1.
    const uint8_t show = pane->showBounds[0] || pane->showBounds[1] ? 0 : 1;
    pane->showBounds[0] = pane->showBounds[1] = show;
    HideSelection(lumovexDoc_);
    PostTool(QStringLiteral("lxb.boundsTool"), pane->view);
    if (pane->view) {
        pane->view->update();
    }
}

bool LXDocument::showingMarks() {
    const PaneRecord* pane = CurrentPane(lumovexDoc_);
    return pane && pane->showMarks;
}

void LXDocument::toggleShowMarks() {
    PaneRecord* pane = CurrentPane(lumovexDoc_);
    if (!pane) {
        return;
    }
    pane->showMarks = pane->showMarks ? 0 : 1;
    HideSelection(lumovexDoc_);
    PostTool(QStringLiteral("lxb.marksTool"), pane->view);
    if (pane->view) {
        pane->view->update();
    }
}

LXDraftView* LXDocument::currentPaneView() {
    const PaneRecord* pane = CurrentPane(lumovexDoc_);
    return pane ? pane->view : nullptr;
}

PaneRecord* LXDocument::currentPane() {
    return CurrentPane(lumovexDoc_);
}

void LXDocument::closeAllPanes() {
    FreeAllPanes(lumovexDoc_);
}

double LXDocument::leftPaneEdge(LXDraftView* view) {
    const PaneRecord* pane = paneForView(view);
    return pane ? pane->textInset : 0.0;
}

void LXDocument::focusView(LXDraftView* view) {
    PaneRecord* pane = paneForView(view);
    if (pane) {
        // The subtraction gives a valid index because paneForView returns a pointer into this same
        // panes array.
        focusPane(uint32_t(pane - lumovexDoc_->panes));
    }
}

void LXDocument::unfocusView(LXDraftView* view) {
    if (lumovexDoc_->paneCount > 0 && paneForView(view)) {
        InvalidateSel(lumovexDoc_);
    }
}

void LXDocument::focusPane(uint32_t index) {
    DocRecord* doc = lumovexDoc_;
    if (index >= doc->paneCount || index >= 2) {
        return;
    }
    PaneRecord* pane = &doc->panes[index];
    // setFocus can run focus handlers before it returns. If one of them calls back into focusView,
    // hasFocus() is already true there and the nested call does not set the focus again.
    if (pane->view && !pane->view->hasFocus()) {
        pane->view->setFocus(Qt::OtherFocusReason);
    }
    doc->currentPane = index;
    pane->selection.shown = 0;
    InvalidateSel(doc);
    PostTool(QStringLiteral("lxb.boundsTool"), pane->view);
}

PaneSpan LXDocument::paneRange(LXDraftView* view) {
    const PaneRecord* pane = paneForView(view);
    if (!pane) {
        return {};
    }
    const DocRange range = DraftPaneRange(lumovexDoc_, pane);
    // The second value is a length, not an end: a range from 100 to 250 is returned as 100 and
    // 150.
    return {range.start, range.end - range.start};
}

// The result is a number of cps, not a distance: the text covered by the lines shown in full.
// Without a pane or cached lines it is 0.
int32_t LXDocument::draftHeight(LXDraftView* view) {
    const PaneRecord* pane = paneForView(view);
    if (!pane || pane->lines->count() == 0) {
        return 0;
    }
    const KLArrayCP* lines = pane->lines;
    int64_t last = lines->count() - 1;
    // A last line reaching the view's bottom is left out unless it is the only one. For lines
    // starting at 0, 40 and 80 whose third is cut off, the result is 80, or 40 if partialOffset
    // also excludes the first line.
    if (last > 0 && LineBottom(DraftEntryAt(lines, last)) >= view->bounds().height()) {
        --last;
    }
    const int64_t first = pane->partialOffset == 0 ? 0 : 1;
    return std::max(0, lines->cpAtIndex(last + 1) - lines->cpAtIndex(std::min(first, last + 1)));
}

float LXDocument::maxDraftWidth() const {
    const DocRecord* doc = lumovexDoc_;
    if (doc->paperWidth == 0) {
        return 612.0f;
    }
    // Margins are divided by 12700 before they are subtracted: two margins of 914400 make 144, so
    // a paperWidth of 612 gives 468.
    return float(doc->paperWidth) -
           float(doc->docProps.leftMargin + double(doc->docProps.rightMargin)) / 12700.0f;
}

void LXDocument::scrollDraft(LXDraftView* view, int32_t position, int32_t unit, bool vertical) {
    PaneRecord* pane = paneForView(view);
    if (!pane) {
        return;
    }
    if (!vertical) {
        // Sideways scrolling ignores position and unit and simply discards the pane's layout.
        TrashDraft(lumovexDoc_, pane, false);
        return;
    }
    if (unit == kScrollToCp) {
        // The incoming position counts from the pane's start: 50 in a pane starting at 1000
        // becomes 1050. The sum is made in 64 bits and clamped, so an extreme position cannot
        // overflow.
        const int64_t cp = int64_t(position) + DraftPaneRange(lumovexDoc_, pane).start;
        position = int32_t(std::clamp<int64_t>(cp, INT32_MIN, INT32_MAX));
    }
    ScrollVertDraft(lumovexDoc_, pane, position, unit);
}

namespace {

// Lines above the first shown one, counted upward from it, until their
// heights reach the delta.
uint32_t LinesAbove(DocRecord* doc, PaneRecord* pane, double delta) {
    const DocRange range = DraftPaneRange(doc, pane);
    const int32_t firstOfRange = VisibleCpCore(doc, pane, range.start, true, true);
    // Nothing visible lies above the first line, so the minimum of 1 is returned without any
    // layout.
    if (pane->firstVisibleCp <= firstOfRange) {
        return 1;
    }
    DraftContext context(doc, pane, kLayoutForCache | kKeepRuns);
    if (!context.ok()) {
        return 1;
    }
    KLArrayCP* heights = nullptr;
    uint32_t count = 0;
    double sum = 0;
    int32_t cp = pane->firstVisibleCp;
    // Walks backwards one paragraph at a time. GetParaLineHeights returns the paragraph's start,
    // and the cp before it leads into the previous paragraph. For a delta of 30 and heights 12, 12
    // and 14 going up, the sums 12, 24 and 38 give 3 lines.
    while (count < kMaxWheelLines && sum < delta) {
        float total;
        const int32_t start = GetParaLineHeights(doc, pane, cp, range.end, context.get(), &total, &heights);
        if (start < 0) {
            break;
        }
        // Only the lines above the first shown one count.
        for (int64_t j = heights->count() - 1; j >= 0 && sum < delta && count < kMaxWheelLines; --j) {
            if (heights->cpAtIndex(j) >= pane->firstVisibleCp) {
                continue;
            }
            float h = 0;
            heights->getEntry(&h, j);
            sum += h;
            ++count;
        }
        if (start <= firstOfRange || start <= range.start) {
            break;
        }
        cp = start - 1;
    }
    // One array serves all paragraphs of the walk; every break leads here, so it is freed once,
    // and deleting null is harmless if none was made.
    delete heights;
    return std::max<uint32_t>(count, 1);
}

}  // namespace

// Turns a scroll distance into a number of lines from 1 to kMaxWheelLines. A positive delta counts
// lines above the first shown one, a negative delta counts cached lines downward from the top.
uint32_t LXDocument::lineCountForDelta(double delta, LXDraftView* view) {
    DocRecord* doc = lumovexDoc_;
    PaneRecord* pane = paneForView(view);
    if (!pane || pane->wholeTextLayout || !std::isfinite(delta)) {
        return 1;
    }
    KLArrayCP* lines = pane->lines;
    const bool built = lines->count() > 0 || (CalculateLines(doc, pane, nullptr) && lines->count() > 0);
    if (pane->partialOffset != 0) {
        if (!built) {
            return 1;
        }
        // Inside a tall line the unit is the partial scroll step and not a whole line: a delta of
        // -50 with a step of 20 gives 2.5, rounded up to 3. A step of 0 returns early, before the
        // division.
        const float step =
            TallLinePartialScroll(doc, pane, lines->cpAtIndex(0), DraftEntryAt(lines, 0).height);
        if (step == 0) {
            return 1;
        }
        return uint32_t(std::clamp(std::ceil(std::fabs(delta) / step), 1.0, double(kMaxWheelLines)));
    }
    if (delta > 0) {
        return std::min(LinesAbove(doc, pane, delta), kMaxWheelLines);
    }
    if (!built) {
        return 1;
    }
    uint32_t count = 0;
    double sum = 0;
    for (int64_t i = 0; i < lines->count() && sum < -delta && count < kMaxWheelLines; ++i) {
        sum += DraftEntryAt(lines, i).height;
        ++count;
    }
    // A delta of 0 adds no line in the loop and is raised to 1 here.
    return std::clamp<uint32_t>(count, 1, kMaxWheelLines);
}
