/*
 * Lays out the knot character found at s->cp while a line is being formatted. HandleKink fetches
 * the knot, picks a handler by mode, class and type, and the handler adds runs to the line in c
 * while moving the pen, text position and line extents held in s. Inline handlers close the open
 * text segment when they need a run of their own, then test the fit. An object that does not fit
 * marks the line full without being consumed, so a later line can start with it. Table rows take a
 * different path: a whole row becomes one line, its height found by formatting its cells in a
 * nested context.
 */
#include "foundation/collections/kl_array.h"
#include "foundation/graphics/geometry_helpers.h"
#include "foundation/strings/char_types.h"
#include "shell/images/kl_image.h"
#include "text/layout/line_segments.h"
#include "text/layout/line_state.h"
#include "text/layout/table_geometry.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"

#include <QRectF>

#include <algorithm>
#include <vector>

namespace {

constexpr float kTagBoxSize = 16.0f;
constexpr float kShownKinkWidth = 20.0f;
constexpr float kMissingPictureSize = 32.0f;
// A marker compared for equality before any scaling, so it is not applied as a per-thousand
// factor.
constexpr uint16_t kFitZoom = 16383;

// The first object on a line is accepted whatever its width; otherwise one wider than the line
// would be pushed to the next line forever. Later on the line, x 90 plus width 20 against a limit
// of 100 is refused unless noWrap is set.
bool KnotFits(const FormatLineContext* c, const LineState* s, float width) {
    return s->position == 0 || s->cp == s->lineFirstCp || s->x + width <= s->rightLimit || s->noWrap;
}

// Replaces any reason that finishing the segment may have left in c->endReason.
void Full(FormatLineContext* c) {
    c->endReason = kEndFull;
}

// Finishes the open segment; false when that ended the line.
bool FinishBefore(FormatLineContext* c, LineState* s) {
    return FinishLineSegment(c, s) && c->endReason == kEndNone;
}

// Negative subscript values raise and positive ones lower, so at most one of this and LoweredBy is
// nonzero. A subscript of -38100 gives 3.0 here and 0 there.
float RaisedBy(const CharProps& chars) {
    return chars.subscript < 0 ? -chars.subscript / 12700.0f : 0.0f;
}

float LoweredBy(const CharProps& chars) {
    return chars.subscript > 0 ? chars.subscript / 12700.0f : 0.0f;
}

// Stands in a figure space for the kink. The text before it is closed first so that the space gets
// a segment of its own, whose width can then be overwritten without touching other text.
void ShowKinkInAllText(FormatLineContext* c, LineState* s, const KnotRecord& knot) {
    if (!FinishBefore(c, s)) {
        Full(c);
        return;
    }
    const float x = s->x;
    static const char16_t kFigureSpace = 0x2007;
    AddRunToLineSegment(CurrentLineSegment(c, s, s->position, s->cp), &kFigureSpace, 1, s->cp, s->cp + 1,
                        *s->chars);
    ++s->position;
    // Taken while the placeholder segment is still open; the width is set only after finishing,
    // and the bounds test covers the case where no run sits at that index.
    const int32_t index = s->openSegment;
    ++s->cp;
    if (FinishLineSegment(c, s) && index >= 0 && size_t(index) < c->runs->size()) {
        (*c->runs)[size_t(index)].width = kShownKinkWidth;
    }
    // Advances from the saved x rather than from the measured space, so the pen agrees with the
    // forced width: 100 becomes 120.
    s->x = s->trimmedX = x + kShownKinkWidth;
    if (s->showMarks) {
        LineRun mark = MakeRun(kRunMark, s->position, s->cp - 1, s->cp, 0, kEndMarkWidth);
        const uint32_t last = knot.kinkCount > 0 ? knot.kinkCount - 1 : 0;
        // The single-kink test must come first, because index 0 is then also the last index. With
        // three kinks, indexes 0, 1 and 2 give subtypes 2, 4 and 3.
        mark.data.mark.subtype = knot.kinkCount == 1      ? 1
                                 : knot.kinkIndex == last ? 3
                                 : knot.kinkIndex == 0    ? 2
                                                          : 4;
        mark.data.mark.code = uint16_t(knot.entry.knotType);
        AddRun(c, mark);
    }
}

void LayCheckbox(FormatLineContext* c, LineState* s, const KnotRecord& knot) {
    // A checkbox adds no width, so the fit test refuses it only when the pen is already past the
    // right limit.
    if (!FinishBefore(c, s) || !KnotFits(c, s, 0)) {
        Full(c);
        return;
    }
    s->trimmedX = s->x;
    if (s->keepRuns) {
        LineRun box = MakeRun(kRunCheckbox, s->position, s->cp, s->cp + 1, 0, 0);
        box.data.checkbox.checked = uint8_t(knot.entry.value & 0xFF);
        AddRun(c, box);
    }
    const float up = RaisedBy(*s->chars);
    const float down = LoweredBy(*s->chars);
    s->ascent = std::max(s->ascent, up - down);
    s->descent = std::max(s->descent, down);
    RecordKinkInfo(c, s->cp, 1);
    ++s->cp;
    ++s->position;
}

// A divider needs a line to itself. If anything precedes it, the line ends with s->cp still on the
// divider, and the next line begins there and takes the second path.
void LayDivider(FormatLineContext* c, LineState* s) {
    if (s->position > 0 && s->cp > s->lineFirstCp) {
        FinishLineSegment(c, s);
        Full(c);
        return;
    }
    RecordKinkInfo(c, s->cp, 2);
    ++s->cp;
    c->lineKind = kDividerLine;
    EnsureLineHeightSet(c, s);
}

// Falls back to a 32 by 32 placeholder when there is no picture list, the index is out of range or
// the entry has no image, so layout has a nonzero size to work with.
QSizeF PictureSize(DocRecord* doc, uint32_t index) {
    if (!doc->pictures || index >= uint64_t(doc->pictures->count())) {
        return QSizeF(kMissingPictureSize, kMissingPictureSize);
    }
    PictureEntry entry;
    doc->pictures->getEntry(&entry, index);
    if (!entry.image) {
        return QSizeF(kMissingPictureSize, kMissingPictureSize);
    }
    return entry.image->size();
}

// Zoom 0 keeps the natural size and other values are per thousand: 400 by 300 at zoom 500 gives
// 200 by 150. Each scaled side is held to at least 1. kFitZoom shrinks the picture to the space
// available.
QSizeF ZoomedPicture(FormatLineContext* c, LineState* s, QSizeF size, uint16_t zoom) {
    if (zoom == 0) {
        return size;
    }
    if (zoom != kFitZoom) {
        return QSizeF(std::max(size.width() * zoom / 1000.0, 1.0),
                      std::max(size.height() * zoom / 1000.0, 1.0));
    }
    double width = c->boxRight - c->boxLeft;
    const double firstIndent = s->para->firstIndent / 12700.0;
    // Both branches narrow the width, since a negative indent is added. The negative case applies
    // only to lines that start after the paragraph's first character: -254000 takes off 20 there
    // and nothing on the first line.
    if (firstIndent > 0) {
        width -= firstIndent;
    } else if (firstIndent < 0 && c->startCp > s->paraFirstCp) {
        width += firstIndent;
    }
    const DocProps& props = c->doc->docProps;
    double height = double(c->doc->paperHeight) - (props.topMargin + props.bottomMargin) / 12700.0;
    // Only the help document has a paper height: elsewhere no height limit.
    if (c->doc->paperHeight == 0 || height <= 0) {
        // Margins that use up the whole paper height also land here, leaving the width as the only
        // real limit.
        height = 1.0e9;
    }
    // Fitting only reduces; a picture already within both limits keeps its size. Just the size of
    // the fitted rectangle is returned, so its position does not matter. The floor of 1 keeps the
    // target from having a zero or negative width.
    if (size.width() > width || size.height() > height) {
        QRectF rect(QPointF(0, 0), size);
        CenterRectangle(&rect, QRectF(0, 0, std::max(width, 1.0), height));
        return rect.size();
    }
    return size;
}

// The knot entry supplies the picture index in value, the zoom in shortValue1 and the vertical
// placement in value2. The preceding text is finished before sizing so that the fit test sees the
// pen's settled position.
void LayPicture(FormatLineContext* c, LineState* s, const KnotRecord& knot) {
    if (!FinishBefore(c, s)) {
        Full(c);
        return;
    }
    const QSizeF size = ZoomedPicture(c, s, PictureSize(c->doc, knot.entry.value), knot.entry.shortValue1);
    BorderInsets insets{0, 0, 0, 0};
    PropsRecord record;
    // Without a readable property record the insets stay zero and the picture takes just its own
    // size.
    if (knot.entry.propsIndex != kNoIndex && PropsAtIndex(c->doc, knot.entry.propsIndex, &record)) {
        const BorderProps& border = record.frame.border;
        const BorderDisplay display{
            2, uint32_t(border.kind) == kBorderRow1BoxBetween ? 4u : 2u, 2, 2, 0, 1, 0, 1, 0, 0, {0, 0}};
        insets = BorderThickness(&border, display);
    }
    const float width = float(size.width()) + insets.left + insets.right;
    if (!KnotFits(c, s, width)) {
        Full(c);
        return;
    }
    s->x += width;
    s->trimmedX = s->x;
    if (s->keepRuns) {
        const PaneRecord* pane = c->pane;
        const SelectionRecord& sel = pane->selection;
        LineRun run = MakeRun(kRunPicture, s->position, s->cp, s->cp + 1, 0, width);
        run.data.picture.entry = uint32_t(knot.entryIndex);
        run.data.picture.height = float(size.height());
        run.data.picture.borderAllowance = insets.left + insets.right;
        // Marked selected only for a plain text selection covering this character, and not while
        // drawing all lines, flashing or making a drag image. The end is exclusive, so an empty
        // selection, with start equal to end, matches nothing.
        run.data.picture.selected = !c->drawAllLines && !pane->flashDrawing && !(c->flags & kDragImage) &&
                                    sel.cellAnchor == kNoIndex && sel.unit != 1 && sel.start <= s->cp &&
                                    s->cp < sel.end;
        AddRun(c, run);
    }
    ++s->cp;
    ++s->position;
    const float h = float(size.height()) + insets.top + insets.bottom;
    const float up = RaisedBy(*s->chars);
    const float down = LoweredBy(*s->chars);
    // Placement 0 puts the full height above the baseline, 1 puts it below, 2 centres it and 3
    // stands it on the baseline shifted by the raise or drop. For 2, a height of 40 raised by 4
    // asks for ascent 24 and descent 16, still 40 together. Other values leave the line's extents
    // alone.
    switch (knot.entry.value2) {
        case 0:
            s->ascent = std::max(s->ascent, h);
            break;
        case 1:
            s->descent = std::max(s->descent, h);
            break;
        case 2:
            s->ascent = std::max(s->ascent, h / 2 + up - down);
            s->descent = std::max(s->descent, h - h / 2 - up + down);
            break;
        case 3:
            s->ascent = std::max(s->ascent, h + up - down);
            s->descent = std::max(s->descent, down);
            break;
        default:
            break;
    }
    // s->cp has already moved past the picture, hence the step back.
    RecordKinkInfo(c, s->cp - 1, 8);
}

// The text joins the current segment instead of closing it, so there is no fit test here. The
// buffer holds its length in element 0 and the characters from element 1.
void LayVariable(FormatLineContext* c, LineState* s, const KnotRecord& knot) {
    char16_t buffer[257];
    GetVariableUstring(&knot, c->pane, buffer);
    const int32_t count = std::min<int32_t>(buffer[0], 255);
    if (s->chars->caps != 0) {
        EnforceCase(buffer + 1, count, s->chars->caps, true);
    }
    AddRunToLineSegment(CurrentLineSegment(c, s, s->position, s->cp), buffer + 1, count, s->cp, s->cp + 1,
                        *s->chars);
    if (s->showMarks) {
        LineRun mark = MakeRun(kRunMark, s->position, s->cp, s->cp + 1, 0, kEndMarkWidth);
        mark.data.mark.subtype = 6;
        AddRun(c, mark);
    }
    RecordKinkInfo(c, s->cp, 11);
    ++s->cp;
    // The whole text stands for one document character: ten characters move position by 10 but
    // s->cp by 1.
    s->position += uint32_t(count);
}

// One fixed-size box represents the entire range, so the run covers everything up to range.end and
// s->cp jumps there, passing over the contents.
void LayTag(FormatLineContext* c, LineState* s, const KnotRecord& knot) {
    if (!FinishBefore(c, s) || !KnotFits(c, s, kTagBoxSize)) {
        Full(c);
        return;
    }
    s->x += kTagBoxSize;
    s->trimmedX = s->x;
    if (s->keepRuns) {
        LineRun run = MakeRun(kRunTagBox, s->position, s->cp, knot.range.end, 0, kTagBoxSize);
        run.data.tag.entry = uint32_t(knot.entryIndex);
        run.data.tag.height = kTagBoxSize;
        AddRun(c, run);
    }
    ++s->position;
    s->cp = knot.range.end;
    const float up = RaisedBy(*s->chars);
    const float down = LoweredBy(*s->chars);
    s->ascent = std::max(s->ascent, kTagBoxSize + up - down);
    s->descent = std::max(s->descent, down);
}

// Shows one part of the link as if it were a single character. With kinks at 10, 20 and 30 the
// text is 21 up to 30; if the third kink were at 21 that part would be empty, and the text from 11
// up to 20 is used instead.
void LayLink(FormatLineContext* c, LineState* s, const KnotRecord& knot) {
    const int32_t begin = knot.range.start;
    int32_t from = knot.kinkCount > 2 ? knot.kinkCps[1] + 1 : begin + 1;
    int32_t to = knot.kinkCount > 2 ? knot.kinkCps[2] : knot.range.end - 1;
    if (to <= from && knot.kinkCount > 1) {
        from = knot.kinkCps[0] + 1;
        to = knot.kinkCps[1];
    }
    char16_t buffer[256];
    // Goes in as the room in the buffer and is used afterwards as the length of the text.
    int32_t count = 255;
    FetchText(c->doc, nullptr, from, to, buffer, &count);
    if (s->chars->caps != 0) {
        // The case change depends on what precedes the link: only after a space or punctuation is
        // its text treated like the start that LayVariable assumes.
        const CharType last = TypeOfChar(s->lastChar);
        EnforceCase(buffer, count, s->chars->caps, last == CharType::Space || last == CharType::Punctuation);
    }
    FinishLineSegment(c, s);
    // Finishing the earlier text can end the line or leave s->cp before the link, in which case
    // the link must wait for a later line.
    if (s->cp < begin || c->endReason != kEndNone) {
        Full(c);
        return;
    }
    AddRunToLineSegment(CurrentLineSegment(c, s, s->position, s->cp), buffer, count, s->cp, s->cp + 1,
                        *s->chars);
    s->position += uint32_t(count);
    s->cp = knot.range.end;
    s->segmentBreak = true;
}

// Decides how far to move from a kink of a range knot. Tags and links are handled whole at their
// opening kink; otherwise the closing kink is stepped over, and an inner or opening kink leads
// either into visible text or past hidden text. skipTarget is reset on these latter paths so that
// no old target survives.
void LayRangeKink(FormatLineContext* c, LineState* s, const KnotRecord& knot) {
    const uint32_t type = knot.entry.knotType;
    if (s->cp == knot.range.start) {
        const uint32_t markClass = KnotDescFor(type).lineMarkClass;
        if (!s->drawAllLines && markClass != 5 && markClass != 12) {
            RecordKinkInfo(c, s->cp, int32_t(markClass));
        }
        if (type == kKnotTag) {
            LayTag(c, s, knot);
            return;
        }
        if (type == kKnotLink) {
            LayLink(c, s, knot);
            return;
        }
    }
    if (s->cp == knot.range.end - 1) {
        ++s->cp;
        s->skipTarget = kNoCp;
        return;
    }
    DocRange shown;
    // Asks about the character after the kink. When it is visible only the kink is skipped, and
    // tags and bookmarks also record the range's end as skipTarget.
    if (ShouldShowKnot(&knot, s->cp + 1, ModeWordOf(c->pane), &shown)) {
        ++s->cp;
        s->skipTarget =
            s->cp != knot.range.end && (type == kKnotTag || type == kKnotBookmark) ? knot.range.end : kNoCp;
        return;
    }
    const int32_t at = s->cp;
    // Guarantees progress: from 50, a shown.end of 80 moves to 80, while one of 40 still moves to
    // 51.
    s->cp = std::max(shown.end, s->cp + 1);
    s->skipTarget =
        type == kKnotNote && at == knot.range.start && c->pane->displayMode == 2 ? knot.range.end : kNoCp;
}

// Returns the height of the tallest cell, found by formatting each cell line by line at its column
// width. One nested context serves all the cells, so its runs are released only after the last
// one. Returns 0 if that context cannot be set up.
float CellContentHeight(FormatLineContext* c, const KnotRecord& row, const DocRange& table,
                        const TableProps& props, uint32_t rowIndex, uint32_t rowCount) {
    FormatLineContext cell;
    if (!InitFormatLine(c->doc, c->pane, &cell, kCellLayout)) {
        return 0;
    }
    const uint32_t columns = TableColumnCount(props);
    std::vector<CellRect> rects(columns);
    std::vector<int32_t> widths(columns);
    CellRect rowRect{0, 0, c->width / 12700.0, 0};
    GetCellRects(props, rowIndex, rowCount, table, row.range, &rowRect, rects.data(), widths.data());
    float content = 0;
    for (uint32_t column = 0; column < columns; ++column) {
        DocRange range;
        // A row may hold fewer cells than the table has columns.
        if (IndexAndRangeForCell(&table, row, kNoCp, int32_t(column), &range) < 0) {
            break;
        }
        float height = 0;
        int32_t cp = range.start;
        while (cp < range.end) {
            FormatLine(cp, widths[column], &cell);
            height += cell.height;
            // A line that does not advance would never reach the cell's end.
            if (cell.endCp <= cp) {
                break;
            }
            cp = cell.endCp;
        }
        content = std::max(content, height);
    }
    ReleaseRunArray(&cell);
    // A positive height is a minimum: 254000 lifts content of 12 to 20 but leaves content of 35 as
    // it is.
    if (props.height > 0) {
        content = std::max(content, props.height / 12700.0f);
    }
    return content;
}

void LayTableRow(FormatLineContext* c, LineState* s, const KnotRecord& knot) {
    DocRecord* doc = c->doc;
    KnotRecord row;
    KnotRecord table;
    TableProps props;
    // The first row starts right after the table's opening kink.
    const int32_t rowCp = knot.entry.knotType == kKnotTable ? knot.range.start + 1 : knot.range.start;
    if (!FetchTable(doc, rowCp, &table, &row, &props)) {
        // Steps on even when the table cannot be fetched, so the same kink is not met again.
        ++s->cp;
        return;
    }
    // After the last row the table's closing kink is consumed too: a row ending at 99 in a table
    // ending at 100 continues from 100.
    const int32_t newCp = row.range.end == table.range.end - 1 ? table.range.end : row.range.end;
    c->rowBeginCp = row.range.start;
    c->lineKind = kTableRowLine;
    c->leftX = c->spaceAbove = c->spaceBelow = c->baseline = c->boxLeft = 0;
    uint32_t rowCount = 0;
    const uint32_t rowIndex =
        ApproximateRowNumber(table.range, row.range, props, c->scanStart, c->scanEnd, &rowCount);
    float content = 0;
    float padding = 0;
    // A negative height is exact: -254000 gives 20, the cells are not measured and cell spacing is
    // not added. Table margins and borders still come on top.
    if (props.height < 0) {
        padding = -props.height / 12700.0f;
    } else {
        content = CellContentHeight(c, row, table.range, props, rowIndex, rowCount);
        const bool firstRow = row.range.start == table.range.start + 1;
        const bool lastRow = row.range.end >= table.range.end - 1;
        int32_t before = props.cellBefore;
        int32_t after = props.cellAfter;
        // With interior spacing, the space above the first row and below the last is dropped,
        // leaving only the gaps between rows.
        if (props.interiorSpacing) {
            before = firstRow ? 0 : before;
            after = lastRow ? 0 : after;
        }
        padding = (before + after) / 12700.0f;
    }
    float margins = 0;
    // The table's top and bottom margins are carried by its first and last rows; a single-row
    // table gets both.
    if (row.range.start == table.range.start + 1) {
        margins += props.top / 12700.0f;
    }
    if (row.range.end >= table.range.end - 1) {
        margins += props.bottom / 12700.0f;
    }
    float height = content + padding + margins;
    const uint32_t columns = std::max<uint32_t>(TableColumnCount(props), 1);
    BorderInsets first{0, 0, 0, 0};
    BorderInsets last{0, 0, 0, 0};
    if (props.border.kind != 0) {
        // Three lookups are needed because the insets depend on the cell's place: one for the
        // row's top and bottom, then the first column for the left edge and the last column for
        // the right. Keeping columns at 1 or more stops columns - 1 from wrapping.
        BorderDisplay display;
        SetBorderDisplay(uint32_t(props.border.kind), rowIndex, rowCount, 0, 1, &display);
        const BorderInsets rowInsets = BorderThickness(&props.border, display);
        height += rowInsets.top + rowInsets.bottom;
        SetBorderDisplay(uint32_t(props.border.kind), rowIndex, rowCount, 0, columns, &display);
        first = BorderThickness(&props.border, display);
        SetBorderDisplay(uint32_t(props.border.kind), rowIndex, rowCount, columns - 1, columns, &display);
        last = BorderThickness(&props.border, display);
    }
    CellRect rect{0, 0, c->width / 12700.0, 0};
    GetCellRects(props, 0, 1, table.range, row.range, &rect, nullptr, nullptr);
    c->leftX = c->boxLeft = float(rect.x);
    c->endX = c->boxRight = float(rect.x + rect.width);
    // Only the box grows by the border; leftX and endX keep the inner edges. With x 10, width 200
    // and insets of 2, the row runs from 10 to 210 and its box from 8 to 212.
    c->boxLeft -= first.left;
    c->boxRight += last.right;
    c->extent = c->boxRight;
    s->x = c->boxRight;
    s->trimmedX = s->x;
    s->rightLimit = std::max(s->rightLimit, s->x);
    c->height = height;
    s->cp = newCp;
}

}  // namespace

