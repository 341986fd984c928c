#include "foundation/kl_array_cp.h"
#include "foundation/kl_array_string.h"
#include "text/layout/panes.h"
#include "text/model/deferred_display.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/live_ranges.h"
#include "text/model/properties.h"
#include "text/model/range_copy.h"
#include "text/model/range_replacement.h"
#include "text/model/text_store.h"
#include "text/view/selection_core.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsParagraphEnd(char16_t c) {
    return c == u'\n' || c == 0x0B || c == 0x0C;
}

bool IsKnotMark(char16_t c) {
    return c == kBeginMark || c == kParaMark;
}

// Whether the kink must keep the paragraph mark before it.
bool IsProtectedKink(uint32_t type, uint32_t k, uint32_t kinkCount) {
    const bool last = k + 1 == kinkCount;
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

// Whether the piece starts a paragraph after an ordinary paragraph mark.
bool StartsAfterParagraphEnd(DocRecord* doc, int32_t cp) {
    return cp > 0 && IsParagraphEnd(CharacterAt(doc, cp - 1));
}

void LimitRangeRule(DocRange* piece, const DocRange* limit) {
    DocRecord* source = limit->doc;
    const int32_t at = std::max(limit->start, limit->end - 1);
    DocRange para;
    FetchParaProps(source, nullptr, at, &para, nullptr);
    const bool endsParagraph = para.end == limit->end && !IsKnotMark(CharacterAt(source, limit->end - 1));
    if (!endsParagraph) {
        --piece->end;
    }
}

bool IsPointKnot(const KnotRecord& knot) {
    return knot.kinkCount == 1 || knot.knotClass == kPointClass;
}

// The text of the knot's part around s, cut at e and at the next knot.
void PartPiece(DocRecord* doc, const KnotRecord& knot, DocRange* range, DocRange* piece, PaneRecord* pane,
               int32_t mode) {
    const int32_t s = range->start;
    const int32_t e = range->end;
    uint32_t k = 0;
    while (k + 1 < knot.kinkCount && knot.kinkCps[k + 1] <= s) {
        ++k;
    }
    if (knot.entry.knotType == kKnotBookmark && k == 0 && knot.kinkCount > 1) {
        // A bookmark's guid text is its identity: edits pass over it.
        *piece = DocRange{doc, s, s};
        range->start = std::max(s + 1, std::min(knot.kinkCps[1] + 1, e));
        return;
    }
    const int32_t start = s == knot.kinkCps[k] ? s + 1 : s;
    if (k + 1 >= knot.kinkCount) {
        *piece = DocRange{doc, start, start};  // past the end kink
        range->start = std::max(start, s + 1);
        return;
    }
    const int32_t nextKink = knot.kinkCps[k + 1];
    int32_t end = std::min(nextKink, e);
    int32_t resume = end == nextKink ? nextKink + 1 : end;
    const int32_t nested = NextKnotCp(doc, start);
    if (nested != kNoCp && nested < end) {
        end = nested;
        resume = nested;  // the nested knot is the next piece
    }
    *piece = DocRange{doc, std::min(start, end), end};
    if (mode != 1 && end == nextKink) {
        ProtectParaMark(piece, range, pane, &knot, k + 1, mode, nullptr);
    }
    range->start = std::max(resume, s + 1);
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
        const int32_t slack = knot.entry.knotType == kKnotTable ? 2 : 1;
        if (outer.start + slack < start || outer.end - slack > end) {
            return;
        }
        *piece = outer;
    }
}

void TakeWhole(DocRecord* doc, const KnotRecord& knot, DocRange* range, DocRange* piece) {
    *piece = knot.range;
    GrowToEnclosingKnots(doc, piece, *range);
    range->start = std::max(range->start + 1, piece->end);
    range->end = std::max(range->end, piece->end);
}

}  // namespace

