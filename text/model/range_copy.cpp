/*
 * Replaces a range of one document with a copy of another range, or deletes it, and builds new
 * documents out of a range. ReplaceRangeCore walks the target in edit pieces and hands the source
 * to CopySource at the first of them, where CopyPiece inserts text, then knots, then paragraph and
 * character runs. One CopyState travels through these steps and carries the picture map and the
 * style flag. Bookmark references are settled last, because they are matched against the guids of
 * bookmarks already copied. NewDocWithRangeCopy and ReplaceRangeCore call each other, but the
 * inner call has its source in another document, so the nesting ends there.
 */
#include "text/model/range_copy.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "foundation/strings/string_helpers.h"
#include "shell/images/kl_image.h"
#include "text/model/bookmarks.h"
#include "text/model/deferred_display.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/live_ranges.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_replacement.h"
#include "text/model/style_editing.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Reset and set in the unforced branch of ReplaceRangeCore. The nested call that fills a snapshot
// writes it too, but it runs before the outer reset, so an unforced caller finds its own value
// here.
int32_t g_postReplaceCp = kNoCp;
DocRecord* (*g_newCopyDocument)(int32_t kind) = NewLumovexDoc;

namespace {

// The flag is set on documents made by NewDocWithRangeCopy, also on those that took over the
// source's whole style table. There the style numbers already agree with the source's, so
// RelativeProps skips translating them.
bool HasNoStyles(const DocRecord* doc) {
    return doc->stateFlags[kStateRangeCopy] != 0;
}

// A lookup that finds nothing and one that lands on the closing sentinel both give count(), so the
// result serves as a loop bound and as an insert position.
int64_t IndexAtOrAfter(const KLArrayCP* table, int32_t cp) {
    const int64_t index = table->indexOfCpAfter(cp);
    return index == kNotFound ? table->count() : std::min(index, table->count());
}

// A run's entry is four raw bytes that hold an index into its document's property table.
uint32_t RunValue(const KLArrayCP* runs, int64_t index) {
    uint32_t value = 0;
    std::memcpy(&value, runs->entryAtIndex(index), sizeof value);
    return value;
}

// The style number sits in the first two bytes of the record for character and paragraph kinds
// alike; RelativeProps writes the destination's number back to the same place.
uint16_t StyleOf(const PropsRecord& record) {
    uint16_t style = 0;
    std::memcpy(&style, record.bytes, sizeof style);
    return style;
}

// Lives for one ReplaceRangeCore call and owns neither document. source is null for a deletion.
// CopyStyle reports through stylesChanged, which makes ReplaceRangeCore rebuild the style list at
// the end.
struct CopyState {
    DocRecord* dest = nullptr;
    DocRecord* source = nullptr;
    bool stylesChanged = false;
    std::map<uint32_t, uint32_t> pictures;  // source picture index -> dest
};

// The source run's record in the destination's terms, interned there.
uint32_t RelativeProps(CopyState& state, uint32_t sourceIndex, int32_t sourceCp, int32_t destCp) {
    PropsRecord props;
    if (!PropsAtIndex(state.source, sourceIndex, &props)) {
        SetDefaultProperties(state.dest, props.kind == kParaKind ? kParaKind : kCharKind, &props);
    }
    // With styles on both sides, the source's style number has to be turned into one of the
    // destination. In the other cases the record goes on to be interned as it stands.
    if (!HasNoStyles(state.dest) && !HasNoStyles(state.source) &&
        (props.kind == kCharKind || props.kind == kParaKind)) {
        PropsRecord sourceBase;
        const bool haveBase = PropsOfStyle(state.source, props.kind, StyleOf(props), sourceCp, &sourceBase);
        // CopyStyle works on a second record, so props still holds the source's own values when it
        // is handed to RebaseProps.
        PropsRecord moved = props;
        if (!CopyStyle(state.dest, state.source, &moved, &state.stylesChanged)) {
            return kNoIndex;
        }
        PropsRecord destBase;
        // Each base is looked up with its own document's style number and position: sourceCp
        // there, destCp here.
        if (haveBase && PropsOfStyle(state.dest, props.kind, StyleOf(moved), destCp, &destBase)) {
            const uint16_t style = StyleOf(moved);
            props = RebaseProps(state.dest, destCp, props, sourceBase, destBase);
            // The record given to RebaseProps carried the source's style number, so the
            // destination's is written over it.
            std::memcpy(props.bytes, &style, sizeof style);
        } else {
            // Without a base on both sides there is nothing to rebase between, and the record is
            // taken as CopyStyle left it.
            props = moved;
        }
    }
    // ownIndex is a place in the source's property table and means nothing in the destination, so
    // it is cleared before the record is interned.
    props.ownIndex = kNoIndex;
    return IndexForProperties(state.dest, &props);
}

// Gives [destStart, destStart + length) the runs of the source piece.
bool CopyProperties(CopyState& state, int32_t destStart, const DocRange& piece, bool isParagraph) {
    KLArrayCP* from = isParagraph ? state.source->paraRuns : state.source->charRuns;
    KLArrayCP* to = isParagraph ? state.dest->paraRuns : state.dest->charRuns;
    const int32_t destEnd = destStart + (piece.end - piece.start);
    // The new runs are collected before the destination array is touched, so a failing
    // RelativeProps leaves that array as it was.
    std::vector<std::pair<int32_t, uint32_t>> runs;
    // The run that holds piece.start may begin before it, so the walk starts at the holder and not
    // at the first run inside the piece.
    for (int64_t i = std::max<int64_t>(from->indexOfCp(piece.start), 0);
         i < from->count() && from->cpAtIndex(i) < piece.end; ++i) {
        // The run is clipped to the piece. With a piece 10..15 going to 100, a run 5..20 is cut to
        // 10..15 and lands at 100; for the last run, entry i + 1 is the sentinel.
        int32_t start = std::max(from->cpAtIndex(i), piece.start);
        const int32_t end = std::min(from->cpAtIndex(i + 1), piece.end);
        // A character run is made relative per paragraph it spans.
        while (start < end) {
            int32_t stop = end;
            // What a character style amounts to can depend on the paragraph, so a run 10..30 over
            // paragraphs ending at 18 and 30 is handled as 10..18 and 18..30.
            if (!isParagraph && !HasNoStyles(state.dest) && !HasNoStyles(state.source)) {
                DocRange para;
                FetchParaProps(state.source, nullptr, start, &para, nullptr);
                // The lower bound start + 1 makes the loop advance whatever paragraph end comes
                // back.
                stop = std::clamp(para.end, start + 1, end);
            }
            const int32_t destCp = destStart + (start - piece.start);
            const uint32_t index = RelativeProps(state, RunValue(from, i), start, destCp);
            if (index == kNoIndex) {
                return false;
            }
            runs.emplace_back(destCp, index);
            start = stop;
        }
    }
    // The run covering destEnd may have begun earlier. It gets a start of its own there, or the
    // text behind the copy would fall under the last copied run once the old starts are deleted.
    // At the end of the text there is nothing behind to protect.
    if (destEnd < state.dest->totalLength) {
        const int64_t holder = to->indexOfCp(destEnd);
        if (to->cpAtIndex(holder) != destEnd) {
            const uint32_t value = RunValue(to, holder);
            if (!to->insertEntry(&value, holder + 1, destEnd)) {
                return false;
            }
        }
    }
    // Starts in [destStart, destEnd) go; the one at destEnd stays and closes the copied runs.
    const int64_t first = IndexAtOrAfter(to, destStart);
    int64_t last = first;
    while (last < to->count() && to->cpAtIndex(last) < destEnd) {
        ++last;
    }
    to->deleteEntries(last - first, first);
    int64_t at = first;
    for (const auto& [cp, index] : runs) {
        if (!to->insertEntry(&index, at++, cp)) {
            return false;
        }
    }
    // Runs that no longer start after their predecessor, or repeat it, go.
    for (int64_t i = std::max<int64_t>(first, 1); i < to->count() && to->cpAtIndex(i) <= destEnd;) {
        // Of two runs at one position the later entry wins; of two neighbours with equal value the
        // earlier start stays. Starts 10:A, 14:A, 20:B become 10:A, 20:B.
        if (to->cpAtIndex(i) <= to->cpAtIndex(i - 1) || RunValue(to, i) == RunValue(to, i - 1)) {
            if (to->cpAtIndex(i) <= to->cpAtIndex(i - 1)) {
                to->deleteEntryAtIndex(i - 1);
            } else {
                to->deleteEntryAtIndex(i);
            }
        } else {
            ++i;
        }
    }
    return true;
}

// A picture used by several knots of the copied range gets one entry in the destination, because
// the map remembers where it went. An index outside the source's table gives kNoIndex, and
// CopyKnots fails on that.
uint32_t CopyPicture(CopyState& state, uint32_t sourceIndex) {
    if (const auto found = state.pictures.find(sourceIndex); found != state.pictures.end()) {
        return found->second;
    }
    if (sourceIndex >= uint32_t(state.source->pictures->count())) {
        return kNoIndex;
    }
    PictureEntry entry;
    state.source->pictures->getEntry(&entry, sourceIndex);
    PictureEntry copy;
    // The entry is added as a block of bytes, so fields not set below and padding are zeroed
    // first.
    std::memset(&copy, 0, sizeof copy);
    // release() leaves the image as a bare pointer that goes into the entry; until addEntry
    // succeeds this function has to delete it and both strings.
    copy.image = entry.image ? entry.image->copy().release() : nullptr;
    copy.fileName = entry.fileName ? new QString(*entry.fileName) : nullptr;
    copy.name = entry.name ? new QString(*entry.name) : nullptr;
    copy.source = entry.source;
    copy.named = entry.named;
    const int64_t index = state.dest->pictures->addEntry(&copy);
    if (index == kNotFound) {
        delete copy.image;
        delete copy.fileName;
        delete copy.name;
        return kNoIndex;
    }
    state.pictures[sourceIndex] = uint32_t(index);
    return uint32_t(index);
}

// Registers a copied bookmark's guid: a free entry of the guid is reused,
// one a live bookmark holds gets a clash entry (-2 - index) resolved after
// the copy. Every entry naming this bookmark's index or a later one is
// raised first, clash entries too, so later bookmarks keep their entries.
bool RegisterBookmarkGuid(DocRecord* doc, const QString& guid, int32_t bookmark) {
    RaiseBookmarkReferences(doc, bookmark);
    KLArrayString* guids = doc->bookmarkGuids;
    int64_t freeEntry = kNotFound;
    bool held = false;
    // The whole table is searched, since several entries can carry the same guid: one may be free
    // (-1) while another belongs to a live bookmark.
    for (int64_t i = 0; i < guids->count(); ++i) {
        int32_t stored = 0;
        if (guids->stringAndEntry(&stored, i).value_or(QString()) != guid) {
            continue;
        }
        if (stored == -1 && freeEntry == kNotFound) {
            freeEntry = i;
        } else if (stored != -1) {
            held = true;
        }
    }
    if (freeEntry != kNotFound && !held) {
        guids->replaceEntryAtIndex(freeEntry, &bookmark);
        return true;
    }
    // Bookmark 3 with a guid already held is stored as -5, and -2 - (-5) gives 3 again. Starting
    // at -2 keeps bookmark 0 apart from -1, the mark of a free entry.
    const int32_t value = held ? -2 - bookmark : bookmark;
    return guids->addEntry(&value, guid) != kNotFound;
}

// Knot types that have an index table get the copied beginning entered there; for the others there
// is nothing to do. A bookmark's place in its table is also its number, which the guid table
// refers to.
bool AddBeginToIndex(CopyState& state, const KnotEntry& entry, int32_t destCp, int32_t sourceCp) {
    DocRecord* dest = state.dest;
    KLArrayCP* index = KnotIndexOf(dest, entry.knotType);
    if (!index) {
        return true;
    }
    const int64_t position = IndexAtOrAfter(index, destCp);
    if (!index->insertEntry(nullptr, position, destCp)) {
        return false;
    }
    if (entry.knotType != kKnotBookmark) {
        return true;
    }
    // The guid is read from the source, because CopyKnots inserts in ascending order and the
    // bookmark's later kinks are not in the destination yet.
    KnotRecord bookmark;
    FetchKnot(state.source, sourceCp, &bookmark, kKnotBookmark);
    // The guid text runs from behind the begin mark to the second kink. Without a second kink the
    // range is empty, and so is the guid.
    const int32_t guidEnd = bookmark.kinkCount > 1 ? bookmark.kinkCps[1] : sourceCp + 1;
    const QString guid = RawTextString(state.source, sourceCp + 1, guidEnd).value_or(QString());
    return RegisterBookmarkGuid(dest, guid, int32_t(position));
}

// Expects the piece's text to be in the destination already, so that a knot at cp belongs at
// destStart + (cp - piece.start). On failure the entries put in so far stay; CopySource removes
// them together with the text.
bool CopyKnots(CopyState& state, int32_t destStart, const DocRange& piece) {
    DocRecord* source = state.source;
    for (int64_t i = IndexAtOrAfter(source->knots, piece.start);
         i < source->knots->count() && source->knots->cpAtIndex(i) < piece.end; ++i) {
        KnotEntry entry;
        const int32_t cp = source->knots->cpGetEntry(&entry, i);
        const int32_t destCp = destStart + (cp - piece.start);
        // The property index is moved to the destination's table. An index the source cannot
        // resolve is dropped without failing the copy.
        if (entry.propsIndex != kNoIndex) {
            PropsRecord props;
            if (PropsAtIndex(source, entry.propsIndex, &props)) {
                if (props.kind < 6 && !CopyStyle(state.dest, source, &props, &state.stylesChanged)) {
                    return false;
                }
                props.ownIndex = kNoIndex;
                entry.propsIndex = IndexForProperties(state.dest, &props);
                if (entry.propsIndex == kNoIndex) {
                    return false;
                }
            } else {
                entry.propsIndex = kNoIndex;
            }
        }
        if (entry.knotType == kKnotPicture) {
            // For a picture knot, value is an index into the source's picture table and must be
            // exchanged for the destination's.
            entry.value = CopyPicture(state, entry.value);
            if (entry.value == kNoIndex) {
                return false;
            }
        } else if (entry.knotType == kKnotVariable) {
            // The mask has 32 bits, so value 12 sets bit 12 and a value of 33 would set bit 1.
            state.dest->variableTypesPresent |= 1u << (entry.value & 31);
        }
        if (!state.dest->knots->insertEntry(&entry, IndexAtOrAfter(state.dest->knots, destCp), destCp)) {
            return false;
        }
        // Index tables list beginnings, so a knot's later kinks add nothing to them.
        if (entry.kinkType == kKinkBegin && !AddBeginToIndex(state, entry, destCp, cp)) {
            return false;
        }
    }
    return true;
}

// Copies one source piece to the insertion point (replacing target the
// first time); the result's end follows the copied text.
bool CopyPiece(CopyState& state, DocRange* target, const DocRange& piece, DocRange* result) {
    // Read before the destination is touched, so unreadable source text fails without a change.
    const std::optional<QString> text = RawTextString(state.source, piece.start, piece.end);
    if (!text) {
        return false;
    }
    const int32_t destStart = target->start;
    // Knots before runs: reading a paragraph treats marks without entries as
    // stray and replaces them.
    return ReplaceRangeSimpleWithString(target, result, *text) && CopyKnots(state, destStart, piece) &&
           CopyProperties(state, destStart, piece, true) && CopyProperties(state, destStart, piece, false);
}

// Copies the whole source range in place of target; inserted gets what was
// put in. The copy goes in before the target's text, which is removed only
// once the copy is whole, so that a failed step leaves the text as it was.
bool CopySource(CopyState& state, DocRange target, DocRange source, DocRange* inserted) {
    DocRecord* dest = state.dest;
    const int32_t targetLength = target.end - target.start;
    *inserted = DocRange{dest, target.start, target.start};
    LiveRangeGuard sourceGuard(&source);
    DocRange piece;
    // NextEditRange moves source.start on as it hands out pieces; the loop, empty pieces included,
    // relies on that to end.
    while (source.start < source.end && NextEditRange(&source, &piece, nullptr, 1)) {
        if (piece.start >= piece.end) {
            continue;
        }
        // Each piece goes in where the one before ended, which pushes the target's old text along
        // behind the copy.
        DocRange at{dest, inserted->end, inserted->end};
        DocRange result{dest, at.start, at.start};
        if (!CopyPiece(state, &at, piece, &result)) {
            // result.end takes in a piece whose text arrived but whose knots or runs failed. With
            // 50..60 copied and a failed piece of 5 characters, 50..65 is removed.
            DocRange undo{dest, inserted->start, std::max(inserted->end, result.end)};
            if (undo.end > undo.start) {
                ReplaceRangeSimple(&undo, nullptr, nullptr, 0);
            }
            return false;
        }
        inserted->end = result.end;
    }
    if (targetLength > 0) {
        // The old text now follows the copy directly: a target 50..58 with 20 characters copied in
        // lies at 70..78.
        DocRange old{dest, inserted->end, inserted->end + targetLength};
        return ReplaceRangeSimple(&old, nullptr, nullptr, 0);
    }
    return true;
}

// A line feed keeps the chapter before a pure deletion's start ending in a
// paragraph.
void KeepChapterEnd(DocRecord* doc) {
    const int64_t chapters = doc->chapterCps->count();
    // The position two characters back is looked up below, so it must not be negative.
    if (chapters < 2 || g_postReplaceCp < 2) {
        return;
    }
    const int64_t chapter = doc->chapterCps->indexOfCp(g_postReplaceCp);
    // Holds when a chapter that is neither first nor last starts at g_postReplaceCp or one before
    // it. For 40 that means a start at 39 or 40.
    if (chapter <= 0 || chapter >= chapters - 1 ||
        doc->chapterCps->indexOfCp(g_postReplaceCp - 2) != chapter - 1) {
        return;
    }
    const int32_t start = doc->chapterCps->cpAtIndex(chapter);
    if (CharacterAt(doc, start - 1) != u'\n') {
        const char16_t lineFeed = u'\n';
        // Inserted at the chapter's start, the line feed pushes that start along and so ends up in
        // the chapter before.
        DocRange at{doc, start, start};
        ReplaceRangeSimple(&at, nullptr, &lineFeed, 1);
    }
}

// Matches by text alone, whatever bookmark index the entry stores; the lowest match settles the
// choice when a guid occurs twice.
int32_t LowestGuidEntry(DocRecord* doc, const QString& guid) {
    for (int64_t i = 0; i < doc->bookmarkGuids->count(); ++i) {
        if (doc->bookmarkGuids->stringAtIndex(i).value_or(QString()) == guid) {
            return int32_t(i);
        }
    }
    return -1;
}

// A copy made to be written out (the clipboard document, a plain-text copy)
// cannot show a reference whose bookmark stayed behind; it keeps the text the
// reference showed instead.
bool KeepsShownReferenceText(const DocRecord* doc) {
    return doc->kind == kClipboardDoc || doc->kind == kPlainTextCopy;
}

// The variables at the knot indexes become their texts, from the last to the
// first so that the indexes before stay valid.
void ReplaceVariablesWithText(DocRecord* doc, const std::vector<std::pair<int64_t, QString>>& texts) {
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        // A variable is one character of text. Replacing it also removes its knot entry, which is
        // why later indexes would shift.
        const int32_t cp = doc->knots->cpAtIndex(it->first);
        DocRange mark{doc, cp, cp + 1};
        ReplaceRangeSimpleWithString(&mark, nullptr, it->second);
    }
}

