/*
 * Answers which formatting applies at a text position and looks after the property table, where
 * interning gives equal records one index. A look-up goes from the position to a run or a chapter
 * knot, from there to an index and then to a copy of the record, with a default or base record in
 * place of an unusable index. Interning compares bytes, so records must start zeroed. Paragraph
 * look-ups reuse a range cached in the pane, and character and paragraph interning reuse the
 * document's last match.
 */
#include "text/model/properties.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstring>

HelpViewFontHook g_helpViewFont = nullptr;

namespace {

constexpr int32_t kInch = 914400;
constexpr int32_t kHalfInch = 457200;
constexpr int16_t kDefaultQuarterPoints = 48;

// Without an application object there is no main thread to compare with, and the calling thread
// counts as the main one.
bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void SetBaseBorder(BorderProps& border) {
    border.lineColor = kBlackKolor;
    border.innerColor = kNoKolor;
    border.backColor = kNoKolor;
}

// Gives null for the kinds that carry no border, so callers must test the result.
BorderProps* BorderOf(PropsRecord* record) {
    switch (record->kind) {
        case kParaKind:
            return &record->para.border;
        case kFrameKind:
            return &record->frame.border;
        case kTableKind:
            return &record->table.border;
        case kBorderKind:
            return &record->border;
        default:
            return nullptr;
    }
}

// A cp past the last run reads the last run, and an empty run array gives kNoIndex, which
// PropsAtIndex then turns down. The index is copied out bytewise from the start of the run's
// entry.
uint32_t RunIndexAt(const KLArrayCP* runs, int32_t cp, DocRange* outRange, DocRecord* doc) {
    const int64_t count = runs->count();
    int64_t index = count > 0 ? std::min(runs->indexOfCp(cp), count - 1) : 0;
    uint32_t propsIndex = kNoIndex;
    if (count > 0) {
        std::memcpy(&propsIndex, runs->entryAtIndex(index), sizeof propsIndex);
    }
    if (outRange) {
        *outRange = DocRange{doc, runs->cpAtIndex(index), runs->cpAtIndex(index + 1)};
    }
    return propsIndex;
}

void SetRunIndex(KLArrayCP* runs, int32_t cp, uint32_t propsIndex) {
    const int64_t count = runs->count();
    if (count == 0) {
        return;
    }
    const int64_t index = std::min(runs->indexOfCp(cp), count - 1);
    std::memcpy(runs->entryAtIndex(index), &propsIndex, sizeof propsIndex);
}

// Normal's character or paragraph record and its index.
uint32_t NormalIndex(const DocRecord* doc, uint32_t kind) {
    StyleRecord normal;
    if (!GetStyleRecord(doc, 0, &normal)) {
        return kNoIndex;
    }
    return kind == kCharKind ? normal.charProp : normal.prop;
}

// The record of a run, repaired to Normal's when its index names a record
// of another kind or lies past the table.
void RunRecord(DocRecord* doc, KLArrayCP* runs, int32_t cp, uint32_t kind, DocRange* outRange,
               PropsRecord* out) {
    const uint32_t index = RunIndexAt(runs, cp, outRange, doc);
    if (PropsAtIndex(doc, index, out) && out->kind == kind) {
        return;
    }
    // An index past the table reads as Normal too, not as the table's last record.
    const uint32_t normal = NormalIndex(doc, kind);
    // The repair is written back into the run, so it changes the document during a look-up, and
    // the next look-up finds a usable index at once.
    SetRunIndex(runs, cp, normal);
    // When Normal itself has no usable record, the base record answers, so the caller gets a
    // filled record in either case.
    if (!PropsAtIndex(doc, normal, out)) {
        *out = EmptyPropsRecord(kind);
        SetBaseProperties(kind, out);
    }
}

bool IsParagraphEnd(char16_t c) {
    return c == u'\n' || c == 0x000B || c == 0x000C;
}

bool HasKinkAt(const DocRecord* doc, int32_t cp) {
    const int64_t index = doc->knots->indexOfCp(cp);
    return index < doc->knots->count() && doc->knots->cpAtIndex(index) == cp;
}

bool IsChapterStart(const DocRecord* doc, int32_t cp) {
    const int64_t index = doc->chapterCps->indexOfCp(cp);
    return index < doc->chapterCps->count() && doc->chapterCps->cpAtIndex(index) == cp;
}

// The first comparison turns ordinary characters away at once; only the low control codes reach
// the others.
bool IsBoundary(char16_t c) {
    return c <= 0x000C && (c == kBeginMark || c == kParaMark || IsParagraphEnd(c));
}

// The last paragraph end or mark from `from` down to `low`; low - 1 when
// there is none. Scans piece by piece.
int32_t ScanBackToBoundary(const DocRecord* doc, int32_t from, int32_t low) {
    // Text lies in pieces, and the pointer may only move within one. With from 50, low 10 and a
    // piece starting at 40, the inner loop reads 50 down to 40, and the next turn fetches the
    // piece holding 39.
    while (from >= low) {
        int32_t pieceStart = 0;
        const char16_t* text = DocumentTextPtrBackward(doc, from, &pieceStart);
        for (const int32_t stop = std::max(pieceStart, low); from >= stop; --from, --text) {
            if (IsBoundary(*text)) {
                return from;
            }
        }
    }
    return low - 1;
}

// The first paragraph end or mark from `from` up to before `high`; high
// when there is none.
int32_t ScanForwardToBoundary(const DocRecord* doc, int32_t from, int32_t high) {
    while (from < high) {
        int32_t limit = 0;
        const char16_t* text = DocumentTextPtr(doc, from, &limit);
        for (const int32_t stop = std::min(limit, high); from < stop; ++from, ++text) {
            if (IsBoundary(*text)) {
                return from;
            }
        }
    }
    return high;
}

// Finds the paragraph as the pane shows it: hidden knot parts are skipped, so a paragraph can run
// across text that does not appear. It first moves cp out of hidden parts, then scans back for the
// start and forward for the end. The result tells whether the range may be cached, not whether one
// was found; out is filled either way.
bool SetParaRange(DocRecord* doc, PaneRecord* pane, int32_t cp, DocRange* out) {
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    const int32_t last = paneRange.end - 1;  // excluded
    const PaneModeWord mode = ModeWordOf(pane);
    cp = std::clamp(cp, paneRange.start, std::max(last, paneRange.start));
    int32_t backFrom = cp;
    bool first = true;
    // Hidden parts can follow one another, so this repeats until a shown cp is reached. A part
    // that ends at or before cp would make no headway and stops the loop, and the turn count
    // bounds it in any case.
    for (int turns = 0; turns < 100000 && cp < last; ++turns) {
        KnotRecord knot;
        FetchKnot(doc, cp, &knot);
        DocRange part;
        if (knot.entryIndex < 0 || ShouldShowKnot(&knot, cp, mode, &part) || part.end <= cp) {
            break;
        }
        if (first) {
            // The backward scan starts before the first hidden part, not at the moved cp, so that
            // marks inside the skipped text do not count as paragraph starts.
            backFrom = std::min(part.start, cp);
            first = false;
        }
        cp = part.end;
    }
    cp = std::min(cp, std::max(last, paneRange.start));
    int32_t start = paneRange.start;
    for (int32_t p = backFrom - 1; p >= paneRange.start; --p) {
        p = ScanBackToBoundary(doc, p, paneRange.start);
        if (p < paneRange.start) {
            break;
        }
        const char16_t c = CharacterAt(doc, p);
        if (IsParagraphEnd(c)) {
            start = p + 1;
            break;
        }
        if (c != kBeginMark && c != kParaMark) {
            continue;
        }
        KnotRecord knot;
        FetchKnot(doc, p, &knot);
        if (knot.entryIndex < 0) {
            // A mark of no knot shows as a bullet.
            auto* unit = const_cast<char16_t*>(DocumentTextPtr(doc, p));
            *unit = 0x2022;
            continue;
        }
        DocRange part;
        // The test at p - 1 asks about the knot's part just before this mark. If that part is
        // hidden, the scan jumps to its start: for a part from 20 to a mark at 35, p becomes 20
        // and the loop's own step goes on at 19.
        if (p > knot.range.start && !ShouldShowKnot(&knot, p - 1, mode, &part)) {
            // A hidden chapter part that ends at or before cp begins a paragraph right after it,
            // since text must not join with the chapter before.
            if (knot.entry.knotType == kKnotChapter && part.end <= cp) {
                start = part.end;
                // ChapterName reads the name between the first two kinks; in these two display
                // modes the paragraph starts no earlier than just after the second.
                if ((mode.displayMode == 3 || mode.displayMode == 6) && knot.kinkCount > 1) {
                    start = std::max(start, knot.kinkCps[1] + 1);
                }
                break;
            }
            p = std::min(p, part.start);
            continue;
        }
        if (c == kParaMark) {
            start = p + 1;
            break;
        }
    }
    // Holds when no paragraph end turns up: the range then runs up to the end of the pane's range.
    int32_t end = std::max(last, start);
    for (int32_t p = cp; p < last; ++p) {
        p = ScanForwardToBoundary(doc, p, last);
        if (p >= last) {
            break;
        }
        const char16_t c = CharacterAt(doc, p);
        if (c == kBeginMark || c == kParaMark) {
            KnotRecord knot;
            FetchKnot(doc, p, &knot);
            DocRange part;
            // A hidden part opened by this mark is jumped whole. With the mark at 50 and the part
            // ending at 60, p becomes 59 and the loop's step reaches 60; a part of one cp needs no
            // jump.
            if (knot.entryIndex >= 0 && !ShouldShowKnot(&knot, p, mode, &part) && part.end > p + 1 &&
                c == kBeginMark) {
                p = part.end - 1;
                continue;
            }
        }
        if (IsParagraphEnd(c) || c == kParaMark) {
            end = p;
            break;
        }
    }
    *out = DocRange{doc, start, end + 1};
    // False for a paragraph at a chapter start in display modes up to 1, which FetchParaProps then
    // does not cache.
    return mode.displayMode > 1 || !IsChapterStart(doc, start);
}

}  // namespace

