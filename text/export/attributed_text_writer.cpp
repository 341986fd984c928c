/*
 * Copies a range of the engine's text into a QTextDocument by walking a read position, cp, from
 * start to end and writing through a text cursor. The main loop hands a table start to ExportTable
 * and other text to ExportParagraph, which ExportTable also calls for the text of its cells. Both
 * share one WriterState and must move cp forward, or the loops would not end. A paragraph first
 * gets its block, then joins its list, and then receives its text in pieces of uniform format.
 * List state runs alongside: the next list's range is kept ready and replaced once a paragraph
 * reaches its end.
 */
#include "text/export/attributed_text_writer.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/logging/log_entry.h"
#include "text/export/style_parts.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/font_names.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// An inch is 914400 EMU or 72 points, which gives 12700 EMU to the point.
constexpr double kEmuPerPoint = 12700.0;

float Points(int64_t emu) {
    return float(emu) / float(kEmuPerPoint);
}

// Shared by the whole export: cp is where the source is read, cursor is where the output is
// written. The segmentEnd field bounds the current paragraph, at the next table in body text or at
// the cell's end inside a table, while end bounds the whole range.
struct WriterState {
    DocRecord* doc = nullptr;
    QTextDocument* out = nullptr;
    QTextCursor cursor;
    int32_t cp = 0;
    int32_t end = 0;
    int32_t segmentEnd = 0;
    bool plain = false;
    double fontScale = 1.0;
    bool blockIsFresh = true;  // the cursor's block is an empty one no paragraph has used
    DocRange nextList{};       // begin == end: no list ahead in the range
    std::array<ListMarker, 9> markers{};
    bool showAllLevels = false;
    std::array<QTextList*, 9> lists{};  // the current list's text lists by level; null until used
    bool listStarted = false;
};

// --- Paragraph formats

