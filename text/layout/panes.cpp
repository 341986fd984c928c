/*
 * Manages the panes stored inside a document record, two at most: creating, finding and freeing
 * them, and marking their cached lines after a change. CurrentPane is the usual way in and sets up
 * a first pane without a view when there is none. SetupPane claims a slot and InitPane fills it,
 * ending with the properties that typing at the caret will take. A pane owns its lines array
 * through a raw pointer, so clearing a pane must follow either deleting that array or moving it
 * elsewhere.
 */
#include "text/layout/panes.h"

#include "foundation/kl_array_cp.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/properties.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ViewWidthHook g_viewBoundsWidth = nullptr;

namespace {

PaneRecord g_failsafePane = {};

constexpr float kInitialInset = 12.0f;

// Releases nothing, so lines must be deleted or handed over first. This and the memcpy in FreePane
// need PaneRecord to stay trivially copyable.
void ClearPane(PaneRecord* pane) {
    std::memset(pane, 0, sizeof *pane);
}

LineCacheEntry LineAt(const KLArrayCP* lines, int64_t index) {
    LineCacheEntry entry;
    lines->cpGetEntry(&entry, index);
    return entry;
}

bool IsParagraphBoundary(char16_t c) {
    return c == kParaMark || c == u'\n' || c == 0x000B || c == 0x000C;
}

void InvalPane(PaneRecord* pane, int32_t scanStart, int32_t end) {
    KLArrayCP* lines = pane->lines;
    const int64_t count = lines ? lines->count() : 0;
    if (!pane->view || count == 0 || lines->cpAtIndex(0) > end) {
        return;
    }
    const int64_t hi = std::min<int64_t>(count, 1 + SafeIndexOfCp(lines, end + 1, true));
    if (lines->cpAtIndex(hi) < scanStart) {
        return;
    }
    int64_t lo = SafeIndexOfCp(lines, scanStart, false);
    if (lo >= count) {
        return;
    }
    if (lo > 0 && lines->cpAtIndex(lo) + LineAt(lines, lo - 1).lookAhead > scanStart) {
        --lo;
    }
    for (int64_t i = lo; i < hi; ++i) {
        MarkNeedsLayout(lines, i);
    }
}

}  // namespace

// Written as a byte: cached lines follow a 4-byte position, so the entry
// itself is not aligned for its doubles.
void MarkNeedsLayout(KLArrayCP* lines, int64_t index) {
    auto* entry = static_cast<uint8_t*>(lines->entryAtIndex(index));
    entry[offsetof(LineCacheEntry, needsLayout)] = 1;
}

// Null only for a null document. An override wins over the document's own panes, and a stale
// currentPane is reset to 0. If no pane can be set up, a static pane shared by all documents is
// rebuilt, so its earlier contents last only until the next such call.
PaneRecord* CurrentPane(DocRecord* doc) {
    if (!doc) {
        return nullptr;
    }
    if (doc->paneOverride) {
        return doc->paneOverride;
    }
    if (doc->paneCount == 0) {
        doc->currentPane = 0;
        if (SetupPane(doc, nullptr)) {
            return &doc->panes[0];
        }
        // InitPane clears the record, so the array from the previous use has to go first.
        delete g_failsafePane.lines;
        ClearPane(&g_failsafePane);
        InitPane(doc, &g_failsafePane, nullptr);
        return &g_failsafePane;
    }
    if (doc->currentPane >= doc->paneCount) {
        doc->currentPane = 0;
    }
    return &doc->panes[doc->currentPane];
}

bool SetupPane(DocRecord* doc, LXDraftView* view) {
    if (doc->paneCount >= 2) {
        return false;
    }
    const uint32_t savedCurrent = doc->currentPane;
    const uint32_t index = doc->paneCount;
    // The slot is made current and counted before InitPane runs, so that a CurrentPane call during
    // it finds this pane instead of starting another set-up. A failure undoes both.
    doc->currentPane = index;
    ClearPane(&doc->panes[index]);
    ++doc->paneCount;
    if (!InitPane(doc, &doc->panes[index], view)) {
        ClearPane(&doc->panes[index]);
        --doc->paneCount;
        doc->currentPane = savedCurrent;
        return false;
    }
    return true;
}

