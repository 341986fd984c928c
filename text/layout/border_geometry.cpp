/*
 * Works out which sides of a table cell or a line of text carry a border line, and how much room
 * each side takes. SetBorderDisplay gives every side a position code from a row and a column.
 * GetParagraphBorderEdges does so for a line of text by treating it as a cell of a small grid,
 * placed by whether a group of like-bordered paragraphs starts or ends at that line.
 * BorderThickness then runs a copy of the codes through ModifyBorderDisplayForKind, which turns
 * positions into drawing codes for the border kind, and sums offset and line width in points.
 */
#include "text/layout/border_geometry.h"

#include "foundation/graphics/kolor.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/properties.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 2 stays 2, every other code becomes 0.
uint32_t Keep2(uint32_t code) {
    return code == 2 ? 2 : 0;
}

// Selects inner edges only: an outer 2 becomes 0. Callers pass 3 as the result for top and left,
// which draw the shared line, and 1 for bottom and right, which only keep the offset, so a shared
// line is not drawn twice.
uint32_t InnerOr(uint32_t code, uint32_t inner, uint32_t to) {
    return code == 3 || code == inner ? to : 0;
}

// A row that is first and last at once (2 and 2) closes itself with 2, as no row below can draw
// the line. With more rows, row 0 has bottom 4 and gets 1.
uint32_t Row1Bottom(const BorderDisplay& d) {
    if (d.top == 2 && d.bottom == 2) {
        return 2;
    }
    return d.bottom == 4 ? 1 : 0;
}

// Compares with the first visible position, so a paragraph that begins with hidden text still has
// its first line where its shown text begins.
bool FirstLineOfParagraph(DocRecord* doc, PaneRecord* pane, const DocRange& paragraph, int32_t lineStart) {
    return FirstVisibleCpInPara(doc, pane, paragraph.start) >= lineStart;
}

// Tells whether the paragraph opens a new border group instead of continuing the one above. In a
// table only the start of the shown range or of the cell opens one; elsewhere the previous visible
// paragraph must match in both indents and in border, background aside.
bool StartsGroup(DocRecord* doc, PaneRecord* pane, const DocRange& paragraph, const ParaProps& props,
                 bool inTable, int32_t lineStart, int32_t rangeStart) {
    if (inTable) {
        if (paragraph.start <= VisibleCpCore(doc, pane, rangeStart, true, false)) {
            return true;
        }
        DocRange cell;
        return CellRangeOfCp(doc, lineStart, &cell) && paragraph.start <= cell.start;
    }
    if (paragraph.start <= 0) {
        return true;
    }
    const int32_t before = VisibleCpCore(doc, pane, paragraph.start - 1, false, false);
    // Borders do not join across a table, so text right after one opens its own group.
    if (before < 0 || CpIsWithinKnot(doc, before, kKnotTable)) {
        return true;
    }
    DocRange previous;
    PropsRecord record;
    FetchParaProps(doc, pane, before, &previous, &record);
    const ParaProps& other = record.para;
    // Text before the paragraph that shows as part of it (a hidden chapter
    // title) is no previous paragraph.
    return previous.start >= paragraph.start || previous.end > paragraph.start ||
           other.leftIndent != props.leftIndent || other.rightIndent != props.rightIndent ||
           !SameBorderButBack(other.border, props.border);
}

