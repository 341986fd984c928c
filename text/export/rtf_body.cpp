/*
 * Walks the state's character range and appends it as RTF, each step answering the cp where the
 * next one starts. EmitBodyText is the loop: at top level it writes a chapter's section first,
 * then goes paragraph by paragraph. Headers, footers and table cells come back into the same loop
 * through EmitSubRange, which narrows the range for the call. The steps share one RtfWriterState,
 * which holds the output, the open groups, the character properties in force and whether the walk
 * is inside a table.
 */
#include "text/export/rtf_body.h"

#include "text/export/link_targets.h"
#include "text/export/rtf_keywords.h"
#include "text/export/rtf_writer_state.h"
#include "text/export/style_parts.h"
#include "text/layout/table_geometry.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"

#include <algorithm>

// The body: sections, paragraphs, character runs and knots.

namespace {

bool IsMark(char16_t c) {
    return c == kBeginMark || c == kParaMark;
}

// The body of [start, end) as a destination or a cell: the state's range is
// moved there for the call.
void EmitSubRange(RtfWriterState& state, int32_t start, int32_t end, uint32_t destination, int mode) {
    // Only the limits change, the document stays. They must be put back, since the loop that led
    // here reads state.range again after this returns.
    const DocRange saved = state.range;
    state.range.start = start;
    state.range.end = end;
    EmitBodyText(state, destination, mode);
    state.range = saved;
}

void EmitSectionHeads(RtfWriterState& state, const KnotRecord& chapter) {
    // Seven parts need eight kinks: a part runs from the character after one kink to the next
    // kink. A chapter with fewer gets no headers or footers.
    if (chapter.kinkCount < 8) {
        return;
    }
    const int32_t* k = chapter.kinkCps;
    const bool facing = state.range.doc->docProps.facingPages;
    PropsRecord props;
    const bool titlePage = PropsAtIndex(state.range.doc, chapter.entry.propsIndex, &props) &&
                           props.kind == kChapterKind && props.chapter.titlePage;
    struct Head {
        bool wanted;
        uint32_t word;
        int32_t start;
        int32_t end;
    };
    const Head heads[] = {
        {facing, RtfKey("headerl"), k[3] + 1, k[4]},
        {facing, RtfKey("footerl"), k[4] + 1, k[5]},
        {true, facing ? RtfKey("header") : RtfKey("headerr"), k[1] + 1, k[2]},
        {true, facing ? RtfKey("footer") : RtfKey("footerr"), k[2] + 1, k[3]},
        {titlePage, RtfKey("headerf"), k[5] + 1, k[6]},
        {titlePage, RtfKey("footerf"), k[6] + 1, k[7]},
    };
    state.inSectionHead = true;
    for (const Head& head : heads) {
        // A part of one character counts as empty: kinks at 10 and 12 give start 11 and end 12,
        // and nothing is written.
        if (head.wanted && head.end - head.start > 1) {
            EmitSubRange(state, head.start, head.end, head.word, kBodySectionHead);
        }
    }
    state.inSectionHead = false;
}

void EmitSection(RtfWriterState& state, const KnotRecord& chapter) {
    DocRecord* doc = state.range.doc;
    const bool first = chapter.range.start == 0;
    EmitControlWord(state, first ? RtfKey("sectd") : RtfKey("sect"));
    if ((state.flags & kRtfNoDocumentParts) || chapter.kinkCount < 2) {
        return;
    }
    const qsizetype before = state.out.size();
    const int32_t nameStart = chapter.kinkCps[0] + 1;
    const int32_t nameEnd = chapter.kinkCps[1];
    if (nameEnd > nameStart) {
        if (first) {
            AppendLiteral(state, u"\n");
        }
        AppendLiteral(state, u"{\\*");
        EmitControlWord(state, RtfKey("lmvxchap"));
        EmitDocText(state, nameStart, nameEnd);
        AppendLiteral(state, u"}");
    }
    PropsRecord props;
    if (PropsAtIndex(doc, chapter.entry.propsIndex, &props) && props.kind == kChapterKind) {
        PropsRecord base = EmptyPropsRecord(kChapterKind);
        base.ownIndex = kNoIndex;
        if (state.flags & kRtfNormalStyleOnly) {
            base.chapter.style = props.chapter.style;
        }
        EmitProps(state, props, base);
    }
    EmitSectionHeads(state, chapter);
    if (state.out.size() > before) {
        AppendLiteral(state, u"\n");
    }
}

void EmitLink(RtfWriterState& state, const KnotRecord& link) {
    // Kinks 0 and 1 enclose the target, kinks 1 and 2 the shown text. Target "a b" with text Home
    // comes out as {\field{\*\fldinst{HYPERLINK "a%20b"}}{\fldrslt Home}}.
    if (link.kinkCount < 3) {
        return;
    }
    const QString target =
        RawTextString(state.range.doc, link.kinkCps[0] + 1, link.kinkCps[1]).value_or(QString());
    AppendLiteral(state, u"{");
    EmitControlWord(state, RtfKey("field"));
    AppendLiteral(state, u"{\\*");
    EmitControlWord(state, RtfKey("fldinst"));
    AppendLiteral(state, u"{HYPERLINK \"");
    AppendLiteral(state, PercentEncodedLinkTarget(target));
    AppendLiteral(state, u"\"}}{");
    EmitControlWord(state, RtfKey("fldrslt"));
    EmitDocText(state, link.kinkCps[1] + 1, link.kinkCps[2]);
    AppendLiteral(state, u"}}");
}

void EmitTableStart(RtfWriterState& state, const KnotRecord& table) {
    if (state.needSpace) {
        AppendLiteral(state, u"\n");
    }
    AppendLiteral(state, u"{\\*");
    EmitControlWord(state, RtfKey("lmvxtable"));
    PropsRecord props = EmptyPropsRecord(kTableKind);
    props.table = TablePropsAtIndex(state.range.doc, table.entry.propsIndex);
    PropsRecord base = TableBaseline();
    // The base is set to differ from the table in title row and back colour whatever the table
    // holds, while under kRtfNormalStyleOnly it is set to agree in style.
    base.table.titleRow = props.table.titleRow ? 0 : 1;
    base.table.border.backColor = props.table.border.backColor + 1;
    if (props.table.autoFit) {
        // Scales this copy only, a width of 20 to 100; EmitRow fetches its own properties and does
        // not scale them.
        for (int32_t& width : props.table.columnWidths) {
            width *= 5;
        }
    }
    if (state.flags & kRtfNormalStyleOnly) {
        base.table.style = props.table.style;
    }
    EmitProps(state, props, base);
    AppendLiteral(state, u"}");
    AppendLiteral(state, u"\n");
    // Until EmitRow reaches the last row, this keeps EmitBodyText from looking for sections and
    // EmitParagraphEnd from writing column and page breaks.
    state.inTable = true;
}

bool RowHasCellColor(DocRecord* doc, const KnotRecord& row, uint32_t columns) {
    for (uint32_t c = 0; c < columns && c + 1 < row.kinkCount; ++c) {
        if (IsVisibleKolor(CellKolor(doc, row, c))) {
            return true;
        }
    }
    return false;
}

void EmitRowGeometry(RtfWriterState& state, const KnotRecord& row, const TableProps& table) {
    DocRecord* doc = state.range.doc;
    const int32_t gap = (table.cellLeft + table.cellRight) / 2;
    EmitControlWord(state, RtfKey("trowd"));
    const bool plain = state.flags & kRtfPlainTableRows;
    if (!plain) {
        EmitControlWord(state, RtfKeyForValue(kRtfKeysForTableAligns, table.align));
        EmitControlAndValue(state, RtfKey("trleft"), table.left, 15);
        EmitControlAndValue(state, RtfKey("trrh"), table.height, 15);
        EmitControlAndValue(state, RtfKey("trgaph"), gap, 15);
    }
    AppendLiteral(state, u"\n");
    // A plain row goes without cell edges unless a cell has a colour, which RTF can attach only to
    // a cell definition ended by cellx.
    if (plain && !RowHasCellColor(doc, row, table.columns)) {
        return;
    }
    int64_t x = table.left;
    for (uint32_t c = 0; c < table.columns && c < uint32_t(kMaxTableColumns); ++c) {
        const Kolor color = CellKolor(doc, row, c);
        if (IsVisibleKolor(color)) {
            // Must come before cellx, which closes the definition of its cell.
            EmitControlAndValue(state, RtfKey("clcfpat"), IndexForColor(state, color));
        }
        // With left 0, gap 5 and widths 100 and 50, the edges are 105 and 165: x moves to 110
        // between them. Format 15 turns them into twips.
        const int64_t right = x + gap + table.columnWidths[c];
        EmitControlAndValue(state, RtfKey("cellx"), right, 15);
        x = right + gap;
    }
    AppendLiteral(state, u"\n");
}

int32_t EmitRow(RtfWriterState& state, const KnotRecord& row) {
    DocRecord* doc = state.range.doc;
    KnotRecord given = row;
    KnotRecord table;
    TableProps props;
    if (!FetchTable(doc, kNoCp, &table, &given, &props)) {
        // A row outside a table takes the document's normal table.
        FetchKnot(doc, kNoCp, &table);
        props = TablePropsAtIndex(doc, kNoIndex);
    }
    EmitRowGeometry(state, row, props);
    for (uint32_t c = 0; c + 1 < row.kinkCount; ++c) {
        // The cell's last paragraph ends on the next kink, which the cell
        // mark stands for.
        const int32_t start = row.kinkCps[c] + 1;
        const int32_t end = row.kinkCps[c + 1];
        // Kinks side by side, such as 20 and 21, make an empty cell. Its paragraph properties are
        // written here, as EmitBodyText would find no paragraph in an empty range.
        if (end <= start) {
            PropsRecord para;
            FetchParaProps(doc, &state.pane, start, nullptr, &para);
            EmitParaProps(state, para);
        } else {
            EmitSubRange(state, start, end, 0, kBodyCell);
        }
        EmitControlWord(state, RtfKey("cell"));
        AppendLiteral(state, u"\n");
    }
    EmitControlWord(state, RtfKey("pard"));
    EmitControlWord(state, RtfKey("intbl"));
    EmitControlWord(state, RtfKey("row"));
    AppendLiteral(state, u"\n");
    // When only the table's closing mark is left, it is passed over with the row: a table ending
    // at 50 and a row ending at 49 answer 50. A table record without an entry takes no part in
    // this.
    if (table.entryIndex >= 0 && row.range.end >= table.range.end - 1) {
        state.inTable = false;
        return table.range.end;
    }
    return row.range.end;
}

void EmitVariable(RtfWriterState& state, const KnotRecord& knot) {
    EmitEscapedText(state, ShownVariableText(state.range.doc, &state.pane, knot.range.start, knot.entry));
}

// Writes the knot at cp; answers the cp after it.
int32_t EmitKnot(RtfWriterState& state, int32_t cp, uint32_t* outType) {
    // Tables and lists answer the cp just inside, so their content is walked as paragraphs, and a
    // row answers what EmitRow says. The other kinds answer the end of their range, so whatever
    // their case does not write is left out.
    DocRecord* doc = state.range.doc;
    KnotRecord knot;
    FetchKnot(doc, cp, &knot);
    if (knot.entryIndex < 0 || knot.range.end <= cp) {
        *outType = kKnotNone;
        return cp + 1;
    }
    *outType = knot.entry.knotType;
    switch (knot.entry.knotType) {
        case kKnotCheckbox:
            EmitControlAndValue(state, RtfKey("lmvxcheck"), knot.entry.value & 0xFF);
            break;
        case kKnotLink:
            EmitLink(state, knot);
            break;
        case kKnotPicture:
            EmitPicture(state,
                        PictureRef{knot.entry.value, knot.entry.value2, knot.entry.shortValue1,
                                   knot.entry.shortValue2},
                        knot.entry.propsIndex);
            break;
        case kKnotTable:
            EmitTableStart(state, knot);
            return knot.range.start + 1;
        case kKnotRow:
            return EmitRow(state, knot);
        case kKnotTag:
            if (knot.kinkCount >= 2) {
                AppendLiteral(state, u"{\\*");
                EmitControlWord(state, RtfKey("lmvxtag"));
                EmitDocText(state, knot.kinkCps[0] + 1, knot.kinkCps[1]);
                AppendLiteral(state, u"}");
            }
            break;
        case kKnotToce:
            if (knot.kinkCount >= 2) {
                EmitDocText(state, knot.kinkCps[0] + 1, knot.kinkCps[1]);
            }
            break;
        // A list's paragraphs are written as paragraphs of their own, with
        // their markers; its marks write nothing.
        case kKnotList:
            return knot.range.start + 1;
        // The text a variable shows (a cross-reference's title) is part of
        // the visible text.
        case kKnotVariable:
            EmitVariable(state, knot);
            break;
        default:
            break;
    }
    return knot.range.end;
}

bool StartsParagraphGroup(uint32_t type) {
    // These are handed to EmitKnot before any paragraph properties are written, because they can
    // hold paragraphs of their own.
    return type == kKnotList || type == kKnotTable || type == kKnotRow || type == kKnotToc;
}

bool FormatsAtKnot(uint32_t type) {
    // For these the run's formatting is read at the knot itself, for others at the character after
    // it.
    return type == kKnotAutonum || type == kKnotCheckbox || type == kKnotDivider || type == kKnotPicture;
}

bool SameChars(const PropsRecord& a, const PropsRecord& b) {
    return std::memcmp(&a.character, &b.character, sizeof(CharProps)) == 0;
}

// A chapter knot at cp writes its section and answers the cp after it;
// kNoCp when cp is not in one.
int32_t EmitSectionAt(RtfWriterState& state, int32_t cp) {
    DocRecord* doc = state.range.doc;
    // The range may begin in the middle of a chapter, so its first cp is tested whatever stands
    // there; later ones are tested only at a mark.
    if (cp != state.range.start && !IsMark(CharacterAt(doc, cp))) {
        return kNoCp;
    }
    DocRange chapterRange;
    if (!CpIsWithinKnot(doc, cp, kKnotChapter, &chapterRange) || chapterRange.end <= cp) {
        return kNoCp;
    }
    KnotRecord chapter;
    FetchKnot(doc, chapterRange.start, &chapter, kKnotChapter);
    EmitSection(state, chapter);
    return chapterRange.end;
}

void EmitListMarker(RtfWriterState& state, int32_t paraStart, const ParaProps& para) {
    DocRecord* doc = state.range.doc;
    const uint32_t level = ListLevelOfStyle(doc, para.style);
    KnotRecord list;
    ListProps listProps;
    if (level == 0 || !FetchList(doc, paraStart, &list, &listProps)) {
        return;
    }
    const std::optional<QString> marker =
        ListEntryMarker(doc, &state.pane, nullptr, paraStart, list.range.start, level - 1, listProps);
    if (!marker) {
        return;
    }
    // Readers that number lists themselves skip a listtext group; others show it as plain text.
    AppendLiteral(state, u"{");
    EmitControlWord(state, RtfKey("listtext"));
    EmitEscapedText(state, *marker);
    EmitControlWord(state, RtfKey("tab"));
    AppendLiteral(state, u"}");
}

void EmitParagraphEnd(RtfWriterState& state, int32_t markCp, bool wroteChars, bool dividerFirst) {
    DocRecord* doc = state.range.doc;
    PropsRecord mark;
    FetchCharProps(doc, markCp, nullptr, &mark);
    // The formatting in force at par should be that of the mark. An open run with the same
    // properties can hold it; otherwise the groups close, and a new run opens only if the mark
    // differs from the paragraph's base.
    if (!dividerFirst && (!wroteChars || !SameChars(mark, state.writtenChars))) {
        CloseAllGroups(state);
        if (!SameChars(mark, state.paraBaseChars)) {
            state.chars = mark;
            EmitFormatting(state, kFormatRun);
        }
    }
    EmitControlWord(state, RtfKey("par"));
    const char16_t c = CharacterAt(doc, markCp);
    if (!state.inTable && c == 0x000C) {
        EmitControlWord(state, RtfKey("column"));
    } else if (!state.inTable && c == 0x000B) {
        EmitControlWord(state, RtfKey("page"));
    }
    CloseAllGroups(state);
}

// One paragraph from cp; answers where the next one starts.
int32_t EmitParagraph(RtfWriterState& state, int32_t cp) {
    DocRecord* doc = state.range.doc;
    const int32_t end = state.range.end;
    DocRange paraRange;
    PropsRecord para;
    FetchParaProps(doc, &state.pane, cp, &paraRange, &para);
    const int32_t markCp = std::max(paraRange.end - 1, cp);
    bool wroteChars = false;
    bool dividerFirst = false;
    uint32_t lastType = kKnotNone;
    // A knot at cp comes first because a list, table or row takes over the whole call, and its
    // paragraphs are reached by later calls or sub-ranges.
    if (NextKnotCp(doc, cp) == cp) {
        KnotRecord knot;
        FetchKnot(doc, cp, &knot);
        const uint32_t type = knot.entry.knotType;
        if (StartsParagraphGroup(type)) {
            return EmitKnot(state, cp, &lastType);
        }
        EmitParaProps(state, para);
        FetchCharProps(doc, FormatsAtKnot(type) ? cp : cp + 1, nullptr, &state.chars);
        EmitFormatting(state, kFormatRun);
        wroteChars = true;
        dividerFirst = type == kKnotDivider;
        cp = EmitKnot(state, cp, &lastType);
    } else {
        EmitParaProps(state, para);
    }
    // A copy that starts inside a paragraph gets no marker, since the paragraph's beginning is not
    // in it.
    if (paraRange.start >= state.range.start) {
        EmitListMarker(state, paraRange.start, para.para);
    }
    while (cp < markCp && cp < end) {
        DocRange run;
        FetchCharProps(doc, cp, &run, &state.chars);
        EmitFormatting(state, kFormatRun);
        wroteChars = true;
        const int32_t next = NextKnotCp(doc, cp);
        if (next == cp) {
            cp = EmitKnot(state, cp, &lastType);
            continue;
        }
        // Plain text goes up to the nearest of run end, paragraph mark, range end and next knot.
        // With the run to 40, the mark at 35 and a knot at 30, stop is 30.
        int32_t stop = std::min({run.end, markCp, end});
        if (next != kNoCp) {
            stop = std::min(stop, next);
        }
        stop = std::max(stop, cp + 1);
        EmitDocText(state, cp, stop);
        lastType = kKnotNone;
        cp = stop;
    }
    // A knot can end on the mark itself (a divider makes a paragraph of
    // its own); one that runs past it took the mark with it.
    if (end <= markCp || lastType == kKnotRow || cp > markCp + 1) {
        CloseAllGroups(state);
        // No par here: the range stopped at or before the mark, a row wrote its own ending, or a
        // knot took the mark. With end 20 and the mark at 25 the answer is 20.
        return std::max(cp, std::min(markCp, end));
    }
    EmitParagraphEnd(state, markCp, wroteChars, dividerFirst);
    return markCp + 1;
}

}  // namespace