bool InitPane(DocRecord* doc, PaneRecord* pane, LXDraftView* view) {
    if (!pane) {
        return false;
    }
    ClearPane(pane);
    pane->view = view;
    pane->zoom = 1.0f;
    pane->displayMode = 1;
    pane->paraCacheStart = kNoCp;
    pane->paraCacheEnd = kNoCp;
    pane->chapterIndex = kNoIndex;
    pane->savedInsertionCp = kNoCp;
    DocRange range;
    // Reads chapterIndex, which therefore has to be set above.
    GetPaneRange(doc, pane, &range);
    pane->firstVisibleCp = range.start;
    const int32_t first = VisibleCpCore(doc, pane, range.start, true, true);
    pane->selection.start = first;
    pane->selection.end = first;
    pane->lines =
        KLArrayCP::create(sizeof(LineCacheEntry), 50, range.end, KLArrayCP::kFirstOfEqualCps).release();
    if (!pane->lines) {
        return false;
    }
    pane->selection.cellAnchor = kNoIndex;
    pane->selection.firstCell = kNoIndex;
    pane->selection.lastCell = kNoIndex;
    pane->selection.goalX = -1.0f;
    pane->selection.caretX = -1.0f;
    // Needs the collapsed selection set above: it returns early for a non-empty one and takes the
    // caret from it.
    SetInsertionPropsFromText(doc, pane);
    // Emptied again because the call above hands this pane to FetchParaProps; bounds left by that
    // do not survive set-up.
    pane->paraCacheStart = kNoCp;
    pane->paraCacheEnd = kNoCp;
    pane->textInset = kInitialInset;
    return true;
}

void FreePane(DocRecord* doc, int64_t paneIndex) {
    if (paneIndex < 0 || paneIndex >= int64_t(doc->paneCount)) {
        return;
    }
    delete doc->panes[paneIndex].lines;
    ClearPane(&doc->panes[paneIndex]);
    --doc->paneCount;
    if (paneIndex < int64_t(doc->paneCount)) {
        // Moves the second pane down together with its lines pointer, which is why the old slot is
        // then cleared without a delete.
        std::memcpy(&doc->panes[paneIndex], &doc->panes[paneIndex + 1], sizeof(PaneRecord));
        ClearPane(&doc->panes[paneIndex + 1]);
    } else {
        --doc->currentPane;  // from 0 it wraps; CurrentPane resets it
    }
}

void FreeAllPanes(DocRecord* doc) {
    // Going from the last pane down means no pane has to be moved.
    for (int64_t i = int64_t(doc->paneCount) - 1; i >= 0; --i) {
        FreePane(doc, i);
    }
    doc->currentPane = 0;
    doc->paneCount = 0;
}

void InvalText(const DocRange* change, bool toParagraphStart) {
    DocRecord* doc = change->doc;
    if (!doc || !doc->viewService || doc->paneCount == 0) {
        return;
    }
    int32_t scanStart = std::max(change->start - 1, 0);
    if (toParagraphStart) {
        scanStart = std::clamp(change->start, 0, doc->totalLength);
        while (scanStart > 0 && !IsParagraphBoundary(CharacterAt(doc, scanStart - 1))) {
            --scanStart;
        }
    }
    for (uint32_t i = 0; i < doc->paneCount && i < 2; ++i) {
        InvalPane(&doc->panes[i], scanStart, change->end);
    }
}

// A cp before the first line gives 0. One at or past maxCp gives count or 0 as the caller chooses,
// so 0 does not prove that the first line holds cp. For lines at 0, 40 and 90, cp 40 gives 1.
uint32_t SafeIndexOfCp(const KLArrayCP* lines, int32_t cp, bool countWhenAfter) {
    const int64_t count = lines ? lines->count() : 0;
    if (count == 0 || cp < lines->cpAtIndex(0)) {
        return 0;
    }
    if (cp >= lines->maxCp()) {
        return countWhenAfter ? uint32_t(count) : 0;
    }
    int64_t index = 0;
    while (index + 1 < count && lines->cpAtIndex(index + 1) <= cp) {
        ++index;
    }
    return uint32_t(index);
}

int32_t FirstVisibleCp(DocRecord* doc) {
    const PaneRecord* pane = CurrentPane(doc);
    if (pane->allTextVisible || pane->displayMode == 3 || pane->displayMode == 6) {
        return 0;
    }
    // A blank pane in display mode 1 keeps the current pane's selection and caches out of the
    // answer.
    PaneRecord scratch;
    ClearPane(&scratch);
    scratch.displayMode = 1;
    return FirstVisibleCpInPara(doc, &scratch, 0);
}

void GetPaneRange(DocRecord* doc, const PaneRecord* pane, DocRange* out) {
    out->doc = doc;
    out->start = 0;
    out->end = doc->totalLength;
    if (!pane || doc->stateFlags[kStateWholeDocScan] || !doc->chapterCps ||
        pane->chapterIndex >= uint32_t(doc->chapterCps->count())) {
        return;
    }
    out->start = doc->chapterCps->cpAtIndex(pane->chapterIndex);
    // The entry after a chapter's start is its end, so the array must also answer for the index
    // after the last chapter.
    out->end = doc->chapterCps->cpAtIndex(pane->chapterIndex + 1);
}