void SetBaseProperties(uint32_t kind, PropsRecord* out) {
    *out = EmptyPropsRecord(kind);
    switch (kind) {
        case kCharKind:
            out->character.color = kBlackKolor;
            out->character.backColor = kNoKolor;
            break;
        case kParaKind:
            SetBaseBorder(out->para.border);
            break;
        case kTableKind:
            SetBaseBorder(out->table.border);
            out->table.stripeColor = kNoKolor;
            break;
        case kBorderKind:
            SetBaseBorder(out->border);
            break;
        case kDocKind:
            out->doc.leftMargin = out->doc.topMargin = out->doc.rightMargin = out->doc.bottomMargin = kInch;
            out->doc.textColor = kBlackKolor;
            out->doc.backgroundColor = kNoKolor;
            out->doc.backgroundImage = -1;
            out->doc.opacity = 100;
            out->doc.scale = 1000;
            break;
        default:
            break;
    }
}

void SetDefaultProperties(DocRecord* doc, uint32_t kind, PropsRecord* out) {
    switch (kind) {
        case kCharKind:
        case kParaKind:
            // A failed look-up has already overwritten out with a record of no kind, so the base
            // record must be rebuilt with the wanted kind.
            if (!PropsAtIndex(doc, NormalIndex(doc, kind), out)) {
                SetBaseProperties(kind, out);
            }
            break;
        case kChapterKind:
        case kTableKind:
        case kListKind: {
            const uint32_t index = kind == kChapterKind ? doc->normalChapterProps
                                   : kind == kTableKind ? doc->normalTableProps
                                                        : doc->normalListProps;
            if (!PropsAtIndex(doc, index, out) || out->kind != kind) {
                SetBaseProperties(kind, out);
            }
            break;
        }
        case kBorderKind:
        case kNoKind:
            SetBaseProperties(kind, out);
            break;
        case kDocKind:
            SetBaseProperties(kDocKind, out);
            out->doc.defaultTab = kHalfInch;
            out->doc.firstPageNumber = 1;
            out->doc.widowControl = 1;
            out->doc.headerPush = 1;
            out->doc.footerPush = 1;
            break;
        default:
            break;
    }
}

