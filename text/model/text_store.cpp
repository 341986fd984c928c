/*
 * Reads, walks and replaces the text of a document held in a piece table. The readers look up the
 * piece around a cp, work up to its limit and look up the next. FetchVisibleText cuts a range into
 * visible pieces, hands them to a callback and goes on from piece.end, which the callback may
 * move. ExtractPlainText drives it with AppendExtract, which gathers a string in an ExtractContext
 * and sends tabbed tables through a plain copy walked by the same callback. StoreText frees the
 * old chunks, so no pointer from DocumentTextPtr may be kept across it.
 */
#include "text/model/text_store.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/logging/log_entry.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/live_ranges.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_copy.h"
#include "text/model/range_replacement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The inner max keeps the bounds in order: for an empty text highest is -1, and std::clamp needs a
// low bound that is not above the high one.
int32_t ClampCp(const DocRecord* doc, int32_t cp, int32_t highest) {
    return std::clamp(cp, 0, std::max(highest, 0));
}

// The entry holds the address of the piece's first unit as raw bytes, so it is copied out rather
// than read through a cast pointer.
const char16_t* PiecePointer(const DocRecord* doc, int64_t index) {
    const char16_t* base = nullptr;
    std::memcpy(&base, doc->textPieces->entryAtIndex(index), sizeof base);
    return base;
}

bool IsKnotMark(char16_t c) {
    return c == kBeginMark || c == kParaMark;
}

// Appends [start, end) without knot marks, piece by piece.
void AppendVisibleUnits(const DocRecord* doc, int32_t start, int32_t end, QString& out) {
    while (start < end) {
        int32_t limit = 0;
        const char16_t* text = DocumentTextPtr(doc, start, &limit);
        const int32_t stop = std::min(end, limit);
        const char16_t* run = text;
        for (int32_t i = 0; i < stop - start; ++i) {
            // Units go out in runs between marks: for a, b, mark, c the mark at i = 2 appends two
            // units and sets run to 3, and the append after the loop brings the c.
            if (IsKnotMark(text[i])) {
                out.append(reinterpret_cast<const QChar*>(run), text + i - run);
                run = text + i + 1;
            }
        }
        out.append(reinterpret_cast<const QChar*>(run), text + (stop - start) - run);
        start = stop;
    }
}

// affix[0] is the length and the units follow it; the cap of 4 bounds the read whatever length is
// stored.
void AppendAffix(const uint16_t* affix, QString& out) {
    const uint16_t length = std::min<uint16_t>(affix[0], 4);
    out.append(reinterpret_cast<const QChar*>(affix + 1), length);
}

int32_t NextTableBegin(DocRecord* doc, int32_t after) {
    const int64_t index = doc->tableCps->indexOfCpAfter(after + 1);
    if (index == kNotFound || index >= doc->tableCps->count()) {
        // With no further table the answer is totalLength, which a piece's start never exceeds, so
        // the table test in AppendExtract stays false from then on.
        return doc->totalLength;
    }
    return doc->tableCps->cpAtIndex(index);
}

// Carried through the whole walk and into a table's copy. nextTable is a cp of the document being
// walked, so it must be swapped whenever the walk changes documents.
struct ExtractContext {
    QString text;
    int32_t nextTable;
    bool withAffixes;
    bool stopped = false;  // a step gave up: the text is not whole
};

bool AppendExtract(DocRange* piece, PaneRecord* pane, KnotRecord* knot, void* context);

void AppendParagraphs(DocRange* piece, PaneRecord* pane, ExtractContext* context) {
    DocRecord* doc = piece->doc;
    int32_t cp = piece->start;
    while (cp < piece->end) {
        DocRange para;
        PropsRecord props;
        FetchParaProps(doc, pane, cp, &para, &props);
        const int32_t mark = para.end - 1;
        // A piece may begin or end inside a paragraph: the prefix is added only when the piece
        // holds the paragraph's start, the suffix and line end only when it holds the mark.
        // Whichever character ends the paragraph, U+000A goes out.
        if (context->withAffixes && cp == para.start) {
            AppendAffix(props.para.prefix, context->text);
        }
        AppendVisibleUnits(doc, cp, std::min(piece->end, mark), context->text);
        if (mark >= cp && mark < piece->end) {
            if (context->withAffixes) {
                AppendAffix(props.para.suffix, context->text);
            }
            context->text.append(u'\n');
        }
        // Moves on by at least one unit, so an empty paragraph range cannot hold the loop.
        cp = std::max(para.end, cp + 1);
    }
}

