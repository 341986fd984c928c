/*
 * Changes document text at its lowest level and keeps the tables that hold character positions in
 * step with it. Text lies in chunks and textPieces maps positions to pointers into them, so an
 * edit writes to free chunk space and rearranges pieces without moving old characters.
 * ReplaceRangeSimple does what can fail first, then drops entries inside the replaced range, moves
 * later ones by the change in length, updates the lengths, panes and live ranges, and sends the
 * notice last. SplitRuns and ApplyPropsToRange change the run arrays alone and leave the text as
 * it is.
 */
#include "text/model/range_replacement.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "foundation/logging/log_entry.h"
#include "text/model/deferred_display.h"
#include "text/model/doc_record.h"
#include "text/model/document_changes.h"
#include "text/model/find_state.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/live_ranges.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"
#include "text/model/word_limits.h"

#include <algorithm>
#include <cstring>
#include <vector>

// While set, ReplaceRangeSimple accepts an edit at position 0. ReplaceRangeCore sets it for the
// length of a forced replacement.
bool g_forceEdit = false;
// Non-zero keeps ReplaceRangeSimple from marking the lists around an edit as stale.
uint8_t g_editingKnot = 0;

namespace {

// Small insertions share a chunk of at least this many units, so that they do not each need an
// allocation.
constexpr uint32_t kMinChunkUnits = 4096;

bool IsLineBreakUnit(char16_t c) {
    return c == 0x0001 || c == 0x000A || c == 0x000B || c == 0x000C;
}

// The first real entry at or after cp; count() when none.
int64_t IndexAtOrAfter(const KLArrayCP* table, int32_t cp) {
    const int64_t index = table->indexOfCpAfter(cp);
    return index == kNotFound ? table->count() : std::min(index, table->count());
}

// Moves every entry at or after cp, the sentinel included, by delta.
void ShiftFrom(KLArrayCP* table, int32_t cp, int32_t delta) {
    if (!table || delta == 0) {
        return;
    }
    // Runs up to and including count(), where the sentinel sits; its position is where the last
    // real entry ends.
    for (int64_t i = IndexAtOrAfter(table, cp); i <= table->count(); ++i) {
        const int32_t at = table->cpAtIndex(i);
        // When nothing lies at or after cp the index falls back to the sentinel, which may itself
        // lie before cp and then must stay.
        if (at >= cp) {
            table->replaceCp(at + delta, i);
        }
    }
}

}  // namespace

// Deleting comes first, while the positions are still the old ones. With 10..20 replaced by 4
// characters (delta -6), an entry at 12 goes and one at 20 moves to 14.
void DeleteAndShift(const DocRange& range, KLArrayCP* table, bool keepFirst, int32_t delta) {
    DeleteEntriesInRange(&range, table, keepFirst);
    ShiftFrom(table, range.end, delta);
}

