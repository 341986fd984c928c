/*
 * Answers questions about the knots of a document from its sorted array of kinks: which knot
 * encloses a cp, where it ends, what encloses it, and which of its parts a pane shows. FetchKnot
 * is the base; it rebuilds a knot's full record by matching begin and end kinks on both sides of a
 * cp, and FindOuterKnot climbs one level from a knot's range. The visibility functions combine
 * these two with the pane's display mode and flags to move a cp to a visible place. NextEditRange
 * uses the same answers to cut a range into pieces, advancing the range's start on each successful
 * call.
 */
#include "text/model/knots.h"

#include "foundation/collections/kl_array_cp.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/model/text_store.h"

#include <algorithm>
#include <cstring>

namespace {

// Indexed directly by KnotType, so the rows must stay in the order of the enum. Row 0 doubles as
// the answer for types beyond the table.
constexpr KnotDesc kKnotDescs[kKnotTypeCount] = {
    {0, 0, 0, {0, 0}, 0, 0, 0},                 // none
    {kPointClass, 2, 12, {0, 0}, 0, 0, 1},      // autonum
    {kRangeClass, 1, 0, {0, 0}, 0, 0, 3},       // bookmark
    {kRangeClass, 1, 12, {1, 1}, 1, 1, 8},      // chapter
    {kPointClass, 2, 1, {0, 0}, 0, 0, 1},       // checkbox
    {kPointClass, 2, 2, {1, 0}, 0, 1, 1},       // divider
    {kRangeClass, 2, 4, {0, 0}, 0, 0, 3},       // link
    {kRangeClass, 2, 5, {1, 1}, 0, 1, 2},       // list
    {kRangeClass, 2, 6, {0, 1}, 1, 1, 3},       // note
    {kPointClass, 2, 12, {0, 0}, 0, 0, 1},      // pic
    {kRangeClass, 2, 12, {1, 1}, 0, 1, 2},      // short
    {kTableLikeClass, 2, 12, {1, 0}, 0, 1, 2},  // table
    {kTableLikeClass, 2, 12, {1, 0}, 1, 1, 0},  // row
    {kRangeClass, 2, 12, {0, 0}, 0, 0, 2},      // tag
    {kRangeClass, 2, 9, {1, 1}, 0, 1, 2},       // toc
    {kRangeClass, 2, 10, {0, 0}, 0, 0, 2},      // toce
    {kPointClass, 2, 11, {0, 0}, 0, 0, 1},      // var
};

// KnotEntry does not hold its own position, so the walks carry the cp beside a copy of the entry.
struct Kink {
    int32_t cp;
    KnotEntry entry;
};

// The index is not checked here; callers pass one between 0 and count - 1.
Kink KinkAt(const DocRecord* doc, int64_t index) {
    Kink kink;
    kink.cp = doc->knots->cpGetEntry(&kink.entry, index);
    return kink;
}

// This is the "no knot" state that callers test through entryIndex. The document stays set even
// then, so the empty range still names its document.
void ClearKnot(KnotRecord* out, DocRecord* doc) {
    std::memset(out, 0, sizeof *out);
    out->range.doc = doc;
    out->entryIndex = -1;
}

// The entry at or before cp; -1 when there is none.
int64_t EntryAtOrBefore(const DocRecord* doc, int32_t cp) {
    // With entries at 5 and 9, cp 7 gives index 0 and cp 3 gives -1. The clamp keeps the result on
    // an existing entry for a cp beyond the last kink.
    const int64_t count = doc->knots->count();
    if (count == 0 || cp < doc->knots->cpAtIndex(0)) {
        return -1;
    }
    return std::min(doc->knots->indexOfCp(cp), count - 1);
}

// A kink that must sit at nesting level 0 of the knot being assembled.
bool AddKink(KnotRecord* out, int32_t cp) {
    // A knot with more than kMaxKinks kinks does not fit the record; FetchKnot then reports no
    // knot rather than a truncated one.
    if (out->kinkCount >= uint32_t(kMaxKinks)) {
        return false;
    }
    out->kinkCps[out->kinkCount++] = cp;
    return true;
}

bool IsMark(char16_t c) {
    return c == kBeginMark || c == kParaMark;
}

bool InBookmarkModes(const DocRecord* doc, int32_t displayMode) {
    return displayMode >= 1 && displayMode <= 3 && doc->kind != kHelpDoc;
}

// The part of the knot between the kinks around cp: [kink, next kink), the
// end kink's part [end kink, limit).
DocRange PartAround(const KnotRecord* knot, int32_t cp) {
    // With kinks at 10, 14 and 20, cp 15 gives [14, 20) and cp 20 gives [20, 21), because
    // range.end is the last kink's cp + 1.
    uint32_t i = 0;
    while (i + 1 < knot->kinkCount && knot->kinkCps[i + 1] <= cp) {
        ++i;
    }
    const int32_t end = i + 1 < knot->kinkCount ? knot->kinkCps[i + 1] : knot->range.end;
    return DocRange{knot->range.doc, knot->kinkCps[i], end};
}

// These are the types CpIsWithinKnot looks for through enclosing knots. Bookmark, link, tag and
// toce are range class too, but for them the innermost knot alone decides.
bool IsRangeKnotType(uint32_t type) {
    return type == kKnotChapter || type == kKnotList || type == kKnotNote || type == kKnotShort ||
           type == kKnotToc;
}

// The knot that begins at the range's start.
void OuterKnotOf(DocRecord* doc, const DocRange& outer, KnotRecord* out) {
    FetchKnot(doc, outer.start, out);
}

}  // namespace

