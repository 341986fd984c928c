/*
 * Creates, looks up and frees a document's panes, at most two, and works out which text each one
 * covers. CurrentPane makes a pane on demand: SetupPane claims the next slot and InitPane fills
 * it, fixing the range before the caret and the caret before its insertion properties. Slots in
 * use stay packed from 0, with paneCount and currentPane as the shared state. A pane owns its
 * lines cache, so the cache must be deleted before the pane is cleared.
 */
#include "text/model/panes.h"

#include "foundation/collections/kl_array_cp.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/properties.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Stand-by for when no pane can be set up. It is shared by all documents and rebuilt on each such
// call, so its contents don't last.
PaneRecord g_failsafePane = {};

constexpr float kInitialInset = 12.0f;

void ClearPane(PaneRecord* pane) {
    std::memset(pane, 0, sizeof *pane);
}

}  // namespace

// Null only for a null document. An override wins over the pane array, and a stale index falls
// back to pane 0.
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
    // The slot is counted and made current before InitPane runs, so a CurrentPane call made
    // meanwhile finds this pane, unless an override is set, instead of starting another set-up.
    // Failure undoes both.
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
    // Overwrites the lines pointer without deleting it, so the caller must free an old cache
    // first.
    ClearPane(pane);
    pane->view = view;
    pane->zoom = 1.0f;
    pane->displayMode = 1;
    pane->paraCacheStart = kNoCp;
    pane->paraCacheEnd = kNoCp;
    // Must precede GetPaneRange: the cleared value 0 would select the first chapter, not the whole
    // text.
    pane->chapterIndex = kNoIndex;
    pane->savedInsertionCp = kNoCp;
    DocRange range;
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
    SetInsertionPropsFromText(doc, pane);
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
        // The bytes move down, and ownership of lines with them; the old slot is then cleared, not
        // freed, or the cache would be deleted twice. One move is enough with two panes at most.
        std::memcpy(&doc->panes[paneIndex], &doc->panes[paneIndex + 1], sizeof(PaneRecord));
        ClearPane(&doc->panes[paneIndex + 1]);
    } else {
        --doc->currentPane;  // from 0 it wraps; CurrentPane resets it
    }
}

void FreeAllPanes(DocRecord* doc) {
    // Going from last to first means no pane has to be moved down.
    for (int64_t i = int64_t(doc->paneCount) - 1; i >= 0; --i) {
        FreePane(doc, i);
    }
    doc->currentPane = 0;
    doc->paneCount = 0;
}

int32_t FirstVisibleCp(DocRecord* doc) {
    const PaneRecord* pane = CurrentPane(doc);
    if (pane->allTextVisible || pane->displayMode == 3 || pane->displayMode == 6) {
        return 0;
    }
    PaneRecord scratch;
    ClearPane(&scratch);
    scratch.displayMode = 1;
    return FirstVisibleCpInPara(doc, &scratch, 0);
}

// A chapter runs to the start of the next: with starts 0, 40 and 90, index 1 gives [40, 90).
// Without a valid chapter, or during a whole-document scan, the range is the entire text.
void GetPaneRange(DocRecord* doc, const PaneRecord* pane, DocRange* out) {
    out->doc = doc;
    out->start = 0;
    out->end = doc->totalLength;
    if (!pane || doc->stateFlags[kStateWholeDocScan] || !doc->chapterCps ||
        pane->chapterIndex >= uint32_t(doc->chapterCps->count())) {
        return;
    }
    out->start = doc->chapterCps->cpAtIndex(pane->chapterIndex);
    out->end = doc->chapterCps->cpAtIndex(pane->chapterIndex + 1);
}

void GetScanRange(DocRecord* doc, bool wholePane, DocRange* out) {
    const PaneRecord* pane = CurrentPane(doc);
    GetPaneRange(doc, pane, out);
    if (!wholePane && pane->selection.cellAnchor == kNoIndex) {
        // Scans from the selection's end, held inside the pane: for [40, 90) and an end of 120 the
        // range is empty at 90.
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
    // An out-of-range zoom becomes 1.0, not the nearest limit: 5.0 gives 1.0, while 4.0 is kept.
    // NaN also gives 1.0.
    return std::isfinite(zoom) && zoom >= 0.5 && zoom <= 4.0 ? zoom : 1.0;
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
    // where there is none to continue.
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
    // The turn limit ends a probe that stands still or goes back and forth, as a note at the
    // paragraph's start can cause.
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
            // The first step goes back, later ones forward. With styled links at [6, 10) and [10,
            // 14) and the caret at 14, the probe goes 13, 9, 10, 14, if VisibleCpCore shifts none
            // of these.
            forward = moved;
            probe = forward ? knot.range.end : knot.range.start - 1;
        } else {
            break;
        }
        moved = true;
        probe = VisibleCpCore(doc, pane, probe, forward, false);
    }
    // The loop may leave the probe out of bounds. std::clamp needs ordered limits, hence the min
    // for when lower lies past upper.
    probe = std::clamp(probe, std::min(lower, upper), upper);
    PropsRecord props;
    FetchCharProps(doc, probe, nullptr, &props);
    StyleRecord style;
    if (props.character.style != 0 && GetStyleRecord(doc, props.character.style, &style) &&
        style.bin == kLinkStyleId) {
        SetDefaultProperties(doc, kCharKind, &props);
    }
    pane->selection.insertionProps = props.character;
}
