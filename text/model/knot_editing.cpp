/*
 * Cuts an edit range into pieces that respect knots, decides which paragraph marks must survive,
 * and puts knots into the text or takes them out. NextEditPiece looks at the knot holding the
 * range start and hands over to a helper, which sets the piece and moves the range start past it;
 * pieces that run up to a kink or the document's end may lose a unit in ProtectParaMark. A kink is
 * one mark unit in the text plus one entry in doc->knots, so InsertKnotCore and DeleteKnot work
 * mark by mark through ReplaceRangeSimple, and positions shift with each mark.
 */
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "text/model/deferred_display.h"
#include "text/model/doc_record.h"
#include "text/model/document_changes.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/live_ranges.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_copy.h"
#include "text/model/range_replacement.h"
#include "text/model/text_store.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsKnotMark(char16_t c) {
    return c == kBeginMark || c == kParaMark;
}

// Whether the kink must keep the paragraph mark before it.
bool IsProtectedKink(uint32_t type, uint32_t k, uint32_t kinkCount) {
    const bool last = k + 1 == kinkCount;
    // k is 0 for a begin kink and for a knot's single kink. A note is missing here but listed for
    // its later kinks: the mark before its begin may go, those that end its parts may not.
    if (k == 0) {
        return type == kKnotChapter || type == kKnotDivider || type == kKnotList || type == kKnotShort ||
               type == kKnotTable || type == kKnotRow || type == kKnotToc;
    }
    if (last) {
        return type == kKnotChapter || type == kKnotDivider || type == kKnotList || type == kKnotNote ||
               type == kKnotShort || type == kKnotTable || type == kKnotRow || type == kKnotToc;
    }
    return type == kKnotChapter || type == kKnotNote || type == kKnotRow;
}

PaneRecord* ShownPane(DocRecord* doc, PaneRecord* pane) {
    return pane ? pane : CurrentPane(doc);
}

// Whether the paragraph before cp ends exactly at cp with an ordinary
// paragraph mark.
bool StartsAfterOrdinaryParagraph(DocRecord* doc, PaneRecord* pane, int32_t cp) {
    if (cp <= 0 || IsKnotMark(CharacterAt(doc, cp - 1))) {
        return false;
    }
    DocRange para;
    FetchParaProps(doc, pane, cp - 1, &para, nullptr);
    return para.end == cp;
}

// Whether the copied range ends with a paragraph of its own, whose mark can
// stand in for the destination's.
bool LimitEndsParagraph(const DocRange* limit) {
    DocRecord* source = limit->doc;
    const int32_t at = std::max(limit->start, limit->end - 1);
    DocRange para;
    FetchParaProps(source, nullptr, at, &para, nullptr);
    return para.end == limit->end && limit->end > 0 && !IsKnotMark(CharacterAt(source, limit->end - 1));
}

// The first cp after the first chapter's knot in draft display, the pane's
// range start otherwise.
int32_t ShownTextStart(DocRecord* doc, PaneRecord* pane) {
    if (pane->displayMode <= 1) {
        return KnotLimitCp(doc, 0);
    }
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    return paneRange.start;
}

// The first cp after the chapter knot of the chapter holding cp.
int32_t ChapterBodyStart(DocRecord* doc, int32_t cp) {
    const int64_t count = doc->chapterCps->count();
    const int64_t index = doc->chapterCps->indexOfCp(cp);
    if (count == 0 || index < 0 || index >= count) {
        return kNoCp;
    }
    return KnotLimitCp(doc, doc->chapterCps->cpAtIndex(index));
}

// Whether the knot at begin, or one of the protected knots that follow it
// directly, outlasts the range end: it stays, so the paragraph mark before
// it must stay too.
bool ProtectedKnotsOutlast(DocRecord* doc, int32_t begin, int32_t rangeEnd) {
    int32_t cp = begin;
    // Each turn steps to the knot that begins where the last one ended. With tables at [10, 20)
    // and [20, 40) and a range end of 30, the first fits and the second outlasts it, so the mark
    // before 10 stays. The turn limit bounds the walk.
    for (int turns = 0; turns < 100000 && cp < doc->totalLength; ++turns) {
        KnotRecord knot;
        FetchKnot(doc, cp, &knot);
        if (knot.entryIndex < 0 || knot.range.start != cp ||
            !IsProtectedKink(knot.entry.knotType, 0, knot.kinkCount)) {
            return false;
        }
        if (knot.range.end > rangeEnd) {
            return true;
        }
        cp = knot.range.end;
    }
    return false;
}