Qt::Alignment AlignmentOf(int32_t align) {
    switch (align) {
        case 1:
            return Qt::AlignHCenter;
        case 2:
            return Qt::AlignJustify;
        case 3:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

// A tab stop packs its position in the bits of kTabPositionMask and its kind in the three bits
// from bit 29. Kind 1 with position 12700 becomes a centre tab at 1 point; kinds without a case
// become left tabs.
QTextOption::Tab TabOf(TabStop stop) {
    const double position = Points(stop & kTabPositionMask);
    switch ((stop >> 29) & 7) {
        case 1:
            return QTextOption::Tab(position, QTextOption::CenterTab);
        case 2:
            return QTextOption::Tab(position, QTextOption::RightTab);
        case 3:
            return QTextOption::Tab(position, QTextOption::DelimiterTab, QChar(u'.'));
        default:
            return QTextOption::Tab(position, QTextOption::LeftTab);
    }
}

QTextBlockFormat BlockFormatOf(const ParaProps& para) {
    QTextBlockFormat format;
    format.setAlignment(AlignmentOf(para.align));
    if (para.rightIndent != 0) {
        format.setRightMargin(Points(para.rightIndent));
    }
    if (para.leftIndent != 0) {
        format.setLeftMargin(Points(para.leftIndent));
    }
    format.setTextIndent(Points(para.firstIndent));
    // A multiple of 12700 means single spacing: 15875 gives 100 * 15875 / 12700 = 125 percent.
    if (para.multiple != 0) {
        format.setLineHeight(100.0 * para.multiple / kEmuPerPoint, QTextBlockFormat::ProportionalHeight);
    }
    // Must follow the multiple: both go through setLineHeight, so a nonzero height replaces the
    // proportional setting. A height of -152400 becomes a fixed 12 points, +152400 a minimum of
    // 12.
    if (para.height != 0) {
        // A negative height is exact: the minimum is also the maximum.
        format.setLineHeight(Points(std::abs(para.height)), para.height < 0
                                                                ? QTextBlockFormat::FixedHeight
                                                                : QTextBlockFormat::MinimumHeight);
    }
    format.setTopMargin(Points(para.spaceBefore));
    format.setBottomMargin(Points(para.spaceAfter));
    QList<QTextOption::Tab> tabs;
    for (int i = 0; i < para.tabCount && i < kMaxTabs; ++i) {
        tabs.append(TabOf(para.tabs[i]));
    }
    format.setTabPositions(tabs);
    return format;
}

// Zero works as "not set" here, because BlockFormatOf skips zero side margins and line heights and
// maps align 0 to left. The style must stay, since AddToList reads the list level from it.
void ClearPlainParagraphFields(ParaProps& para) {
    para.align = 0;
    para.firstIndent = 0;
    para.leftIndent = 0;
    para.rightIndent = 0;
    para.spaceBefore = 0;
    para.spaceAfter = 0;
    para.height = 0;
    para.multiple = 0;
}

// --- Character formats

void SetUnderline(QTextCharFormat& format, int32_t underline) {
    switch (underline) {
        case 0:
            return;
        case 4:
            format.setUnderlineStyle(QTextCharFormat::DotLine);
            return;
        case 5:
            format.setUnderlineStyle(QTextCharFormat::DashUnderline);
            return;
        default:  // single, words, and double and thick, which Qt draws single
            format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            return;
    }
}

QTextCharFormat CharFormatOf(const WriterState& state, const CharProps& chars, const ParaProps& para) {
    QTextCharFormat format;
    // With no name table, or an index past its end, no family is set and the text keeps the output
    // document's default font.
    if (g_fontNames && chars.font < g_fontNames->size()) {
        format.setFontFamilies({g_fontNames->at(chars.font)});
    }
    // Sizes are stored in quarter points: 48 is 12 points, or 18 at a scale of 1.5.
    format.setFontPointSize(chars.size / 4.0 * state.fontScale);
    format.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(chars.italic != 0);
    // Black is left unset, so such text takes the default text colour of whatever shows the
    // document.
    if (chars.color != kBlackKolor) {
        format.setForeground(ColorFromKolor(chars.color));
    }
    // The run's own background wins; the paragraph's is used just when the run has no visible one,
    // since it is carried on the characters and not on the block.
    if (IsVisibleKolor(chars.backColor)) {
        format.setBackground(ColorFromKolor(chars.backColor));
    } else if (IsVisibleKolor(para.border.backColor)) {
        format.setBackground(ColorFromKolor(para.border.backColor));
    }
    SetUnderline(format, chars.underline);
    if (chars.outline) {
        format.setTextOutline(
            QPen(chars.color == kBlackKolor ? QColor(Qt::black) : ColorFromKolor(chars.color), 1.0));
    }
    if (chars.strike) {
        format.setFontStrikeOut(true);
    }
    if (chars.shadow) {
        format.setProperty(kTextShadowProperty, true);
    }
    if (chars.expand != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(Points(chars.expand));
    }
    // Only the direction of the offset counts: lowered text is a
    // subscript, raised text a superscript.
    if (chars.subscript > 0) {
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    } else if (chars.subscript < 0) {
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    }
    return format;
}

// --- Lists

QString MarkerName(uint32_t numberFormat) {
    switch (numberFormat) {
        case 1:
            return QStringLiteral("upper-roman");
        case 2:
            return QStringLiteral("lower-roman");
        case 3:
            return QStringLiteral("upper-alpha");
        case 4:
            return QStringLiteral("lower-alpha");
        case 9:
            return QStringLiteral("lower-hexadecimal");
        case 10:
            return QStringLiteral("octal");
        default:
            return QStringLiteral("decimal");
    }
}

// A bullet without a named marker is returned as the character itself. StyleOfMarkerFormat then
// finds no name in it and falls back to a disc, while the exact character survives in
// kListMarkerFormatProperty.
QString BulletName(char16_t bullet) {
    switch (bullet) {
        case u'-':
            return QStringLiteral("{hyphen}");
        case 0x2022:
            return QStringLiteral("{disc}");
        case 0x25A0:
        case 0x25AA:
            return QStringLiteral("{square}");
        case 0x25A1:
        case 0x25AB:
            return QStringLiteral("{box}");
        case 0x25C6:
            return QStringLiteral("{diamond}");
        case 9675:
        case 0x25E6:
            return QStringLiteral("{circle}");
        case 0x2713:
        case 0x2714:
            return QStringLiteral("{check}");
        default:
            return QString(QChar(bullet));
    }
}

// Searches for the name inside the marker and does not compare whole strings, because a number may
// carry a prefix and suffix, as in "({lower-alpha})". Octal and hexadecimal fall back to decimal,
// as Qt has no list style for them.
QTextListFormat::Style StyleOfMarkerFormat(const QString& marker) {
    static const std::pair<const char*, QTextListFormat::Style> styles[] = {
        {"{upper-roman}", QTextListFormat::ListUpperRoman},
        {"{lower-roman}", QTextListFormat::ListLowerRoman},
        {"{upper-alpha}", QTextListFormat::ListUpperAlpha},
        {"{lower-alpha}", QTextListFormat::ListLowerAlpha},
        {"{circle}", QTextListFormat::ListCircle},
        {"{square}", QTextListFormat::ListSquare},
        {"{box}", QTextListFormat::ListSquare},
        {"{disc}", QTextListFormat::ListDisc}};
    for (const auto& [name, style] : styles) {
        if (marker.contains(QLatin1String(name))) {
            return style;
        }
    }
    const bool numbered = marker.contains(QLatin1String("{decimal}")) ||
                          marker.contains(QLatin1String("{octal}")) ||
                          marker.contains(QLatin1String("{lower-hexadecimal}"));
    return numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
}

QTextListFormat ListFormatOf(const ListMarker& marker, int level, bool showAllLevels) {
    const QString markerFormat = ListMarkerFormat(marker);
    QTextListFormat format;
    format.setStyle(StyleOfMarkerFormat(markerFormat));
    format.setIndent(level + 1);
    // An empty suffix is set on purpose: Qt draws a period after the number when the property is
    // missing.
    if (marker.type == 3) {
        format.setNumberPrefix(marker.prefix ? QString(QChar(marker.prefix)) : QString());
        format.setNumberSuffix(marker.suffix ? QString(QChar(marker.suffix)) : QString());
    }
    format.setProperty(kListMarkerFormatProperty, markerFormat);
    format.setProperty(kListShowsAllLevelsProperty, showAllLevels);
    return format;
}

// Finds the first list from cp on and forgets the text lists of the previous one, so that its
// items are not joined to the new list. The range stays empty when no list begins before
// state.end, so doc and end must be set before the first call.
void SetNextListRange(WriterState& state, int32_t cp) {
    const int32_t begin = NextIndexedCp(state.doc, state.doc->listCps, cp);
    state.nextList = DocRange{state.doc, begin, begin};
    // Looks up one position past the begin mark, which lies inside the list knot.
    if (begin < state.end) {
        CpIsWithinKnot(state.doc, begin + 1, kKnotList, &state.nextList);
    }
    state.lists.fill(nullptr);
    state.listStarted = false;
}

// Runs when the first paragraph of the list is reached, and loads the markers that AddToList picks
// from by level.
void StartList(WriterState& state) {
    ListProps props{};
    FetchList(state.doc, state.nextList.start + 1, nullptr, &props);
    state.markers = CompletedListMarkers(props);
    state.showAllLevels = props.showAllLevels;
    state.listStarted = true;
}

// Puts the cursor's current block into the text list of its level, so StartBlock must have run for
// this paragraph. Text before the next list is left alone.
void AddToList(WriterState& state, const ParaProps& para) {
    if (state.nextList.end <= state.nextList.start || state.cp < state.nextList.start) {
        return;
    }
    if (!state.listStarted) {
        StartList(state);
    }
    // Style levels count from 1 and array slots from 0. A style without a level gives -1, and the
    // paragraph stays an unmarked block within the list.
    const int level = int(ListLevelOfStyle(state.doc, para.style)) - 1;
    if (level >= 0) {
        // An item ends the nested lists below its level, so that they
        // number afresh under the next item.
        for (size_t deeper = size_t(level) + 1; deeper < state.lists.size(); ++deeper) {
            // Drops the pointer, not the list: the QTextList and its items stay in the output. For
            // levels 0, 1, 0, 1 the second level 1 item finds null and gets a new list.
            state.lists[deeper] = nullptr;
        }
        QTextList*& list = state.lists[size_t(level)];
        if (!list) {
            // The call also makes the current block the first item, so no add is needed. As list
            // is a reference, the new pointer lands in state.lists for the items that follow.
            list = state.cursor.createList(
                ListFormatOf(state.markers[size_t(level)], level, state.showAllLevels));
        } else {
            list->add(state.cursor.block());
        }
    }
}

// --- Paragraphs

// Starts the block of a new paragraph; the first paragraph of a document
// or a cell takes the block that is already there.
void StartBlock(WriterState& state, const QTextBlockFormat& format) {
    if (state.blockIsFresh) {
        state.cursor.setBlockFormat(format);
        state.blockIsFresh = false;
    } else {
        // The explicit empty character format keeps the previous paragraph's formatting from
        // carrying over into the new block.
        state.cursor.insertBlock(format, QTextCharFormat());
    }
}

// The visible text of a piece, its paragraph mark left out.
QString PieceText(DocRecord* doc, int32_t start, int32_t end) {
    DocRange piece{doc, start, end};
    QString text = ExtractPlainText(&piece, true).value_or(QString());
    // The blocks already separate paragraphs, and a newline passed to insertText would start one
    // more. Vertical tabs and form feeds at the end are dropped the same way.
    while (!text.isEmpty() &&
           (text.back() == u'\n' || text.back() == u'\u000b' || text.back() == u'\u000c')) {
        text.chop(1);
    }
    text.replace(QChar(0x2028), QChar::LineSeparator);
    return text;
}

// Knots whose content is paragraphs of the text: a piece steps over their
// begin mark only.
bool HoldsParagraphs(uint32_t type) {
    return type == kKnotChapter || type == kKnotList || type == kKnotNote || type == kKnotTable ||
           type == kKnotRow || type == kKnotToc;
}

// Where the piece from cp ends: before the next knot, or after the knot
// that begins at cp, so that a knot's hidden parts (a bookmark's name and
// label) are read as a whole and stay hidden.
int32_t PieceEnd(DocRecord* doc, int32_t cp, int32_t limit) {
    // With cp 10, limit 40 and the next knot at 25, the piece ends at 25. The next call starts on
    // that knot and takes it whole, or just its begin mark if it holds paragraphs. The result is
    // past cp even for an empty knot, and may pass limit when the knot does.
    const int32_t next = NextKnotCp(doc, cp);
    if (next == cp) {
        const KnotEntry* entry = KinkEntryAt(doc, cp);
        const bool paragraphs = entry && HoldsParagraphs(entry->knotType);
        const int32_t knotLimit = paragraphs ? cp + 1 : KnotLimitCp(doc, cp);
        return std::max(knotLimit, cp + 1);
    }
    return next != kNoCp && next < limit ? next : limit;
}

// A link's shown text with the link to its target; answers the cp after it.
int32_t AppendLink(WriterState& state, const DocRange& linkRange, QTextCharFormat format) {
    KnotRecord link;
    FetchKnot(state.doc, linkRange.start, &link, kKnotLink);
    // The target lies between the first and second marks and the shown text between the second and
    // third. With fewer marks neither can be read reliably, so the link is stepped over without
    // output.
    if (link.kinkCount < 3) {
        return linkRange.end;
    }
    const QString target = RawTextString(state.doc, link.kinkCps[0] + 1, link.kinkCps[1]).value_or(QString());
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && !target.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(url.toString(QUrl::FullyEncoded));
    } else {
        // A bad or empty target loses just the link; the shown text is still inserted below as
        // ordinary text.
        LogString(QStringLiteral("Can't export link: %1").arg(target));
    }
    const QString shown = PieceText(state.doc, link.kinkCps[1] + 1, link.kinkCps[2]);
    if (!shown.isEmpty()) {
        state.cursor.insertText(shown, format);
    }
    return linkRange.end;
}

// Exports text from state.cp to the end of its paragraph or of the segment, whichever comes first,
// and leaves cp there or beyond. Starting in the middle of a paragraph is fine: the rest gets a
// block with the full paragraph format.
void ExportParagraph(WriterState& state) {
    DocRecord* doc = state.doc;
    DocRange paraRange;
    PropsRecord props;
    FetchParaProps(doc, nullptr, state.cp, &paraRange, &props);
    ParaProps& para = props.para;
    if (state.plain) {
        ClearPlainParagraphFields(para);
    }
    // At least one position past cp, so the loop below runs and the callers' loops advance even if
    // the paragraph range is empty.
    const int32_t paraEnd = std::max(std::min(paraRange.end, state.segmentEnd), state.cp + 1);
    StartBlock(state, BlockFormatOf(para));
    AddToList(state, para);
    // Must follow AddToList, because moving on to the next list clears the one this paragraph just
    // joined. The list may end one position after the paragraph: with paraEnd 50, a list ending at
    // 51 is finished.
    if (state.nextList.end > state.nextList.start && state.cp >= state.nextList.start &&
        state.nextList.end <= paraEnd + 1) {
        SetNextListRange(state, state.nextList.end);
    }
    while (state.cp < paraEnd) {
        DocRange run;
        PropsRecord chars;
        FetchCharProps(doc, state.cp, &run, &chars);
        const QTextCharFormat format = CharFormatOf(state, chars.character, para);
        DocRange linkRange;
        // A link that began in an earlier paragraph is not taken here, as its shown text would be
        // inserted a second time; what remains of it is read as ordinary pieces.
        if (CpIsWithinKnot(doc, state.cp, kKnotLink, &linkRange) && linkRange.start >= paraRange.start) {
            state.cp = std::max(AppendLink(state, linkRange, format), state.cp + 1);
            continue;
        }
        const int32_t pieceStart = std::max(state.cp, run.start);
        // A piece stops at the end of the character run, so that one format fits all of it, and at
        // the paragraph's end. The inner maximum keeps the limit past pieceStart.
        const int32_t pieceEnd =
            PieceEnd(doc, pieceStart, std::max(std::min(run.end, paraEnd), pieceStart + 1));
        state.cp = pieceEnd;
        const QString text = PieceText(doc, pieceStart, pieceEnd);
        if (!text.isEmpty()) {
            state.cursor.insertText(text, format);
        }
    }
}

// --- Tables

struct TableRows {
    KnotRecord table;
    TableProps props;
    std::vector<KnotRecord> rows;
};

// Walks the rows from just after the table's begin mark, using the end of one as the start of the
// next. It stops at the first position without a row, or at a row that would not move cp on. A row
// that starts within the range is taken whole, even if the range ends inside it.
TableRows CollectRows(WriterState& state, int32_t begin) {
    TableRows out;
    FetchKnot(state.doc, begin, &out.table, kKnotTable);
    out.props = TablePropsAtIndex(state.doc, out.table.entry.propsIndex);
    const int32_t limit = std::min(state.end, out.table.range.end - 2);
    for (int32_t cp = out.table.range.start + 1; cp < limit;) {
        KnotRecord row;
        FetchKnot(state.doc, cp, &row, kKnotRow);
        if (row.entryIndex < 0 || row.range.end <= cp) {
            break;
        }
        out.rows.push_back(row);
        cp = row.range.end;
    }
    return out;
}

QTextTableFormat TableFormatOf(const TableProps& table, int columns) {
    QTextTableFormat format;
    QList<QTextLength> widths;
    for (int c = 0; c < columns; ++c) {
        // Auto-fit widths are hundredths of the available width.
        widths.append(table.autoFit
                          ? QTextLength(QTextLength::PercentageLength, table.columnWidths[c] / kEmuPerPoint)
                          : QTextLength(QTextLength::FixedLength, Points(table.columnWidths[c])));
    }
    format.setColumnWidthConstraints(widths);
    format.setCellPadding(0);
    format.setCellSpacing(0);
    // A border that exists is at least 1 point wide, so a thin one does not vanish.
    format.setBorder(table.border.kind != 0 ? Points(std::max(table.border.width, 12700)) : 0);
    if (table.titleRow) {
        format.setHeaderRowCount(1);
    }
    return format;
}

QTextTableCellFormat CellFormatOf(DocRecord* doc, const TableProps& table, const KnotRecord& row, int r,
                                  int rowCount, int c) {
    QTextTableCellFormat format;
    const Kolor color = CellKolor(doc, row, uint32_t(c));
    if (IsVisibleKolor(color)) {
        format.setBackground(ColorFromKolor(color));
    }
    // With interiorSpacing set, padding goes to the table's outer edges alone: in three columns,
    // left padding to column 0 and right padding to column 2. Without it, all cells are padded.
    // The last row is the last one collected, which may not be the table's last when the range
    // ends earlier.
    const bool inside = table.interiorSpacing;
    const bool firstColumn = c == 0;
    const bool lastColumn = c == table.columns - 1;
    if (table.cellLeft != 0 && (!inside || firstColumn)) {
        format.setLeftPadding(Points(table.cellLeft));
    }
    if (table.cellRight != 0 && (!inside || lastColumn)) {
        format.setRightPadding(Points(table.cellRight));
    }
    if (table.cellBefore != 0 && (!inside || r == 0)) {
        format.setTopPadding(Points(table.cellBefore));
    }
    if (table.cellAfter != 0 && (!inside || r == rowCount - 1)) {
        format.setBottomPadding(Points(table.cellAfter));
    }
    return format;
}

void ExportTable(WriterState& state, int32_t begin) {
    const TableRows rows = CollectRows(state, begin);
    // Keeps the column index within the columnWidths array and gives Qt at least one column.
    const int columns = std::clamp<int>(rows.props.columns, 1, kMaxTableColumns);
    if (!rows.rows.empty()) {
        // An unused block can hold the table's place, but after a paragraph a new block is needed,
        // so that the table is not inserted in that paragraph's block.
        if (!state.blockIsFresh) {
            state.cursor.insertBlock();
        }
        QTextTable* table =
            state.cursor.insertTable(int(rows.rows.size()), columns, TableFormatOf(rows.props, columns));
        for (int r = 0; r < int(rows.rows.size()); ++r) {
            const KnotRecord& row = rows.rows[size_t(r)];
            // Cell c runs from mark c to mark c + 1, so three cells need four marks. A row with
            // fewer leaves its remaining grid cells empty.
            for (int c = 0; c < columns && c + 1 < int(row.kinkCount); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                cell.setFormat(CellFormatOf(state.doc, rows.props, row, r, int(rows.rows.size()), c));
                state.cursor = cell.firstCursorPosition();
                // A new table cell already has one empty block, which the cell's first paragraph
                // must take; otherwise the cell would begin with a blank line.
                state.blockIsFresh = true;
                state.cp = row.kinkCps[c] + 1;
                state.segmentEnd = row.kinkCps[c + 1];
                while (state.cp < state.segmentEnd) {
                    ExportParagraph(state);
                }
            }
        }
        // The cursor still stands in the last cell filled; without this move the text after the
        // table would go into that cell.
        state.cursor = QTextCursor(state.out);
        state.cursor.movePosition(QTextCursor::End);
        state.blockIsFresh = false;
    }
    // Replaces the cp left by the last cell, skips the table's closing marks, and also steps over
    // a table that yielded no rows.
    state.cp = std::max(rows.table.range.end, begin + 1);
}

}  // namespace