const KnotDesc& KnotDescFor(uint32_t knotType) {
    return kKnotDescs[knotType < kKnotTypeCount ? knotType : 0];
}

// A single kink takes the default branch and so stands on endMark: a divider's on U+0001, a
// checkbox's on U+0000.
char16_t KinkMark(uint32_t knotType, uint32_t kinkType) {
    const KnotDesc& desc = KnotDescFor(knotType);
    switch (kinkType) {
        case kKinkBegin:
            return kBeginMark;
        case kKinkMiddle:
            return desc.middleMark;
        default:
            return desc.endMark;
    }
}

// Finds the innermost knot around cp in two walks, back to the begin kink and then forward to the
// end kink, gathering the kinks of that knot on the way. Any mismatch leaves the cleared record,
// so callers must test entryIndex before using the rest.
void FetchKnot(DocRecord* doc, int32_t cp, KnotRecord* out, uint32_t type) {
    ClearKnot(out, doc);
    const int64_t asked = EntryAtOrBefore(doc, cp);
    if (asked < 0) {
        return;
    }
    const int64_t count = doc->knots->count();
    const Kink at = KinkAt(doc, asked);
    // A point knot covers just its own mark. When the nearest single kink lies before cp it is
    // ignored, and the walk below looks for a range knot around cp.
    if (at.cp == cp && at.entry.kinkType == kKinkSingle) {
        if (type != kKnotNone && type != at.entry.knotType) {
            return;
        }
        out->range = DocRange{doc, cp, cp + 1};
        out->entry = at.entry;
        out->entryIndex = int32_t(asked);
        out->knotClass = KnotDescFor(at.entry.knotType).knotClass;
        out->kinkCount = 1;
        out->kinkCps[0] = cp;
        return;
    }
    // An end kink at cp still belongs to the knot it closes, so it must not be counted as the end
    // of a nested knot that lies before cp.
    const bool endsHere = at.cp == cp && at.entry.kinkType == kKinkEnd;
    // The knot's last level-0 kink at or before cp: the end kink at cp, or
    // the first unmatched begin or middle kink walking back.
    int64_t found = -1;
    if (endsHere) {
        found = asked;
    } else {
        int level = 0;
        // Going backward, an end kink opens a nested level and a begin kink closes it. With A
        // beginning at 0, B spanning 3 to 6 and cp 8, B's end raises the level to 1, B's begin
        // returns it to 0, and A's begin is the match.
        for (int64_t j = asked; j >= 0 && found < 0; --j) {
            const Kink kink = KinkAt(doc, j);
            if (kink.entry.kinkType == kKinkEnd) {
                // A chapter end before cp means that cp lies behind a closed chapter. No knot is
                // taken to enclose a chapter, so the search stops instead of running back through
                // earlier chapters.
                if (kink.entry.knotType == kKnotChapter) {
                    return;
                }
                ++level;
            } else if (kink.entry.kinkType == kKinkBegin) {
                if (level == 0) {
                    found = j;
                } else {
                    --level;
                }
            } else if (kink.entry.kinkType == kKinkMiddle && level == 0) {
                found = j;
            }
        }
        if (found < 0) {
            return;
        }
    }
    // The found kink may be a begin, middle or end kink. Its type is what the knot's other kinks
    // must match.
    const uint32_t knotType = KinkAt(doc, found).entry.knotType;
    // Backward from the found kink to the begin kink, collecting level-0 kinks.
    int32_t backward[kMaxKinks];
    int backwardCount = 0;
    int64_t begin = -1;
    {
        int level = 0;
        for (int64_t j = found; j >= 0; --j) {
            const Kink kink = KinkAt(doc, j);
            // The found kink is exempt from level counting; when it is the end kink at cp,
            // counting it would make the knot look nested inside itself.
            const bool mine = j == found;
            if (!mine && kink.entry.kinkType == kKinkEnd) {
                ++level;
                continue;
            }
            if (!mine && kink.entry.kinkType == kKinkBegin && level > 0) {
                --level;
                continue;
            }
            if (kink.entry.kinkType == kKinkSingle || level > 0) {
                continue;
            }
            // A level-0 kink of another type means the kinks do not nest properly. Returning here
            // is enough, since nothing has been written to the cleared record yet.
            if (kink.entry.knotType != knotType || backwardCount >= kMaxKinks) {
                return;
            }
            backward[backwardCount++] = kink.cp;
            if (kink.entry.kinkType == kKinkBegin) {
                begin = j;
                break;
            }
        }
    }
    if (begin < 0) {
        return;
    }
    // The kinks were gathered from last to first, and PartAround and the kinkIndex search need
    // them in ascending order. The gathering loop has already kept their number within kMaxKinks.
    for (int i = backwardCount - 1; i >= 0; --i) {
        out->kinkCps[out->kinkCount++] = backward[i];
    }
    if (!endsHere) {
        int level = 0;
        bool closed = false;
        // The walk can start after asked instead of after found, because the kinks between the two
        // form complete nested knots and leave the level at 0.
        for (int64_t j = asked + 1; j < count && !closed; ++j) {
            const Kink kink = KinkAt(doc, j);
            switch (kink.entry.kinkType) {
                case kKinkBegin:
                    // A chapter beginning before the knot is closed means that the knot has no
                    // proper end. The record already holds kinks by now, so it has to be cleared
                    // again.
                    if (kink.entry.knotType == kKnotChapter) {
                        ClearKnot(out, doc);
                        return;
                    }
                    ++level;
                    break;
                case kKinkEnd:
                    if (level > 0) {
                        --level;
                        break;
                    }
                    if (kink.entry.knotType != knotType || !AddKink(out, kink.cp)) {
                        ClearKnot(out, doc);
                        return;
                    }
                    closed = true;
                    break;
                case kKinkMiddle:
                    // Middle kinks of nested knots are skipped by the level test. At level 0 the
                    // type is compared first, so a foreign kink is not added before the record is
                    // dropped.
                    if (level == 0 && (kink.entry.knotType != knotType || !AddKink(out, kink.cp))) {
                        ClearKnot(out, doc);
                        return;
                    }
                    break;
                default:
                    break;
            }
        }
        if (!closed) {
            ClearKnot(out, doc);
            return;
        }
    }
    const Kink first = KinkAt(doc, begin);
    // The filter is applied to the innermost knot and does not climb: asking for a list at a cp
    // inside a link within that list gives no knot.
    if (type != kKnotNone && type != knotType) {
        ClearKnot(out, doc);
        return;
    }
    out->range = DocRange{doc, first.cp, out->kinkCps[out->kinkCount - 1] + 1};
    out->entry = first.entry;
    out->entryIndex = int32_t(begin);
    out->knotClass = KnotDescFor(knotType).knotClass;
    // With kinks at 10, 14 and 20, cp 16 gives index 1 and cp 20 gives index 2.
    uint32_t index = 0;
    while (index + 1 < out->kinkCount && out->kinkCps[index + 1] <= cp) {
        ++index;
    }
    out->kinkIndex = index;
}

