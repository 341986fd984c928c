/*
 * Turns paragraphs into lists and back, shifts their indent and works out the marker text of a
 * list entry. A list is a knot whose begin kink carries the list properties, while an entry's
 * level comes from its paragraph style. Levels are held in a number cache keyed by position:
 * InvalListCache marks entries stale and sets a flag in the low byte of the begin kink's value,
 * and ListEntryMarker, on seeing either, rebuilds the entries before it counts. Running counts sit
 * in one shared memo, so code that alters a cache must call ListNumberingChanged.
 */
#include "text/model/lists.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/formatting/format_string.h"
#include "shell/services/alert.h"
#include "text/model/deferred_display.h"
#include "text/model/doc_record.h"
#include "text/model/document_changes.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_replacement.h"
#include "text/model/style_editing.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <array>
#include <cstring>

namespace {

// An undefined marker takes over the one of the level above, see CompletedListMarkers.
enum MarkerType : uint32_t {
    kUndefMarker = 0,
    kBulletMarker = 1,
    kCheckMarker = 2,
    kNumberMarker = 3,
    kPictureMarker = 4
};

// Indexed by a marker's numberFormat, so the order is part of the stored data's meaning;
// NumberText checks the bound.
constexpr const char16_t* kNumberFormats[] = {u"%,d", u"%R",  u"%r", u"%L", u"%l", u"%i",
                                              u"%>I", u"%>a", u"%z", u"%x", u"%o", u"%b"};
constexpr char16_t kDefaultBullet = 0x2022;
const QString kRefusalTitle = QStringLiteral("I can't insert a list there.");

using Markers = std::array<ListMarker, 9>;
using Counters = std::array<int32_t, 9>;

// The running counts after the cache entry last numbered, so that markers
// asked in order cost one step each. Any change of a numbering cache
// forgets it.
struct NumberingMemo {
    const KLArrayCP* cache = nullptr;
    int32_t listBegin = -1;
    // Index of the last entry already counted; running includes it.
    int64_t index = -1;
    uint64_t generation = 0;
    Counters running{};
};

// Starts above the memo's initial generation of 0, so an unfilled memo does not match.
uint64_t g_numberingGeneration = 1;
NumberingMemo g_memo;

// Counts entry levels forward: an entry of level L counts at L and restarts
// the deeper levels.
void CountEntry(Counters& running, int32_t level) {
    // Level 0 (a paragraph without a list style) and the stale value -1 leave the counts alone, so
    // a plain paragraph between two entries does not restart the numbering.
    if (level < 1 || level > 9) {
        return;
    }
    ++running[level - 1];
    // Levels 1, 2, 2, 1, 2 give the counts 1, 1/1, 1/2, 2/0 and 2/1: the second level starts
    // afresh under each new first-level entry.
    for (int l = level; l < 9; ++l) {
        running[l] = 0;
    }
}

int32_t CacheValue(const KLArrayCP* cache, int64_t index) {
    int32_t value = 0;
    std::memcpy(&value, cache->entryAtIndex(index), sizeof value);
    return value;
}

// Returns the entry count when nothing lies at or after cp, so the result also serves as an
// insertion index at the end.
int64_t FirstAtOrAfter(const KLArrayCP* cache, int32_t cp) {
    const int64_t index = cache->indexOfCpAfter(cp);
    return index == kNotFound ? cache->count() : std::min(index, cache->count());
}

void SetCacheEntry(KLArrayCP* cache, int32_t cp, int32_t value) {
    // Overwriting an entry that already sits at cp keeps one entry per position; a second one
    // would be counted twice.
    const int64_t index = FirstAtOrAfter(cache, cp);
    if (index < cache->count() && cache->cpAtIndex(index) == cp) {
        std::memcpy(cache->entryAtIndex(index), &value, sizeof value);
    } else {
        cache->insertEntry(&value, index, cp);
    }
}

void DeleteCacheEntries(KLArrayCP* cache, int32_t from, int32_t to) {
    // The range is half open: an entry at to stays.
    const int64_t first = FirstAtOrAfter(cache, from);
    int64_t last = first;
    while (last < cache->count() && cache->cpAtIndex(last) < to) {
        ++last;
    }
    cache->deleteEntries(last - first, first);
}

// Rebuilds the cache entries of the list's paragraphs.
void RenumberList(DocRecord* doc, PaneRecord* pane, KLArrayCP* cache, const DocRange& list) {
    // The entries about to be replaced may shift the indexes and values the memo relies on.
    ListNumberingChanged();
    // The first and last positions of the list are its kinks; the entries lie between them.
    const int32_t first = list.start + 1;
    const int32_t endMark = list.end - 1;
    int32_t cp = first;
    while (cp < endMark) {
        DocRange para;
        PropsRecord props;
        FetchParaProps(doc, pane, cp, &para, &props);
        // The first paragraph may begin at or before the begin kink, so its key is moved just past
        // it. ListEntryMarker forms its key the same way, and the two must agree or the entry is
        // not found.
        const int32_t key = std::max(para.start, first);
        // Clearing the whole paragraph first removes entries left from when it was several
        // paragraphs.
        DeleteCacheEntries(cache, key, std::max(para.end, key + 1));
        SetCacheEntry(cache, key, int32_t(ListLevelOfStyle(doc, props.para.style)));
        // Moves on by at least one position, so that an empty paragraph range cannot stall the
        // loop.
        cp = std::max(para.end, cp + 1);
    }
    DeleteCacheEntries(cache, cp, endMark);
}

bool HasCacheEntryFor(const KLArrayCP* cache, int32_t key) {
    const int64_t index = FirstAtOrAfter(cache, key);
    // A stale entry has a negative value and counts as absent, which makes the caller renumber.
    return index < cache->count() && cache->cpAtIndex(index) == key && CacheValue(cache, index) >= 0;
}

QString NumberText(int32_t counter, uint32_t format) {
    // An unknown format yields empty text, leaving just the marker's prefix and suffix.
    if (counter < 0 || format >= std::size(kNumberFormats)) {
        return {};
    }
    return FormatString(QStringView(kNumberFormats[format]), {counter});
}

void Refuse(bool showAlerts, const QString& text) {
    if (showAlerts) {
        KLAlert::sharedInstance().giveAlertMessage(kRefusalTitle, text);
    }
}

QString ContainsText(const QString& reason) {
    return FormatString(u"The selection contains %@. I can't convert it to a list.", {reason});
}

bool AnyListStyle(DocRecord* doc, const DocRange& range) {
    for (int32_t cp = range.start; cp < range.end;) {
        DocRange para;
        PropsRecord props;
        FetchParaProps(doc, nullptr, cp, &para, &props);
        if (ListLevelOfStyle(doc, props.para.style) > 0) {
            return true;
        }
        cp = std::max(para.end, cp + 1);
    }
    return false;
}

// Why the marks inside the range forbid a list; "" when they allow one.
QString RefusalReason(DocRecord* doc, const DocRange& range, int32_t* listToConvert) {
    // Number of knots opened inside the range and not yet closed. An end or middle kink met at
    // depth 0 belongs to a knot that began before the range, and a list around it would cut that
    // knot in two.
    int depth = 0;
    for (int64_t i = FirstAtOrAfter(doc->knots, range.start);
         i < doc->knots->count() && doc->knots->cpAtIndex(i) < range.end; ++i) {
        KnotEntry entry;
        const int32_t cp = doc->knots->cpGetEntry(&entry, i);
        const uint32_t type = entry.knotType;
        if (entry.kinkType == kKinkEnd || entry.kinkType == kKinkMiddle) {
            if (depth == 0) {
                return QStringLiteral("a part of something like a table or a TOC entry");
            }
            depth -= entry.kinkType == kKinkEnd ? 1 : 0;
        } else if (entry.kinkType == kKinkBegin) {
            if (type == kKnotBookmark || type == kKnotLink || type == kKnotTag) {
                ++depth;
            } else if (type == kKnotList) {
                DocRange list;
                CpIsWithinKnot(doc, cp, kKnotList, &list);
                // A list inside the range is accepted just when it fills the range exactly.
                if (list.start != range.start || list.end != range.end) {
                    return QStringLiteral("a list plus other text");
                }
                *listToConvert = cp;
                ++depth;
            } else if (type == kKnotTable || type == kKnotRow) {
                return QStringLiteral("a table");
            } else {
                return QStringLiteral("something unexpected");
            }
        } else if (type == kKnotDivider) {
            // Other single kinks are allowed inside a list.
            return QStringLiteral("a divider");
        }
    }
    return {};
}

bool InsideForbiddingKnot(DocRecord* doc, int32_t caret) {
    KnotRecord knot;
    FetchKnot(doc, caret, &knot);
    DocRange current{doc, caret, caret};
    while (knot.entryIndex >= 0) {
        const uint32_t type = knot.entry.knotType;
        // A knot that starts right at the caret does not enclose it. Chapters, notes and knots of
        // the point class may surround a list, so the walk goes on outwards: a caret in a note
        // inside a link passes the note and is stopped by the link.
        if (knot.range.start < caret && knot.knotClass != kPointClass && type != kKnotChapter &&
            type != kKnotNote) {
            return true;
        }
        current = knot.range;
        DocRange outer;
        if (!FindOuterKnot(&current, &outer)) {
            break;
        }
        FetchKnot(doc, outer.start, &knot);
    }
    return false;
}

bool ApplyListOneStyle(DocRecord* doc, DocRange range) {
    return ForceRangeToStyleId(&range, kFirstListStyleId) != kNoIndex;
}

void MakeListAtCaret(DocRecord* doc, PropsRecord* listProps, int32_t caret, bool applyListStyle) {
    DocRange at{doc, caret, caret};
    const char16_t lineFeed = u'\n';
    if (!InsertKnotCore(&at, kKnotList, 2, 1, listProps, 0, nullptr, 0)) {
        return;
    }
    // The insertion may move the point out of knots that cannot hold a list, so the positions
    // below follow at.start and not caret.
    const int32_t begin = at.start;
    // The line feed goes between the kinks and forms the single empty entry. With the begin kink
    // at 40 the line feed lies at 41 and the end kink at 42, so the list covers 40 to 43.
    DocRange after{doc, begin + 1, begin + 1};
    if (!ReplaceRangeSimple(&after, nullptr, &lineFeed, 1)) {
        return;
    }
    if (applyListStyle) {
        ApplyListOneStyle(doc, DocRange{doc, begin + 1, begin + 2});
    }
    NotifySelectionPlaced(doc, begin + 1, begin + 1);
    const DocRange list{doc, begin, begin + 3};
    AccumulateDefer(&list);
}

}  // namespace