// A tabbed table comes out one line per row: it is copied into a plain
// document, each cell's paragraph mark but the row's last becomes a tab, the
// row and table marks are removed and the copy's text is walked. False when
// the copy cannot be made.
bool AppendTabbedTable(const DocRange& table, ExtractContext* context) {
    DocRange source = table;
    DocRecord* copy = NewDocWithRangeCopy(&source, kPlainTextCopy);
    if (!copy) {
        return false;
    }
    const int32_t begin = KnotLimitCp(copy, 0);
    DocRange copied{copy, begin, std::max(begin, copy->userLength - 1)};
    {
        // The guard covers the edits below, made while copied.end still bounds the loop. Its scope
        // closes before FetchVisibleText puts its own guard on the same range.
        LiveRangeGuard guard(&copied);
        const char16_t tab = u'\t';
        for (int32_t cp = copied.start + 1; cp < copied.end;) {
            KnotRecord row;
            FetchKnot(copy, cp, &row, kKnotRow);
            if (row.entryIndex < 0 || row.range.start != cp) {
                break;
            }
            // A row with 4 kinks has 3 cells: k = 1 and 2 turn the first two cells' paragraph
            // marks into tabs, and the third keeps its mark as the line's end. One unit replaces
            // one, so the remaining kinkCps still hold; the row's knot may go only after this loop
            // has used them.
            for (uint32_t k = 1; k + 1 < row.kinkCount; ++k) {
                const int32_t mark = row.kinkCps[k] - 1;
                const char16_t c = CharacterAt(copy, mark);
                if (mark > row.kinkCps[k - 1] && (c == u'\n' || c == 0x0B || c == 0x0C)) {
                    DocRange unit{copy, mark, mark + 1};
                    ReplaceRangeSimple(&unit, nullptr, &tab, 1);
                }
            }
            DeleteKnot(&row);
            cp = std::max(row.range.end, cp + 1);
        }
        KnotRecord knot;
        FetchKnot(copy, copied.start, &knot, kKnotTable);
        DeleteKnot(&knot);
    }
    const int32_t outerNext = context->nextTable;
    // The copy has cps of its own. Its total length keeps AppendExtract from taking the copy's
    // text for a table again, and the saved value comes back for the rest of the outer walk.
    context->nextTable = copy->totalLength;
    FetchVisibleText(&copied, nullptr, AppendExtract, context);
    context->nextTable = outerNext;
    DestroyDocument(copy);
    return !context->stopped;
}

bool AppendExtract(DocRange* piece, PaneRecord* pane, KnotRecord* knot, void* contextPointer) {
    auto* context = static_cast<ExtractContext*>(contextPointer);
    DocRecord* doc = piece->doc;
    // Pieces before the next table skip the knot lookup; once past its begin, nextTable is moved
    // on to the following table.
    if (piece->start > context->nextTable) {
        DocRange table;
        if (CpIsWithinKnot(doc, piece->start, kKnotTable, &table)) {
            context->nextTable = NextTableBegin(doc, table.start);
            if (IsTabbedTable(&table)) {
                if (!AppendTabbedTable(table, context)) {
                    context->stopped = true;
                    return false;
                }
                // The table has gone out as a whole, so piece->end moves to its limit and
                // FetchVisibleText resumes behind it.
                piece->end = table.end;
                return true;
            }
        } else {
            context->nextTable = NextTableBegin(doc, piece->start);
        }
    }
    if (!knot) {
        AppendParagraphs(piece, pane, context);
        return true;
    }
    if (knot->entry.knotType == kKnotVariable) {
        context->text.append(ShownVariableText(doc, pane, knot->range.start, knot->entry));
        return true;
    }
    // Of a link only the units between its second and third kinks are added, hence the test for
    // three kinks. Other knots that come this far add no text.
    if (knot->entry.knotType == kKnotLink && knot->kinkCount >= 3) {
        AppendVisibleUnits(doc, knot->kinkCps[1] + 1, knot->kinkCps[2], context->text);
    }
    // The piece may have been cut at the range's end; widening it to the knot's limit keeps the
    // walk from resuming inside the knot.
    piece->end = std::max(piece->end, knot->range.end);
    return true;
}

}  // namespace