// Editing modes 0 and 2 at a protected kink k: whether the paragraph mark
// before it may go with the piece.
bool MayRemoveMarkBeforeKink(const DocRange& piece, const DocRange* range, PaneRecord* pane,
                             const KnotRecord& knot, uint32_t k) {
    DocRecord* doc = piece.doc;
    const uint32_t type = knot.entry.knotType;
    // The tests below run in order and the first that applies decides. afterPrevious is the first
    // unit of the part that ends at kink k; a piece starting there covers the part from its
    // beginning.
    const int32_t afterPrevious = k > 0 ? knot.kinkCps[k - 1] + 1 : kNoCp;
    // A part of its own keeps its paragraph mark.
    if (k > 0 && piece.start == afterPrevious &&
        (type == kKnotNone || type == kKnotBookmark || type == kKnotLink || type == kKnotNote ||
         type == kKnotRow)) {
        return false;
    }
    if (type != kKnotChapter && piece.start == ShownTextStart(doc, pane)) {
        return true;
    }
    const bool endsAtBegin = piece.end == knot.range.start;
    if (!endsAtBegin && k > 0 && piece.start <= afterPrevious) {
        return false;
    }
    // Another mark can take over: with paragraphs "ab" and "cd" before a table, deleting all of
    // "cd" leaves the mark of "ab" in front of the table.
    if ((endsAtBegin || k > 0) && StartsAfterOrdinaryParagraph(doc, pane, piece.start)) {
        return true;
    }
    if (k > 0 || !range) {
        return false;
    }
    const bool keepsChapterBody =
        type != kKnotChapter && !(type == kKnotShort && knot.range.start < doc->userLength);
    if (pane->displayMode <= 1 && endsAtBegin && range->start == knot.range.start && keepsChapterBody &&
        piece.start == ChapterBodyStart(doc, piece.start)) {
        return true;
    }
    return !ProtectedKnotsOutlast(doc, knot.range.start, range->end);
}

bool IsPointKnot(const KnotRecord& knot) {
    return knot.kinkCount == 1 || knot.knotClass == kPointClass;
}

// The arguments of one NextEditPiece call. The pointers lead to the caller's own range and piece,
// so the helpers can return their results through a const EditStep.
struct EditStep {
    DocRecord* doc;
    DocRange* range;
    DocRange* piece;
    PaneRecord* pane;
    int32_t mode;
    const DocRange* limit;
};

// The text of the knot's part around from, cut at the range end and at the
// next knot.
void PartPiece(const EditStep& step, const KnotRecord& knot, int32_t from) {
    DocRecord* doc = step.doc;
    const int32_t s = step.range->start;
    const int32_t e = step.range->end;
    uint32_t k = 0;
    while (k + 1 < knot.kinkCount && knot.kinkCps[k + 1] <= from) {
        ++k;
    }
    if (knot.entry.knotType == kKnotBookmark && k == 0 && knot.kinkCount > 1) {
        // A bookmark's guid text is its identity: edits pass over it.
        *step.piece = DocRange{doc, s, s};
        // With kinks at 10, 15 and 20 and a range of [12, 18), the piece is empty and the range
        // goes on at 16. A range that ends inside the guid is simply used up.
        step.range->start = std::max(s + 1, std::min(knot.kinkCps[1] + 1, e));
        return;
    }
    const int32_t start = from == knot.kinkCps[k] ? from + 1 : from;
    if (k + 1 >= knot.kinkCount) {
        *step.piece = DocRange{doc, start, start};  // past the end kink
        step.range->start = std::max(start, s + 1);
        return;
    }
    const int32_t nextKink = knot.kinkCps[k + 1];
    int32_t end = std::min(nextKink, e);
    // Reaching the next kink, the range steps over its mark: with kinks at 10, 20 and 30 and a
    // range of [12, 25), the first piece is [12, 20) and the next call starts at 21.
    int32_t resume = end == nextKink ? nextKink + 1 : end;
    const int32_t nested = NextKnotCp(doc, start);
    if (nested != kNoCp && nested < end) {
        end = nested;
        resume = nested;  // the nested knot is the next piece
    }
    *step.piece = DocRange{doc, std::min(start, end), end};
    // Only a piece that reaches the kink can take the paragraph mark in front of it; one that
    // stops at a nested knot or at the range end is left as it is.
    if (step.mode != 1 && end == nextKink) {
        ProtectParaMark(step.piece, step.range, step.pane, &knot, k + 1, step.mode, step.limit);
    }
    step.range->start = std::max(resume, s + 1);
}