namespace {

// A piece stores a pointer to its first unit inside a chunk; its length follows from where the
// next piece starts.
char16_t* PieceAt(const DocRecord* doc, int64_t index) {
    char16_t* pointer = nullptr;
    std::memcpy(&pointer, doc->textPieces->entryAtIndex(index), sizeof pointer);
    return pointer;
}

// Makes cp the start of a piece without copying text. A piece at 100 split at 130 gets a second
// entry that points 30 units further into the same chunk. Nothing is needed where a piece already
// starts or behind the last one.
bool SplitPieceAt(DocRecord* doc, int32_t cp) {
    KLArrayCP* pieces = doc->textPieces;
    const int64_t index = pieces->indexOfCp(cp);
    const int32_t pieceCp = pieces->cpAtIndex(index);
    if (pieceCp == cp || index >= pieces->count()) {
        return true;
    }
    char16_t* pointer = PieceAt(doc, index) + (cp - pieceCp);
    return pieces->insertEntry(&pointer, index + 1, cp);
}

// newestChunkSize and newestChunkFree describe this last chunk of the table.
char16_t* NewestChunk(const DocRecord* doc) {
    char16_t* chunk = nullptr;
    std::memcpy(&chunk, doc->chunks->entryAtIndex(doc->chunks->count() - 1), sizeof chunk);
    return chunk;
}

// The text the document stores for the characters: curly quotes become
// straight ones when the document asks for no smart quotes.
std::vector<char16_t> StoredUnits(const DocRecord* doc, const char16_t* characters, int32_t count) {
    std::vector<char16_t> units(characters, characters + count);
    if (doc->docProps.noSmartQuotes) {
        // Each unit is exchanged for one other, so the count stays the same and the delta reckoned
        // by ReplaceRangeSimple holds.
        for (char16_t& c : units) {
            if (c == 0x2018 || c == 0x2019) {
                c = u'\'';
            } else if (c == 0x201C || c == 0x201D) {
                c = u'"';
            }
        }
    }
    return units;
}

// Replaces the pieces of [start, end) by pieces of the new units. The chunk
// that takes what the newest one has no room for is allocated first, so that
// a failure changes nothing.
bool ReplacePieces(DocRecord* doc, int32_t start, int32_t end, const std::vector<char16_t>& units) {
    const int32_t count = int32_t(units.size());
    // What fits goes into the newest chunk and the rest into a new one. With 100 units and 30
    // free, 70 go to a chunk of 4096 units, which then has 4026 free.
    const int32_t inFree = std::min<int32_t>(count, int32_t(doc->newestChunkFree));
    const int32_t rest = count - inFree;
    // Fetched before a chunk is added, because NewestChunk would return the new one afterwards.
    char16_t* const oldNewest = NewestChunk(doc);
    char16_t* extra = nullptr;
    uint32_t extraSize = 0;
    if (rest > 0) {
        extraSize = std::max<uint32_t>(kMinChunkUnits, uint32_t(rest));
        extra = static_cast<char16_t*>(AllocateMemory(uint64_t(extraSize) * sizeof(char16_t)));
        if (!extra) {
            return false;
        }
        if (doc->chunks->addEntry(&extra) == kNotFound) {
            std::free(extra);
            return false;
        }
    }
    if (!SplitPieceAt(doc, end) || !SplitPieceAt(doc, start)) {
        return false;
    }
    KLArrayCP* pieces = doc->textPieces;
    // Both ends are piece boundaries by now, so whole pieces can be removed; for a pure insertion
    // first equals last and none are.
    const int64_t first = pieces->indexOfCp(start);
    const int64_t last = IndexAtOrAfter(pieces, end);
    pieces->deleteEntries(last - first, first);
    ShiftFrom(pieces, end, count - (end - start));
    int64_t at = first;
    if (inFree > 0) {
        char16_t* tail = oldNewest + (doc->newestChunkSize - doc->newestChunkFree);
        std::memcpy(tail, units.data(), sizeof(char16_t) * inFree);
        // If the piece before start ends exactly at the free space, the new units continue it. A
        // piece at 40 with start 45 and a pointer five units before tail grows by itself, since
        // the pieces behind it have been shifted.
        const bool extends = at > 0 && PieceAt(doc, at - 1) + (start - pieces->cpAtIndex(at - 1)) == tail;
        if (!extends && !pieces->insertEntry(&tail, at++, start)) {
            return false;
        }
        doc->newestChunkFree -= uint32_t(inFree);
    }
    if (extra) {
        std::memcpy(extra, units.data() + inFree, sizeof(char16_t) * rest);
        if (!pieces->insertEntry(&extra, at, start + inFree)) {
            return false;
        }
        // The new chunk takes over as newest. A rest exists only when the old chunk was filled up,
        // so no free space is lost.
        doc->newestChunkSize = extraSize;
        doc->newestChunkFree = extraSize - uint32_t(rest);
    }
    return true;
}

// The range can be spread over several pieces, so the text is fetched stretch by stretch up to the
// limit that DocumentTextPtr reports.
bool HoldsLineBreak(const DocRecord* doc, int32_t start, int32_t end) {
    for (int32_t cp = start; cp < end;) {
        int32_t limit = 0;
        const char16_t* text = DocumentTextPtr(doc, cp, &limit);
        const int32_t n = std::min(end, limit) - cp;
        if (std::any_of(text, text + n, IsLineBreakUnit)) {
            return true;
        }
        // Moves on by at least one position, even if a stretch came back empty.
        cp += std::max(n, 1);
    }
    return false;
}

// A stored value from 0 up is a bookmark index, -1 a free entry, and -2 or below a clash entry: -5
// gives index 3 with clash set.
int32_t DecodeGuidIndex(int32_t stored, bool* clash) {
    *clash = stored <= -2;
    return *clash ? -2 - stored : stored;
}

// Bookmarks [first, first + n) are gone: guid entries that named them get
// -1, later ones move down.
void DropBookmarkReferences(DocRecord* doc, int32_t first, int32_t n) {
    for (int64_t i = 0; i < doc->bookmarkGuids->count(); ++i) {
        auto* stored = static_cast<int32_t*>(doc->bookmarkGuids->entryAtIndex(i));
        bool clash = false;
        const int32_t index = DecodeGuidIndex(*stored, &clash);
        // Leaves out the bookmarks before the gap and the free entries, whose index is -1.
        if (index < first) {
            continue;
        }
        // With first 2 and n 3, index 3 becomes -1 and index 7 becomes 4. A clash entry keeps its
        // coding, -9 turning into -6, unless its bookmark is gone; then it is a plain -1.
        const int32_t moved = index < first + n ? -1 : index - n;
        *stored = clash && moved >= 0 ? -2 - moved : moved;
    }
}

void EmptyKnotCaches(DocRecord* doc) {
    for (KnotRecord* cache : {doc->tableKnotCache, doc->rowKnotCache}) {
        if (cache) {
            cache->range.start = kNoCp;
            cache->range.end = kNoCp;
        }
    }
}

void ResetParaCaches(DocRecord* doc) {
    for (uint32_t i = 0; i < doc->paneCount && i < 2; ++i) {
        doc->panes[i].paraCacheStart = kNoCp;
        doc->panes[i].paraCacheEnd = kNoCp;
    }
}

// Must run before the tables are shifted, since it compares with the old positions. Without knot
// entries in the range it returns at once, as the index tables list beginnings that also have an
// entry in knots.
void DeleteKnotEntries(DocRecord* doc, const DocRange& range) {
    KLArrayCP* knots = doc->knots;
    const int64_t first = IndexAtOrAfter(knots, range.start);
    const int64_t last = IndexAtOrAfter(knots, range.end);
    if (last <= first) {
        return;
    }
    bool chapters = false;
    for (int64_t i = first; i < last; ++i) {
        // Found out before the entries are deleted; a lost chapter mark calls for the chapter
        // table and the caches to be cleaned up as well.
        chapters |= static_cast<const KnotEntry*>(knots->entryAtIndex(i))->knotType == kKnotChapter;
    }
    knots->deleteEntries(last - first, first);
    if (chapters) {
        DeleteEntriesInRange(&range, doc->chapterCps, false);
        ResetParaCaches(doc);
        EmptyKnotCaches(doc);
    }
    // The guid table refers to bookmarks by their index in bookmarkCps, so the index and number of
    // the removed ones are needed to correct it.
    const int64_t firstBookmark = IndexAtOrAfter(doc->bookmarkCps, range.start);
    const int64_t lastBookmark = IndexAtOrAfter(doc->bookmarkCps, range.end);
    if (lastBookmark > firstBookmark) {
        doc->bookmarkCps->deleteEntries(lastBookmark - firstBookmark, firstBookmark);
        DropBookmarkReferences(doc, int32_t(firstBookmark), int32_t(lastBookmark - firstBookmark));
        FindState::shared().forgetKnotFind();
    }
    DeleteEntriesInRange(&range, doc->tableCps, false);
    DeleteEntriesInRange(&range, doc->listCps, false);
}

// The list that cp lies in is renumbered when next drawn.
bool MarkListStale(DocRecord* doc, int32_t cp) {
    DocRange list;
    if (!CpIsWithinKnot(doc, cp, kKnotList, &list)) {
        return false;
    }
    const int64_t index = doc->knots->indexOfCp(list.start);
    if (index < doc->knots->count() && doc->knots->cpAtIndex(index) == list.start) {
        auto* entry = static_cast<KnotEntry*>(doc->knots->entryAtIndex(index));
        // Replaces the low byte by 1 and keeps the rest: 0x1203 becomes 0x1201.
        entry->value = (entry->value & ~0xFFu) | 1u;
    }
    return true;
}

// Writes -1 as the cached value at cp, adding an entry if there is none, in its sorted place.
void MarkCacheEntryStale(KLArrayCP* cache, int32_t cp) {
    const int32_t stale = -1;
    const int64_t index = IndexAtOrAfter(cache, cp);
    if (index < cache->count() && cache->cpAtIndex(index) == cp) {
        std::memcpy(cache->entryAtIndex(index), &stale, sizeof stale);
    } else {
        cache->insertEntry(&stale, index, cp);
    }
}

uint32_t RunValue(const KLArrayCP* runs, int64_t index) {
    uint32_t value = 0;
    std::memcpy(&value, runs->entryAtIndex(index), sizeof value);
    return value;
}

// Fixes a run array after [start, end) became count characters: runs wholly
// inside go, the run that began inside and reaches past the end begins at
// the new end, later runs move, and a run equal to the one before it merges.
void AdjustPropIndexes(KLArrayCP* runs, int32_t start, int32_t end, int32_t delta) {
    const int64_t first = IndexAtOrAfter(runs, start);
    int64_t last = first;
    while (last < runs->count() && runs->cpAtIndex(last) < end) {
        ++last;
    }
    // True when the last run that began inside goes on behind end. If another run starts exactly
    // at end, that one already covers the text there.
    const bool holderInside = last > first && (last == runs->count() || runs->cpAtIndex(last) > end);
    if (holderInside) {
        // Deletes the runs inside except the last, which then stands at first. Runs 0:A, 12:B,
        // 15:C, 30:D with 10..20 replaced by 4 characters become 0:A, 14:C, 24:D, and the new
        // characters fall under A.
        runs->deleteEntries(last - 1 - first, first);
        runs->replaceCp(end, first);  // shifted below with the rest
    } else {
        runs->deleteEntries(last - first, first);
    }
    for (int64_t i = first; i <= runs->count(); ++i) {
        runs->replaceCp(runs->cpAtIndex(i) + delta, i);
    }
    // A replacement from position 0 can move the first run away from 0, but the text's beginning
    // must have a run.
    if (runs->count() > 0 && runs->cpAtIndex(0) != 0) {
        runs->replaceCp(0, 0);
    }
    while (first > 0 && first < runs->count() &&
           (RunValue(runs, first) == RunValue(runs, first - 1) ||
            runs->cpAtIndex(first) <= runs->cpAtIndex(first - 1))) {
        runs->deleteEntryAtIndex(first);
    }
}

// Old positions come in, new ones go out. A selection 12..20 over 10..20, replaced by 5
// characters, becomes 10..15: a start inside goes to the edit's start, an end at its end goes
// behind the new text.
void AdjustSelection(SelectionRecord& selection, int32_t start, int32_t end, int32_t delta) {
    if (selection.cellAnchor != kNoIndex) {
        return;
    }
    const bool caret = selection.start == selection.end;
    if (selection.start >= start) {
        selection.start = selection.start <= end ? start : selection.start + delta;
    }
    if (selection.end >= start) {
        selection.end = selection.end < end ? start : selection.end + delta;
    }
    // A caret stays a caret; without this one at the end of the edit would open up over the new
    // text.
    if (caret || selection.end < selection.start) {
        selection.end = selection.start;
    }
}

void AdjustPanes(DocRecord* doc, const DocRange& range, int32_t delta) {
    for (uint32_t i = 0; i < doc->paneCount && i < 2; ++i) {
        PaneRecord& pane = doc->panes[i];
        AdjustSelection(pane.selection, range.start, range.end, delta);
        pane.selection.goalX = -1.0f;
        pane.savedInsertionCp = kNoCp;
        const bool shown = doc->viewService && pane.view;
        // A cached paragraph that touches the edit is dropped, as is that of a pane not shown. One
        // wholly behind the edit moves along, and one before it stays.
        if (!shown || (pane.paraCacheStart <= range.end && pane.paraCacheEnd > range.start)) {
            pane.paraCacheStart = kNoCp;
            pane.paraCacheEnd = kNoCp;
        } else if (pane.paraCacheStart > range.end) {
            pane.paraCacheStart += delta;
            pane.paraCacheEnd += delta;
        }
    }
}

void AdjustLiveRanges(DocRecord* doc, const DocRange& range, int32_t delta) {
    for (LiveRangeSlot* slot = LiveRangeSlots(); slot < LiveRangeSlots() + kLiveRangeSlots; ++slot) {
        DocRange* live = slot->range;
        if (!live) {
            continue;
        }
        // Tested before the document is compared, so such a range is cleared by an edit in any
        // document, even one that keeps the length.
        if (slot->flags & kLiveRangeClearedByEdits) {
            live->doc = nullptr;
            continue;
        }
        if (live->doc != doc || delta == 0) {
            continue;
        }
        const bool collapsed = live->start == live->end;
        if (live->start >= range.start) {
            if (live->start < range.end) {
                live->start = range.start;
            } else if (live->start == range.end) {
                // Decides who owns text inserted exactly at a range's start. For 5 characters put
                // in at 30, a range being edited moves to 35, which keeps a walk behind the
                // insertion; another stays at 30 and takes the new text in.
                live->start = (slot->flags & kLiveRangeBeingEdited) ? live->start + delta : range.start;
            } else {
                live->start += delta;
            }
        }
        if (live->end >= range.start) {
            // An end at the edit's end moves along, so a range 20..30 grows to 20..35 when 5
            // characters are inserted at 30.
            live->end = live->end < range.end ? range.start : live->end + delta;
        }
        // Without the flag, an empty range at an insertion point widens to hold the new text,
        // unless it is being edited.
        if ((collapsed && (slot->flags & kLiveRangeStaysCollapsed)) || live->end < live->start) {
            live->end = live->start;
        }
    }
}

void InvalidateKnotCachesFrom(DocRecord* doc, int32_t start) {
    for (KnotRecord* cache : {doc->tableKnotCache, doc->rowKnotCache}) {
        // A cached knot that ends before the edit is still right; one that reaches start or beyond
        // is forgotten.
        if (cache && (doc->stateFlags[kStateBypassCaches] || cache->range.end >= start)) {
            cache->range.start = kNoCp;
            cache->range.end = kNoCp;
        }
    }
}

}  // namespace