PropsRecord DefaultChapterProps() {
    PropsRecord chapter = EmptyPropsRecord(kChapterKind);
    chapter.chapter.columns = 1;
    chapter.chapter.spaceBetweenColumns = kHalfInch;
    chapter.chapter.headerOffset = kHalfInch;
    chapter.chapter.footerOffset = kHalfInch;
    chapter.chapter.singleSpacedHeader = 1;
    return chapter;
}

PropsRecord DefaultTableProps() {
    PropsRecord table = EmptyPropsRecord(kTableKind);
    // 25400 EMU are 2 points, at 12700 a point.
    table.table.cellLeft = 25400;
    table.table.cellRight = 25400;
    table.table.stripeColor = kNoKolor;
    table.table.border.lineColor = kBlackKolor;
    table.table.border.innerColor = kNoKolor;
    table.table.border.backColor = kNoKolor;
    return table;
}

bool SetNormalListProps(DocRecord* doc) {
    PropsRecord list = EmptyPropsRecord(kListKind);
    // The preferences document must not copy from itself: its own normal list record is what is
    // being made here.
    const bool fromPreferences =
        (doc->viewService || doc->kind == kObjectDoc) && g_prefDoc && g_prefDoc != doc;
    if (!fromPreferences || !PropsAtIndex(g_prefDoc, g_prefDoc->normalListProps, &list) ||
        list.kind != kListKind) {
        list = EmptyPropsRecord(kListKind);
        list.list.indent = kHalfInch;
        list.list.markers[0].type = 1;
        list.list.markers[0].prefix = 0x2022;
        list.list.markers[1].type = 1;
        list.list.markers[1].prefix = u'-';
    }
    // The entry will land at the current count, so its own index is set before the table receives
    // it. This record is appended without a search for an equal one.
    list.ownIndex = uint32_t(doc->props->count());
    if (doc->props->addEntry(&list) == kNotFound) {
        return false;
    }
    doc->normalListProps = list.ownIndex;
    return true;
}