// The knot a whole piece grows to: an enclosing knot the grown range covers
// from its begin to its end kink, chapters excepted.
void GrowToEnclosingKnots(DocRecord* doc, DocRange* piece, const DocRange& range) {
    for (;;) {
        DocRange outer;
        if (!FindOuterKnot(piece, &outer)) {
            return;
        }
        KnotRecord knot;
        FetchKnot(doc, outer.start, &knot);
        if (knot.entryIndex < 0 || knot.entry.knotType == kKnotChapter) {
            return;
        }
        const int32_t start = std::min(range.start, piece->start);
        const int32_t end = std::max(range.end, piece->end);
        // One unit is the knot's own begin or end mark; a table can have a row's mark right next
        // to it, hence 2. A range of [11, 19) covers all the text of a knot at [10, 20), so the
        // piece grows to the whole knot.
        const int32_t slack = knot.entry.knotType == kKnotTable ? 2 : 1;
        if (outer.start + slack < start || outer.end - slack > end) {
            return;
        }
        *piece = outer;
    }
}

void TakeWhole(const EditStep& step, const KnotRecord& knot) {
    *step.piece = knot.range;
    GrowToEnclosingKnots(step.doc, step.piece, *step.range);
    step.range->start = std::max(step.range->start + 1, step.piece->end);
    // The knot may end beyond the range. The range end moves out with it, so the start never
    // passes the end.
    step.range->end = std::max(step.range->end, step.piece->end);
}

// The knot around a numbering mark at s that the range covers from its
// start (s - 1 at the earliest) to the end of its first part: the number
// is its reference, and goes only with it.
bool NumberedKnot(DocRecord* doc, const KnotRecord& number, int32_t s, int32_t e, KnotRecord* out) {
    DocRange outer;
    if (!FindOuterKnot(&number.range, &outer)) {
        return false;
    }
    FetchKnot(doc, outer.start, out);
    // s - 1 lets in a range that begins just behind the knot's begin mark: with kinks at 10, 12
    // and 20 and the number at 11, the range [11, 12) is enough.
    return out->entryIndex >= 0 && out->range.start == outer.start && out->kinkCount > 1 &&
           out->range.start >= s - 1 && out->kinkCps[1] <= e;
}

// A note whose reference the range holds but whose text it cuts: whole in
// draft display, where its text follows the reference; elsewhere only its
// text is edited, the reference going with it.
bool CutNotePiece(const EditStep& step, const KnotRecord& note) {
    const int32_t s = step.range->start;
    const int32_t e = step.range->end;
    const bool editingMode = step.mode == 0 || step.mode == 2 || step.mode == 7;
    if (note.entry.knotType != kKnotNote || step.pane->allTextVisible || !editingMode || note.kinkCount < 3 ||
        note.range.start < s - 1 || note.kinkCps[1] > e) {
        return false;
    }
    if (step.pane->displayMode <= 1) {
        TakeWhole(step, note);
    } else if (e <= note.kinkCps[1] + 1) {
        *step.piece = DocRange{step.doc, note.range.end, note.range.end};
        // The range ends with the reference, so there is no note text to edit: the piece is empty
        // and the range continues behind the note.
        step.range->start = note.range.end;
        step.range->end = std::max(e, note.range.end);
    } else {
        PartPiece(step, note, note.kinkCps[1]);
    }
    return true;
}

bool IsCut(const KnotRecord& knot, int32_t s, int32_t e) {
    // A missing mark at either side does not count as a cut: for a knot at [10, 20), the range
    // [11, 19) holds it whole and [12, 19) cuts it.
    return knot.range.start < s - 1 || knot.range.end > e + 1;
}