// The start must lie on a character, even for an empty range: in a text of 100, 99..100 passes and
// 100..100 does not.
bool IsRangeInText(const DocRange* range) {
    const DocRecord* doc = range ? range->doc : nullptr;
    return doc && range->start >= 0 && range->start <= range->end && range->end <= doc->totalLength &&
           range->start < doc->totalLength;
}

// The one path by which text in this code changes. range keeps its old positions unless it is
// registered as a live range, in which case AdjustLiveRanges moves it.
bool ReplaceRangeSimple(DocRange* range, DocRange* resultRange, const char16_t* characters, int32_t count) {
    if (!IsRangeInText(range) || count < 0 || (count > 0 && !characters)) {
        return false;
    }
    DocRecord* doc = range->doc;
    const DocRange edit = *range;  // the range may itself be a live range
    if (edit.start == 0 && !g_forceEdit) {
        return false;
    }
    const int64_t removed = int64_t(edit.end) - edit.start;
    if (int64_t(doc->userLength) + count - removed > kMaxUserLength) {
        doc->stateFlags[kStateTooLong] = 1;
        return false;
    }
    const int32_t delta = int32_t(int64_t(count) - removed);
    bool staleStart = false;
    // Done while the positions are still the old ones. Both ends are looked at, because they can
    // lie in different lists.
    if (!g_editingKnot) {
        staleStart = MarkListStale(doc, edit.start);
        staleStart |= MarkListStale(doc, edit.end);
    }
    // The characters have to be examined before ReplacePieces takes them out of the text.
    const bool deletedBreak = HoldsLineBreak(doc, edit.start, edit.end);
    // The last step that can fail; from here on the tables are brought into line and the function
    // returns true.
    if (!ReplacePieces(doc, edit.start, edit.end, StoredUnits(doc, characters, count))) {
        return false;
    }
    if (edit.end > edit.start) {
        DeleteKnotEntries(doc, edit);
    }
    // Entries inside the range were removed by DeleteKnotEntries, so these tables just need
    // moving.
    for (KLArrayCP* table : {doc->bookmarkCps, doc->chapterCps, doc->knots, doc->listCps, doc->tableCps}) {
        ShiftFrom(table, edit.end, delta);
    }
    for (KLArrayCP* table : {doc->foundRanges, doc->markRuns2}) {
        DeleteAndShift(edit, table, false, delta);
    }
    // The first entry of markRuns1 survives even if it lies in the range.
    DeleteAndShift(edit, doc->markRuns1, true, delta);
    for (KLArray* spare : doc->spareArrays) {
        DeleteAndShift(edit, static_cast<KLArrayCP*>(spare), false, delta);
    }
    DeleteAndShift(edit, doc->listNumberCache, false, delta);
    ListNumberingChanged();
    // After the cache has been shifted, because the entry belongs at edit.start in the new
    // positions.
    if (staleStart) {
        MarkCacheEntryStale(doc->listNumberCache, edit.start);
    }
    AdjustPropIndexes(doc->charRuns, edit.start, edit.end, delta);
    AdjustPropIndexes(doc->paraRuns, edit.start, edit.end, delta);
    doc->stateFlags[kStateReplaced] = 1;
    InvalidateKnotCachesFrom(doc, edit.start);
    doc->totalLength += delta;
    // userLength is kept one below totalLength.
    doc->userLength = doc->totalLength - 1;
    AdjustPanes(doc, edit, delta);
    AdjustLiveRanges(doc, edit, delta);
    NotifyDocumentChanged(doc, edit.start, edit.end - edit.start, count, deletedBreak);
    const DocRange inserted{doc, edit.start, edit.start + count};
    // Just the end is written. Callers such as CopySource fill in document and start beforehand.
    if (resultRange) {
        resultRange->end = inserted.end;
    }
    if (DeferStatusRecord().count > 0) {
        AccumulateDefer(&inserted);
    }
    return true;
}