void GetScanRange(DocRecord* doc, bool wholePane, DocRange* out) {
    const PaneRecord* pane = CurrentPane(doc);
    GetPaneRange(doc, pane, out);
    // A cell selection keeps the full range; otherwise the scan starts at the selection's end,
    // held inside the pane.
    if (!wholePane && pane->selection.cellAnchor == kNoIndex) {
        out->start = std::clamp(pane->selection.end, out->start, out->end);
    }
}

DocRange PaneRangeOf(DocRecord* doc, const PaneRecord* pane) {
    DocRange range;
    GetPaneRange(doc, pane, &range);
    return range;
}

double PaneZoom(const PaneRecord* pane) {
    return SanitizedZoom(pane->zoom);
}

double SanitizedZoom(double zoom) {
    // Out-of-range values become 1.0 rather than the nearest limit: 5.0 gives 1.0, as does NaN.
    // DraftWidth can thus divide by the result.
    return std::isfinite(zoom) && zoom >= 0.5 && zoom <= 4.0 ? zoom : 1.0;
}

int32_t DraftWidth(DocRecord* doc, PaneRecord* pane) {
    if (!pane) {
        pane = CurrentPane(doc);
    }
    const DocProps& props = doc->docProps;
    if (props.ignoreMargins) {
        const double bounds = pane->view && g_viewBoundsWidth ? g_viewBoundsWidth(pane->view) : 0.0;
        const double zoom = SanitizedZoom(pane->zoom);
        // The inset shrinks as zoom grows: bounds 612 with inset 12 leave 588 at zoom 1 and 600 at
        // zoom 2. Without a view, bounds are 0 and the result is negative.
        return int32_t((bounds - 2.0 * pane->textInset / zoom) * 12700.0);
    }
    return int32_t(double(doc->paperWidth) * 12700.0) - props.leftMargin - props.rightMargin;
}

void SetInsertionPropsFromText(DocRecord* doc, PaneRecord* pane) {
    if (pane->selection.start != pane->selection.end) {
        return;
    }
    const int32_t caret = pane->selection.start;
    DocRange para;
    FetchParaProps(doc, pane, caret, &para, nullptr);
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    // Typing continues the character before the caret, except at the paragraph's first visible cp,
    // where the one at the caret is used.
    int32_t probe = caret == FirstVisibleCpInPara(doc, pane, para.start) ? caret : caret - 1;
    int32_t lower = paneRange.start;
    if (pane->displayMode < 2) {
        const int32_t limit = KnotLimitCp(doc, 0);
        lower = limit == kNoCp ? 0 : limit;
    }
    const int32_t upper = para.end - 1;
    // Typing next to a note, or right after a styled link or variable, takes
    // the properties of the text outside it.
    bool moved = false;
    // The turn limit ends the search even if a step lands on the same knot again.
    for (int turns = 0; turns < 16 && probe >= lower && probe <= upper; ++turns) {
        KnotRecord knot;
        FetchKnot(doc, probe, &knot);
        const uint32_t type = knot.entryIndex >= 0 ? knot.entry.knotType : kKnotNone;
        bool forward = false;
        if (type == kKnotNote && pane->displayMode < 2) {
            probe = knot.range.start == para.start ? para.start : knot.range.start - 1;
        } else if (type == kKnotVariable || type == kKnotLink) {
            PropsRecord inside;
            FetchCharProps(doc, probe, nullptr, &inside);
            if (inside.character.style == 0) {
                break;
            }
            // The first step goes back, later ones forward. With the caret at 20 after touching
            // styled links 5..12 and 12..20, the probe goes 19, 11, 12, 20 and ends outside both.
            forward = moved;
            probe = forward ? knot.range.end : knot.range.start - 1;
        } else {
            break;
        }
        moved = true;
        probe = VisibleCpCore(doc, pane, probe, forward, false);
    }
    // std::clamp needs ordered limits, and lower can exceed upper when the paragraph ends before
    // it.
    probe = std::clamp(probe, std::min(lower, upper), upper);
    PropsRecord props;
    FetchCharProps(doc, probe, nullptr, &props);
    StyleRecord style;
    // If the search still ended on link-styled text, the defaults are used so that new text does
    // not look like a link.
    if (props.character.style != 0 && GetStyleRecord(doc, props.character.style, &style) &&
        style.bin == kLinkStyleId) {
        SetDefaultProperties(doc, kCharKind, &props);
    }
    pane->selection.insertionProps = props.character;
}
