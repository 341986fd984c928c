/*
 * Searches the document's knot array outward from the current selection and selects the first
 * entry that passes a test. Pictures, dividers and links share one path: KnotScanner wraps the
 * test, SearchAround picks the stretches to scan, and SelectIfFound selects the result. Checkboxes
 * use the same path with a scanner that also looks at paragraphs, while broken links and bookmark
 * references walk entry indexes themselves. The process-wide FindState supplies the wrap option
 * and the knotIndex that narrows some finds.
 */
#include "text/view/knot_finds.h"

#include "foundation/collections/kl_array_cp.h"
#include "platform/base/system_beep.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/find_state.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/view/found_text.h"

#include <algorithm>
#include <functional>

namespace {

constexpr uint32_t kLinkPageVariable = 15;
constexpr uint32_t kPictureNumberVariable = 12;

using KnotTest = bool (*)(const KnotEntry& entry);
// Scans [cp, limit) forward or (limit, cp] backward for a hit.
using Scanner = std::function<bool(int32_t cp, int32_t limit, bool forward, DocRange* hit)>;

bool Stopped(const bool* stop) {
    return stop && *stop;
}

const KnotEntry& EntryAt(DocRecord* doc, int64_t index) {
    return *static_cast<const KnotEntry*>(doc->knots->entryAtIndex(index));
}

// The index of the last entry at or before cp; -1 when none.
int64_t LastEntryAtOrBefore(const KLArrayCP* knots, int32_t cp) {
    if (knots->count() == 0) {
        return -1;
    }
    if (cp >= knots->maxCp()) {
        return knots->count() - 1;
    }
    const int64_t index = knots->indexOfCpSafe(cp);
    return index == kNotFound ? -1 : index;
}

// The cp of the nearest entry that passes the test, from cp toward limit;
// backward the entry at cp itself and the first entry are never examined.
int32_t ScanKnots(DocRecord* doc, int32_t cp, int32_t limit, bool forward, const bool* stop, KnotTest test) {
    const KLArrayCP* knots = doc->knots;
    int64_t i = 0;
    if (forward) {
        i = knots->indexOfCpAfter(cp);
        if (i == kNotFound) {
            return kNoCp;
        }
    } else {
        // An entry exactly at cp is stepped over, so a backward scan sees only entries before it.
        // An index of -1 then fails inside().
        i = LastEntryAtOrBefore(knots, cp);
        if (i >= 0 && knots->cpAtIndex(i) == cp) {
            --i;
        }
    }
    // The limit is exclusive forward and inclusive backward: between 10 and 50, a forward scan
    // ignores an entry at 50, while a backward scan still takes one at 10.
    const auto inside = [&](int64_t index) {
        return forward ? index < knots->count() && knots->cpAtIndex(index) < limit
                       : index > 0 && knots->cpAtIndex(index) >= limit;
    };
    // A stopped scan returns kNoCp, just like one that ran out of entries.
    for (; inside(i) && !Stopped(stop); i += forward ? 1 : -1) {
        const int32_t at = knots->cpAtIndex(i);
        if (test(EntryAt(doc, i)) && MaySearchAtCp(doc, at)) {
            return at;
        }
    }
    return kNoCp;
}

// While knotIndex is 0 only picture entries with value 0 pass; any other knotIndex lets all
// pictures through.
bool IsPictureKnot(const KnotEntry& entry) {
    return entry.knotType == kKnotPicture && (FindState::shared().knotIndex != 0 || entry.value == 0);
}

bool IsDividerKnot(const KnotEntry& entry) {
    return entry.knotType == kKnotDivider;
}

bool IsCheckboxKnot(const KnotEntry& entry) {
    return entry.knotType == kKnotCheckbox;
}

// Of a link's kinks only the beginning passes, so a link is not found again at its end.
bool IsLinkKnot(const KnotEntry& entry) {
    if (entry.knotType == kKnotVariable) {
        return entry.value == kLinkVariable || entry.value == kLinkPageVariable;
    }
    return entry.knotType == kKnotLink && entry.kinkType == kKinkBegin;
}

// A scanner of single-cp hits of one kind of knot; links hit whole.
Scanner KnotScanner(DocRecord* doc, const bool* stop, KnotTest test) {
    return [doc, stop, test](int32_t cp, int32_t limit, bool forward, DocRange* hit) {
        const int32_t at = ScanKnots(doc, cp, limit, forward, stop, test);
        if (at == kNoCp) {
            return false;
        }
        *hit = DocRange{doc, at, at + 1};
        // A link that starts at the hit replaces the single-cp range: a link over 40 to 55 is
        // selected whole, while a hit at 40 without one selects 40 to 41.
        KnotRecord link;
        FetchKnot(doc, at, &link, kKnotLink);
        if (link.entryIndex >= 0 && link.range.start == at) {
            *hit = link.range;
        }
        return true;
    };
}

// From the top, after the selection (then, wrapping, before it), or before
// the selection (then, wrapping, after it) within the range.
bool SearchAround(DocRecord* doc, const DocRange& range, bool forward, bool fromStart, const bool* stop,
                  const Scanner& scan, DocRange* hit) {
    const SelectionRecord& selection = CurrentPane(doc)->selection;
    const bool wrap = FindState::shared().findOptions & kFindWrap;
    // fromStart overrides both direction and wrap, and scans to the document's end rather than to
    // range.end.
    if (fromStart) {
        return scan(range.start, doc->totalLength, true, hit);
    }
    // With range 0 to 100 and selection 40 to 50, forward scans 50 to 100 and then, wrapping, 0 to
    // 40; backward scans 40 down to 0, then 100 down to 50. A set stop flag keeps the second scan
    // from starting.
    if (forward) {
        return scan(selection.end, range.end, true, hit) ||
               (wrap && !Stopped(stop) && scan(range.start, selection.start, true, hit));
    }
    return scan(selection.start, range.start, false, hit) ||
           (wrap && !Stopped(stop) && scan(range.end, selection.end, false, hit));
}

// hit has to stay a reference: callers fill the same variable through SearchAround in the first
// argument, and a copy could be taken before the search has written it.
bool SelectIfFound(bool found, const DocRange& hit) {
    if (found) {
        SelectFoundText(hit);
    }
    return found;
}

bool ParaHasCheckbox(DocRecord* doc, PaneRecord* pane, const DocRange& para, const PropsRecord& props) {
    const uint32_t level = ListLevelOfStyle(doc, props.para.style);
    KnotRecord list;
    ListProps listProps;
    // Within a list, the paragraph counts when ListEntryMarker gives no marker for its level,
    // passed counting from 0. At level 0 or without a list, the prefix decides.
    if (level > 0 && FetchList(doc, para.start, &list, &listProps)) {
        return !ListEntryMarker(doc, pane, nullptr, para.start, list.range.start, level - 1, listProps);
    }
    return props.para.prefix[0] == 1 && props.para.prefix[1] == 1;
}

// The nearest paragraph that shows a checkbox, not beyond bound; false when
// none.
bool NearestCheckboxParagraph(DocRecord* doc, int32_t cp, int32_t bound, bool forward, const bool* stop,
                              DocRange* out) {
    PaneRecord* pane = CurrentPane(doc);
    DocRange para;
    PropsRecord props;
    FetchParaProps(doc, pane, cp, &para, nullptr);
    // A cp past the first visible cp has left the paragraph's start behind. For a paragraph 100 to
    // 140 visible from 100, cp 120 starts forward at 140 and backward at 100; cp 100 starts
    // forward at 100 and backward at 99.
    const bool afterFirst = cp > FirstVisibleCpInPara(doc, pane, para.start);
    int32_t p = forward ? (afterFirst ? para.end : para.start) : (afterFirst ? para.start : para.start - 1);
    while (!Stopped(stop) && (forward ? p < bound : p > bound && p >= 0)) {
        FetchParaProps(doc, pane, p, &para, &props);
        if (forward ? para.start >= bound : para.start <= bound) {
            return false;
        }
        if (ParaHasCheckbox(doc, pane, para, props)) {
            *out = para;
            return true;
        }
        // Moving at least one cp keeps the loop from standing still on a paragraph whose range
        // does not advance p.
        p = forward ? std::max(para.end, p + 1) : std::min(para.start - 1, p - 1);
    }
    return false;
}

// The nearer of the nearest checkbox knot and the nearest paragraph that
// shows a checkbox.
bool FindCheckboxInText(DocRecord* doc, int32_t cp, int32_t limit, bool forward, DocRange* hit,
                        const bool* stop) {
    // The knot comes first because its cp bounds the paragraph search, so a paragraph found is the
    // nearer hit. Forward from 50 with a knot at 80, a paragraph starting at 60 wins, but one
    // starting at 80 leaves the hit to the knot.
    const int32_t knot = ScanKnots(doc, cp, limit, forward, stop, IsCheckboxKnot);
    const int32_t paraBound = knot != kNoCp ? knot : (forward ? limit - 1 : limit);
    DocRange para;
    if (NearestCheckboxParagraph(doc, cp, paraBound, forward, stop, &para)) {
        *hit = para;
        return true;
    }
    if (knot == kNoCp) {
        return false;
    }
    *hit = DocRange{doc, knot, knot + 1};
    return true;
}

bool IsBrokenLinkKnot(DocRecord* doc, const KnotEntry& entry) {
    if (entry.knotType != kKnotVariable) {
        return false;
    }
    switch (entry.value) {
        case kBookRefVariable:
        case kLinkVariable:
        case 11:  // bookmark page
        case 14:  // bookmark reference with page
        case kLinkPageVariable:
            return BookmarkIndexForGuidIndex(doc, entry.value2) == kNoIndex;
        default:
            return false;
    }
}

}  // namespace