// Variables of the inserted range name the bookmarks by the destination's
// guid entries; clashing guids get fresh ones.
void FixBookmarkReferences(DocRecord* dest, DocRecord* source, const DocRange& inserted) {
    std::vector<std::pair<int64_t, QString>> keptTexts;
    for (int64_t i = IndexAtOrAfter(dest->knots, inserted.start);
         i < dest->knots->count() && dest->knots->cpAtIndex(i) < inserted.end; ++i) {
        auto* entry = static_cast<KnotEntry*>(dest->knots->entryAtIndex(i));
        if (entry->knotType != kKnotVariable || entry->value == 12 || entry->value2 == kNoIndex) {
            continue;
        }
        // value2 was copied unchanged and still counts in the source's guid table, so it has to be
        // resolved there before it is overwritten below.
        const uint32_t bookmark = BookmarkIndexForGuidIndex(source, entry->value2);
        const QString guid = bookmark == kNoIndex ? QString() : BookmarkGuid(source, bookmark);
        const int32_t found = guid.isEmpty() ? -1 : LowestGuidEntry(dest, guid);
        if (found < 0 && bookmark != kNoIndex && KeepsShownReferenceText(dest)) {
            // The text depends on the bookmark alone, not on where the
            // variable stood in the source.
            keptTexts.emplace_back(i, ShownVariableText(source, nullptr, 0, *entry));
        }
        entry->value2 = found < 0 ? kNoIndex : uint32_t(found);
    }
    for (int64_t i = 0; i < dest->bookmarkGuids->count(); ++i) {
        int32_t stored = 0;
        dest->bookmarkGuids->getEntry(&stored, i);
        if (stored > -2) {
            continue;
        }
        // Undoes the clash coding: a stored -5 stands for bookmark 3, which is then stored plainly
        // beside its new guid.
        const int32_t bookmark = -2 - stored;
        const QString fresh = guidString();
        dest->bookmarkGuids->replaceEntry(&bookmark, fresh, i);
        KnotRecord knot;
        FetchKnot(dest, dest->bookmarkCps->cpAtIndex(bookmark), &knot, kKnotBookmark);
        if (knot.entryIndex >= 0 && knot.kinkCount > 1) {
            // The guid also stands in the bookmark's own text, between its first two kinks, and
            // must agree with the table.
            DocRange guidText{dest, knot.kinkCps[0] + 1, knot.kinkCps[1]};
            ReplaceRangeSimpleWithString(&guidText, nullptr, fresh);
        }
    }
    ReplaceVariablesWithText(dest, keptTexts);
}

