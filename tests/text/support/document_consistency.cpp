/*
 * Compares a document's indexes, caches and property references with its text and knots, and
 * describes a mismatch in words; an empty string means that none was found.
 * CheckDocumentConsistency first asks IsSoundDocument about the basic tables, then gathers the
 * results of the helper checks and returns the first failure in list order. CheckKnotParagraphs is
 * a separate entry point that tests where knots and their parts meet paragraph boundaries, and
 * CheckDocumentConsistency doesn't call it.
 */
#include "tests/text/support/document_consistency.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/document_validation.h"
#include "text/model/knots.h"
#include "text/model/live_ranges.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"

#include <cstring>
#include <vector>

namespace text_testing {

namespace {

// Negative numbers are left out of the message, which is how the defaults mean "no number".
// Describe("list index", 2, 3) gives "list index at 2 / 3", but a faulty cp of -4 would not be
// shown.
std::string Describe(const char* what, int64_t a = -1, int64_t b = -1) {
    std::string text = what;
    if (a >= 0) {
        text += " at " + std::to_string(a);
    }
    if (b >= 0) {
        text += " / " + std::to_string(b);
    }
    return text;
}

std::string CheckPieces(const DocRecord* doc) {
    const KLArrayCP* pieces = doc->textPieces;
    // The count is tested first so that cpAtIndex(0) is not asked of an empty table. A document
    // therefore needs at least one piece.
    if (pieces->count() == 0 || pieces->cpAtIndex(0) != 0 || pieces->maxCp() != doc->totalLength) {
        return Describe("text pieces do not span the text", pieces->maxCp(), doc->totalLength);
    }
    for (int64_t i = 0; i < pieces->count(); ++i) {
        char16_t* pointer = nullptr;
        std::memcpy(&pointer, pieces->entryAtIndex(i), sizeof pointer);
        // Each piece must have a length above zero. For the last piece, i + 1 equals count(), so
        // the comparison uses the cp that closes the table.
        if (!pointer || pieces->cpAtIndex(i + 1) <= pieces->cpAtIndex(i)) {
            return Describe("empty or unordered text piece", i);
        }
    }
    return {};
}

// A run's entry begins with an index into the property table. The record found there must exist
// and be of the run's own kind, so a paragraph run that names a character record fails.
std::string CheckRunKinds(const DocRecord* doc, const KLArrayCP* runs, uint32_t kind) {
    for (int64_t i = 0; i < runs->count(); ++i) {
        uint32_t index = 0;
        std::memcpy(&index, runs->entryAtIndex(i), sizeof index);
        PropsRecord record;
        if (!PropsAtIndex(doc, index, &record) || record.kind != kind) {
            return Describe("run with a record of another kind", runs->cpAtIndex(i), index);
        }
    }
    return {};
}

// The begin cps of the knots of the type, in order.
std::vector<int32_t> BeginCps(const DocRecord* doc, uint32_t type) {
    std::vector<int32_t> cps;
    for (int64_t i = 0; i < doc->knots->count(); ++i) {
        KnotEntry entry;
        const int32_t cp = doc->knots->cpGetEntry(&entry, i);
        if (entry.knotType == type && entry.kinkType == kKinkBegin) {
            cps.push_back(cp);
        }
    }
    return cps;
}

// Rebuilds the list of begin cps from the knots and compares it with the stored index. The numbers
// in a failure are found, then expected: counts when the sizes differ, otherwise the first pair of
// cps that disagree.
std::string CheckIndex(const DocRecord* doc, const KLArrayCP* index, uint32_t type, const char* name) {
    const std::vector<int32_t> expected = BeginCps(doc, type);
    // Equal sizes must be settled first, since the loop below reads the index at each expected
    // position.
    if (int64_t(expected.size()) != index->count()) {
        return Describe(name, index->count(), int64_t(expected.size()));
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        if (index->cpAtIndex(int64_t(i)) != expected[i]) {
            return Describe(name, index->cpAtIndex(int64_t(i)), expected[i]);
        }
    }
    return {};
}

std::string CheckKnotEntries(DocRecord* doc) {
    const int64_t propsCount = doc->props->count();
    for (int64_t i = 0; i < doc->knots->count(); ++i) {
        KnotEntry entry;
        const int32_t cp = doc->knots->cpGetEntry(&entry, i);
        // kNoIndex is allowed and means the knot has no properties; any other index must lie
        // inside the table.
        if (entry.propsIndex != kNoIndex && entry.propsIndex >= propsCount) {
            return Describe("knot entry with a property index past the table", cp);
        }
        // The mask has one bit for each variable type: value 5 needs bit 1 << 5 = 32. The & 31
        // keeps the shift within the mask's width, so value 33 would share bit 1.
        if (entry.knotType == kKnotVariable && !(doc->variableTypesPresent & (1u << (entry.value & 31)))) {
            return Describe("variable type missing from the mask", cp);
        }
        if (entry.knotType == kKnotPicture && entry.value >= doc->pictures->count()) {
            return Describe("picture knot past the picture table", cp);
        }
    }
    return {};
}

std::string CheckGuids(DocRecord* doc) {
    const int64_t bookmarks = doc->bookmarkCps->count();
    for (int64_t i = 0; i < doc->bookmarkGuids->count(); ++i) {
        int32_t stored = 0;
        const std::optional<QString> guid = doc->bookmarkGuids->stringAndEntry(&stored, i);
        // An entry of -1 names no bookmark and is passed over. The range test that follows must
        // come before the value is cast to unsigned for BookmarkGuid.
        if (stored == -1) {
            continue;
        }
        if (stored < 0 || stored >= bookmarks) {
            return Describe("guid entry naming no bookmark", i, stored);
        }
        if (BookmarkGuid(doc, uint32_t(stored)) != guid.value_or(QString())) {
            return Describe("guid entry naming another bookmark", i, stored);
        }
    }
    return {};
}

// A missing table passes. Equal neighbours and a cp at the limit itself are allowed: with limit
// 12, the cps 0, 5, 5, 12 pass and 0, 5, 4 fail.
std::string CheckAscending(const KLArrayCP* table, int32_t limit, const char* name) {
    if (!table) {
        return {};
    }
    for (int64_t i = 0; i < table->count(); ++i) {
        const int32_t cp = table->cpAtIndex(i);
        if (cp < 0 || cp > limit || (i > 0 && cp < table->cpAtIndex(i - 1))) {
            return Describe(name, cp, limit);
        }
    }
    return {};
}

std::string CheckPanes(DocRecord* doc) {
    const int32_t total = doc->totalLength;
    // The second bound keeps the loop to two panes even if paneCount is larger.
    for (uint32_t p = 0; p < doc->paneCount && p < 2; ++p) {
        const PaneRecord& pane = doc->panes[p];
        const SelectionRecord& selection = pane.selection;
        // Start and end are tested only when no cell anchor is set. A caret, with start equal to
        // end, passes.
        if (selection.cellAnchor == kNoIndex &&
            (selection.start < 0 || selection.start > selection.end || selection.end > total)) {
            return Describe("selection outside the text", selection.start, selection.end);
        }
        if (pane.paraCacheStart != kNoCp) {
            // The bounds come first because the next step reads the character before paraCacheEnd.
            // For a cache of 10 to 15, character 14 must be one of the four paragraph marks.
            if (pane.paraCacheStart < 0 || pane.paraCacheEnd > total ||
                pane.paraCacheEnd <= pane.paraCacheStart) {
                return Describe("paragraph cache outside the text", pane.paraCacheStart, pane.paraCacheEnd);
            }
            const char16_t mark = CharacterAt(doc, pane.paraCacheEnd - 1);
            if (mark != u'\n' && mark != 0x0B && mark != 0x0C && mark != kParaMark) {
                return Describe("paragraph cache not ending at a paragraph mark", pane.paraCacheEnd);
            }
        }
        const std::string lines = CheckAscending(pane.lines, total, "lines cache out of order");
        if (!lines.empty()) {
            return lines;
        }
    }
    return {};
}

std::string CheckKnotCaches(DocRecord* doc) {
    for (KnotRecord* cache : {doc->tableKnotCache, doc->rowKnotCache}) {
        if (!cache || cache->range.start == kNoCp) {
            continue;
        }
        KnotRecord fresh;
        // Fetches the knot again from the cached start and type. A cache is stale if no knot is
        // found there or either end of its range has moved.
        FetchKnot(doc, cache->range.start, &fresh, cache->entry.knotType);
        if (fresh.entryIndex < 0 || fresh.range.start != cache->range.start ||
            fresh.range.end != cache->range.end) {
            return Describe("stale knot cache", cache->range.start, cache->range.end);
        }
    }
    return {};
}

std::string CheckLiveRanges(DocRecord* doc) {
    for (const LiveRangeSlot* slot = LiveRangeSlots(); slot < LiveRangeSlots() + kLiveRangeSlots; ++slot) {
        const DocRange* range = slot->range;
        // The slots can hold ranges of other documents, so only those that belong to this one are
        // measured against its length.
        if (range && range->doc == doc &&
            (range->start < 0 || range->start > range->end || range->end > doc->totalLength)) {
            return Describe("live range outside the text", range->start, range->end);
        }
    }
    return {};
}

}  // namespace

std::string CheckDocumentConsistency(DocRecord* doc) {
    if (!doc) {
        return "no document";
    }
    // This goes first because the checks below read the tables directly and take their basic shape
    // for granted.
    if (!IsSoundDocument(doc)) {
        return "text, knots, runs or styles unsound";
    }
    const int32_t total = doc->totalLength;
    // The braced list is built in full before the loop starts, so every check runs even if an
    // earlier one fails. A new check must therefore cope with a document that another check would
    // reject.
    for (const std::string& failure :
         {CheckPieces(doc), CheckRunKinds(doc, doc->charRuns, kCharKind),
          CheckRunKinds(doc, doc->paraRuns, kParaKind),
          CheckIndex(doc, doc->chapterCps, kKnotChapter, "chapter index"),
          CheckIndex(doc, doc->bookmarkCps, kKnotBookmark, "bookmark index"),
          CheckIndex(doc, doc->listCps, kKnotList, "list index"),
          CheckIndex(doc, doc->tableCps, kKnotTable, "table index"), CheckKnotEntries(doc), CheckGuids(doc),
          CheckAscending(doc->listNumberCache, total, "list numbering cache out of order"),
          CheckAscending(doc->markRuns1, total, "mark runs out of order"), CheckPanes(doc),
          CheckKnotCaches(doc), CheckLiveRanges(doc)}) {
        if (!failure.empty()) {
            return failure;
        }
    }
    return {};
}

namespace {

// Whether a paragraph (or a cell) starts at cp.
bool StartsParagraph(DocRecord* doc, int32_t cp) {
    // The first position has no character before it to look at.
    if (cp == 0) {
        return true;
    }
    const char16_t before = CharacterAt(doc, cp - 1);
    if (before == u'\n' || before == 0x0B || before == 0x0C || before == kParaMark) {
        return true;
    }
    // The first cell comes right after the begin mark of a table or row, with no paragraph mark
    // between. If a table begins at 40, a row beginning at 41 still counts as starting a
    // paragraph.
    const KnotEntry* entry = KinkEntryAt(doc, cp - 1);
    return before == kBeginMark && entry && entry->kinkType == kKinkBegin &&
           (entry->knotType == kKnotTable || entry->knotType == kKnotRow);
}

}  // namespace

std::string CheckKnotParagraphs(DocRecord* doc) {
    for (int64_t i = 0; i < doc->knots->count(); ++i) {
        KnotEntry entry;
        const int32_t cp = doc->knots->cpGetEntry(&entry, i);
        const uint32_t type = entry.knotType;
        const bool standsAlone = type == kKnotChapter || type == kKnotDivider || type == kKnotList ||
                                 type == kKnotShort || type == kKnotTable || type == kKnotRow ||
                                 type == kKnotToc;
        if ((entry.kinkType == kKinkBegin || entry.kinkType == kKinkSingle) && standsAlone &&
            !StartsParagraph(doc, cp)) {
            return Describe("knot not starting a paragraph", cp, type);
        }
        // Notes join here though they may begin inside a paragraph, because their end is still
        // tested. Dividers leave here, as only their start matters.
        if (entry.kinkType != kKinkBegin || !(standsAlone || type == kKnotNote) || type == kKnotDivider) {
            continue;
        }
        KnotRecord knot;
        FetchKnot(doc, cp, &knot);
        // Kink 0 is the begin mark, already tested above, so the walk starts at 1.
        for (uint32_t k = 1; k < knot.kinkCount; ++k) {
            // Which kinks need a paragraph mark before them depends on the type. With three kinks,
            // a row is tested at 1 and 2, while a chapter and the other types are tested only at
            // 2.
            const bool last = k + 1 == knot.kinkCount;
            // A chapter's name part ends at kink 1 without a paragraph of its own.
            const bool partEnds = type == kKnotChapter ? k >= 2 : last || type == kKnotRow;
            if (partEnds && !StartsParagraph(doc, knot.kinkCps[k])) {
                return Describe("knot part not ending a paragraph", knot.kinkCps[k], type);
            }
        }
    }
    return {};
}

}  // namespace text_testing