QString ListMarkerFormat(const ListMarker& marker) {
    switch (marker.type) {
        case 3: {
            QString format;
            if (marker.prefix) {
                format += QChar(marker.prefix);
            }
            // For type 3 with prefix '(', number format 4 and suffix ')' the result is
            // "({lower-alpha})". A zero prefix or suffix adds nothing.
            format += u'{' + MarkerName(marker.numberFormat) + u'}';
            if (marker.suffix) {
                format += QChar(marker.suffix);
            }
            return format;
        }
        case 1:
            return BulletName(marker.prefix);
        case 2:
            return QStringLiteral("{box}");
        default:
            return QStringLiteral("{disc}");
    }
}

std::unique_ptr<QTextDocument> ExportAttributedText(DocRecord* doc, int32_t start, int32_t end,
                                                    bool plainParagraphs, DocumentAttributes* outAttributes,
                                                    double fontScale) {
    auto out = std::make_unique<QTextDocument>();
    // Without a document the result is empty and outAttributes keeps what the caller had in it.
    if (!doc) {
        return out;
    }
    if (outAttributes) {
        *outAttributes =
            DocumentAttributes{Points(doc->docProps.leftMargin), Points(doc->docProps.rightMargin),
                               Points(doc->docProps.topMargin),  Points(doc->docProps.bottomMargin),
                               Points(doc->docProps.defaultTab), std::nullopt};
        if (IsVisibleKolor(doc->docProps.backgroundColor)) {
            outAttributes->backgroundColor = ColorFromKolor(doc->docProps.backgroundColor);
        }
    }
    QTextOption option = out->defaultTextOption();
    if (doc->docProps.defaultTab > 0) {
        option.setTabStopDistance(Points(doc->docProps.defaultTab));
    }
    out->setDefaultTextOption(option);
    // The export works with pane 0 as the current pane. The old value is put back before
    // returning, so a new early return below must restore it too.
    const uint32_t savedPane = doc->currentPane;
    if (doc->paneCount > 0) {
        doc->currentPane = 0;
    }
    WriterState state;
    state.doc = doc;
    state.out = out.get();
    state.cursor = QTextCursor(out.get());
    state.cp = std::max(start, 0);
    state.end = std::min(end, doc->totalLength);
    state.plain = plainParagraphs;
    state.fontScale = fontScale;
    int32_t nextTable = NextIndexedCp(doc, doc->tableCps, state.cp);
    SetNextListRange(state, state.cp);
    while (state.cp < state.end) {
        if (state.cp == nextTable) {
            ExportTable(state, nextTable);
            nextTable = NextIndexedCp(doc, doc->tableCps, state.cp);
            continue;
        }
        // Text stops at the next table, so that the loop can meet the table's start and hand it to
        // ExportTable.
        state.segmentEnd = std::min(nextTable, state.end);
        ExportParagraph(state);
    }
    doc->currentPane = savedPane;
    return out;
}

QString ExportHtml(DocRecord* doc, int32_t start, int32_t end) {
    return ExportAttributedText(doc, start, end, false, nullptr, 1.0)->toHtml();
}