bool EndsGroup(DocRecord* doc, PaneRecord* pane, const DocRange& paragraph, const ParaProps& props,
               bool inTable, int32_t lineStart, int32_t lineEnd, int32_t rangeEnd) {
    // Only the line that holds the paragraph's end can end a group.
    if (paragraph.end > lineEnd) {
        return false;
    }
    if (inTable) {
        if (lineEnd >= rangeEnd) {
            return true;
        }
        DocRange cell;
        return !CellRangeOfCp(doc, lineStart, &cell) || paragraph.end >= cell.end;
    }
    // A paragraph that ends the shown text (a topic) has no next paragraph:
    // past the range the walk answers the range's last cp, in this one.
    if (CpIsWithinKnot(doc, paragraph.end, kKnotTable) || paragraph.end >= doc->totalLength ||
        paragraph.end >= rangeEnd) {
        return true;
    }
    const int32_t next = VisibleCpCore(doc, pane, paragraph.end, true, false);
    // An answer before the paragraph's end means that the walk found nothing visible further on.
    if (next < paragraph.end || next >= doc->totalLength) {
        return true;
    }
    PropsRecord record;
    FetchParaProps(doc, pane, next, nullptr, &record);
    const ParaProps& other = record.para;
    return other.leftIndent != props.leftIndent || other.rightIndent != props.rightIndent ||
           !SameBorderButBack(other.border, props.border);
}

// A double line is rounded up to whole points: 15000 becomes 25400, that is 2 points. The result
// is at least 1 point for all lines, even with a width of 0.
float LineWidthPoints(const BorderProps& border) {
    int32_t width = border.width;
    if (uint32_t(border.line) == kLineDouble) {
        width = (width + 12699) / 12700 * 12700;
    } else {
        width = std::max(width, 6350);
    }
    return std::max(float(width) / 12700.0f, 1.0f);
}

}  // namespace

// Neighbouring paragraphs that differ only in background share one border group. Both colours are
// cleared in copies, then all the remaining bytes are compared, so a field added to BorderProps
// takes part too.
bool SameBorderButBack(const BorderProps& a, const BorderProps& b) {
    BorderProps left = a;
    BorderProps right = b;
    left.backColor = right.backColor = 0;
    return std::memcmp(&left, &right, sizeof left) == 0;
}

// Position codes: 2 is an outer edge, 4 the boundary between rows 0 and 1, 5 the one between
// columns 0 and 1, 3 any other inner edge, and 6 an outer side below row 0 in the Row1BoxBetween
// kind. Three rows normally get top and bottom 2 and 4, 4 and 3, 3 and 2. The whole record is
// cleared first, so flags such as noTopBottomOffset must be set after this call.
uint32_t SetBorderDisplay(uint32_t kind, uint32_t r, uint32_t rows, uint32_t c, uint32_t columns,
                          BorderDisplay* out) {
    std::memset(out, 0, sizeof *out);
    out->row = r;
    out->rowCount = rows;
    out->column = c;
    out->columnCount = columns;
    out->top = r == 0 ? 2 : r == 1 ? 4 : 3;
    if (kind == kBorderRow1BoxBetween) {
        // Row 0 gets bottom 4 here even when it is the only row.
        out->bottom = r == 0 ? 4 : r + 1 == rows ? 2 : 3;
        out->left = r == 0 && c == 0 ? 2 : c == 0 ? 6 : 3;
        out->right = r == 0 && c + 1 == columns ? 2 : c + 1 == columns ? 6 : 3;
    } else {
        out->bottom = r + 1 == rows ? 2 : r == 0 ? 4 : 3;
        out->left = c == 0 ? 2 : c == 1 ? 5 : 3;
        out->right = c + 1 == columns ? 2 : c == 0 ? 5 : 3;
    }
    return out->top;
}

