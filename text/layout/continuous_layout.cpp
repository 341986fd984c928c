/*
 * Keeps the line cache of a draft pane in step with its text and scroll place. The cache,
 * pane->lines, runs from firstVisibleCp towards the bottom of the view, and partialOffset says how
 * far into a tall first line the view begins. Filling means formatting one line after another,
 * each from the end cp of the line before. A scroll down reads its target from the cache, while a
 * scroll up measures the paragraphs above, which the cache does not hold. The pane then either
 * shifts the cached lines it can keep or empties the cache and asks for a redraw, and
 * PostScrollCheck repairs what is stale, reusing lines whose start and top still match.
 */
#include "text/layout/continuous_layout.h"

#include "foundation/collections/kl_array_cp.h"
#include "text/layout/line_layout.h"
#include "text/layout/line_segments.h"
#include "text/layout/pane_lines.h"
#include "text/layout/typesetter.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

// Each hook may be unset; the code here tests a hook before calling it and falls back to a default
// or does nothing.
DraftViewHooks g_draftViewHooks;
// Told the start cp of a line just before that line is formatted; null when nobody listens.
DraftLineObserver g_draftLineObserver = nullptr;

namespace {

// In points before any spacing is taken off; TallLinePartialScroll answers 0 for a lower line, so
// such a line is passed in one step.
constexpr double kTallLineHeight = 56.0;

DraftViewRect ViewBounds(const PaneRecord* pane) {
    return pane->view && g_draftViewHooks.bounds ? g_draftViewHooks.bounds(pane->view) : DraftViewRect{};
}

void Invalidate(PaneRecord* pane, const DraftViewRect& rect) {
    if (pane->view && g_draftViewHooks.setNeedsDisplay) {
        g_draftViewHooks.setNeedsDisplay(pane->view, rect);
    }
}

double Zoom(const PaneRecord* pane) {
    return SanitizedZoom(pane->zoom);
}

// The stored offset is divided by the zoom, so it keeps its size on the screen: 10 at zoom 2 gives
// 5 in text units. A value that is not finite counts as 0, since it would otherwise spread into
// the top of each line below.
float TopOffset(const DocRecord* doc, const PaneRecord* pane) {
    if (doc->kind != kHelpDoc && !g_lumovexConfig.bytes[23]) {
        return 0;
    }
    float offset;
    // The float sits as raw bytes in a byte array, so it is copied out rather than read through a
    // cast pointer, which alignment and aliasing rules forbid.
    std::memcpy(&offset, &g_lumovexConfig.bytes[28], sizeof offset);
    return std::isfinite(offset) ? float(offset / Zoom(pane)) : 0.0f;
}

double LineX(const PaneRecord* pane) {
    const double scrolled = pane->view && g_draftViewHooks.horizontalPosition
                                ? g_draftViewHooks.horizontalPosition(pane->view)
                                : 0.0;
    return pane->textInset / Zoom(pane) + ViewBounds(pane).x - scrolled;
}

// Formats one line; false when it does not move forward, which ends every
// layout loop (a damaged document must not hang the view).
bool FormatDraftLine(PaneRecord* pane, FormatLineContext* context, int32_t cp, int32_t width) {
    if (g_draftLineObserver) {
        g_draftLineObserver(pane, cp);
    }
    FormatLine(cp, width, context);
    return context->endCp > cp;
}

// Turns the line just formatted into a cache entry. The width is raised to the minimum line width,
// so an empty line still has an area.
LineCacheEntry EntryOfLine(const FormatLineContext& context, double x, double top) {
    LineCacheEntry entry{};
    entry.lineKind = context.lineKind;
    // Clamped before the cast, which would wrap: 65536 would be stored as 0 instead of 65535.
    entry.lookAhead = uint16_t(std::min<uint32_t>(context.lookAhead, UINT16_MAX));
    entry.x = x;
    entry.top = top;
    entry.width = std::max(double(context.extent), double(MinimumLineWidth()));
    entry.height = context.height;
    return entry;
}

// Grows a rectangle by the area of a cached line. A rectangle without width and height counts as
// empty and is replaced, so its origin does not stretch the result: an empty one joined with a
// line at top 100 starts at 100, not at 0.
DraftViewRect Union(const DraftViewRect& a, const LineCacheEntry& e) {
    if (a.width <= 0 && a.height <= 0) {
        return {e.x, e.top, e.width, e.height};
    }
    const double left = std::min(a.x, e.x);
    const double top = std::min(a.y, e.top);
    const double right = std::max(a.x + a.width, e.x + e.width);
    const double bottom = std::max(a.y + a.height, LineBottom(e));
    return {left, top, right - left, bottom - top};
}

// Owns the array that GetParaLineHeights creates through the address of list on the first call and
// reuses on later ones, so one object can serve a whole loop of calls.
struct HeightList {
    KLArrayCP* list = nullptr;
    ~HeightList() { delete list; }
    int64_t count() const { return list ? list->count() : 0; }
    float height(int64_t index) const {
        float h = 0;
        list->getEntry(&h, index);
        return h;
    }
};

// The table around cp and the row of it holding cp, cp clamped into the
// table's rows.
bool TableRowAround(DocRecord* doc, int32_t cp, DocRange* table, DocRange* row) {
    if (!CpIsWithinKnot(doc, cp, kKnotTable, table)) {
        return false;
    }
    // The table's first and last cp lie in no row, so cp is moved inside: for a table 100 to 150
    // the limits are 101 and 148. The inner max keeps the upper limit from falling below the lower
    // one in a very short table, as std::clamp is undefined then.
    const int32_t inside = std::clamp(cp, table->start + 1, std::max(table->start + 1, table->end - 2));
    if (!CpIsWithinKnot(doc, inside, kKnotRow, row)) {
        return false;
    }
    return true;
}

int32_t VisibleFrom(DocRecord* doc, PaneRecord* pane, int32_t cp) {
    return VisibleCpCore(doc, pane, cp, true, true);
}

// A first line that shows from the range's first visible cp is kept as the
// range start, however it was reached: a topic opens with its hidden chapter
// knot, and its top must have one first cp whether a scroll or a redraw
// chose it.
int32_t TopOfRangeAsStart(DocRecord* doc, PaneRecord* pane, int32_t rangeStart, int32_t cp) {
    return VisibleFrom(doc, pane, cp) == VisibleFrom(doc, pane, rangeStart) ? rangeStart : cp;
}

// The cp whose paragraph holds the display line of cp. A list's end kink
// after the list's last paragraph is taken into that paragraph's last line
// and starts no line of its own: laid out alone it would be an empty line,
// and a scroll to it would show nothing of the text.
int32_t ParagraphCpOfLine(DocRecord* doc, int32_t cp, const DocRange& range) {
    // For a list 10 to 40, cp 39 answers 38. The test against list.start leaves a list with
    // nothing before its end kink alone.
    DocRange list;
    if (cp > range.start && CpIsWithinKnot(doc, cp, kKnotList, &list) && cp == list.end - 1 &&
        cp - 1 > list.start) {
        return cp - 1;
    }
    return cp;
}

}  // namespace