// A null source and one without a document both mean deletion and are accepted.
bool ValidSource(const DocRange* source) {
    return !source || !source->doc || IsRangeInText(source);
}

}  // namespace

bool ReplaceRangeCore(DocRange* dest, DocRange* source, bool force) {
    if (!IsRangeInText(dest) || !ValidSource(source)) {
        return false;
    }
    DocRecord* doc = dest->doc;
    // An empty source counts as a deletion unless force is set; then CopySource copies nothing and
    // just removes the target.
    const bool hasSource = source && source->doc && (source->end > source->start || force);
    const int64_t sourceLength = hasSource ? int64_t(source->end) - source->start : 0;
    // Reckoned in 64 bits so that the sum cannot overflow. With 100 characters, 30 coming and 10
    // going, 120 is compared; too long a result sets the flag and leaves the text alone.
    if (int64_t(doc->userLength) + sourceLength - (int64_t(dest->end) - dest->start) > kMaxUserLength) {
        doc->stateFlags[kStateTooLong] = 1;
        return false;
    }
    // A copy within one document is taken from a snapshot of the source, so
    // that inserting does not move what is still to be read.
    struct DocDeleter {
        void operator()(DocRecord* record) const { DestroyDocument(record); }
    };
    // Holds the snapshot until the function returns, since FixBookmarkReferences still reads from
    // it, and destroys it on early returns too.
    std::unique_ptr<DocRecord, DocDeleter> snapshot;
    DocRange snapshotRange;
    if (hasSource && source->doc == doc) {
        snapshot.reset(
            NewDocWithRangeCopy(source, doc->kind == kPlainTextCopy ? kPlainTextCopy : kObjectDoc));
        if (!snapshot) {
            return false;
        }
        // The same bounds that NewDocWithRangeCopy filled: from the knot limit to one before
        // userLength. The max keeps an empty copy from giving a reversed range.
        const int32_t at = KnotLimitCp(snapshot.get(), 0);
        snapshotRange = DocRange{snapshot.get(), at, std::max(at, snapshot->userLength - 1)};
        source = &snapshotRange;
    }
    LiveRangeGuard destGuard(dest, kLiveRangeBeingEdited);
    // At least one character wide, so that a pure insertion also refreshes the list cache where it
    // happens.
    const DocRange stale{doc, dest->start, std::max(dest->end, dest->start + 1)};
    InvalListCache(&stale);
    CopyState state;
    state.dest = doc;
    state.source = hasSource ? source->doc : nullptr;
    DocRange inserted{doc, dest->start, dest->start};
    bool ok = true;
    if (force) {
        // Without this flag ReplaceRangeSimple refuses an edit at position 0. The forced branch
        // takes dest in one go, without walking edit pieces.
        g_forceEdit = true;
        ok = hasSource ? CopySource(state, *dest, *source, &inserted)
                       : ReplaceRangeSimple(dest, nullptr, nullptr, 0);
        g_forceEdit = false;
    } else {
        g_postReplaceCp = kNoCp;
        // Deferral is for documents with a view service and ends with this branch, before the
        // bookmark references are fixed.
        std::optional<DeferDisplayScope> defer;
        if (doc->viewService) {
            defer.emplace();
        }
        DocRange paneRange;
        GetPaneRange(doc, CurrentPane(doc), &paneRange);
        // A deletion that would take everything from the first visible position to the pane's end
        // stops one character short of that end.
        if (dest->end >= paneRange.end && dest->start <= FirstVisibleCp(doc) && dest->end > dest->start) {
            dest->end = std::max(dest->start, paneRange.end - 1);
        }
        // The walk's start stays behind text inserted at it.
        DocRange walk = *dest;
        LiveRangeGuard walkGuard(&walk, kLiveRangeBeingEdited);
        bool copied = false;
        DocRange piece;
        // The piece that receives the copy (mode 7) may give up a paragraph
        // mark that the copy's own last paragraph replaces.
        const DocRange* limit = hasSource ? source : nullptr;
        while (ok && walk.start < walk.end &&
               NextEditRange(&walk, &piece, nullptr, !hasSource ? 2 : (copied ? 0 : 7), nullptr, limit)) {
            if (piece.start >= piece.end) {
                continue;
            }
            if (g_postReplaceCp == kNoCp) {
                g_postReplaceCp = piece.start;
            }
            // The first non-empty piece receives the entire copy; later pieces of dest are just
            // deleted.
            if (hasSource && !copied) {
                copied = true;
                ok = CopySource(state, piece, *source, &inserted);
            } else {
                ok = ReplaceRangeSimple(&piece, nullptr, nullptr, 0);
            }
        }
        // An empty dest, or one that yielded no piece, still gets the copy, at dest's start.
        if (ok && hasSource && !copied) {
            ok = CopySource(state, DocRange{doc, dest->start, dest->start}, *source, &inserted);
        }
        if (g_postReplaceCp == kNoCp) {
            g_postReplaceCp = dest->start;
        }
        if (ok && !hasSource) {
            inserted = DocRange{doc, g_postReplaceCp, g_postReplaceCp};
            KeepChapterEnd(doc);
        }
    }
    if (ok && state.source) {
        // Fixing references can change the length of the inserted text, so inserted is registered
        // as a live range and follows along before it becomes dest.
        LiveRangeGuard insertedGuard(&inserted);
        FixBookmarkReferences(doc, state.source, inserted);
    }
    if (ok) {
        *dest = inserted;
    }
    // Does not depend on ok, because styles copied before a failure remain in the document.
    if (state.stylesChanged && doc->viewService) {
        RebuildStyleList(doc);
    }
    return ok;
}