// Replaces positions by drawing codes: 0 no line, 1 an inner edge whose line the next cell draws,
// 2 and above a line. The input must still hold positions, so a record must not be passed through
// twice. Kinds above 15 leave it unchanged.
void ModifyBorderDisplayForKind(uint32_t kind, BorderDisplay* d) {
    if (kind > 15) {
        return;
    }
    // The cases read the positions from this copy, since they overwrite sides that later
    // expressions still need.
    const BorderDisplay p = *d;
    BorderDisplay& m = *d;
    switch (kind) {
        case 0:
            m.top = m.bottom = m.left = m.right = 0;
            break;
        case 1:
            m.top = m.bottom = m.right = 0, m.left = Keep2(p.left);
            break;
        case 2:
            m.top = m.bottom = m.left = 0, m.right = Keep2(p.right);
            break;
        case 3:
            m.top = m.bottom = 0, m.left = Keep2(p.left), m.right = Keep2(p.right);
            break;
        case 4:
            m.bottom = m.left = m.right = 0, m.top = Keep2(p.top);
            break;
        case 5:
            m.top = m.left = m.right = 0, m.bottom = Keep2(p.bottom);
            break;
        case 6:
            m.left = m.right = 0, m.top = Keep2(p.top), m.bottom = Keep2(p.bottom);
            break;
        case 7:
            m.top = Keep2(p.top), m.bottom = Keep2(p.bottom), m.left = Keep2(p.left),
            m.right = Keep2(p.right);
            break;
        case 8:
            m.top = InnerOr(p.top, 4, 3), m.bottom = InnerOr(p.bottom, 4, 1);
            m.left = InnerOr(p.left, 5, 3), m.right = InnerOr(p.right, 5, 1);
            break;
        case 9:
        case 14:
            m.top = p.top == 4 ? 3 : p.top;
            if (p.bottom == 3 || p.bottom == 4) {
                // A single row may arrive with bottom 4; it has no row below to draw that line, so
                // it closes the box itself.
                m.bottom = kind == 14 && p.rowCount == 1 ? 2 : 1;
            } else {
                m.bottom = p.bottom == 2 ? 2 : 0;
            }
            m.left = p.left == 5 ? 3 : p.left;
            m.right = p.right == 3 || p.right == 5 ? 1 : p.right == 2 || p.right == 6 ? p.right : 0;
            break;
        case 10:
            m.top = p.top == 2 ? 2 : p.top == 4 && (p.row + 1 == p.rowCount || p.bottom != 2) ? 3 : 0;
            m.bottom = p.bottom == 2 ? 2 : p.bottom == 4 ? 1 : 0;
            m.left = Keep2(p.left), m.right = Keep2(p.right);
            break;
        case 11:
            m.top = Keep2(p.top), m.bottom = Keep2(p.bottom);
            m.left = p.left == 2 ? 2 : p.left == 5 && (p.column + 1 == p.columnCount || p.right != 2) ? 3 : 0;
            m.right = p.right == 2 ? 2 : p.right == 5 ? 1 : 0;
            break;
        case 12:
            // With three rows, row 0 turns 2 and 4 into 2 and 1, row 1 turns 4 and 3 into 3 and 0,
            // and row 2 turns 3 and 2 into 0 and 2: an outline plus one line under row 0.
            m.top = p.top == 2 ? 2 : p.top == 4 ? 3 : 0;
            m.bottom = p.bottom == 2 ? 2 : p.bottom == 4 ? 1 : 0;
            m.left = p.left == 2 ? 2 : p.left == 5 ? 3 : 0;
            m.right = p.right == 2 ? 2 : p.right == 5 ? 1 : 0;
            break;
        case 13:
        case 15:
            m.top = p.top == 4 ? 3 : 0;
            m.bottom = Row1Bottom(p);
            m.left = kind == 15 ? InnerOr(p.left, 5, 3) : 0;
            m.right = 0;
            break;
        default:
            break;
    }
    if (p.top == 0)
        m.top = 0;
    if (p.bottom == 0)
        m.bottom = 0;
    if (p.left == 0)
        m.left = 0;
    if (p.right == 0)
        m.right = 0;
}