DocRange DraftPaneRange(DocRecord* doc, const PaneRecord* pane) {
    DocRange range;
    GetPaneRange(doc, pane, &range);
    return range;
}

// Answers a copy, which stays usable after lines are inserted into or deleted from the cache.
LineCacheEntry DraftEntryAt(const KLArrayCP* lines, int64_t index) {
    LineCacheEntry entry;
    lines->getEntry(&entry, index);
    return entry;
}

// A failed init leaves ok() false; callers test it before they use the context, and the destructor
// then releases nothing.
DraftContext::DraftContext(DocRecord* doc, PaneRecord* pane, uint32_t flags) {
    ok_ = InitFormatLine(doc, pane, &context_, flags);
}

DraftContext::~DraftContext() {
    if (ok_) {
        ReleaseRunArray(&context_);
    }
}

float MinimumLineWidth() {
    return g_lumovexConfig.bytes[20] ? 3.0f : 1.0f;
}

// In units of 12700 to the point, never below the minimum line width, so 1 point gives at least
// 12700.
int32_t DraftLayoutWidth(DocRecord* doc, PaneRecord* pane) {
    return std::max(DraftWidth(doc, pane), int32_t(MinimumLineWidth() * 12700));
}

// Formats the paragraph or table row around cp from its start, because a line's start depends on
// the lines before it, and stores each height under the line's first cp. Answers the start, or -1
// when the array cannot be made or filled. An array passed in is emptied and reused; a new one
// belongs to the caller.
int32_t GetParaLineHeights(DocRecord* doc, PaneRecord* pane, int32_t cp, int32_t limit,
                           FormatLineContext* context, float* totalHeight, KLArrayCP** heights) {
    *totalHeight = 0;
    int32_t start;
    int32_t end;
    DocRange table;
    DocRange row;
    if (TableRowAround(doc, cp, &table, &row)) {
        // The first and last row take in the table's own edge cps, which would otherwise belong to
        // no line: in a table 100 to 150, a first row from 101 starts at 100 and a last row to 149
        // ends at 150.
        start = row.start <= table.start + 1 ? table.start : row.start;
        end = row.end >= table.end - 1 ? table.end : row.end;
    } else {
        DocRange para;
        FetchParaProps(doc, pane, cp, &para, nullptr);
        start = para.start;
        // Lines are measured up to limit, but at least one is: for a paragraph 200 to 300, limit
        // 250 ends at 250 and limit 200 ends at 201. An empty paragraph yields no lines. The limit
        // has no effect on a table row.
        end = para.end > para.start ? std::max(std::min(limit, para.end), start + 1) : start;
    }
    if (*heights) {
        (*heights)->setCount(0, end);
    } else {
        *heights = KLArrayCP::create(sizeof(float), 20, end, 0).release();
        if (!*heights) {
            return -1;
        }
    }
    const int32_t width = DraftLayoutWidth(doc, pane);
    // A line that starts before end is measured whole, so the last one may finish behind it. The
    // final cp becomes the array's max cp, which lets cpAtIndex(count) answer the end of the last
    // line.
    int32_t at = start;
    while (at < end) {
        if (!FormatDraftLine(pane, context, at, width)) {
            break;
        }
        const float h = context->height;
        if (!(*heights)->insertEntry(&h, (*heights)->count(), at)) {
            return -1;
        }
        *totalHeight += h;
        at = context->endCp;
    }
    (*heights)->setMaxCp(at);
    return start;
}