// Tests the innermost knot first and then climbs outward while the rules for the type allow it.
// outRange may be null and is written only when the answer is true.
bool CpIsWithinKnot(DocRecord* doc, int32_t cp, uint32_t type, DocRange* outRange) {
    KnotRecord knot;
    // A point knot has no inside, so cp must be exactly its mark.
    if (KnotDescFor(type).knotClass == kPointClass) {
        const int64_t index = EntryAtOrBefore(doc, cp);
        if (index < 0) {
            return false;
        }
        const Kink kink = KinkAt(doc, index);
        if (kink.cp != cp || kink.entry.knotType != type) {
            return false;
        }
        if (outRange) {
            *outRange = DocRange{doc, cp, cp + 1};
        }
        return true;
    }
    FetchKnot(doc, cp, &knot);
    const bool tableLike = type == kKnotTable || type == kKnotRow;
    // The depth bound ends the climb even if the knots array is damaged.
    for (int depth = 0; knot.entryIndex >= 0 && depth < 64; ++depth) {
        const uint32_t found = knot.entry.knotType;
        if (found == type) {
            if (outRange) {
                *outRange = knot.range;
            }
            return true;
        }
        // A chapter is treated as the outermost knot, so there is nothing further out to try.
        if (found == kKnotChapter) {
            return false;
        }
        if (tableLike) {
            // Only the innermost table-like knot counts: a row asked at a
            // table's own mark is not within a row.
            if (found == kKnotTable || (found == kKnotRow && type == kKnotRow)) {
                // A search for a table does go on from a row, because the table is found outside
                // it.
                return false;
            }
        } else if (!IsRangeKnotType(type) ||
                   (type == kKnotList && (found == kKnotTable || found == kKnotRow))) {
            // A list outside a table does not count for text inside the table's rows, so the
            // search for a list stops at the table.
            return false;
        }
        DocRange outer;
        if (!FindOuterKnot(&knot.range, &outer)) {
            return false;
        }
        OuterKnotOf(doc, outer, &knot);
    }
    return false;
}