// A cp at or past the end is clamped to the last unit, so a loop that advances to the limit must
// check its own end and not wait for a null pointer.
const char16_t* DocumentTextPtr(const DocRecord* doc, int32_t cp, int32_t* limit) {
    cp = ClampCp(doc, cp, doc->totalLength - 1);
    const int64_t index = doc->textPieces->indexOfCp(cp);
    if (limit) {
        *limit = doc->textPieces->cpAtIndex(index + 1);
    }
    return PiecePointer(doc, index) + (cp - doc->textPieces->cpAtIndex(index));
}

const char16_t* DocumentTextPtrBackward(const DocRecord* doc, int32_t cp, int32_t* start) {
    cp = ClampCp(doc, cp, doc->totalLength - 1);
    const int64_t index = doc->textPieces->indexOfCp(cp);
    const int32_t pieceCp = doc->textPieces->cpAtIndex(index);
    if (start) {
        *start = pieceCp;
    }
    return PiecePointer(doc, index) + (cp - pieceCp);
}

// The range test must come first, since DocumentTextPtr would clamp and give the first or last
// unit. The 0 equals the knot mark U+0000, so a caller who must tell them apart checks cp itself.
char16_t CharacterAt(const DocRecord* doc, int32_t cp) {
    if (cp < 0 || cp >= doc->totalLength) {
        return 0;
    }
    return *DocumentTextPtr(doc, cp);
}

void FetchText(DocRecord* doc, PaneRecord* pane, int32_t cp, int32_t limit, char16_t* buffer,
               int32_t* count) {
    // The count brings the capacity in and takes the number copied out, so it is read before it is
    // cleared, and an early return leaves 0.
    const int32_t capacity = std::max(*count, 0);
    *count = 0;
    cp = ClampCp(doc, cp, doc->totalLength);
    if (pane) {
        if (limit == kNoCp) {
            DocRange paneRange;
            GetPaneRange(doc, pane, &paneRange);
            limit = paneRange.end;
        }
        DocRange para;
        FetchParaProps(doc, pane, cp, &para, nullptr);
        limit = std::min(limit, para.end);
    }
    limit = ClampCp(doc, limit, doc->totalLength);
    if (limit <= cp) {
        return;
    }
    // For cp 10, limit 50 and capacity 16 the end is 26; with a piece limit at 20 the loop copies
    // 10 units, then 6.
    const int32_t end = cp + std::min(limit - cp, capacity);
    while (cp < end) {
        int32_t pieceLimit = 0;
        const char16_t* text = DocumentTextPtr(doc, cp, &pieceLimit);
        const int32_t n = std::min(end, pieceLimit) - cp;
        std::memcpy(buffer + *count, text, sizeof(char16_t) * n);
        *count += n;
        cp += n;
    }
}

std::optional<QString> RawTextString(const DocRecord* doc, int32_t cp, int32_t limit) {
    cp = ClampCp(doc, cp, doc->totalLength);
    limit = ClampCp(doc, limit, doc->totalLength);
    QString text;
    if (limit <= cp) {
        return text;
    }
    text.reserve(limit - cp);
    while (cp < limit) {
        int32_t pieceLimit = 0;
        const char16_t* units = DocumentTextPtr(doc, cp, &pieceLimit);
        const int32_t n = std::min(limit, pieceLimit) - cp;
        text.append(reinterpret_cast<const QChar*>(units), n);
        cp += n;
    }
    return text;
}