// Answers the start of the line holding cp, the start of the next line or the end of the line's
// text, depending on mode; -1 when the layout fails. Outside a table the whole paragraph is
// measured for this, so the call is not cheap.
int32_t DraftLineStart(DocRecord* doc, PaneRecord* pane, int32_t cp, int32_t mode) {
    const DocRange range = DraftPaneRange(doc, pane);
    const int32_t visible = VisibleFrom(doc, pane, cp);
    // The top of the range is a line start already, so no layout is needed.
    if (visible == range.start && mode == kLineStartOfCp) {
        return visible;
    }
    DocRange table;
    DocRange row;
    if (TableRowAround(doc, visible, &table, &row)) {
        if (mode == kNextLineStart) {
            return table.end - 1;
        }
        if (mode == kLineTextEnd) {
            return table.end - 2;
        }
        // A row counts as one line, and the first row starts with the table, the same start that
        // GetParaLineHeights gives it.
        return row.start <= table.start + 1 ? table.start : row.start;
    }
    DraftContext context(doc, pane, kLayoutForCache);
    if (!context.ok()) {
        return -1;
    }
    HeightList heights;
    float total;
    const int32_t paraStart = GetParaLineHeights(doc, pane, ParagraphCpOfLine(doc, visible, range), INT32_MAX,
                                                 context.get(), &total, &heights.list);
    if (paraStart < 0) {
        return -1;
    }
    if (heights.count() == 0) {
        return visible;
    }
    // Holds the index on a measured line when the layout stopped before reaching the visible cp.
    const int64_t index = std::min<int64_t>(heights.list->indexOfCp(visible), heights.count() - 1);
    const int32_t lineStart = heights.list->cpAtIndex(index);
    if (mode == kNextLineStart) {
        // For the last line, index + 1 equals the count, and the max cp set by GetParaLineHeights
        // is the answer.
        return heights.list->cpAtIndex(index + 1);
    }
    if (mode == kLineTextEnd) {
        // The context still describes the last line of the paragraph, so the wanted line is
        // formatted again to get its own end cp and end reason.
        FormatDraftLine(pane, context.get(), lineStart, DraftLayoutWidth(doc, pane));
        const uint32_t reason = context.get()->endReason;
        // With an end reason in this span the last cp of the line is not counted as text: a line
        // ending at 57 answers 56.
        return context.get()->endCp - (reason >= kEndLastUserBreak && reason <= 11 ? 1 : 0);
    }
    return lineStart;
}

// Adds lines from *cp at height *top until limit or the end of the text, and moves both on for the
// caller. Prepending fills the gap above the first cached line and stops where that line starts.
// Answers the index behind the last line added.
int64_t DrawNewLines(double limit, DocRecord* doc, PaneRecord* pane, FormatLineContext* context, int32_t* cp,
                     double* top, bool prepend, const DraftViewRect* clip, DraftLineDrawer drawLine) {
    KLArrayCP* lines = pane->lines;
    const DocRange range = DraftPaneRange(doc, pane);
    const int32_t stop = prepend && lines->count() > 0 ? lines->cpAtIndex(0) : range.end;
    int64_t index = prepend ? 0 : lines->count();
    const double x = LineX(pane);
    const int32_t width = DraftLayoutWidth(doc, pane);
    while (*cp < stop && *top < limit) {
        if (!FormatDraftLine(pane, context, *cp, width)) {
            break;
        }
        const LineCacheEntry entry = EntryOfLine(*context, x, *top);
        if (!lines->insertEntry(&entry, index, *cp)) {
            break;
        }
        // Only the lower edge of the clip is tested here; lines above the clip still reach
        // drawLine.
        if (clip && drawLine && entry.top < clip->y + clip->height) {
            const DraftViewRect bounds = ViewBounds(pane);
            drawLine(context, entry, bounds.x + bounds.width, *clip);
        }
        ++index;
        *top += entry.height;
        *cp = context->endCp;
    }
    // At the limit the entries behind index lie outside the view and are cut off, with *cp as the
    // new end of the cache. Short of it, the max cp moves only if nothing follows the new lines;
    // otherwise the old lines behind them keep their end.
    if (*top >= limit) {
        lines->setCount(index, *cp);
    } else if (index == lines->count()) {
        lines->setMaxCp(*cp);
    }
    return index;
}