int32_t NextKnotCp(DocRecord* doc, int32_t cp) {
    const int64_t count = doc->knots->count();
    // A negative cp is treated as the document's start.
    int64_t index = doc->knots->indexOfCpAfter(std::max(cp, 0));
    if (index == kNotFound) {
        return kNoCp;
    }
    for (; index < count; ++index) {
        const Kink kink = KinkAt(doc, index);
        // The entries are sorted, so once one lies at or beyond userLength no later one can
        // qualify.
        if (kink.cp >= doc->userLength) {
            return kNoCp;
        }
        // Middle and end kinks are passed over; the answer is a place where a knot starts.
        if (kink.entry.kinkType == kKinkBegin || kink.entry.kinkType == kKinkSingle) {
            return kink.cp;
        }
    }
    return kNoCp;
}

// Gives the cp just past the knot without building a record. It answers only for a cp on a begin
// or single kink; on a middle or end kink, or on plain text, the result is kNoCp.
int32_t KnotLimitCp(DocRecord* doc, int32_t cp) {
    const int64_t index = EntryAtOrBefore(doc, cp);
    if (index < 0) {
        return kNoCp;
    }
    const Kink at = KinkAt(doc, index);
    if (at.cp != cp) {
        return kNoCp;
    }
    if (at.entry.kinkType == kKinkSingle) {
        return cp + 1;
    }
    if (at.entry.kinkType != kKinkBegin) {
        return kNoCp;
    }
    // Knots of one type may nest (a list in a list): count them.
    int depth = 0;
    // Other types can be ignored because knots nest. For a list beginning at 2 with an inner list
    // from 5 to 8 and its own end at 12, depth goes to 1 at 5 and back to 0 at 8, so 12 matches
    // and the result is 13.
    for (int64_t j = index + 1; j < doc->knots->count(); ++j) {
        const Kink kink = KinkAt(doc, j);
        if (kink.entry.knotType != at.entry.knotType) {
            continue;
        }
        if (kink.entry.kinkType == kKinkBegin) {
            ++depth;
        } else if (kink.entry.kinkType == kKinkEnd) {
            if (depth == 0) {
                return kink.cp + 1;
            }
            --depth;
        }
    }
    return kNoCp;
}