uint32_t ListLevelOfStyle(DocRecord* doc, uint32_t styleIndex) {
    StyleRecord record;
    if (!GetStyleRecord(doc, styleIndex, &record) || record.bin < kFirstListStyleId ||
        record.bin > kLastListStyleId || record.type != kParaKind) {
        return 0;
    }
    // The first list style gives level 1, which leaves 0 free to mean no list style.
    return record.bin - (kFirstListStyleId - 1);
}

std::array<ListMarker, 9> CompletedListMarkers(const ListProps& props) {
    std::array<ListMarker, 9> markers;
    for (size_t i = 0; i < markers.size(); ++i) {
        markers[i] = props.markers[i];
        if (markers[i].type == kUndefMarker) {
            // Copies the level above after that one was completed, so a run of undefined levels
            // inherits the nearest defined one: bullet, undefined, undefined, number becomes
            // bullet, bullet, bullet, number. An undefined first level becomes a number with a
            // full stop.
            markers[i] = i == 0 ? ListMarker{kNumberMarker, 0, 0, u'.'} : markers[i - 1];
        }
    }
    return markers;
}

bool FetchList(DocRecord* doc, int32_t cp, KnotRecord* knot, ListProps* listProps) {
    DocRange list;
    if (!CpIsWithinKnot(doc, cp, kKnotList, &list)) {
        if (knot) {
            // Position -1 fills the caller's record as "no knot", with entry index -1; listProps
            // stays untouched.
            FetchKnot(doc, -1, knot);
        }
        return false;
    }
    KnotRecord local;
    KnotRecord* out = knot ? knot : &local;
    FetchKnot(doc, list.start, out, kKnotList);
    if (listProps) {
        PropsRecord record;
        // A begin kink without its own properties uses the document's normal list properties, and
        // a record of another kind is replaced by the defaults below.
        const uint32_t index =
            out->entry.propsIndex == kNoIndex ? doc->normalListProps : out->entry.propsIndex;
        if (!PropsAtIndex(doc, index, &record) || record.kind != kListKind) {
            SetDefaultProperties(doc, kListKind, &record);
        }
        *listProps = record.list;
    }
    return out->entryIndex >= 0;
}