void EmitDocText(RtfWriterState& state, int32_t start, int32_t end) {
    DocRecord* doc = state.range.doc;
    end = std::min(end, doc->totalLength);
    while (start < end) {
        int32_t limit = end;
        const char16_t* text = DocumentTextPtr(doc, start, &limit);
        // Each pass takes the stretch that DocumentTextPtr reports through limit. The clamp keeps
        // a pass to at least one character and within end.
        limit = std::clamp(limit, start + 1, end);
        EmitEscapedText(state, QStringView(text, limit - start));
        start = limit;
    }
}

void EmitBodyText(RtfWriterState& state, uint32_t destination, int mode) {
    if (destination) {
        // Groups opened before the destination must close outside it, or the braces would pair
        // wrongly.
        CloseAllGroups(state);
        AppendLiteral(state, u"{");
        EmitControlWord(state, destination);
        AppendLiteral(state, u"\n");
    }
    int32_t cp = state.range.start;
    while (cp < state.range.end) {
        // Header and footer text lies inside a chapter knot, so looking for sections in that mode
        // would find the same chapter and write it again without end.
        if (mode == kBodyTopLevel && !state.inTable) {
            const int32_t after = EmitSectionAt(state, cp);
            if (after != kNoCp) {
                cp = after;
                continue;
            }
        }
        cp = std::max(EmitParagraph(state, cp), cp + 1);
    }
    if (destination) {
        AppendLiteral(state, u"}");
        AppendLiteral(state, u"\n");
    }
}