// Rebuilds the cache from firstVisibleCp. True means only that a context could be made: the cache
// may still be empty, which is why callers look at the count as well.
bool CalculateLines(DocRecord* doc, PaneRecord* pane, int32_t* count) {
    const DocRange range = DraftPaneRange(doc, pane);
    pane->lines->setCount(0, range.end);
    DraftContext context(doc, pane, kLayoutForCache | kKeepRuns);
    if (!context.ok()) {
        return false;
    }
    const DraftViewRect bounds = ViewBounds(pane);
    double top = bounds.y + TopOffset(doc, pane);
    int32_t cp = pane->firstVisibleCp;
    DrawNewLines(bounds.y + bounds.height, doc, pane, context.get(), &cp, &top, false);
    if (count) {
        *count = int32_t(pane->lines->count());
    }
    return true;
}

// Moves firstVisibleCp to the start of the line that holds it, or to the top of the range if it
// lies outside, and answers whether it changed. When the line start cannot be found the pane stays
// as it was.
bool ShouldSetNewFirstCp(DocRecord* doc, PaneRecord* pane, int32_t rangeStart, int32_t rangeEnd,
                         bool storeKey) {
    const bool inRange = rangeStart <= pane->firstVisibleCp && pane->firstVisibleCp < rangeEnd;
    const int32_t examined = inRange ? pane->firstVisibleCp : rangeStart;
    KLArrayCP* lines = pane->lines;
    // A first line that needs no layout still starts where it did, which spares the costly search.
    if (inRange && lines->count() > 0 && !DraftEntryAt(lines, 0).needsLayout) {
        return false;
    }
    // Only now: finding the line start lays the paragraph out.
    int32_t lineStart = DraftLineStart(doc, pane, examined, kLineStartOfCp);
    if (lineStart < 0) {
        return false;
    }
    lineStart = TopOfRangeAsStart(doc, pane, rangeStart, lineStart);
    if (inRange && pane->firstVisibleCp == lineStart) {
        return false;
    }
    pane->firstVisibleCp = lineStart;
    pane->partialOffset = 0;
    // Gives the first entry the new start as its key, so RelayoutVisibleLines meets it under the
    // cp where its walk begins.
    if (storeKey && lines->count() > 0) {
        lines->replaceCp(lineStart, 0);
    }
    return true;
}

// Counted in cps from the range start, with a fraction for a single line that is partly scrolled
// off: first cp 500 in a range from 100, with 30 of 120 points hidden, gives 400.25.
double DraftScrollPosition(DocRecord* doc, const PaneRecord* pane) {
    double position = pane->firstVisibleCp - DraftPaneRange(doc, pane).start;
    if (pane->partialOffset != 0 && pane->lines->count() == 1) {
        const double height = DraftEntryAt(pane->lines, 0).height;
        if (height > 0) {
            position += pane->partialOffset / height;
        }
    }
    return position;
}

void NoteNewScrollPosition(DocRecord* doc, PaneRecord* pane) {
    if (!pane->view || !g_draftViewHooks.noteScrollPosition) {
        return;
    }
    g_draftViewHooks.noteScrollPosition(pane->view, DraftScrollPosition(doc, pane));
}

// Empties the cache and asks for a redraw without laying anything out. A first cp behind the end
// of a shortened text goes back to the range start. In whole-text layout it also sets
// trashedWholeText, which holds PostScrollCheck off repairs.
void TrashDraft(DocRecord* doc, PaneRecord* pane, bool resetToStart) {
    if (!doc->viewService || !pane) {
        return;
    }
    const DocRange range = DraftPaneRange(doc, pane);
    if (resetToStart || pane->firstVisibleCp >= range.end) {
        pane->firstVisibleCp = range.start;
    }
    pane->partialOffset = 0;
    pane->lines->setCount(0, range.end);
    Invalidate(pane, ViewBounds(pane));
    NoteNewScrollPosition(doc, pane);
    pane->trashedWholeText = pane->wholeTextLayout;
}

// How far one line scroll moves inside a tall line: the height of a text line in the font at cp,
// or 0 if the line is to be passed in one go. Spacing is taken off first, so a short line with
// wide spacing does not count as tall.
float TallLinePartialScroll(DocRecord* doc, PaneRecord* pane, int32_t cp, double height) {
    if (cp < 0 || height < kTallLineHeight) {
        return 0;
    }
    PropsRecord chars;
    FetchCharProps(doc, cp, nullptr, &chars);
    const EngineFont font = FontForProperties(chars.character);
    // The descent may come with either sign, hence fabs. Ascent 11.2, descent -3.1 and leading 0.4
    // add up to 14.7, which gives a step of 15.
    const float step = std::ceil(float(font.ascent() + std::fabs(font.descent()) + font.leading()));
    PropsRecord paraRecord;
    DocRange para;
    FetchParaProps(doc, pane, cp, &para, &paraRecord);
    const ParaProps& props = paraRecord.para;
    // 12700 is single spacing, and 0 is treated the same. With 25400, m is 2 and one step is taken
    // off the height; spacing below single takes nothing off.
    if (props.multiple != 0 && props.multiple != 12700) {
        const double m = props.multiple / 12700.0;
        if (m > 1.0) {
            height -= (m - 1.0) * step;
        }
    }
    // Space after counts only if the first cached line ends its paragraph; cpAtIndex(1) is the end
    // of that line even when it is the only entry.
    if (props.spaceAfter != 0 && pane->lines->cpAtIndex(1) >= para.end) {
        height -= props.spaceAfter / 12700.0;
    }
    if (props.spaceBefore != 0 && pane->firstVisibleCp == para.start) {
        height -= props.spaceBefore / 12700.0;
    }
    // At least two steps must fit: height 60 with step 15 scrolls by 15, while height 56 with step
    // 30 gives 0.
    return step > 0 && height >= 2.0 * step ? step : 0;
}