// The range must be a knot's own range: the entry at its start is taken as that knot's first kink
// and skipped. outRange is left alone when there is no enclosing knot.
bool FindOuterKnot(const DocRange* range, DocRange* outRange) {
    DocRecord* doc = range->doc;
    const int64_t k = EntryAtOrBefore(doc, range->start);
    if (k <= 0) {
        return false;
    }
    int level = 1;
    int32_t beginCp = kNoCp;
    // Level 1 stands for the wanted outer knot. With an outer begin at 0, a sibling from 3 to 6
    // and the range starting at 8, the level runs 2, 1, 0 and stops at 0.
    for (int64_t j = k - 1; j >= 0; --j) {
        const Kink kink = KinkAt(doc, j);
        if (kink.entry.kinkType == kKinkEnd) {
            ++level;
        } else if (kink.entry.kinkType == kKinkBegin && --level == 0) {
            beginCp = kink.cp;
            break;
        }
    }
    if (beginCp == kNoCp) {
        return false;
    }
    // The range's last cp holds its last kink, so the forward walk starts behind the knot and does
    // not count its own end.
    const int64_t last = EntryAtOrBefore(doc, range->end - 1);
    level = 1;
    for (int64_t j = last + 1; j < doc->knots->count(); ++j) {
        const Kink kink = KinkAt(doc, j);
        if (kink.entry.kinkType == kKinkBegin) {
            ++level;
        } else if (kink.entry.kinkType == kKinkEnd && --level == 0) {
            *outRange = DocRange{doc, beginCp, kink.cp + 1};
            return true;
        }
    }
    return false;
}

// Unlike KinkAt, this gives the array's own entry and not a copy, so writing through it changes
// the document. A cp without a kink gives null.
KnotEntry* KinkEntryAt(DocRecord* doc, int32_t cp) {
    const int64_t index = doc->knots->indexOfCp(cp);
    if (index < 0 || index >= doc->knots->count() || doc->knots->cpAtIndex(index) != cp) {
        return nullptr;
    }
    return static_cast<KnotEntry*>(doc->knots->entryAtIndex(index));
}

void SetPropsOnKink(DocRecord* doc, int64_t entryIndex, uint32_t propsIndex) {
    if (entryIndex < 0 || entryIndex >= doc->knots->count()) {
        return;
    }
    auto* entry = static_cast<KnotEntry*>(doc->knots->entryAtIndex(entryIndex));
    // Copying bytes instead of assigning through the pointer makes no demand on the alignment of
    // the array's storage.
    std::memcpy(reinterpret_cast<uint8_t*>(entry) + offsetof(KnotEntry, propsIndex), &propsIndex,
                sizeof propsIndex);
    KnotEntry copy;
    std::memcpy(&copy, entry, sizeof copy);
    // The cached records hold a copy of the entry, including its propsIndex, which is now stale.
    // Both are emptied for either type, into a state that reads as "no knot".
    if (copy.knotType == kKnotTable || copy.knotType == kKnotRow) {
        for (KnotRecord* cache : {doc->tableKnotCache, doc->rowKnotCache}) {
            if (cache) {
                cache->range.start = kNoCp;
                cache->range.end = kNoCp;
                cache->entryIndex = -1;
            }
        }
    }
}

// Without a pane the mode is 1 with both flags off, the same default that the functions below use
// for displayMode.
PaneModeWord ModeWordOf(const PaneRecord* pane) {
    if (!pane) {
        return PaneModeWord{1, 0, 0};
    }
    return PaneModeWord{pane->displayMode, pane->allTextVisible, pane->rawKinkVisibility};
}