bool NextEditPiece(DocRange* range, DocRange* piece, PaneRecord* pane, int32_t mode) {
    DocRecord* doc = range->doc;
    const int32_t s = range->start;
    const int32_t e = range->end;
    *piece = DocRange{doc, s, s};
    if (s >= e) {
        return false;
    }
    KnotRecord knot;
    FetchKnot(doc, s, &knot);
    if (knot.entryIndex < 0) {
        DocRange paneRange;
        GetPaneRange(doc, pane ? pane : CurrentPane(doc), &paneRange);
        const int32_t next = NextKnotCp(doc, s + 1);
        int32_t stop = std::min(e, std::max(paneRange.end, s + 1));
        if (next != kNoCp) {
            stop = std::min(stop, next);
        }
        *piece = DocRange{doc, s, stop};
        range->start = stop;
        if (mode != 1 && mode != 3) {
            ProtectParaMark(piece, range, pane, nullptr, 0, mode, nullptr);
        }
        return true;
    }
    if (IsPointKnot(knot)) {
        TakeWhole(doc, knot, range, piece);
        return true;
    }
    const uint32_t type = knot.entry.knotType;
    const bool cut = knot.range.start < s - 1 || knot.range.end > e + 1;
    if (cut) {
        PartPiece(doc, knot, range, piece, pane, mode);
        return true;
    }
    if (type == kKnotRow) {
        KnotRecord table;
        FetchKnot(doc, knot.range.start - 1, &table, kKnotTable);
        const bool onlyRow = table.entryIndex >= 0 && table.range.start + 1 == knot.range.start &&
                             knot.range.end + 1 == table.range.end;
        if ((mode == 1 || mode == 2) && onlyRow) {
            TakeWhole(doc, table, range, piece);
        } else if (mode == 2) {
            TakeWhole(doc, knot, range, piece);
        } else {
            PartPiece(doc, knot, range, piece, pane, mode);
        }
        return true;
    }
    const bool innerPart = (mode == 1 || mode == 4 || mode == 5) && knot.kinkCount == 2 &&
                           knot.range.start == s - 1 &&
                           (knot.range.end - 1 == e || knot.range.end - 1 == e + 1);
    if (innerPart) {
        const int32_t endKink = knot.range.end - 1;
        *piece = DocRange{doc, s, std::max(s, endKink)};
        range->start = std::max(s + 1, endKink);
        return true;
    }
    TakeWhole(doc, knot, range, piece);
    return true;
}

void ProtectParaMark(DocRange* piece, const DocRange* range, PaneRecord* pane, const KnotRecord* knot,
                     uint32_t k, int32_t mode, const DocRange* limit) {
    if (piece->start >= piece->end) {
        return;
    }
    DocRecord* doc = piece->doc;
    if (!knot || knot->entryIndex < 0) {
        if (mode == 5 || piece->end < doc->userLength) {
            return;
        }
        piece->end = doc->userLength;  // the final paragraph mark stays
        if (mode == 7 && limit) {
            LimitRangeRule(piece, limit);
            return;
        }
        KnotRecord before;
        FetchKnot(doc, piece->start - 1, &before);
        const int32_t firstChapterEnd = KnotLimitCp(doc, 0);
        DocRange para;
        FetchParaProps(doc, pane, piece->start, &para, nullptr);
        if (piece->start <= firstChapterEnd || before.entryIndex >= 0 || para.start != piece->start) {
            --piece->end;
        }
        piece->end = std::max(piece->end, piece->start);
        return;
    }
    const uint32_t type = knot->entry.knotType;
    if (k >= knot->kinkCount || piece->end < knot->kinkCps[k] || !IsProtectedKink(type, k, knot->kinkCount) ||
        mode == 5) {
        return;
    }
    if (mode == 7 && limit) {
        LimitRangeRule(piece, limit);
    } else if (mode != 0 && mode != 2 && mode != 7) {
        --piece->end;
    } else if (k > 0 && piece->start == knot->kinkCps[k - 1] + 1 &&
               (type == kKnotNone || type == kKnotBookmark || type == kKnotLink || type == kKnotNote ||
                type == kKnotRow) &&
               !(type == kKnotChapter && k == 1)) {
        --piece->end;  // a part keeps its own paragraph mark
    } else if (!StartsAfterParagraphEnd(doc, piece->start) ||
               (k > 0 && piece->start <= knot->kinkCps[k - 1] + 1)) {
        --piece->end;
    }
    piece->end = std::max(piece->end, piece->start);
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
                point = !leftTable && knot.kinkCount > 1 && point < knot.kinkCps[1] ? knot.range.start
                                                                                    : knot.range.end;
                *moved = true;
            } else if (type == kKnotTable && !tableSeen) {
                point = knot.range.end;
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
        DocRange undo{doc, cp, cp + 1};
        ReplaceRangeSimple(&undo, nullptr, nullptr, 0);
        return false;
    }
    return true;
}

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
    InvalText(range, false);
    if (mode == 0) {
        if (range->end > range->start && !ReplaceRangeCore(range, nullptr, false)) {
            return false;
        }
        range->end = range->start;
        bool moved = false;
        range->start = range->end = InsertionPoint(doc, range->start, &moved);
        if (moved) {
            SelectCpsCore(doc, range->start, range->start);
        }
    } else if (range->start == range->end) {
        mode = 1;
    }
    LiveRangeGuard guard(range);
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
    bool registered = false;
    for (const LiveRangeSlot* slot = LiveRangeSlots(); slot < LiveRangeSlots() + kLiveRangeSlots; ++slot) {
        registered |= slot->range == &knot->range;
    }
    EditingKnotScope editing;
    for (uint32_t i = knot->kinkCount; i-- > 0;) {
        DocRange mark{doc, knot->kinkCps[i], knot->kinkCps[i] + 1};
        ReplaceRangeSimple(&mark, nullptr, nullptr, 0);
    }
    if (!registered) {
        knot->range.end -= int32_t(knot->kinkCount);
    }
}