// The knot a numbering mark refers to, edited in its place; false when the
// number is edited alone.
bool NumberedPiece(const EditStep& step, const KnotRecord& numbered) {
    if (IsCut(numbered, step.range->start, step.range->end)) {
        return CutNotePiece(step, numbered);
    }
    TakeWhole(step, numbered);
    return true;
}

void RowPiece(const EditStep& step, const KnotRecord& row) {
    KnotRecord table;
    FetchKnot(step.doc, row.range.start - 1, &table, kKnotTable);
    // Table and row marks that touch at both ends leave room for no other row, as with a table at
    // [10, 30) and a row at [11, 29). In modes 1 and 2 such a row stands for its table; otherwise
    // only mode 2 takes a row whole, and the rest work on the part at the range start.
    const bool onlyRow = table.entryIndex >= 0 && table.range.start + 1 == row.range.start &&
                         row.range.end + 1 == table.range.end;
    if ((step.mode == 1 || step.mode == 2) && onlyRow) {
        TakeWhole(step, table);
    } else if (step.mode == 2) {
        TakeWhole(step, row);
    } else {
        PartPiece(step, row, step.range->start);
    }
}

// No knot at the start: the text up to the next knot. False for a copy's
// piece that starts on the final paragraph mark, which is never copied.
bool PlainPiece(const EditStep& step) {
    DocRecord* doc = step.doc;
    const int32_t s = step.range->start;
    DocRange paneRange;
    GetPaneRange(doc, step.pane, &paneRange);
    const int32_t next = NextKnotCp(doc, s + 1);
    int32_t stop = std::min(step.range->end, std::max(paneRange.end, s + 1));
    if (next != kNoCp) {
        stop = std::min(stop, next);
    }
    *step.piece = DocRange{doc, s, stop};
    // Set before ProtectParaMark runs: a mark it keeps back is left behind, not met again by the
    // next call.
    step.range->start = stop;
    if (step.mode == 1 || step.mode == 3) {
        return s < doc->totalLength - 1;
    }
    KnotRecord following;
    const bool atKnot = next != kNoCp && stop == next;
    if (atKnot) {
        FetchKnot(doc, next, &following);
    }
    // A piece that ends at a knot is tested against that knot's first kink; with a null knot only
    // the document's end is guarded.
    ProtectParaMark(step.piece, step.range, step.pane, atKnot ? &following : nullptr, 0, step.mode,
                    step.limit);
    return true;
}

}  // namespace

// Called repeatedly on one range until it returns false. A true result moves range->start on by at
// least one unit and may push range->end outwards, so callers must read the range again rather
// than keep its old end. The piece may be empty even when the result is true; that means nothing
// to edit here, not the end of the work.
bool NextEditPiece(DocRange* range, DocRange* piece, PaneRecord* pane, int32_t mode, const DocRange* limit) {
    DocRecord* doc = range->doc;
    const int32_t s = range->start;
    const int32_t e = range->end;
    *piece = DocRange{doc, s, s};
    if (s >= e) {
        return false;
    }
    const EditStep step{doc, range, piece, ShownPane(doc, pane), mode, limit};
    KnotRecord knot;
    FetchKnot(doc, s, &knot);
    if (knot.entryIndex < 0) {
        return PlainPiece(step);
    }
    if (IsPointKnot(knot)) {
        KnotRecord numbered;
        const bool byReference =
            knot.entry.knotType == kKnotAutonum && NumberedKnot(doc, knot, s, e, &numbered);
        if (!byReference || !NumberedPiece(step, numbered)) {
            TakeWhole(step, knot);
        }
        return true;
    }
    if (IsCut(knot, s, e)) {
        if (!CutNotePiece(step, knot)) {
            PartPiece(step, knot, s);
        }
        return true;
    }
    if (knot.entry.knotType == kKnotRow) {
        RowPiece(step, knot);
        return true;
    }
    // When the range holds just the inside of a two-kink knot, modes 1, 4 and 5 leave its marks
    // out: with kinks at 10 and 20 and a range of [11, 20), the piece is [11, 20), where TakeWhole
    // would give at least [10, 21).
    const bool innerPart = (mode == 1 || mode == 4 || mode == 5) && knot.kinkCount == 2 &&
                           knot.range.start == s - 1 &&
                           (knot.range.end - 1 == e || knot.range.end - 1 == e + 1);
    if (innerPart) {
        const int32_t endKink = knot.range.end - 1;
        *piece = DocRange{doc, s, std::max(s, endKink)};
        range->start = std::max(s + 1, endKink);
        return true;
    }
    TakeWhole(step, knot);
    return true;
}