bool FindPicture(DocRecord* doc, bool forward, bool fromStart, const bool* stop) {
    const PaneRecord* pane = CurrentPane(doc);
    // With a cellAnchor set in the selection, pictures are searched only when knotIndex is 1.
    if (pane->selection.cellAnchor != kNoIndex && FindState::shared().knotIndex != 1) {
        return false;
    }
    DocRange range;
    GetPaneRange(doc, pane, &range);
    DocRange hit{};
    return SelectIfFound(
        SearchAround(doc, range, forward, fromStart, stop, KnotScanner(doc, stop, IsPictureKnot), &hit), hit);
}

bool FindDivider(DocRecord* doc, bool forward, bool fromStart, const bool* stop) {
    DocRange range;
    GetPaneRange(doc, CurrentPane(doc), &range);
    DocRange hit{};
    return SelectIfFound(
        SearchAround(doc, range, forward, fromStart, stop, KnotScanner(doc, stop, IsDividerKnot), &hit), hit);
}

bool FindLink(DocRecord* doc, bool forward, bool fromStart, const bool* stop) {
    const DocRange all{doc, 0, doc->totalLength};
    DocRange hit{};
    return SelectIfFound(
        SearchAround(doc, all, forward, fromStart, stop, KnotScanner(doc, stop, IsLinkKnot), &hit), hit);
}

