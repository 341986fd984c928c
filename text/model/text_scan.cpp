#include "text/model/text_scan.h"

#include "foundation/strings/char_types.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/live_ranges.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"
#include "text/model/word_limits.h"

#include <algorithm>
#include <vector>

namespace {

// How a visible piece is searched.
enum class PieceText { Skip, Document, Variable };

bool Stopped(const FindScanRecord* record) {
    return record->stop && *record->stop;
}

int QuoteClass(char16_t c) {
    if (c == u'\'' || c == 0x2018 || c == 0x2019) {
        return 1;
    }
    return c == u'"' || c == 0x201C || c == 0x201D ? 2 : 0;
}

// LowerCaseChar with the common ASCII case inline: the scan folds every
// character it reads.
inline char16_t FoldCase(char16_t c) {
    if (c < 0x80) {
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return LowerCaseChar(c);
}

inline bool CharactersMatch(char16_t findChar, char16_t textChar, uint32_t options) {
    if (findChar == textChar) {
        return true;
    }
    if ((options & kFindIgnoreCase) && FoldCase(textChar) == findChar) {
        return true;
    }
    if (g_lumovexConfig.bytes[7]) {
        const int quote = QuoteClass(findChar);
        return quote != 0 && quote == QuoteClass(textChar);
    }
    return false;
}

bool IsKnotMarkChar(char16_t c) {
    return c == kBeginMark || c == kParaMark;
}

// Sequential readers with a one-character cache: within the piece around
// the last read unit the pointer moves; elsewhere the piece is fetched anew.
char16_t CharacterFromDoc(DocRecord* doc, int32_t cp, FindScanRecord* record) {
    if (cp == record->lastCp) {
        return record->lastChar;
    }
    if (record->lastCp != kNoCp && cp >= record->pieceStart && cp < record->pieceEnd) {
        record->next += cp - record->lastCp;
    } else {
        record->next = DocumentTextPtr(doc, cp, &record->pieceEnd);
        record->pieceStart = cp;
    }
    record->lastCp = cp;
    record->lastChar = *record->next;
    return record->lastChar;
}

char16_t CharacterFromDocBackward(DocRecord* doc, int32_t cp, FindScanRecord* record) {
    if (cp == record->lastCp) {
        return record->lastChar;
    }
    if (record->lastCp != kNoCp && cp >= record->pieceStart && cp < record->pieceEnd) {
        record->next += cp - record->lastCp;
    } else {
        record->next = DocumentTextPtrBackward(doc, cp, &record->pieceStart);
        record->pieceEnd = cp + 1;
    }
    record->lastCp = cp;
    record->lastChar = *record->next;
    return record->lastChar;
}

// Whether the piece may hold a match: plain text is searched, a variable in
// its shown text, a link in the text it shows; other knots are skipped whole.
PieceText ExamineFindText(FindScanRecord* record, DocRange* piece, const KnotRecord* knot, PaneRecord* pane) {
    if (!knot) {
        return PieceText::Document;
    }
    if (knot->entry.knotType == kKnotVariable) {
        GetVariableUstring(knot, pane, record->variableText);
        record->variablePosition = 0;
        return PieceText::Variable;
    }
    if (knot->entry.knotType == kKnotLink && knot->kinkCount >= 3) {
        // The shown text ends before the link's end mark, which is no text.
        piece->start = knot->kinkCps[1] + 1;
        piece->end = std::min(piece->end, knot->kinkCps[knot->kinkCount - 1]);
        return piece->start < piece->end ? PieceText::Document : PieceText::Skip;
    }
    piece->end = std::max(piece->end, knot->range.end);
    return PieceText::Skip;
}

bool IsWholeWordInDoc(DocRecord* doc, PaneRecord* pane, int32_t start, int32_t length) {
    return WordStart(doc, pane, start) == start &&
           WordLimit(doc, pane, start + length - 1, false) == start + length;
}

bool IsWholeWordInBuffer(const char16_t* text, int32_t textLength, int32_t start, int32_t length) {
    return StartOfWord(start, 0, textLength, StringFetcher, text) == start &&
           EndOfWord(start + length - 1, 0, textLength, StringFetcher, false, text) == start + length;
}

// A match of the find text at [start, start + n) of a variable's text.
bool MatchesInBuffer(const FindScanRecord* record, const char16_t* text, int32_t start) {
    for (uint32_t k = 0; k < record->findLength; ++k) {
        if (!CharactersMatch(record->findText[k], text[start + k], record->options)) {
            return false;
        }
    }
    return true;
}

// The first (forward) or last match in the variable's own text.
bool SearchVariable(FindScanRecord* record, bool forward) {
    const char16_t* text = record->variableText + 1;
    const int32_t length = record->variableText[0];
    const int32_t n = int32_t(record->findLength);
    const bool wholeWord = record->options & kFindWholeWord;
    for (int32_t i = 0; i <= length - n; ++i) {
        const int32_t p = forward ? i : length - n - i;
        if (MatchesInBuffer(record, text, p) && (!wholeWord || IsWholeWordInBuffer(text, length, p, n))) {
            return true;
        }
    }
    return false;
}

// The first cp in [cp, stop) whose unit matches the find character, read
// straight from the text pieces; stop when none.
int32_t NextCandidate(DocRecord* doc, int32_t cp, int32_t stop, char16_t findChar, uint32_t options) {
    while (cp < stop) {
        int32_t limit = 0;
        const char16_t* text = DocumentTextPtr(doc, cp, &limit);
        const int32_t end = std::min(limit, stop);
        for (int32_t i = 0; i < end - cp; ++i) {
            if (CharactersMatch(findChar, text[i], options)) {
                return cp + i;
            }
        }
        cp = end;
    }
    return stop;
}

// The last cp in [stop, cp] whose unit matches; stop - 1 when none.
int32_t PreviousCandidate(DocRecord* doc, int32_t cp, int32_t stop, char16_t findChar, uint32_t options) {
    while (cp >= stop) {
        int32_t pieceStart = 0;
        const char16_t* text = DocumentTextPtrBackward(doc, cp, &pieceStart);
        const int32_t first = std::max(pieceStart, stop);
        for (int32_t i = 0; i <= cp - first; ++i) {
            if (CharactersMatch(findChar, *(text - i), options)) {
                return cp - i;
            }
        }
        cp = first - 1;
    }
    return stop - 1;
}

bool SearchDocumentForward(FindScanRecord* record, PaneRecord* pane, int32_t start, int32_t end) {
    DocRecord* doc = record->hit.doc;
    const int32_t n = int32_t(record->findLength);
    const char16_t* find = record->findText;
    const uint32_t options = record->options;
    const int32_t stop = end - n + 1;
    for (int32_t p = NextCandidate(doc, start, stop, find[0], options); p < stop;
         p = NextCandidate(doc, p + 1, stop, find[0], options)) {
        if (Stopped(record)) {
            return false;
        }
        int32_t k = 1;
        while (k < n && CharactersMatch(find[k], CharacterFromDoc(doc, p + k, record), options)) {
            ++k;
        }
        if (k == n && (!(options & kFindWholeWord) || IsWholeWordInDoc(doc, pane, p, n))) {
            record->hit.start = p;
            record->hit.end = p + n;
            return true;
        }
    }
    return false;
}

bool SearchDocumentBackward(FindScanRecord* record, PaneRecord* pane, int32_t start, int32_t end) {
    DocRecord* doc = record->hit.doc;
    const int32_t n = int32_t(record->findLength);
    const char16_t* find = record->findText;
    const uint32_t options = record->options;
    // Candidates are the last units of a match: at start + n - 1 or later.
    const int32_t stop = start + n - 1;
    for (int32_t q = PreviousCandidate(doc, end - 1, stop, find[n - 1], options); q >= stop;
         q = PreviousCandidate(doc, q - 1, stop, find[n - 1], options)) {
        if (Stopped(record)) {
            return false;
        }
        int32_t k = n - 2;
        while (k >= 0 &&
               CharactersMatch(find[k], CharacterFromDocBackward(doc, q - (n - 1) + k, record), options)) {
            --k;
        }
        const int32_t p = q - (n - 1);
        if (k < 0 && (!(options & kFindWholeWord) || IsWholeWordInDoc(doc, pane, p, n))) {
            record->hit.start = p;
            record->hit.end = p + n;
            return true;
        }
    }
    return false;
}

// A backward search walks windows of whole paragraphs of about this many
// units.
constexpr int32_t kWindowUnits = 4096;

// One visible piece of a backward window, as the forward walk gives it.
struct WindowPiece {
    int32_t start;
    int32_t end;
    PieceText text;
    int32_t knotStart;  // a variable's begin
    int32_t knotEnd;
};

struct WindowCollector {
    FindScanRecord* record;
    std::vector<WindowPiece>* pieces;
};

bool CollectWindowPiece(DocRange* piece, PaneRecord* pane, KnotRecord* knot, void* context) {
    auto* collector = static_cast<WindowCollector*>(context);
    const PieceText text = ExamineFindText(collector->record, piece, knot, pane);
    if (text != PieceText::Skip) {
        const bool variable = text == PieceText::Variable;
        collector->pieces->push_back(WindowPiece{piece->start, piece->end, text,
                                                 variable ? knot->range.start : 0,
                                                 variable ? knot->range.end : 0});
    }
    return true;
}

// The start of a window for cp's paragraph that the forward walk would also
// pass: not inside a knot that the walk hands over whole.
int32_t WindowStart(DocRecord* doc, int32_t paragraphStart) {
    int32_t start = paragraphStart;
    for (bool moved = true; moved;) {
        moved = false;
        for (uint32_t type : {kKnotBookmark, kKnotLink, kKnotTag, kKnotNote}) {
            DocRange knot;
            if (CpIsWithinKnot(doc, start, type, &knot) && knot.start < start) {
                start = knot.start;
                moved = true;
            }
        }
    }
    return start;
}

bool SearchWindowBackward(FindScanRecord* record, PaneRecord* pane, const std::vector<WindowPiece>& pieces) {
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (Stopped(record)) {
            return false;
        }
        if (piece->text == PieceText::Document) {
            if (SearchDocumentBackward(record, pane, piece->start, piece->end)) {
                return true;
            }
            continue;
        }
        KnotRecord knot;
        FetchKnot(record->hit.doc, piece->knotStart, &knot, kKnotVariable);
        if (knot.entryIndex < 0) {
            continue;
        }
        GetVariableUstring(&knot, pane, record->variableText);
        if (SearchVariable(record, false)) {
            record->hit.start = piece->knotStart;
            record->hit.end = piece->knotEnd;
            return true;
        }
    }
    return false;
}

bool HasKnotMark(const FindScanRecord* record) {
    return std::any_of(record->findText, record->findText + record->findLength, IsKnotMarkChar);
}

}  // namespace