// Leftover widths or colours of a border that is not shown would make otherwise equal records
// differ. With kind 0, widths of 12700 and 25400 both become 0, and interning finds one record for
// both.
void SanitizeBorder(PropsRecord* record) {
    BorderProps* border = BorderOf(record);
    if (!border || border->kind != 0) {
        return;
    }
    const Kolor back = border->backColor;
    *border = BorderProps{};
    border->lineColor = kBlackKolor;
    border->innerColor = kNoKolor;
    border->backColor = back;
}

bool PropsAtIndex(const DocRecord* doc, uint32_t index, PropsRecord* out) {
    // The unsigned comparison also catches kNoIndex, which is larger than a usable index.
    if (index >= uint32_t(doc->props->count())) {
        *out = EmptyPropsRecord(kNoKind);
        return false;
    }
    doc->props->getEntry(out, index);
    return true;
}

// Returns the index to store in a run, knot or style. The caller's record is changed too: its
// border is sanitized and its ownIndex set. Only the bytes of the record's kind are compared,
// never the header, so a differing ownIndex does not prevent a match.
uint32_t IndexForProperties(DocRecord* doc, PropsRecord* record) {
    SanitizeBorder(record);
    const uint32_t kind = record->kind;
    const uint32_t size = PropSize(kind);
    // Repeated requests for the same formatting are answered from the last match without a walk
    // through the table. This holds only as long as the table's entry at that index keeps the same
    // bytes.
    if (kind == kCharKind && doc->lastCharIndex != kNoIndex &&
        std::memcmp(&doc->lastCharProps, &record->character, size) == 0) {
        record->ownIndex = doc->lastCharIndex;
        return doc->lastCharIndex;
    }
    if (kind == kParaKind && doc->lastParaIndex != kNoIndex &&
        std::memcmp(&doc->lastParaProps, &record->para, size) == 0) {
        record->ownIndex = doc->lastParaIndex;
        return doc->lastParaIndex;
    }
    uint32_t found = kNoIndex;
    // Walks from the newest entry to the oldest, so of several equal records the latest one is
    // returned.
    for (int64_t i = doc->props->count() - 1; i >= 0; --i) {
        const auto* entry = static_cast<const PropsRecord*>(doc->props->entryAtIndex(i));
        uint32_t entryKind;
        std::memcpy(&entryKind, entry, sizeof entryKind);
        if (entryKind == kind && std::memcmp(entry->bytes, record->bytes, size) == 0) {
            found = uint32_t(i);
            break;
        }
    }
    if (found == kNoIndex) {
        // Set before the append so that the stored record knows its index; a failed append takes
        // it back to kNoIndex.
        record->ownIndex = uint32_t(doc->props->count());
        if (doc->props->addEntry(record) == kNotFound) {
            record->ownIndex = kNoIndex;
            return kNoIndex;
        }
        found = record->ownIndex;
    }
    record->ownIndex = found;
    if (kind == kCharKind) {
        doc->lastCharProps = record->character;
        doc->lastCharIndex = found;
    } else if (kind == kParaKind) {
        doc->lastParaProps = record->para;
        doc->lastParaIndex = found;
    }
    return found;
}