// Does not only test: on true it has already moved partialOffset on by one step. With height 60
// and step 15 the offset goes to 15, 30 and 45; the next call answers false and LineDown goes on
// to the following line.
bool IsTallFirstLine(DocRecord* doc, PaneRecord* pane) {
    if (pane->lines->count() == 0) {
        return false;
    }
    const double height = DraftEntryAt(pane->lines, 0).height;
    const float step = TallLinePartialScroll(doc, pane, pane->lines->cpAtIndex(0), height);
    if (step == 0 || pane->partialOffset + step >= height) {
        return false;
    }
    pane->partialOffset += step;
    return true;
}

namespace {

// The walk of PostScrollCheck: reuses every line whose start and top are
// unchanged, lays the others out again. The final top.
double RelayoutVisibleLines(DocRecord* doc, PaneRecord* pane, FormatLineContext* context, double* oldBottom) {
    KLArrayCP* lines = pane->lines;
    const DocRange range = DraftPaneRange(doc, pane);
    const DraftViewRect bounds = ViewBounds(pane);
    const double limit = pane->wholeTextLayout ? 1e9 : bounds.y + bounds.height;
    // A partly scrolled first line starts above the view: with partialOffset 15 and no top offset
    // its top is 15 above the bounds.
    double top = pane->wholeTextLayout ? bounds.y : bounds.y - pane->partialOffset + TopOffset(doc, pane);
    const double x = LineX(pane);
    const int32_t width = DraftLayoutWidth(doc, pane);
    int64_t i = 0;
    int32_t cp = pane->firstVisibleCp;
    while (top < limit && cp < range.end) {
        if (i < lines->count()) {
            const LineCacheEntry cached = DraftEntryAt(lines, i);
            const int32_t key = lines->cpAtIndex(i);
            if (!cached.needsLayout && key == cp && cached.top == top) {
                ++i;
                // After the last entry this reads the max cp, so the walk goes on where the cached
                // text ended.
                cp = lines->cpAtIndex(i);
                top = LineBottom(cached);
                continue;
            }
            // The old bottom no longer tells whether the text moved; -1 makes the caller see a
            // difference and report the position.
            if ((cached.needsLayout && key != cp) || (!cached.needsLayout && cached.top != top)) {
                *oldBottom = -1.0;
            }
        }
        if (!FormatDraftLine(pane, context, cp, width)) {
            break;
        }
        const LineCacheEntry entry = EntryOfLine(*context, x, top);
        DraftViewRect dirty = Union({}, entry);
        // Drops the cached lines that the new one replaces. If it covers 100 to 140, entries at
        // 100 and 120 go and a valid one at 140 stays, provided its bottom is within the limit.
        // The areas of dropped lines join the dirty rectangle so their old image is painted over.
        // A kept line whose top has moved fails the reuse test in the next round and is laid out
        // again.
        while (i < lines->count()) {
            const LineCacheEntry next = DraftEntryAt(lines, i);
            if (lines->cpAtIndex(i) >= context->endCp && !next.needsLayout && LineBottom(next) <= limit) {
                break;
            }
            dirty = Union(dirty, next);
            lines->deleteEntryAtIndex(i);
        }
        if (!lines->insertEntry(&entry, i, cp)) {
            break;
        }
        dirty.x = bounds.x;
        dirty.width = bounds.width;
        Invalidate(pane, dirty);
        top += entry.height;
        cp = context->endCp;
        ++i;
    }
    // Cuts the entries below the view and makes the cache end at the cp the walk reached.
    lines->setCount(std::min(i, lines->count()), cp);
    return top;
}

}  // namespace

// Brings the cache back in step after a scroll or a change, and empties it when repair is not
// possible.
void PostScrollCheck(DocRecord* doc, PaneRecord* pane) {
    // A partial offset is reported before the cache changes, because DraftScrollPosition reads the
    // first entry's height; without one the report comes at the end, when firstVisibleCp is
    // settled.
    if (pane->partialOffset != 0) {
        NoteNewScrollPosition(doc, pane);
    }
    KLArrayCP* lines = pane->lines;
    const DocRange range = DraftPaneRange(doc, pane);
    if (lines->count() == 0) {
        TrashDraft(doc, pane, false);
    } else {
        MarkNeedsLayout(lines, 0);
        if (pane->trashedWholeText) {
            // Nothing to repair until the whole-text layout is drawn again.
        } else if (doc->displayFlags[0]) {
            TrashDraft(doc, pane, false);
        } else {
            const bool changed =
                !pane->wholeTextLayout && ShouldSetNewFirstCp(doc, pane, range.start, range.end, true);
            DraftContext context(doc, pane, kLayoutForCache | kKeepRuns);
            if (!context.ok()) {
                TrashDraft(doc, pane, false);
            } else {
                // Read before the walk, which replaces entries. A last line waiting for layout has
                // no reliable bottom, so -1 stands in and forces a report.
                const LineCacheEntry last = DraftEntryAt(lines, lines->count() - 1);
                double oldBottom = last.needsLayout ? -1.0 : LineBottom(last);
                const double top = RelayoutVisibleLines(doc, pane, context.get(), &oldBottom);
                if (changed || top != oldBottom) {
                    NoteNewScrollPosition(doc, pane);
                }
            }
        }
    }
    if (pane->partialOffset == 0) {
        NoteNewScrollPosition(doc, pane);
    }
}