// QString already holds UTF-16 units, so its size is the count needed; an empty string makes this
// a deletion.
bool ReplaceRangeSimpleWithString(DocRange* range, DocRange* resultRange, const QString& text) {
    return ReplaceRangeSimple(range, resultRange, reinterpret_cast<const char16_t*>(text.utf16()),
                              int32_t(text.size()));
}

void DeleteEntriesInRange(const DocRange* range, KLArrayCP* table, bool keepFirst) {
    if (!table || range->end <= range->start) {
        return;
    }
    int64_t first = IndexAtOrAfter(table, range->start);
    // With keepFirst, entry 0 stays even when it lies in the range.
    if (keepFirst && first == 0) {
        first = 1;
    }
    int64_t last = first;
    while (last < table->count() && table->cpAtIndex(last) < range->end) {
        ++last;
    }
    if (last <= first) {
        return;
    }
    table->deleteEntries(last - first, first);
    if (first < table->count() && range->doc) {
        NotifyRangeChanged(DocRange{range->doc, range->start, range->doc->userLength});
    }
}

// Makes both ends of the range start a run and returns the index of the first. Runs 0:A, 50:B
// split for 10..20 become 0:A, 10:A, 20:A, 50:B, with 1 returned and 2 in outEndIndex. kNoIndex
// means that an insertion failed.
uint32_t SplitRuns(const DocRange* range, uint32_t kind, int64_t* outEndIndex, uint32_t propIndex) {
    DocRecord* doc = range->doc;
    KLArrayCP* runs = kind == kParaKind ? doc->paraRuns : doc->charRuns;
    const auto splitAt = [&](int32_t cp) -> int64_t {
        const int64_t index = runs->indexOfCp(cp);
        if (runs->cpAtIndex(index) == cp || index >= runs->count()) {
            return std::min(index, runs->count());
        }
        const uint32_t value = RunValue(runs, index);
        return runs->insertEntry(&value, index + 1, cp) ? index + 1 : kNotFound;
    };
    // An end at totalLength needs no split. Splitting the start afterwards can push this index up
    // by one, so outEndIndex is looked up anew below.
    const int64_t endIndex = range->end < doc->totalLength ? splitAt(range->end) : runs->count();
    const int64_t startIndex = splitAt(range->start);
    if (endIndex == kNotFound || startIndex == kNotFound) {
        return kNoIndex;
    }
    // Written to the first run alone; runs further inside the range keep their values until SetRun
    // deletes them.
    if (propIndex != kNoIndex && startIndex < runs->count()) {
        std::memcpy(runs->entryAtIndex(startIndex), &propIndex, sizeof propIndex);
    }
    if (outEndIndex) {
        *outEndIndex = IndexAtOrAfter(runs, range->end);
    }
    return uint32_t(startIndex);
}

