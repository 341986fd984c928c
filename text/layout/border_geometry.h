#pragma once

#include "text/model/doc_range.h"
#include "text/model/property_records.h"

#include <cstddef>
#include <cstdint>

// A colour that is drawn: opacity 1 to 100 %.
inline bool IsValidKolor(Kolor kolor) {
    const int32_t value = int32_t(kolor);
    return value >= 0x01000000 && value <= 0x64FFFFFF;
}

struct DocRecord;
struct PaneRecord;

// Which edges of a bordered paragraph line, table cell or picture carry a
// line and how much room each edge takes. The layout fills a display record
// with position codes (where the element sits in the grid of elements that
// share one border); the readers apply the border kind on their own copy.

// Position codes: 0 no edge, 2 outer, 3 inner, 4 between rows 1 and 2,
// 5 between columns 1 and 2, 6 an open side of a lower row (kind 14).
// Drawing codes after the kind rule: 0 no line, 1 no line but the offset,
// 2 outer line, 3 inner line drawn by the lower or right element, 6 open side.
struct BorderDisplay {
    uint32_t top;
    uint32_t bottom;
    uint32_t left;
    uint32_t right;
    uint32_t row;
    uint32_t rowCount;
    uint32_t column;
    uint32_t columnCount;
    uint8_t treatAsBox;         // later lines of a "Box+between" paragraph
    uint8_t noTopBottomOffset;  // a top or bottom without a line takes no room
    uint8_t spare[2];
};
static_assert(sizeof(BorderDisplay) == 36);

// The four sides in points, in the order left, top, right, bottom.
struct BorderInsets {
    float left;
    float top;
    float right;
    float bottom;
};

enum BorderKindValue : uint32_t {
    kBorderNone = 0,
    kBorderLeft = 1,
    kBorderRight = 2,
    kBorderLeftRight = 3,
    kBorderTop = 4,
    kBorderBottom = 5,
    kBorderTopBottom = 6,
    kBorderBox = 7,
    kBorderBetween = 8,
    kBorderBoxBetween = 9,
    kBorderRow1BoxBetween = 14,
};

enum BorderLineStyle : uint32_t {
    kLineSingle = 0,
    kLineDouble = 1,
    kLineDots = 2,
    kLineDashes = 3,
    kLineSerrated = 4,
    kLineScallops = 5,
    kLineGradient = 6,
};

// Fills the position codes and the grid place, clears both flags; answers
// the top code.
uint32_t SetBorderDisplay(uint32_t kind, uint32_t row, uint32_t rowCount, uint32_t column,
                          uint32_t columnCount, BorderDisplay* out);
// Turns position codes into drawing codes for the kind; kinds above 15
// change nothing.
void ModifyBorderDisplayForKind(uint32_t kind, BorderDisplay* display);
// The record of one line of a paragraph: whether the line starts and ends
// its border group decides its notional row. Answers the top code.
uint32_t GetParagraphBorderEdges(DocRecord* doc, PaneRecord* pane, const DocRange& paragraph,
                                 const ParaProps& props, int32_t lineStart, int32_t lineEnd,
                                 int32_t rangeStart, int32_t rangeEnd, BorderDisplay* out);
// Room each side needs between the element's outer rectangle and its
// content; all zero for a null border.
BorderInsets BorderThickness(const BorderProps* border, BorderDisplay display);
// Whether two paragraphs' borders are the same, the back colour aside.
bool SameBorderButBack(const BorderProps& a, const BorderProps& b);