bool FindCheckbox(DocRecord* doc, bool forward, bool fromStart, const bool* stop) {
    const DocRange all{doc, 0, doc->totalLength};
    const Scanner scan = [doc, stop](int32_t cp, int32_t limit, bool ahead, DocRange* hit) {
        return FindCheckboxInText(doc, cp, limit, ahead, hit, stop);
    };
    DocRange hit{};
    return SelectIfFound(SearchAround(doc, all, forward, fromStart, stop, scan, &hit), hit);
}

bool FindBrokenLink(DocRecord* doc, bool forward, bool fromStart) {
    FindState::shared().findType = kFindBrokenLinks;
    const KLArrayCP* knots = doc->knots;
    const int64_t first = knots->indexOfCpAfter(1);
    const int64_t last = LastEntryAtOrBefore(knots, doc->totalLength - 1);
    if (first == kNotFound || last < first) {
        SystemBeep();
        return false;
    }
    const SelectionRecord& selection = CurrentPane(doc)->selection;
    int64_t i = first;
    if (!fromStart) {
        // With no entry ahead, i becomes last + 1, or falls below first going backward; the loop
        // treats both as having run off the end.
        const int64_t after = knots->indexOfCpAfter(selection.end);
        i = forward ? (after == kNotFound ? last + 1 : after)
                    : LastEntryAtOrBefore(knots, selection.start - 1);
    } else {
        forward = true;
    }
    const bool wrap = FindState::shared().findOptions & kFindWrap;
    // The step count lets a wrapping walk visit each index once. With first 2, last 6 and a
    // forward start at 5, it visits 5, 6, 2, 3, 4 and stops.
    for (int64_t steps = 0; steps <= last - first; ++steps, i += forward ? 1 : -1) {
        if (i > last || i < first) {
            if (!wrap) {
                break;
            }
            i = forward ? first : last;
        }
        if (IsBrokenLinkKnot(doc, EntryAt(doc, i))) {
            const int32_t at = knots->cpAtIndex(i);
            SelectFoundText(DocRange{doc, at, at + 1});
            return true;
        }
    }
    SystemBeep();
    return false;
}

bool FindBookmarkReference(DocRecord* doc, bool fromStart) {
    const FindState& state = FindState::shared();
    if (state.knotIndex != 0) {
        return false;
    }
    DocRange scan;
    GetScanRange(doc, fromStart, &scan);
    const KLArrayCP* knots = doc->knots;
    const auto matches = [doc, knots](int64_t i) {
        const KnotEntry& entry = EntryAt(doc, i);
        return entry.knotType == kKnotVariable && entry.value != kPictureNumberVariable &&
               BookmarkIndexForGuidIndex(doc, entry.value2) == 0 && MaySearchAtCp(doc, knots->cpAtIndex(i));
    };
    const int64_t start = knots->indexOfCpAfter(scan.start);
    const bool wrap = state.findOptions & kFindWrap;
    // With no entry after the scan start, the first turn is empty. With wrap, a second turn runs
    // from entry 0 through the whole array, which also reaches the entries before the start.
    for (int64_t i = start == kNotFound ? knots->count() : start, turns = 0; turns < (wrap ? 2 : 1);
         ++turns) {
        for (; i < knots->count(); ++i) {
            if (matches(i)) {
                const int32_t at = knots->cpAtIndex(i);
                SelectFoundText(DocRange{doc, at, at + 1});
                return true;
            }
        }
        i = 0;
    }
    return false;
}