// Finds where measuring upwards begins: *firstCp is the first cached line and *paraCp a cp in the
// paragraph or row to measure. On true the caller must release the context's run array.
bool SetupBackwardScroll(DocRecord* doc, PaneRecord* pane, FormatLineContext* context, int32_t* paraCp,
                         int32_t* firstCp) {
    if (!InitFormatLine(doc, pane, context, kKeepRuns)) {
        return false;
    }
    if (pane->lines->count() == 0) {
        CalculateLines(doc, pane, nullptr);
    }
    const DocRange range = DraftPaneRange(doc, pane);
    *firstCp = pane->lines->count() > 0 ? pane->lines->cpAtIndex(0) : range.start;
    *paraCp = *firstCp;
    DocRange table;
    DocRange row;
    if (TableRowAround(doc, *firstCp, &table, &row)) {
        const bool startsRow = *firstCp == row.start || *firstCp == table.start;
        // The row above is chosen only if there is one; the first row of a table that opens the
        // range has none.
        if (startsRow && row.start != range.start + 1 && *firstCp > range.start) {
            *paraCp = *firstCp - 1;
        }
        return true;
    }
    DocRange para;
    FetchParaProps(doc, pane, *firstCp, &para, nullptr);
    // In a paragraph 200 to 300, a first line at 200 gives 199, which lies in the paragraph above,
    // while one at 240 stays and the lines above it in the same paragraph are measured.
    if (*firstCp == para.start && *firstCp != range.start) {
        *paraCp = *firstCp - 1;
    }
    return true;
}

// Climbs from paraCp until target is filled and answers the first cp of the page above, with the
// height covered in *height; -1 when measuring fails. Whole paragraphs are taken while they fit,
// then single lines from the bottom of the one that does not. With target 100, a paragraph of 40
// and then one of four lines of 25, two lines fit, giving 90.
int32_t PrecedingPageCpCore(DocRecord* doc, PaneRecord* pane, int32_t paraCp, int32_t limitCp,
                            FormatLineContext* context, float* height, float target) {
    const DocRange range = DraftPaneRange(doc, pane);
    const int32_t firstOfRange = VisibleFrom(doc, pane, range.start);
    HeightList heights;
    float sum = 0;
    bool passed = false;
    for (;;) {
        float paraHeight;
        const int32_t paraStart =
            GetParaLineHeights(doc, pane, paraCp, limitCp, context, &paraHeight, &heights.list);
        if (paraStart < 0) {
            *height = sum;
            return -1;
        }
        if (sum + paraHeight < target && paraStart > firstOfRange) {
            sum += paraHeight;
            passed = true;
            paraCp = paraStart - 1;
            limitCp = paraStart;
            continue;
        }
        // The top of the text is reached before the page is full, so the page starts at the range
        // start, including what is hidden there.
        if ((paraStart <= firstOfRange && sum + paraHeight < target) || paraCp <= firstOfRange) {
            *height = sum;
            return range.start;
        }
        if (sum + paraHeight == target || heights.count() == 0) {
            *height = sum + paraHeight;
            return paraStart;
        }
        const int64_t n = heights.count();
        int32_t answer = heights.list->cpAtIndex(n - 1);
        int64_t j = n - 1;
        // If no paragraph was taken yet, the lowest line is taken whatever its height, so a line
        // taller than the page cannot stop the scroll.
        if (!passed) {
            sum += heights.height(j);
            --j;
        }
        for (; j >= 0; --j) {
            const float h = heights.height(j);
            if (sum + h == target) {
                sum += h;
                answer = heights.list->cpAtIndex(j);
                break;
            }
            if (sum + h > target) {
                // The first line of a paragraph is taken even if it does not fit, so the paragraph
                // is not shown without it: 90 plus 25 against a target of 100 still answers the
                // paragraph's start.
                if (j == 0) {
                    sum += h;
                    answer = heights.list->cpAtIndex(0);
                }
                break;
            }
            sum += h;
            answer = heights.list->cpAtIndex(j);
        }
        *height = sum;
        return answer;
    }
}

