#pragma once

#include "text/model/doc_range.h"

#include <cstdint>

// A knot is an object embedded in the text (a chapter, list, table, row,
// link, bookmark, picture, variable, ...), anchored by one or more kinks:
// mark characters (U+0000, U+0001) each with an entry in the document's knots
// array. Entries are sorted by cp and knots nest: between a knot's begin and
// end kinks every other knot begins and ends.

enum KnotType : uint32_t {
    kKnotNone = 0,
    kKnotAutonum = 1,
    kKnotBookmark = 2,
    kKnotChapter = 3,
    kKnotCheckbox = 4,
    kKnotDivider = 5,
    kKnotLink = 6,
    kKnotList = 7,
    kKnotNote = 8,
    kKnotPicture = 9,
    kKnotShort = 10,
    kKnotTable = 11,
    kKnotRow = 12,
    kKnotTag = 13,
    kKnotToc = 14,
    kKnotToce = 15,
    kKnotVariable = 16,
    kKnotTypeCount = 17,
};

enum KinkType : uint32_t {
    kKinkSingle = 0,  // a point knot
    kKinkBegin = 1,
    kKinkMiddle = 2,
    kKinkEnd = 3,
};

enum KnotClass : uint32_t {
    kPointClass = 0,
    kRangeClass = 1,
    kTableLikeClass = 2,
};

inline constexpr char16_t kBeginMark = 0x0000;
inline constexpr char16_t kParaMark = 0x0001;

// One entry per kink, keyed by the kink's cp.
struct KnotEntry {
    uint32_t knotType;
    uint32_t kinkType;
    uint32_t propsIndex;  // only the begin or single kink carries the knot's record
    uint32_t
        value;  // picture index, divider kind, variable type, toc style id, colour, class, checkbox state
    uint32_t value2;       // vertical alignment, bookmark guid index, option byte
    uint16_t shortValue1;  // zoom, or a variable's format
    uint16_t shortValue2;  // opacity
};

inline constexpr int kMaxKinks = 101;

// What FetchKnot answers: the knot's range first, so that the record can be
// passed where a DocRange is asked for. entryIndex -1 means no knot.
struct KnotRecord {
    DocRange range;   // begin kink's cp to the last kink's cp + 1
    KnotEntry entry;  // of the begin (or single) kink
    int32_t entryIndex;
    uint32_t knotClass;
    uint32_t kinkCount;
    uint32_t kinkIndex;  // among the knot's kinks, the one at or before the asked cp
    int32_t kinkCps[kMaxKinks];
    uint8_t spare[4];
};

static_assert(sizeof(KnotEntry) == 24);
static_assert(sizeof(KnotRecord) == 464);

// One row of the knot type table.
struct KnotDesc {
    uint32_t knotClass;
    uint32_t redisplayLevel;
    uint32_t lineMarkClass;
    uint8_t options[2];
    char16_t middleMark;
    char16_t endMark;
    uint32_t defaultKinks;
};

// The row of a type; type 0's row for a type beyond the table.
const KnotDesc& KnotDescFor(uint32_t knotType);

// The mark a kink of the type must stand on.
char16_t KinkMark(uint32_t knotType, uint32_t kinkType);