DocRecord* NewDocWithRangeCopy(DocRange* source, int32_t kind) {
    if (!source || !IsRangeInText(source)) {
        return nullptr;
    }
    DocRecord* from = source->doc;
    DocRecord* doc = g_newCopyDocument(kind);
    if (!doc) {
        return nullptr;
    }
    // Set before the copy, as RelativeProps looks at it to decide whether style numbers need
    // translating.
    doc->stateFlags[kStateRangeCopy] = 1;
    if (kind != kPlainTextCopy) {
        doc->docProps = from->docProps;
        PropsRecord record;
        if (PropsAtIndex(from, from->normalTableProps, &record)) {
            // These two records replace the new document's own at their fixed places, so ownIndex
            // names the place in the new table.
            record.ownIndex = doc->normalTableProps;
            doc->props->replaceEntryAtIndex(doc->normalTableProps, &record);
        }
        if (PropsAtIndex(from, from->normalChapterProps, &record)) {
            record.ownIndex = doc->normalChapterProps;
            doc->props->replaceEntryAtIndex(doc->normalChapterProps, &record);
        }
        // Each style goes to the slot of its own number, so the backward walk does not alter the
        // order in which they are added again.
        std::vector<std::pair<StyleRecord, std::optional<QString>>> styles(size_t(from->styles->count()));
        for (int64_t i = from->styles->count() - 1; i >= 0; --i) {
            auto& [style, name] = styles[size_t(i)];
            GetStyleRecord(from, uint32_t(i), &style, &name);
            for (uint32_t* index : {&style.prop, &style.charProp}) {
                PropsRecord props;
                if (*index != kNoIndex && PropsAtIndex(from, *index, &props)) {
                    props.ownIndex = kNoIndex;
                    *index = IndexForProperties(doc, &props);
                }
            }
        }
        // The new document's own styles give way to the source's in the same order, so that a
        // style number means the same in both.
        doc->styles->deleteAllEntries();
        for (const auto& [style, name] : styles) {
            doc->styles->addEntry(&style, name);
        }
        StyleRecord normal;
        if (GetStyleRecord(doc, 0, &normal)) {
            // The runs the new document began with are pointed at the properties of style 0 in the
            // table just filled.
            std::memcpy(doc->charRuns->entryAtIndex(0), &normal.charProp, sizeof normal.charProp);
            std::memcpy(doc->paraRuns->entryAtIndex(0), &normal.prop, sizeof normal.prop);
        }
        RebuildStyleList(doc);
    }
    const int32_t at = KnotLimitCp(doc, 0);
    DocRange dest{doc, at, std::max(at, doc->userLength - 1)};
    // Works on a copy of the range, so the caller's stays as it was given.
    DocRange copy = *source;
    if (!ReplaceRangeCore(&dest, &copy, false)) {
        DestroyDocument(doc);
        return nullptr;
    }
    return doc;
}