// Shortens a piece whose removal would take a paragraph mark that must stay. knot and k name the
// kink the piece runs up to, and a null knot means it ends at none. The caller's range is only
// read.
void ProtectParaMark(DocRange* piece, const DocRange* range, PaneRecord* pane, const KnotRecord* knot,
                     uint32_t k, int32_t mode, const DocRange* limit) {
    if (piece->start >= piece->end) {
        return;
    }
    DocRecord* doc = piece->doc;
    PaneRecord* shown = ShownPane(doc, pane);
    if (mode == 7 && !limit) {
        mode = 0;  // a copy without its source range edits as a plain replacement
    }
    if (!knot || knot->entryIndex < 0) {
        // With totalLength 16 and userLength 15, a piece ending at 14 returns here and one ending
        // at 16 is first cut to 15. The mark before that is kept too if the piece starts at the
        // top of the body, behind a knot or inside a paragraph.
        if (mode == 5 || piece->end < doc->userLength) {
            return;
        }
        piece->end = doc->userLength;  // the final paragraph mark stays
        bool loseOne = false;
        if (mode == 7) {
            loseOne = !LimitEndsParagraph(limit);
        } else {
            KnotRecord before;
            FetchKnot(doc, piece->start - 1, &before);
            DocRange para;
            FetchParaProps(doc, shown, piece->start, &para, nullptr);
            loseOne =
                piece->start <= KnotLimitCp(doc, 0) || before.entryIndex >= 0 || para.start != piece->start;
        }
        piece->end = std::max(piece->end - (loseOne ? 1 : 0), piece->start);
        return;
    }
    if (k >= knot->kinkCount || piece->end < knot->kinkCps[k] ||
        !IsProtectedKink(knot->entry.knotType, k, knot->kinkCount) || mode == 5) {
        return;
    }
    bool loseOne = true;
    if (mode == 7) {
        // A copy that ends in its own paragraph brings a mark along, so the destination's may go.
        loseOne = !LimitEndsParagraph(limit);
    } else if (mode == 0 || mode == 2) {
        loseOne = !MayRemoveMarkBeforeKink(*piece, range, shown, *knot, k);
    }
    piece->end = std::max(piece->end - (loseOne ? 1 : 0), piece->start);
}

KLArrayCP* KnotIndexOf(DocRecord* doc, uint32_t knotType) {
    switch (knotType) {
        case kKnotBookmark:
            return doc->bookmarkCps;
        case kKnotChapter:
            return doc->chapterCps;
        case kKnotList:
            return doc->listCps;
        case kKnotTable:
            return doc->tableCps;
        default:
            return nullptr;
    }
}

void RaiseBookmarkReferences(DocRecord* doc, int32_t fromIndex) {
    for (int64_t i = 0; i < doc->bookmarkGuids->count(); ++i) {
        auto* stored = static_cast<int32_t*>(doc->bookmarkGuids->entryAtIndex(i));
        // Values of -2 and below hold an index too, as -2 - index, and keep that form: for
        // fromIndex 3, a stored 3 becomes 4 and -5 becomes -6. A -1 is left alone.
        const bool clash = *stored <= -2;
        const int32_t index = clash ? -2 - *stored : *stored;
        if (index >= fromIndex) {
            *stored = clash ? -2 - (index + 1) : index + 1;
        }
    }
}