namespace {

// The line context and cps of a scroll up, released when it goes.
struct BackwardScroll {
    FormatLineContext context{};
    int32_t paraCp = 0;
    int32_t firstCp = 0;
    // Must stay behind the other members: they are initialised in the order declared, and their
    // own initialisers would otherwise overwrite what SetupBackwardScroll stores in them.
    bool ok;
    BackwardScroll(DocRecord* doc, PaneRecord* pane)
        : ok(SetupBackwardScroll(doc, pane, &context, &paraCp, &firstCp)) {}
    ~BackwardScroll() {
        if (ok) {
            ReleaseRunArray(&context);
        }
    }
    // A copy would release the same run array a second time.
    BackwardScroll(const BackwardScroll&) = delete;
    BackwardScroll& operator=(const BackwardScroll&) = delete;
};

// Leaves *newFirst alone when the scroll stays inside the first line or nothing can be laid out,
// which tells ScrollVertDraft that no new first line is wanted.
void LineDown(DocRecord* doc, PaneRecord* pane, double viewHeight, int32_t* newFirst) {
    KLArrayCP* lines = pane->lines;
    const int64_t before = lines->count();
    if (before == 0) {
        int32_t count = 0;
        if (!CalculateLines(doc, pane, &count) || count == 0) {
            return;
        }
    }
    if (IsTallFirstLine(doc, pane)) {
        PostScrollCheck(doc, pane);
        return;
    }
    // A lone line that fills more than the view is scrolled by a view height: height 500, offset
    // 100 and view 300 leave 400, so the offset becomes 400.
    if (before == 1 && DraftEntryAt(lines, 0).height - pane->partialOffset > viewHeight) {
        pane->partialOffset += float(viewHeight);
        PostScrollCheck(doc, pane);
        return;
    }
    *newFirst = lines->cpAtIndex(1);
}

void LineUp(DocRecord* doc, PaneRecord* pane, const DocRange& range, double viewHeight, int32_t* newFirst) {
    KLArrayCP* lines = pane->lines;
    if (pane->partialOffset > 0) {
        const float step = lines->count() > 0 ? TallLinePartialScroll(doc, pane, lines->cpAtIndex(0),
                                                                      DraftEntryAt(lines, 0).height)
                                              : 0.0f;
        // Offset 45 with step 15 goes to 30. An offset of one step or less is reduced by the view
        // height instead, not below 0, so the line's top comes back.
        if (step != 0 && pane->partialOffset > step) {
            pane->partialOffset -= step;
        } else {
            pane->partialOffset = float(std::max(pane->partialOffset - viewHeight, 0.0));
        }
        PostScrollCheck(doc, pane);
        return;
    }
    BackwardScroll up(doc, pane);
    HeightList heights;
    float total;
    if (!up.ok || up.firstCp == range.start ||
        GetParaLineHeights(doc, pane, up.paraCp, up.firstCp, &up.context, &total, &heights.list) < 0 ||
        heights.count() == 0) {
        return;
    }
    // Measuring stopped at firstCp, so the last height belongs to the line directly above the
    // view.
    const int64_t last = heights.count() - 1;
    const int32_t lineCp = heights.list->cpAtIndex(last);
    const float h = heights.height(last);
    const float step = TallLinePartialScroll(doc, pane, lineCp, h);
    if (step == 0) {
        *newFirst = lineCp;
        return;
    }
    pane->firstVisibleCp = TopOfRangeAsStart(doc, pane, range.start, lineCp);
    // A tall line is entered from below with only its last step showing: height 60 and step 15
    // give offset 45, and the next scroll up goes to 30.
    pane->partialOffset = h - step;
    PostScrollCheck(doc, pane);
}

void PageUp(DocRecord* doc, PaneRecord* pane, const DocRange& range, double viewHeight, int32_t* newFirst) {
    if (pane->partialOffset > 0) {
        pane->partialOffset = float(std::max(pane->partialOffset - viewHeight, 0.0));
        PostScrollCheck(doc, pane);
        return;
    }
    BackwardScroll up(doc, pane);
    if (!up.ok || up.firstCp == range.start) {
        return;
    }
    const double firstHeight = pane->lines->count() > 0 ? DraftEntryAt(pane->lines, 0).height : 0.0;
    const float target = float(viewHeight > firstHeight ? viewHeight - firstHeight : viewHeight);
    float height;
    *newFirst = PrecedingPageCpCore(doc, pane, up.paraCp, up.firstCp, &up.context, &height, target);
}

void PageDown(DocRecord* doc, PaneRecord* pane, double viewHeight, int32_t* newFirst) {
    KLArrayCP* lines = pane->lines;
    const bool wasEmpty = lines->count() == 0;
    if (wasEmpty) {
        int32_t count = 0;
        if (!CalculateLines(doc, pane, &count) || count == 0) {
            return;
        }
    }
    const int64_t n = lines->count();
    if (n == 1 && !wasEmpty) {
        if (viewHeight < DraftEntryAt(lines, 0).height - pane->partialOffset) {
            pane->partialOffset += float(viewHeight);
            PostScrollCheck(doc, pane);
            return;
        }
        *newFirst = lines->cpAtIndex(1);
        return;
    }
    // The last line shown becomes the first of the next page, or the one before it if the view
    // cuts the last one off. With only two lines, stepping back would give index 0 and no
    // movement, hence the test for three.
    int64_t last = n - 1;
    const DraftViewRect bounds = ViewBounds(pane);
    if (n >= 3 && LineBottom(DraftEntryAt(lines, last)) > bounds.y + viewHeight) {
        --last;
    }
    *newFirst = lines->cpAtIndex(last);
}

// A scroll down to a line already in the cache keeps the lines from there
// on: they move up in the cache and on the screen, and only what the move
// uncovers is laid out and drawn.
bool KeepLinesFrom(PaneRecord* pane, int32_t newFirst) {
    // False leaves cache and pane unchanged, and the caller then starts afresh. The screen is
    // moved before the cache, so a refusal by the hook needs nothing undone.
    KLArrayCP* lines = pane->lines;
    if (!pane->view || !g_draftViewHooks.scrollContent || pane->partialOffset != 0 || lines->count() < 2) {
        return false;
    }
    int64_t k = 1;
    while (k < lines->count() && lines->cpAtIndex(k) < newFirst) {
        ++k;
    }
    if (k >= lines->count() || lines->cpAtIndex(k) != newFirst) {
        return false;
    }
    for (int64_t i = 0; i < lines->count(); ++i) {
        if (DraftEntryAt(lines, i).needsLayout) {
            return false;
        }
    }
    // With tops 0, 20 and 45 and the third line as the new first, everything moves up by 45.
    const double shift = DraftEntryAt(lines, k).top - DraftEntryAt(lines, 0).top;
    if (!g_draftViewHooks.scrollContent(pane->view, shift)) {
        return false;
    }
    for (int64_t i = 0; i < k; ++i) {
        lines->deleteEntryAtIndex(0);
    }
    // The tops must follow the move, as RelayoutVisibleLines reuses a line only if its top matches
    // exactly. They are copied as bytes, which asks no alignment of the array's storage.
    for (int64_t i = 0; i < lines->count(); ++i) {
        LineCacheEntry* entry = static_cast<LineCacheEntry*>(lines->entryAtIndex(i));
        double top;
        std::memcpy(&top, reinterpret_cast<const char*>(entry) + offsetof(LineCacheEntry, top), sizeof top);
        top -= shift;
        std::memcpy(reinterpret_cast<char*>(entry) + offsetof(LineCacheEntry, top), &top, sizeof top);
    }
    pane->firstVisibleCp = newFirst;
    return true;
}

}  // namespace