void ListNumberingChanged() {
    // The memo is not cleared here; its generation no longer matches, so the next marker is
    // counted from the start of its list.
    ++g_numberingGeneration;
}

void InvalListCache(const DocRange* range) {
    ListNumberingChanged();
    DocRecord* doc = range->doc;
    KLArrayCP* cache = doc->listNumberCache;
    // End of the last list flagged, so that a list with many entries in the range is flagged and
    // announced once.
    int32_t handledEnd = -1;
    const int32_t stale = -1;
    for (int64_t i = FirstAtOrAfter(cache, range->start);
         i < cache->count() && cache->cpAtIndex(i) < std::max(range->end, range->start + 1); ++i) {
        const int32_t cp = cache->cpAtIndex(i);
        DocRange list;
        if (cp >= handledEnd && CpIsWithinKnot(doc, cp, kKnotList, &list)) {
            if (KnotEntry* entry = KinkEntryAt(doc, list.start)) {
                // Sets the renumber flag in the low byte and keeps the upper bits of the value.
                entry->value = (entry->value & ~0xFFu) | 1u;
            }
            NotifyRangeChanged(list);
            handledEnd = list.end;
        }
        std::memcpy(cache->entryAtIndex(i), &stale, sizeof stale);
    }
    DocRange list;
    // A list touched by either end may have no cache entry inside the range, and the loop above
    // would miss it.
    for (int32_t cp : {range->start, range->end}) {
        if (CpIsWithinKnot(doc, cp, kKnotList, &list)) {
            if (KnotEntry* entry = KinkEntryAt(doc, list.start)) {
                entry->value = (entry->value & ~0xFFu) | 1u;
            }
        }
    }
}