namespace {

// Moves the point out of the knots that may not hold a new one.
int32_t InsertionPoint(DocRecord* doc, int32_t point, bool* moved) {
    KnotRecord knot;
    FetchKnot(doc, point, &knot);
    bool leftTable = false;
    bool tableSeen = false;
    DocRange current = knot.range;
    while (knot.entryIndex >= 0) {
        const uint32_t type = knot.entry.knotType;
        const bool encloses = knot.range.start < point && point < knot.range.end;
        if (encloses) {
            const bool emptyLink =
                type == kKnotLink && knot.kinkCount >= 3 && knot.kinkCps[2] == knot.kinkCps[1] + 1;
            if (type == kKnotBookmark || type == kKnotTag || emptyLink) {
                // A bookmark with kinks at 10, 15 and 20 sends point 12 to 10 and point 17 to 21.
                // Once a table has been left, the point goes behind the knot in either case.
                point = !leftTable && knot.kinkCount > 1 && point < knot.kinkCps[1] ? knot.range.start
                                                                                    : knot.range.end;
                *moved = true;
            } else if (type == kKnotTable && !tableSeen) {
                point = knot.range.end;
                // Only the innermost enclosing table is left; with a table inside another one's
                // cell, the new knot still lands in the outer table.
                tableSeen = leftTable = true;
                *moved = true;
            } else if (type == kKnotRow) {
                point = std::max(point, knot.range.start + 1);
            }
        }
        current = knot.range;
        DocRange outer;
        if (!FindOuterKnot(&current, &outer)) {
            break;
        }
        FetchKnot(doc, outer.start, &knot);
        if (knot.entryIndex < 0 || knot.range.start != outer.start) {
            break;
        }
    }
    return point;
}

// The results are positions in the finished text, so each counts the marks put in before it. For
// [5, 9) and 3 kinks, mode 0 gives 5, 6, 7; mode 1 gives 5, 10, 11, with the old text in the first
// part; the other case gives 5, 6, 11, with it in the second.
int32_t KinkCp(int32_t mode, int32_t a, int32_t b, uint32_t i) {
    if (mode == 0) {
        return a + int32_t(i);
    }
    if (mode == 1) {
        return i == 0 ? a : b + int32_t(i);
    }
    return i <= 1 ? a + int32_t(i) : b + int32_t(i);
}

uint32_t KinkTypeOf(uint32_t i, uint32_t kinks) {
    if (kinks == 1) {
        return kKinkSingle;
    }
    return i == 0 ? kKinkBegin : (i + 1 == kinks ? kKinkEnd : kKinkMiddle);
}

// Adds a begin kink to the index of its kind.
bool AddToIndex(DocRecord* doc, const KnotEntry& entry, int32_t cp) {
    KLArrayCP* index = KnotIndexOf(doc, entry.knotType);
    if (entry.knotType == kKnotVariable) {
        doc->variableTypesPresent |= 1u << (entry.value & 31);
    }
    if (!index || (entry.kinkType != kKinkBegin && entry.kinkType != kKinkSingle)) {
        return true;
    }
    const int64_t at = index->indexOfCpAfter(cp);
    const int64_t position = at == kNotFound ? index->count() : std::min(at, index->count());
    if (entry.knotType == kKnotBookmark) {
        // A bookmark's number is its place in bookmarkCps, so those behind the new one move up by
        // one in the guid table.
        RaiseBookmarkReferences(doc, int32_t(position));
    }
    return index->insertEntry(nullptr, position, cp);
}

bool InsertKink(DocRecord* doc, int32_t cp, const KnotEntry& entry) {
    const char16_t mark = KinkMark(entry.knotType, entry.kinkType);
    DocRange at{doc, cp, cp};
    if (!ReplaceRangeSimple(&at, nullptr, &mark, 1)) {
        return false;
    }
    const int64_t found = doc->knots->indexOfCpAfter(cp);
    const int64_t position = found == kNotFound ? doc->knots->count() : std::min(found, doc->knots->count());
    if (!doc->knots->insertEntry(&entry, position, cp) || !AddToIndex(doc, entry, cp)) {
        // The mark is in the text by now; left there without its entry, it would be a kink mark
        // that no knot owns.
        DocRange undo{doc, cp, cp + 1};
        ReplaceRangeSimple(&undo, nullptr, nullptr, 0);
        return false;
    }
    return true;
}

// The destructor clears the flag, so the early returns need no clean-up of their own.
struct EditingKnotScope {
    EditingKnotScope() { g_editingKnot = 1; }
    ~EditingKnotScope() { g_editingKnot = 0; }
};

}  // namespace