// Says whether the part of the knot at cp is shown, and sets outRange to the stretch that shares
// this answer. On false, NextEditRange continues at the end of that stretch, so its extent matters
// as much as the result.
bool ShouldShowKnot(const KnotRecord* knot, int32_t cp, PaneModeWord mode, DocRange* outRange) {
    *outRange = knot->range;
    if (knot->entryIndex < 0 || cp < knot->range.start || cp >= knot->range.end) {
        return false;
    }
    if (mode.allTextVisible) {
        return true;
    }
    const DocRecord* doc = knot->range.doc;
    const int32_t begin = knot->range.start;
    const bool isEndKink = knot->kinkCount > 1 && cp == knot->kinkCps[knot->kinkCount - 1];
    // With raw kinks shown, a knot is judged part by part, from one kink to the next, and its end
    // kink is the one part that is left out.
    if (mode.rawKinkVisibility) {
        if (knot->kinkCount == 1) {
            *outRange = DocRange{knot->range.doc, cp, cp + 1};
            return true;
        }
        if (isEndKink) {
            *outRange = DocRange{knot->range.doc, cp, cp + 1};
            return false;
        }
        *outRange = PartAround(knot, cp);
        return true;
    }
    switch (knot->entry.knotType) {
        case kKnotBookmark:
        case kKnotLink:
        case kKnotTag: {
            const bool allowed = knot->entry.knotType != kKnotBookmark ||
                                 (mode.displayMode >= 1 && mode.displayMode <= 4 && doc->kind != kHelpDoc);
            if (!allowed) {
                return false;
            }
            // The begin mark stands for the whole knot. For a link covering [10, 20), cp 10 gives
            // true with [10, 11) and cp 15 gives false with [11, 20).
            if (cp == begin) {
                *outRange = DocRange{knot->range.doc, begin, begin + 1};
                return true;
            }
            *outRange = DocRange{knot->range.doc, begin + 1, knot->range.end};
            return false;
        }
        case kKnotChapter:
        case kKnotShort:
            return false;
        case kKnotList:
        case kKnotToc:
        case kKnotToce: {
            // Here the outer marks are hidden and the content is shown. With a begin kink at 5 and
            // an end kink at 30, cp 5 gives false with [5, 6), cp 12 gives true with [6, 30), and
            // cp 30 gives false with [30, 31).
            const int32_t last = knot->kinkCps[knot->kinkCount - 1];
            if (cp == begin) {
                *outRange = DocRange{knot->range.doc, begin, begin + 1};
                return false;
            }
            if (cp >= last) {
                *outRange = DocRange{knot->range.doc, last, knot->range.end};
                return false;
            }
            *outRange = DocRange{knot->range.doc, begin + 1, last};
            return true;
        }
        case kKnotTable:
            *outRange = DocRange{knot->range.doc, cp, cp + 1};
            return true;
        default:
            // A knot without middle kinks is shown whole. Rows are split into parts even when they
            // have just two kinks.
            if (knot->kinkCount < 3 && knot->entry.knotType != kKnotRow) {
                return true;
            }
            *outRange = PartAround(knot, cp);
            return true;
    }
}

// When the knot is hidden, this also moves *cp out of it: to range.end going forward, or to the cp
// before its start going back, but not below 0. A visible knot leaves *cp unchanged.
bool IsKinkVisible(DocRecord* doc, PaneRecord* pane, int32_t* cp, const KnotRecord* knot, bool forward) {
    const uint32_t type = knot->entry.knotType;
    const int32_t displayMode = pane ? pane->displayMode : 1;
    bool visible = true;
    if (knot->kinkCount > 2) {
        if (type == kKnotChapter) {
            visible = false;
        } else if (type == kKnotBookmark || type == kKnotLink || type == kKnotTag) {
            visible =
                *cp == knot->range.start && (type != kKnotBookmark || InBookmarkModes(doc, displayMode));
        }
    } else {
        visible = type != kKnotTag && type != kKnotShort;
    }
    if (!visible) {
        *cp = forward ? knot->range.end : std::max(knot->range.start - 1, 0);
    }
    return visible;
}