// The level is zero-based here, while cache entries hold levels from 1. An empty optional means
// there is no marker text: a check marker, a picture marker on any level, a level above 8 or no
// list at listBeginCp.
std::optional<QString> ListEntryMarker(DocRecord* doc, PaneRecord* pane, KLArrayCP* cache,
                                       int32_t paragraphCp, int32_t listBeginCp, uint32_t level,
                                       const ListProps& listProps) {
    if (level > 8) {
        return std::nullopt;
    }
    cache = cache ? cache : doc->listNumberCache;
    const Markers markers = CompletedListMarkers(listProps);
    bool showAll = listProps.showAllLevels != 0;
    bool anyNumbered = false;
    for (const ListMarker& marker : markers) {
        // One check marker on any of the nine levels switches off showing the outer levels.
        showAll &= marker.type != kCheckMarker;
        anyNumbered |= marker.type == kNumberMarker;
        if (marker.type == kPictureMarker) {
            return std::nullopt;
        }
    }
    const ListMarker& own = markers[level];
    if (own.type == kCheckMarker) {
        return std::nullopt;
    }
    // A bullet that shows just its own level needs no counts, so it returns before the cache is
    // touched.
    if (!showAll && (own.type == kBulletMarker || !anyNumbered)) {
        return QString(QChar(own.type == kBulletMarker && own.prefix ? own.prefix : kDefaultBullet));
    }
    KnotRecord list;
    FetchKnot(doc, listBeginCp, &list, kKnotList);
    if (list.entryIndex < 0) {
        return std::nullopt;
    }
    const int32_t key = std::max(paragraphCp, listBeginCp + 1);
    KnotEntry* entry = KinkEntryAt(doc, listBeginCp);
    const bool stale = entry && (entry->value & 0xFF) != 0;
    if (stale || !HasCacheEntryFor(cache, key)) {
        if (entry) {
            entry->value &= ~0xFFu;
        }
        RenumberList(doc, pane, cache, list.range);
    }
    // Each counter is 1 plus the earlier siblings on the path up to level 1.
    const int64_t ownIndex = FirstAtOrAfter(cache, key);
    // The memo helps when it stopped at an earlier entry of the same list. Asking for the same or
    // an earlier entry again recounts from the list's start, since counts cannot be taken back.
    const bool follows = g_memo.cache == cache && g_memo.listBegin == listBeginCp &&
                         g_memo.generation == g_numberingGeneration && g_memo.index < ownIndex;
    int64_t from = follows ? g_memo.index + 1 : ownIndex;
    Counters running = follows ? g_memo.running : Counters{};
    if (!follows) {
        // Steps back to the list's first entry, the first one beyond the begin kink.
        while (from > 0 && cache->cpAtIndex(from - 1) > listBeginCp) {
            --from;
        }
    }
    for (int64_t i = from; i <= ownIndex && i < cache->count(); ++i) {
        CountEntry(running, CacheValue(cache, i));
    }
    g_memo = NumberingMemo{cache, listBeginCp, ownIndex, g_numberingGeneration, running};
    Counters counters;
    for (int l = 0; l < 9; ++l) {
        // A level skipped on the way down shows as 1 and not 0: a list opening with a second-level
        // entry has the counts 0/1 and is numbered as 1/1.
        counters[l] = std::max(running[l], 1);
    }
    QString text;
    const uint32_t firstShown = showAll ? 0 : level;
    // The test comes before the decrement, so the unsigned index runs from level down to
    // firstShown without wrapping at 0; level 2 with all levels shown visits 2, 1, 0.
    for (uint32_t l = level + 1; l-- > firstShown;) {
        const ListMarker& marker = markers[l];
        if (marker.type == kNumberMarker) {
            QString piece;
            if (marker.prefix) {
                piece += QChar(marker.prefix);
            }
            piece += NumberText(counters[l], marker.numberFormat);
            if (marker.suffix) {
                // A full stop joins two number levels when the outer one has no suffix of its own:
                // counts 2 and 3 give "2.3" in the first format.
                piece += QChar(marker.suffix);
            } else if (l < level && markers[l + 1].type == kNumberMarker) {
                piece += u'.';
            }
            // The loop goes from the deepest level outwards, hence each piece goes in front.
            text.prepend(piece);
        } else {
            text.prepend(
                QChar(marker.type == kBulletMarker && marker.prefix ? marker.prefix : kDefaultBullet));
        }
    }
    return text;
}