namespace {

// The start goes back to its word's start; the end goes to the word limit of
// the last character, not past its paragraph.
void ExpandToWords(DocRange* range) {
    DocRecord* doc = range->doc;
    PaneRecord* pane = CurrentPane(doc);
    // The last character inside the range, or the start itself when the range is empty.
    const int32_t last = std::max(range->start, range->end - 1);
    DocRange para;
    FetchParaProps(doc, nullptr, last, &para, nullptr);
    const int32_t limit = std::min(para.end, WordLimit(doc, pane, last, false));
    range->start = WordStart(doc, pane, range->start);
    // The end can grow but not shrink, and it does not fall before the start.
    range->end = std::max({range->end, limit, range->start});
}

}  // namespace

// Mode 0 widens to words and mode 1 to paragraphs; with another mode the range stays as it is.
void ExpandDocRange(DocRange* range, int32_t mode) {
    if (mode == 0) {
        ExpandToWords(range);
        return;
    }
    if (mode != 1) {
        return;
    }
    DocRecord* doc = range->doc;
    DocRange para;
    FetchParaProps(doc, nullptr, range->start, &para, nullptr);
    // Not before the first visible position, unless the range itself starts there.
    range->start = std::max(para.start, std::min(range->start, FirstVisibleCp(doc)));
    const int32_t last = std::max(range->start, range->end - 1);
    DocRange knot;
    if (CpIsWithinKnot(doc, last, kKnotList, &knot) || CpIsWithinKnot(doc, last, kKnotToc, &knot)) {
        // Keeps the end in front of the knot's last character, so that the paragraph fetched next
        // is one inside the list or table of contents.
        range->end = std::min(range->end, knot.end - 1);
    }
    FetchParaProps(doc, nullptr, std::max(range->start, range->end - 1), &para, nullptr);
    range->end = std::max(range->end, para.end);
}