// Walks from cp in the given direction until it reaches a place that is visible itself and lies in
// no hidden knot, and keeps the result within the pane's range.
int32_t VisibleCpCore(DocRecord* doc, PaneRecord* pane, int32_t cp, bool forward, bool retry) {
    if (pane && pane->allTextVisible) {
        return cp;
    }
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    const int32_t step = forward ? 1 : -1;
    if (pane && pane->rawKinkVisibility) {
        while (cp >= paneRange.start && cp < paneRange.end) {
            const char16_t c = CharacterAt(doc, cp);
            if (!IsMark(c)) {
                return cp;
            }
            KnotRecord knot;
            FetchKnot(doc, cp, &knot);
            // A point knot standing on U+0000 is a place to stop at. A divider's mark is U+0001,
            // so it is stepped over like the marks of range knots.
            if (c == kBeginMark && knot.kinkCount == 1 && knot.range.start == cp) {
                return cp;
            }
            cp += step;
        }
        return cp >= paneRange.end ? paneRange.end - 1 : paneRange.start;
    }
    const int32_t displayMode = pane ? pane->displayMode : 1;
    // Each turn moves cp or ends the walk; the bound only guards against a
    // damaged knots array.
    for (int turns = 0; turns < 100000 && cp >= paneRange.start && cp < paneRange.end; ++turns) {
        KnotRecord knot;
        FetchKnot(doc, cp, &knot);
        const char16_t c = CharacterAt(doc, cp);
        bool candidate = false;
        if (!IsMark(c)) {
            if (knot.entryIndex < 0) {
                return cp;
            }
            int32_t moved = cp;
            if (!IsKinkVisible(doc, pane, &moved, &knot, forward)) {
                // A hidden knot starting at 0 can leave the cp at 0 when going back. Stepping by
                // one then takes it below the pane's start, so the walk ends instead of repeating.
                cp = moved == cp ? cp + step : moved;
                continue;
            }
            candidate = true;
        } else {
            const uint32_t type = knot.entryIndex >= 0 ? knot.entry.knotType : kKnotNone;
            if (type == kKnotCheckbox || type == kKnotDivider || type == kKnotPicture ||
                type == kKnotVariable) {
                candidate = true;
            } else if ((type == kKnotBookmark && !InBookmarkModes(doc, displayMode)) ||
                       type == kKnotChapter || type == kKnotShort) {
                cp = forward ? knot.range.end : knot.range.start - 1;
                continue;
            } else if (type == kKnotLink || type == kKnotTag || type == kKnotBookmark) {
                if (cp == knot.range.start) {
                    candidate = true;
                } else {
                    // Going back, the walk lands on the begin mark, which the next turn accepts as
                    // a candidate. Going forward, it leaves the knot.
                    cp = forward ? knot.range.end : knot.range.start;
                    continue;
                }
            } else {
                cp += step;
                continue;
            }
        }
        if (candidate) {
            // The innermost knot allows this cp, but an enclosing one may still hide it, so the
            // outer knots are checked one by one. A hidden one moves cp, and the outer loop judges
            // the new place from scratch.
            DocRange around = knot.entryIndex >= 0 ? knot.range : DocRange{doc, cp, cp + 1};
            bool hidden = false;
            DocRange outer;
            while (!hidden && FindOuterKnot(&around, &outer)) {
                KnotRecord outerKnot;
                FetchKnot(doc, outer.start, &outerKnot);
                int32_t moved = cp;
                if (outerKnot.entryIndex < 0) {
                    break;
                }
                if (!IsKinkVisible(doc, pane, &moved, &outerKnot, forward)) {
                    cp = moved;
                    hidden = true;
                }
                around = outer;
            }
            if (!hidden) {
                break;
            }
        }
    }
    if (cp < paneRange.start) {
        // Going back found nothing, so a single forward search from the pane's start is tried. It
        // passes retry as false, which keeps the recursion to one level.
        return retry ? VisibleCpCore(doc, pane, paneRange.start, true, false) : paneRange.start;
    }
    if (cp >= paneRange.end) {
        return paneRange.end - 1;
    }
    return cp;
}