// Takes one of three ways: a selection starting in a list gives that list the new properties, a
// caret at the start of a paragraph gets a new empty list, and anything else has its paragraphs
// wrapped in a list.
void InsertList(DocRecord* doc, PropsRecord* listProps, bool, bool applyListStyle, bool showAlerts) {
    if (doc->stateFlags[kStateDrawing] || !listProps || listProps->kind != kListKind) {
        return;
    }
    PaneRecord* pane = CurrentPane(doc);
    DocRange selection{doc, pane->selection.start, pane->selection.end};
    DeferDisplayScope defer;
    KnotRecord existing;
    if (FetchList(doc, selection.start, &existing, nullptr)) {
        const uint32_t index = IndexForProperties(doc, listProps);
        if (index == kNoIndex) {
            return;
        }
        SetPropsOnKink(doc, existing.entryIndex, index);
        ExpandDocRange(&selection, 1);
        // Stops before the end kink, so that the style is not applied beyond the entries.
        selection.end = std::min(selection.end, existing.range.end - 1);
        // Entries that already have levels keep them.
        if (!AnyListStyle(doc, selection)) {
            ApplyListOneStyle(doc, selection);
        }
        NotifySelectionPlaced(doc, existing.range.start, existing.range.end);
        AccumulateDefer(&existing.range);
        return;
    }
    DocRange para;
    FetchParaProps(doc, pane, selection.start, &para, nullptr);
    // A caret further inside the paragraph does not qualify and goes on to the wrapping below.
    if (selection.start == selection.end && selection.start == FirstVisibleCpInPara(doc, pane, para.start)) {
        if (InsideForbiddingKnot(doc, selection.start)) {
            Refuse(showAlerts,
                   QStringLiteral("The selection lies within a link, list, TOC entry, or something "
                                  "similar. I can't put a list there."));
            return;
        }
        MakeListAtCaret(doc, listProps, selection.start, applyListStyle);
        return;
    }
    ExpandDocRange(&selection, 1);
    int32_t listToConvert = kNoCp;
    const QString reason = RefusalReason(doc, selection, &listToConvert);
    if (!reason.isEmpty()) {
        Refuse(showAlerts, ContainsText(reason));
        return;
    }
    DocRange chapter;
    FetchChapterProps(doc, std::max(selection.end - 1, selection.start), &chapter, nullptr);
    // The last paragraph mark of the document or chapter has to stay outside the list. For a
    // selection from 10 to 20 the line feed is inserted at 19 and the old mark moves to 20; the
    // selection still ends at 20, so it now closes with the new line feed.
    if (selection.end >= doc->userLength || selection.end == chapter.end) {
        const char16_t lineFeed = u'\n';
        DocRange before{doc, selection.end - 1, selection.end - 1};
        if (!ReplaceRangeSimple(&before, nullptr, &lineFeed, 1)) {
            return;
        }
    }
    // A copy goes to the insertion, because the positions below are worked out from the unchanged
    // selection.
    DocRange wrapped = selection;
    if (!InsertKnotCore(&wrapped, kKnotList, 2, 1, listProps, 0, nullptr, 1)) {
        return;
    }
    // The two kinks lengthen the text by two: a selection from 10 to 20 becomes a list from 10 to
    // 22, with its entries from 11 to 21.
    const DocRange list{doc, selection.start, selection.end + 2};
    const DocRange items{doc, list.start + 1, list.end - 1};
    if (applyListStyle && !AnyListStyle(doc, items)) {
        const uint32_t listOne = StyleIndexForStyleId(doc, kFirstListStyleId, true);
        if (listOne != kNoIndex) {
            ApplyParaStyle(&items, listOne);
        }
    }
    NotifySelectionPlaced(doc, list.start, list.end);
    AccumulateDefer(&list);
}