// Uses the range itself as the cursor: its start moves with the walk, so a caller who still needs
// the range passes a copy. Each continue below relies on range->start having moved already, or the
// same piece would come up again.
void FetchVisibleText(DocRange* range, PaneRecord* pane, VisibleTextCallback callback, void* context) {
    DocRecord* doc = range->doc;
    LiveRangeGuard guard(range);
    while (range->start < range->end) {
        DocRange piece;
        if (!NextEditRange(range, &piece, pane, 3)) {
            break;
        }
        if (piece.start >= piece.end) {
            continue;
        }
        KnotRecord knot;
        FetchKnot(doc, piece.start, &knot);
        KnotRecord* handed = nullptr;
        if (knot.entryIndex >= 0) {
            const uint32_t type = knot.entry.knotType;
            const bool firstPart = knot.kinkCount > 1 && piece.start < knot.kinkCps[1];
            if (type == kKnotChapter && firstPart) {
                continue;
            }
            if (type == kKnotTable) {
                if (firstPart) {
                    // A table's first cell begins two units in, past the table's mark and the
                    // first row's.
                    range->start = std::max(range->start, knot.range.start + 2);
                }
                continue;
            }
            // At a knot's start the knot goes out as one piece and range->start jumps over its
            // inside, so the callback decides what of it is text. Rows are excepted so that their
            // cells are walked as pieces.
            if (piece.start == knot.range.start && type != kKnotRow) {
                piece.end = std::min(knot.range.end, range->end);
                range->start = std::max(range->start, piece.end);
                handed = &knot;
            } else {
                // Inside a knot a piece keeps to one part. With kinks at 10, 15 and 20, a piece
                // [10, 30) and range->start at 30, the piece becomes [11, 15) and range->start is
                // pulled back to 16, so the next part is not lost.
                const uint32_t k = knot.kinkIndex;
                if (piece.start == knot.kinkCps[k]) {
                    ++piece.start;
                }
                if (k + 1 < knot.kinkCount) {
                    piece.end = std::min(piece.end, knot.kinkCps[k + 1]);
                    range->start = std::min(range->start, knot.kinkCps[k + 1] + 1);
                }
            }
        }
        if (piece.start >= piece.end) {
            continue;
        }
        if (!callback(&piece, pane, handed, context)) {
            break;
        }
        // The callback may have raised piece.end to skip text; max keeps a lower end from undoing
        // a jump made above.
        range->start = std::max(range->start, piece.end);
    }
}

std::optional<QString> ExtractPlainText(DocRange* range, bool withAffixes) {
    DocRecord* doc = range->doc;
    ExtractContext context{QString(), NextTableBegin(doc, range->start - 1), withAffixes};
    DocRange walk = *range;
    walk.start = std::clamp(walk.start, 0, doc->totalLength);
    walk.end = std::clamp(walk.end, walk.start, doc->totalLength);
    FetchVisibleText(&walk, nullptr, AppendExtract, &context);
    // A partial text is not returned: a stopped extract gives nullopt as an empty one does, and
    // only the log entry tells them apart.
    if (context.stopped) {
        LogString(QStringLiteral("The plain text of a range could not be extracted whole."));
        return std::nullopt;
    }
    if (context.text.isEmpty()) {
        return std::nullopt;
    }
    return context.text;
}

bool IsTabbedTable(DocRange* table) {
    DocRecord* doc = table->doc;
    int32_t cp = table->start + 1;
    while (cp < table->end - 1) {
        KnotRecord row;
        FetchKnot(doc, cp, &row, kKnotRow);
        // A row ending at or before cp would keep the loop in place, so it ends the test.
        if (row.entryIndex < 0 || row.range.end <= cp) {
            return false;
        }
        for (uint32_t cell = 0; cell + 1 < row.kinkCount; ++cell) {
            DocRange para;
            FetchParaProps(doc, nullptr, row.kinkCps[cell] + 1, &para, nullptr);
            // When the cell's first paragraph ends short of the next kink, another one follows in
            // the same cell.
            if (para.end < row.kinkCps[cell + 1]) {
                return false;
            }
        }
        cp = row.range.end;
    }
    return true;
}

bool StoreText(DocRecord* doc, const QString& text, std::optional<QString>* message) {
    if (text.size() != doc->totalLength) {
        return false;
    }
    // Allocated before anything is freed, so a failure leaves the old text in place. At least one
    // unit is asked for, because an allocation of 0 bytes may give null and look like a failure.
    auto* chunk =
        static_cast<char16_t*>(AllocateMemory(sizeof(char16_t) * std::max<qsizetype>(text.size(), 1)));
    if (!chunk) {
        if (message) {
            *message = QStringLiteral("I can't allocate memory for the document's text.");
        }
        return false;
    }
    std::memcpy(chunk, text.utf16(), sizeof(char16_t) * text.size());
    // The chunks own the memory and textPieces only points into it, so the pieces must be replaced
    // before text is read again.
    for (int64_t i = doc->chunks->count() - 1; i >= 0; --i) {
        char16_t* old = nullptr;
        std::memcpy(&old, doc->chunks->entryAtIndex(i), sizeof old);
        std::free(old);
    }
    doc->chunks->deleteAllEntries();
    doc->chunks->addEntry(&chunk);
    doc->textPieces->setCount(0, doc->totalLength);
    doc->textPieces->insertEntry(&chunk, 0, 0);
    doc->newestChunkSize = uint32_t(doc->totalLength);
    doc->newestChunkFree = 0;
    return true;
}