// Steps over the marks that open a paragraph, looking again at each new cp. With a toc mark at 4,
// a list mark at 5 and text at 6, the result is 6.
int32_t FirstVisibleCpInPara(DocRecord* doc, PaneRecord* pane, int32_t cp) {
    if (pane && pane->allTextVisible) {
        return cp;
    }
    const int32_t displayMode = pane ? pane->displayMode : 1;
    if (displayMode > 1) {
        return VisibleCpCore(doc, pane, cp, true, true);
    }
    for (int turns = 0; turns < 100000; ++turns) {
        const int64_t index = EntryAtOrBefore(doc, cp);
        if (index < 0) {
            return cp;
        }
        const Kink kink = KinkAt(doc, index);
        if (kink.cp != cp) {
            return cp;
        }
        switch (kink.entry.knotType) {
            case kKnotList:
            case kKnotRow:
            case kKnotToc:
                cp += 1;
                break;
            case kKnotTable:
                // This passes the table's own mark and the cp after it.
                cp += 2;
                break;
            case kKnotBookmark:
            case kKnotChapter:
            case kKnotNote: {
                // In mode 1 a bookmark's mark is itself the answer and a note is entered just past
                // its mark, while a chapter is skipped to its end.
                if (displayMode == 1 && kink.entry.knotType != kKnotChapter) {
                    return kink.entry.knotType == kKnotNote ? cp + 1 : cp;
                }
                const int32_t limit = KnotLimitCp(doc, cp);
                // A knot without a usable end would stop the loop from advancing, so the present
                // cp is returned.
                if (limit == kNoCp || limit <= cp) {
                    return cp;
                }
                cp = limit;
                break;
            }
            case kKnotToce:
                return cp + 1;
            default:
                return cp;
        }
    }
    return cp;
}

// Takes the next piece off the front of range and moves range->start past it. A true result may
// come with an empty piece, when hidden text or a lone mark was skipped; the caller then simply
// calls again.
bool NextEditRange(DocRange* range, DocRange* piece, PaneRecord* pane, int32_t mode, uint32_t* outValue,
                   const DocRange* limit) {
    DocRecord* doc = range->doc;
    const int32_t start = range->start;
    *piece = DocRange{doc, start, start};
    if (start >= range->end) {
        return false;
    }
    KnotRecord knot;
    FetchKnot(doc, start, &knot);
    // Mode 6 gives whole knots. If start is not at the beginning of one, the next knot in the
    // range is taken, and its piece may reach past range->end.
    if (mode == 6) {
        if (knot.entryIndex < 0 || knot.range.start != start) {
            const int32_t next = NextKnotCp(doc, start);
            if (next == kNoCp || next >= range->end) {
                range->start = range->end;
                return false;
            }
            FetchKnot(doc, next, &knot);
            if (knot.entryIndex < 0) {
                range->start = range->end;
                return false;
            }
        }
        *piece = knot.range;
        range->start = std::max(knot.range.end, start + 1);
        return true;
    }
    if (mode != 3) {
        return NextEditPiece(range, piece, pane, mode, limit);
    }
    DocRange paneRange;
    GetPaneRange(doc, pane ? pane : CurrentPane(doc), &paneRange);
    const int32_t end = std::min(range->end, std::max(paneRange.end, start + 1));
    // Outside any knot the piece runs up to the next knot or the end. At the document's last cp
    // the result is false, although the piece and range->start have already been set.
    if (knot.entryIndex < 0) {
        const int32_t next = NextKnotCp(doc, start + 1);
        const int32_t stop = next == kNoCp ? end : std::min(next, end);
        piece->end = std::max(stop, start + 1);
        range->start = piece->end;
        return start < doc->totalLength - 1;
    }
    const uint32_t type = knot.entry.knotType;
    if ((pane && pane->allTextVisible) || type == kKnotBookmark || type == kKnotLink || type == kKnotTag) {
        piece->end = std::min(std::max(knot.range.end, start + 1), range->end);
        range->start = piece->end;
        return true;
    }
    DocRange part;
    if (ShouldShowKnot(&knot, start, ModeWordOf(pane ? pane : CurrentPane(doc)), &part)) {
        if (knot.knotClass != kPointClass && part.end - part.start <= 1 && part.start == start) {
            range->start = start + 1;  // a lone mark of a range knot
            return true;
        }
        // A nested knot needs its own call, so the piece stops where one begins. For a part [10,
        // 30), an end of 25 and a knot at 18, the piece is [10, 18).
        const int32_t next = NextKnotCp(doc, start + 1);
        int32_t stop = std::min(part.end, end);
        if (next != kNoCp) {
            stop = std::min(stop, next);
        }
        piece->end = std::max(stop, start + 1);
        range->start = piece->end;
        return true;
    }
    // The hidden stretch is passed over and piece stays empty. The minimum of start + 1 makes sure
    // that repeated calls come to an end.
    range->start = std::max(part.end, start + 1);
    return true;
}