bool AreCharactersEqual(char16_t findChar, char16_t textChar, uint32_t options) {
    return CharactersMatch(findChar, textChar, options);
}

char16_t StringFetcher(int32_t index, const void* buffer, bool* isMark) {
    *isMark = false;
    return static_cast<const char16_t*>(buffer)[index];
}

void SetupTextScan(DocRecord* doc, const QString& findString, uint32_t options, FindScanRecord* record) {
    record->hit = DocRange{doc, 0, 0};
    record->stop = nullptr;
    record->options = options;
    const int length = int(std::min<qsizetype>(findString.size(), kMaxFindLength));
    record->findLength = uint32_t(length);
    for (int i = 0; i < length; ++i) {
        const char16_t c = findString[i].unicode();
        // One lower-casing for the find text and the text, so that a text
        // always finds itself.
        record->findText[i] = options & kFindIgnoreCase ? LowerCaseChar(c) : c;
    }
    record->findText[length] = 0;
    record->next = nullptr;
    record->variablePosition = 0;
    record->pieceStart = kNoCp;
    record->pieceEnd = kNoCp;
    record->lastChar = 0;
    record->lastCp = kNoCp;
    record->variableText[0] = 0;
}

bool FindInRange(DocRange* piece, PaneRecord* pane, KnotRecord* knot, void* context) {
    auto* record = static_cast<FindScanRecord*>(context);
    // Knot marks are never text; an empty find would match everywhere.
    if (Stopped(record) || record->findLength == 0 || HasKnotMark(record)) {
        return false;
    }
    switch (ExamineFindText(record, piece, knot, pane)) {
        case PieceText::Skip:
            return true;
        case PieceText::Variable:
            if (SearchVariable(record, true)) {
                record->hit.start = knot->range.start;
                record->hit.end = knot->range.end;
                return false;
            }
            return true;
        case PieceText::Document:
            return !SearchDocumentForward(record, pane, piece->start, piece->end);
    }
    return true;
}