bool DeleteList(DocRecord* doc) {
    PaneRecord* pane = CurrentPane(doc);
    KnotRecord list;
    if (!FetchList(doc, pane->selection.start, &list, nullptr)) {
        return false;
    }
    DeferDisplayScope defer;
    const int32_t begin = list.range.start;
    DeleteKnot(&list);
    const DocRange former{doc, begin, std::max(begin, list.range.end)};
    // Removing the kinks leaves the paragraph styles in place, and the list levels with them, so
    // the paragraphs are given the style at index 0.
    ApplyParaStyle(&former, 0);
    return true;
}

// The position is shared with the nested call and ends up after the last paragraph handled.
// stopLevel is a style id, not a level from 1 to 9; 255 marks the outermost call.
void ChangeIndent(DocRecord* doc, int32_t* position, int32_t limit, int32_t selectionEnd, bool deeper,
                  uint32_t stopLevel) {
    const int32_t stop = std::min(limit, selectionEnd);
    while (*position < stop) {
        DocRange para;
        PropsRecord props;
        FetchParaProps(doc, nullptr, *position, &para, &props);
        StyleRecord style;
        GetStyleRecord(doc, props.para.style, &style);
        const bool listStyle = ListLevelOfStyle(doc, props.para.style) > 0;
        uint32_t newId = kNoIndex;
        if (listStyle) {
            // The nested call ends at the first entry that is no deeper than its parent and leaves
            // the position there for the outer loop.
            if (stopLevel != 255 && style.bin <= stopLevel) {
                return;
            }
            // Going deeper stops at the last list style; going back from the first one leaves the
            // list styles for style id 0.
            newId = deeper ? std::min(style.bin + 1, kLastListStyleId)
                           : (style.bin == kFirstListStyleId ? 0 : style.bin - 1);
        } else if (deeper) {
            // A paragraph without a list style enters at the first level; when indenting back it
            // stays as it is.
            newId = kFirstListStyleId;
        }
        if (newId != kNoIndex) {
            const uint32_t index = StyleIndexForStyleId(doc, newId, true);
            if (index != kNoIndex) {
                ApplyParaStyle(&para, index);
            }
        }
        *position = std::max(para.end, *position + 1);
        if (listStyle && stopLevel == 255) {
            // Handles the entries below this one, measured against its style before the change.
            // For levels 1, 2, 2, 1 going deeper, the outer call makes the first 2, the nested
            // call makes the next two 3 and returns at the fourth, which the outer loop makes 2.
            ChangeIndent(doc, position, limit, selectionEnd, deeper, style.bin);
        }
    }
}