void FetchCharProps(DocRecord* doc, int32_t cp, DocRange* outRange, PropsRecord* out) {
    cp = std::clamp(cp, 0, std::max(doc->totalLength - 1, 0));
    // Knot marks borrow the look of the text beside them, but only when no range is asked for,
    // since a range must belong to the cp given. With kinks at 10, 20 and 30, cp 10 reads 11, 20
    // reads 21 and 30 reads 29; the first kink of a bookmark or tag reads its own.
    if (!outRange && cp != 0 && HasKinkAt(doc, cp)) {
        KnotRecord knot;
        FetchKnot(doc, cp, &knot);
        if (knot.entryIndex >= 0 && knot.kinkCps[knot.kinkIndex] == cp) {
            const uint32_t type = knot.entry.knotType;
            if (knot.kinkCount == 1) {
                // a single kink reads its own
            } else if (knot.kinkIndex == 0) {
                if (type != kKnotBookmark && type != kKnotTag) {
                    cp = std::min(cp + 1, doc->totalLength - 1);
                }
            } else if (knot.kinkIndex + 1 == knot.kinkCount) {
                cp -= 1;
            } else {
                cp = std::min(cp + 1, doc->totalLength - 1);
            }
        }
    }
    PropsRecord record;
    RunRecord(doc, doc->charRuns, cp, kCharKind, outRange, &record);
    // A size outside 16 to 8000 quarter points becomes 48, which is 12 points. Only the returned
    // copy changes; the table keeps its record.
    if (record.character.size < 16 || record.character.size > 8000) {
        record.character.size = kDefaultQuarterPoints;
    }
    if (out) {
        *out = record;
    }
}

void FetchCharPropsFromSelection(DocRecord* doc, CharProps* out) {
    PaneRecord* pane = CurrentPane(doc);
    // A selected range answers with its first character's properties, a caret with the pane's
    // stored typing properties.
    if (pane->selection.start != pane->selection.end) {
        PropsRecord record;
        FetchCharProps(doc, pane->selection.start, nullptr, &record);
        *out = record.character;
    } else {
        *out = pane->selection.insertionProps;
    }
    out->linkFlag = 0;
}

// Finds the paragraph's range from the pane's cache or by scanning, then its record.
void FetchParaProps(DocRecord* doc, PaneRecord* pane, int32_t cp, DocRange* outRange, PropsRecord* out) {
    if (!pane) {
        pane = CurrentPane(doc);
    }
    cp = std::clamp(cp, 0, std::max(doc->totalLength - 1, 0));
    DocRange para;
    // The cached range is read and written without a lock, so other threads, and a document told
    // to bypass caches, scan anew each time.
    const bool cached = OnMainThread() && !doc->stateFlags[kStateBypassCaches];
    if (cached && pane->paraCacheStart >= 0 && pane->paraCacheStart <= cp && cp < pane->paraCacheEnd) {
        para = DocRange{doc, pane->paraCacheStart, pane->paraCacheEnd};
    } else if (SetParaRange(doc, pane, cp, &para) && cached) {
        pane->paraCacheStart = para.start;
        pane->paraCacheEnd = para.end;
    } else if (cached) {
        pane->paraCacheStart = kNoCp;
        pane->paraCacheEnd = kNoCp;
    }
    if (outRange) {
        *outRange = para;
    }
    if (out) {
        // A paragraph's record is that of the run at its last cp, so the properties follow the
        // paragraph's end and not the cp asked for.
        RunRecord(doc, doc->paraRuns, para.end - 1, kParaKind, nullptr, out);
    }
}