void FetchVisibleTextBackward(DocRange* range, FindScanRecord* record) {
    DocRecord* doc = range->doc;
    if (record->findLength == 0 || HasKnotMark(record)) {
        return;
    }
    PaneRecord* pane = CurrentPane(doc);
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    DocRange work{doc, std::max(range->start, paneRange.start), std::min(range->end, doc->totalLength)};
    LiveRangeGuard guard(&work);
    std::vector<WindowPiece> pieces;
    while (work.start < work.end && !Stopped(record)) {
        // Whole paragraphs back to a window of some size, so that the walk's
        // own look-ups are few.
        int32_t paragraphStart = work.end;
        do {
            DocRange para;
            FetchParaProps(doc, pane, paragraphStart - 1, &para, nullptr);
            paragraphStart = std::min(para.start, paragraphStart - 1);
        } while (paragraphStart > work.start && work.end - paragraphStart < kWindowUnits);
        const int32_t windowStart = std::clamp(WindowStart(doc, paragraphStart), work.start, work.end - 1);
        pieces.clear();
        WindowCollector collector{record, &pieces};
        DocRange window{doc, windowStart, work.end};
        FetchVisibleText(&window, pane, CollectWindowPiece, &collector);
        if (SearchWindowBackward(record, pane, pieces)) {
            return;
        }
        work.end = windowStart;
    }
}