// Fills out with raw position codes, which BorderThickness expects, and returns the top one.
uint32_t GetParagraphBorderEdges(DocRecord* doc, PaneRecord* pane, const DocRange& paragraph,
                                 const ParaProps& props, int32_t lineStart, int32_t lineEnd,
                                 int32_t rangeStart, int32_t rangeEnd, BorderDisplay* out) {
    const bool first = FirstLineOfParagraph(doc, pane, paragraph, lineStart);
    const bool inTable = CpIsWithinKnot(doc, lineStart, kKnotTable);
    // A later line of a paragraph never starts a group, whatever surrounds the paragraph.
    const bool s = first && StartsGroup(doc, pane, paragraph, props, inTable, lineStart, rangeStart);
    const bool e = EndsGroup(doc, pane, paragraph, props, inTable, lineStart, lineEnd, rangeEnd);
    const uint32_t kind = uint32_t(props.border.kind);
    uint32_t row = 0, rows = 1, column = 0, columns = 1;
    switch (kind) {
        case 1:
        case 3:
            row = 1, rows = 3;
            break;
        case 2:
            row = 1, rows = 3, column = 1, columns = 2;
            break;
        case 4:
            row = s ? 0 : 1, rows = s ? 2 : 3, column = 1, columns = 3;
            break;
        case 5:
            row = e ? 2 : 1, rows = 3, column = 1, columns = 3;
            break;
        case 6:
            // A line that both starts and ends its group is row 0 of 1 and gets 2 at top and
            // bottom; a middle line is row 1 of 3 and gets 4 and 3, which draw nothing for this
            // kind.
            row = s ? 0 : 1, rows = (s ? 1 : 2) + (e ? 0 : 1), column = 1, columns = 3;
            break;
        case 7:
            row = s ? 0 : 1, rows = row + 1 + (e ? 0 : 1);
            break;
        case 8:
            // Only the first line of a paragraph that continues a group becomes row 1, whose top 4
            // turns into a line. Other lines are a lone row, whose outer edges this kind leaves
            // undrawn.
            row = s || !first ? 0 : 1, rows = s || !first ? 1 : 2;
            break;
        case 9:
            row = s ? 0 : 1, rows = s ? (e ? 1 : 2) : (e ? 2 : 3);
            break;
        default:
            break;
    }
    const uint32_t top = SetBorderDisplay(kind, row, rows, column, columns, out);
    // First and later lines of a paragraph inside a group can get the same codes; this flag tells
    // them apart.
    out->treatAsBox = kind == kBorderBoxBetween && !first;
    // Position 0 makes BorderThickness give these sides no room at all, not even the offset.
    if (kind == kBorderBetween) {
        out->left = out->right = 0;
    }
    return top;
}

BorderInsets BorderThickness(const BorderProps* border, BorderDisplay display) {
    if (!border) {
        return {0, 0, 0, 0};
    }
    const BorderProps& b = *border;
    const float w = LineWidthPoints(b);
    const float o = float(b.offset) / 12700.0f;
    const float t = float(b.thickness) / 12700.0f;
    float full = o;
    if (IsValidKolor(b.lineColor)) {
        float extent = w;
        switch (uint32_t(b.line)) {
            case kLineDouble:
                extent = 3.0f * w;
                break;
            case kLineSerrated:
            case kLineScallops:
                extent = uint32_t(b.kind) >= 8 ? w : w + t;
                break;
            case kLineGradient:
                extent = t;
                break;
            default:
                break;
        }
        full = o + extent;
    }
    // Only a side with a line is rounded up: offset 1.5 and a double line of width 1 give 4.5, so
    // 5. Without a line the offset keeps its fraction.
    if (full > o) {
        full = std::ceil(full);
    }
    BorderDisplay drawn = display;
    ModifyBorderDisplayForKind(uint32_t(b.kind), &drawn);
    const auto side = [&](uint32_t position, uint32_t code, uint32_t inner, bool vertical) {
        // Looks at both codes: an undrawn inner edge takes no room, while an undrawn outer edge
        // falls through and keeps the offset.
        if (position == 0 || (code == 0 && (position == 3 || position == inner))) {
            return 0.0f;
        }
        if (code >= 2) {
            return full;
        }
        return vertical && display.noTopBottomOffset ? 0.0f : o;
    };
    return {side(display.left, drawn.left, 5, false), side(display.top, drawn.top, 4, true),
            side(display.right, drawn.right, 5, false), side(display.bottom, drawn.bottom, 4, true)};
}