float DraftTopOffset(const DocRecord* doc, const PaneRecord* pane) {
    return TopOffset(doc, pane);
}

// Takes a cp as amount for kScrollToCp; for lines and pages only its sign counts, and one call
// moves one step. A scrollHint turns a line scroll into a page scroll, upwards if it is 1, and is
// used up by the call.
void ScrollVertDraft(DocRecord* doc, PaneRecord* pane, int32_t amount, int32_t unit) {
    if (pane->wholeTextLayout) {
        if (pane->lines->count() == 0) {
            CalculateLines(doc, pane, nullptr);
        }
        return;
    }
    const DocRange range = DraftPaneRange(doc, pane);
    const double viewHeight = ViewBounds(pane).height;
    int32_t newFirst = -1;
    if (unit == kScrollToCp) {
        newFirst = DraftLineStart(doc, pane, amount, kLineStartOfCp);
    } else if (unit == kScrollByLine && doc->scrollHint == 0) {
        if (amount > 0) {
            LineDown(doc, pane, viewHeight, &newFirst);
        } else {
            LineUp(doc, pane, range, viewHeight, &newFirst);
        }
    } else if (amount < 0 || doc->scrollHint == 1) {
        PageUp(doc, pane, range, viewHeight, &newFirst);
    } else {
        PageDown(doc, pane, viewHeight, &newFirst);
    }
    doc->scrollHint = 0;
    // The helper has already moved partialOffset and repaired the cache, or there was nowhere to
    // go. Going on would reach TrashDraft, which sets the offset back to 0.
    if (newFirst < 0 && unit != kScrollToCp) {
        return;
    }
    // Keeps the last line in view: in a range ending at 1000, a target of 999 or more becomes the
    // start of the line holding 999.
    if (newFirst >= range.end - 1) {
        newFirst = DraftLineStart(doc, pane, range.end - 1, kLineStartOfCp);
    }
    if (newFirst < 0 || newFirst == pane->firstVisibleCp) {
        return;
    }
    newFirst = TopOfRangeAsStart(doc, pane, range.start, newFirst);
    if (newFirst > pane->firstVisibleCp && KeepLinesFrom(pane, newFirst)) {
        NoteNewScrollPosition(doc, pane);
        return;
    }
    // TrashDraft reports the position while firstVisibleCp still has its old value, so it is
    // reported again once the new one is set.
    TrashDraft(doc, pane, false);
    pane->firstVisibleCp = newFirst;
    pane->partialOffset = 0;
    NoteNewScrollPosition(doc, pane);
}