void FetchChapterProps(DocRecord* doc, int32_t cp, DocRange* outRange, PropsRecord* out) {
    cp = std::clamp(cp, 0, std::max(doc->totalLength - 1, 0));
    const KLArrayCP* chapters = doc->chapterCps;
    const int64_t count = chapters->count();
    // Without chapters the range is the whole text; otherwise a cp past the last chapter belongs
    // to the last one.
    const int64_t index = count > 0 ? std::min(chapters->indexOfCp(cp), count - 1) : 0;
    const int32_t start = count > 0 ? chapters->cpAtIndex(index) : 0;
    const int32_t end = count > 0 ? chapters->cpAtIndex(index + 1) : doc->totalLength;
    if (outRange) {
        *outRange = DocRange{doc, start, end};
    }
    if (!out) {
        return;
    }
    KnotRecord knot;
    // The record comes from the chapter knot at the chapter's start, and the document's default
    // chapter record replaces a missing or unfitting one.
    FetchKnot(doc, start, &knot, kKnotChapter);
    if (knot.entryIndex < 0 || !PropsAtIndex(doc, knot.entry.propsIndex, out) || out->kind != kChapterKind) {
        SetDefaultProperties(doc, kChapterKind, out);
    }
}

QString ChapterName(DocRecord* doc, uint32_t chapter) {
    if (chapter >= uint32_t(doc->chapterCps->count())) {
        return QString();
    }
    KnotRecord knot;
    FetchKnot(doc, doc->chapterCps->cpAtIndex(chapter), &knot, kKnotChapter);
    if (knot.entryIndex < 0 || knot.kinkCount < 2) {
        return QString();
    }
    // The name lies strictly between the first two kinks: with kinks at 100 and 108 it is the text
    // from 101 up to before 108.
    return RawTextString(doc, knot.kinkCps[0] + 1, knot.kinkCps[1]).value_or(QString());
}

int32_t StepOffsetFontSize(int32_t size, int32_t steps) {
    // Sizes from 10 up are first made even by rounding up, so 11 starts as 12.
    int32_t value = size < 10 ? size : size + (size & 1);
    if (steps < 0) {
        for (int32_t i = 0; i < -steps; ++i) {
            if (value < 11) {
                value -= 1;
            } else if (value <= 24) {
                value -= 2;
            } else {
                // Above 24 sizes move by multiples of 12. One step down takes 30 to 24, and 36,
                // already a multiple, also to 24.
                const int32_t multiple = value / 12 * 12;
                value = multiple < size ? multiple : multiple - 12;
            }
        }
    } else {
        // Rounding may already have passed the given size, and then nothing is added: one step up
        // from 11 gives 12, from 12 gives 14 and from 24 gives 36.
        for (int32_t i = 0; i < steps && value <= size; ++i) {
            if (value < 10) {
                value += 1;
            } else if (value <= 23) {
                value += 2;
            } else {
                value = (value / 12 + 1) * 12;
            }
        }
    }
    return std::clamp(value, 4, 2000);
}

void SetDefaultFont(DocRecord* doc, CharProps* out) {
    out->font = 0;
    out->size = kDefaultQuarterPoints;
    // The hook is asked about the first pane, not the current one. It fills local values, so when
    // it declines, the defaults set above stand.
    if (g_helpViewFont && doc->paneCount > 0) {
        uint16_t font = 0;
        int16_t size = 0;
        if (g_helpViewFont(&doc->panes[0], &font, &size)) {
            out->font = font;
            out->size = size;
        }
    }
}