bool InsertKnotCore(DocRange* range, uint32_t type, uint32_t kinks, uint32_t propsCount, PropsRecord* props,
                    uint32_t valuesCount, const KnotValues* values, int32_t mode) {
    if (!IsRangeInText(range) || type == kKnotNone || type >= kKnotTypeCount) {
        return false;
    }
    DocRecord* doc = range->doc;
    kinks = kinks ? kinks : KnotDescFor(type).defaultKinks;
    if (kinks == 0 || kinks > uint32_t(kMaxKinks)) {
        return false;
    }
    EditingKnotScope editing;
    DeferDisplayScope defer(KnotDescFor(type).redisplayLevel);
    NotifyRangeChanged(*range);
    if (mode == 0) {
        if (range->end > range->start && !ReplaceRangeCore(range, nullptr, false)) {
            return false;
        }
        range->end = range->start;
        bool moved = false;
        range->start = range->end = InsertionPoint(doc, range->start, &moved);
        if (moved) {
            NotifySelectionPlaced(doc, range->start, range->start);
        }
    } else if (range->start == range->end) {
        mode = 1;
    }
    LiveRangeGuard guard(range);
    // Copies, because the guarded range moves as marks go in, while KinkCp counts from the ends as
    // they were.
    const int32_t a = range->start;
    const int32_t b = range->end;
    for (uint32_t i = 0; i < kinks; ++i) {
        KnotEntry entry{};
        entry.knotType = type;
        entry.kinkType = KinkTypeOf(i, kinks);
        entry.propsIndex = kNoIndex;
        if (i < propsCount && props && props[i].kind != kNoKind) {
            entry.propsIndex = IndexForProperties(doc, &props[i]);
        }
        if (i < valuesCount && values) {
            entry.value = values[i].value;
            entry.value2 = values[i].value2;
            entry.shortValue1 = values[i].shortValue1;
            entry.shortValue2 = values[i].shortValue2;
        }
        if ((i < propsCount && props && props[i].kind != kNoKind && entry.propsIndex == kNoIndex) ||
            !InsertKink(doc, KinkCp(mode, a, b, i), entry)) {
            // Back to front, so taking out one mark does not shift the positions of those still to
            // go.
            for (uint32_t j = i; j-- > 0;) {
                DocRange mark{doc, KinkCp(mode, a, b, j), KinkCp(mode, a, b, j) + 1};
                ReplaceRangeSimple(&mark, nullptr, nullptr, 0);
            }
            return false;
        }
    }
    const DocRange knotRange{doc, a, KinkCp(mode, a, b, kinks - 1) + 1};
    if (kinks >= 2) {
        SplitRuns(&knotRange, kCharKind, nullptr, kNoIndex);
    }
    InvalListCache(&knotRange);
    return true;
}

void DeleteKnot(KnotRecord* knot) {
    DocRecord* doc = knot->range.doc;
    // The first chapter's knot at 0 carries the document: it is never removed.
    if (!doc || knot->entryIndex < 0 || knot->kinkCount == 0 || knot->kinkCps[0] <= 0) {
        return;
    }
    DeferDisplayScope defer(KnotDescFor(knot->entry.knotType).redisplayLevel);
    AccumulateDefer(&knot->range);
    // ReplaceRangeSimple keeps registered ranges up to date itself. Any other range is corrected
    // below by the number of marks: kinks at 5, 10 and 11 turn [5, 12) into [5, 9).
    bool registered = false;
    for (const LiveRangeSlot* slot = LiveRangeSlots(); slot < LiveRangeSlots() + kLiveRangeSlots; ++slot) {
        registered |= slot->range == &knot->range;
    }
    EditingKnotScope editing;
    // Only the marks go, last first so that the earlier kinkCps stay right; the text between them
    // remains.
    for (uint32_t i = knot->kinkCount; i-- > 0;) {
        DocRange mark{doc, knot->kinkCps[i], knot->kinkCps[i] + 1};
        ReplaceRangeSimple(&mark, nullptr, nullptr, 0);
    }
    if (!registered) {
        knot->range.end -= int32_t(knot->kinkCount);
    }
}