namespace {

// Makes the range one run of the property index.
bool SetRun(const DocRange* range, uint32_t kind, uint32_t propIndex) {
    int64_t endIndex = 0;
    const uint32_t startIndex = SplitRuns(range, kind, &endIndex, propIndex);
    if (startIndex == kNoIndex) {
        return false;
    }
    // The first run already carries the new index, so removing the others stretches it over the
    // range: with start 1 and end 4, entries 2 and 3 go.
    if (endIndex > int64_t(startIndex) + 1) {
        KLArrayCP* runs = kind == kParaKind ? range->doc->paraRuns : range->doc->charRuns;
        runs->deleteEntries(endIndex - startIndex - 1, startIndex + 1);
    }
    return true;
}

}  // namespace

bool ApplyPropsToRange(DocRange* range, PropsRecord* props) {
    if (!IsRangeInText(range) || (props->kind != kCharKind && props->kind != kParaKind)) {
        return false;
    }
    DocRecord* doc = range->doc;
    const uint32_t kind = props->kind;
    const bool keepFonts = kind == kCharKind && props->character.font == kKeepFont;
    uint32_t index = kNoIndex;
    // Paragraph properties apply to whole paragraphs, so the caller's range itself is widened and
    // comes back that way.
    if (kind == kParaKind) {
        ExpandDocRange(range, 1);
    }
    // One index serves the whole range, unless fonts are kept; then it is worked out for each run
    // below.
    if (!keepFonts && (index = IndexForProperties(doc, props)) == kNoIndex) {
        return false;
    }
    DocRange walk = *range;
    LiveRangeGuard guard(&walk);
    bool ok = true;
    DocRange piece;
    while (ok && walk.start < walk.end && NextEditRange(&walk, &piece, nullptr, 3)) {
        // A piece may reach past the range that was asked for and is cut back to it.
        piece.end = std::min(piece.end, range->end);
        if (piece.start >= piece.end) {
            continue;
        }
        // Keeping fonts, each run of the piece keeps its own.
        for (int32_t cp = piece.start; ok && cp < piece.end;) {
            DocRange part{doc, cp, piece.end};
            uint32_t partIndex = index;
            if (keepFonts) {
                DocRange run;
                PropsRecord current;
                FetchCharProps(doc, cp, &run, &current);
                // Ends the part where the current run ends, but at least one character on, so that
                // the loop advances.
                part.end = std::clamp(run.end, cp + 1, piece.end);
                PropsRecord withFont = *props;
                withFont.character.font = current.character.font;
                partIndex = IndexForProperties(doc, &withFont);
            }
            ok = partIndex != kNoIndex && SetRun(&part, kind, partIndex);
            cp = part.end;
        }
    }
    // Sent even after a failure, since earlier pieces may have been changed by then.
    NotifyRangeChanged(*range);
    if (DeferStatusRecord().count > 0 && doc->viewService) {
        AccumulateDefer(range);
    }
    return ok;
}