void HandleKink(FormatLineContext* c, LineState* s) {
    KnotRecord knot;
    FetchKnot(c->doc, s->cp, &knot);
    // A character with no matching knot is passed over as a single step. The count is tested
    // before kinkCps is indexed.
    if (knot.entryIndex < 0 || knot.kinkCount == 0 || knot.kinkCps[knot.kinkIndex] != s->cp) {
        ++s->cp;
        return;
    }
    // Read before any handler moves s->cp, because the test at the end needs the character the
    // knot started on.
    const char16_t mark = CharacterAt(c->doc, s->cp);
    const uint32_t type = knot.entry.knotType;
    bool shown = false;
    if (c->pane->allTextVisible) {
        ShowKinkInAllText(c, s, knot);
        shown = true;
    } else if (knot.knotClass == kTableLikeClass) {
        if (c->flags & kCellLayout) {
            // While a cell is being measured, rows are stepped over instead of laid out. A table's
            // opening kink is followed directly by its first row's kink, so both are passed
            // together.
            s->cp += type == kKnotTable ? 2 : 1;
        } else {
            LayTableRow(c, s, knot);
        }
        return;
    } else if (knot.knotClass == kRangeClass) {
        const int32_t at = s->cp;
        LayRangeKink(c, s, knot);
        shown = (type == kKnotLink || type == kKnotTag) && at == knot.range.start && c->endReason == kEndNone;
    } else {
        const int32_t at = s->cp;
        switch (type) {
            case kKnotCheckbox:
                LayCheckbox(c, s, knot);
                break;
            case kKnotDivider:
                LayDivider(c, s);
                return;
            case kKnotPicture:
                LayPicture(c, s, knot);
                break;
            case kKnotVariable:
                LayVariable(c, s, knot);
                break;
            default:
                ++s->cp;
                break;
        }
        // A handler that refused its object left s->cp in place, so movement shows that the knot
        // was placed. Automatic numbers and unknown types do not count as shown.
        shown = s->cp > at && type != kKnotAutonum && type < kKnotTypeCount;
    }
    // A shown knot whose character is itself a paragraph mark also ends the line. Testing for
    // kEndNone keeps a full line full, which matters in all-text mode, where shown is set even if
    // the kink did not fit.
    if (shown && mark == kParaMark && c->endReason == kEndNone) {
        c->endReason = kEndLineFeed;
    }
}
