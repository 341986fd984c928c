#pragma once

#include "foundation/graphics/kolor.h"

#include <cstddef>
#include <cstdint>

// The formatting records of the text engine. Every character and paragraph
// run, every chapter, list, table and frame knot and every style points by
// index into its document's property table, where each distinct record is
// stored once. The records are copied and compared as bytes: they hold plain
// values only, their padding is named, and every record starts as zero bytes.
// Lengths are EMU (12700 a point) unless said otherwise.

inline constexpr uint32_t kNoIndex = 0xFFFFFFFF;

// Property kinds (PropsRecord::kind).
enum PropKind : uint32_t {
    kCharKind = 0,
    kParaKind = 1,
    kChapterKind = 2,
    kFrameKind = 3,
    kTableKind = 4,
    kListKind = 5,
    kBorderKind = 7,
    kDocKind = 8,
    kPropKindCount = 9,
    kNoKind = 255,  // a zeroed record of no kind
};

struct CharProps {
    uint16_t style;
    uint8_t bold;
    uint8_t italic;
    uint8_t strike;
    uint8_t outline;
    uint8_t shadow;
    uint8_t shadowFlag;  // carried by character atom 22
    uint8_t noLeading;
    uint8_t noLink;
    uint8_t linkFlag;  // carried by character atom 6; cleared when a selection's properties are read
    uint8_t spare0;
    int32_t underline;  // "None", "Single", "Word", "Double", "Dotted", "Dashed", "Thick"
    int32_t caps;       // "none", "upper", "lower", "small", "first"
    int16_t relativeSize;
    uint16_t font;  // index into g_fontNames
    int16_t size;   // quarter points, valid 16 to 8000
    uint8_t spare1[2];
    int32_t expand;
    int32_t subscript;
    Kolor color;
    Kolor backColor;
};

struct BorderProps {
    int32_t kind;  // "None", "Left", ..., "Row1+columns"
    int32_t line;  // "Single", "Double", "Dots", "Dashes", "Serrated", "Scallops", "Gradient"
    int32_t width;
    int32_t thickness;
    int32_t offset;
    Kolor lineColor;
    Kolor innerColor;
    Kolor backColor;
};

// A tab stop word: bits 0-24 the position, 26-28 the leader, 29-31 the
// alignment code (0 left, 1 centre, 2 right, 3 decimal, 4 bar).
using TabStop = uint32_t;
inline constexpr uint32_t kTabPositionMask = 0x01FFFFFF;
inline constexpr int kMaxTabs = 25;
// A position outside 0..33,554,431 is clamped, never wrapped into the
// leader and alignment bits.
inline constexpr TabStop MakeTabStop(int64_t position, uint32_t align, uint32_t leader) {
    const int64_t clamped = position < 0 ? 0 : position > kTabPositionMask ? kTabPositionMask : position;
    return uint32_t(clamped) | ((leader & 7) << 26) | ((align & 7) << 29);
}

struct ParaProps {
    uint16_t style;
    uint8_t dropCap;
    uint8_t topOfPage;
    uint8_t bottomOfPage;
    uint8_t keep;
    uint8_t keepNext;
    uint8_t bigFirst;
    uint8_t headerTabs;
    uint8_t noSpelling;
    uint8_t checkboxOn;
    uint8_t firstLineFormat;  // id of the character atom whose flag the first line gets
    int32_t align;            // "left", "center", "justify", "right"
    uint16_t prefix[5];       // unit 0 the length 0-4, then the characters
    uint16_t suffix[5];
    int32_t firstIndent;
    int32_t leftIndent;
    int32_t rightIndent;
    int32_t spaceBefore;
    int32_t spaceAfter;
    int32_t height;
    int32_t multiple;  // 12700 = single
    uint16_t spareWords[2];
    BorderProps border;
    uint16_t tabCount;
    uint8_t spare0[2];
    TabStop tabs[kMaxTabs];
};

struct ChapterProps {
    uint16_t style;
    uint8_t spare0[2];
    int32_t start;  // "page", "column", "even", "odd", "same"
    uint8_t mirrorPageNumbers;
    uint8_t spare1[3];
    int32_t pageNumberPosition;  // "none", "tl", "tc", ..., "bo"
    int32_t pageNumberFormat;    // "1", "ru", "rl", ..., "2"
    uint16_t firstPageNumber;
    uint8_t columns;
    uint8_t spare2;
    uint8_t lineBetweenColumns;
    uint8_t customColumnWidths;
    uint8_t balanceColumns;
    uint8_t framesAffectTextBoxes;
    int32_t spaceBetweenColumns;
    int32_t columnWidths[10];
    uint8_t textBoxes[80];
    int32_t headerOffset;
    int32_t footerOffset;
    uint8_t singleSpacedHeader;
    uint8_t titlePage;
    uint8_t spare3[2];
};

struct FrameProps {
    int32_t picture;
    int32_t opacity;
    int32_t wrap;  // "overlap", "underlay", "avoid", "wider", "left", "right", "inside", "outside"
    uint8_t hugsPicture;
    uint8_t spare0[3];
    int32_t horizontalOffset;
    int32_t verticalOffset;
    int32_t anchorPage;
    int32_t bookmark;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t horizontalAnchor;    // "Margin", "Page"
    int32_t horizontalPosition;  // "Left", "Center", "Right", "Absolute", "Inside", "Outside"
    int32_t verticalAnchor;      // "Margin", "Page"
    int32_t verticalPosition;    // "Top", "Center", "Bottom", "Absolute"
    BorderProps border;
};

inline constexpr int kMaxTableColumns = 100;

struct TableProps {
    uint16_t style;
    uint8_t titleRow;
    uint8_t keep;
    uint8_t interiorSpacing;
    uint8_t autoFit;
    uint8_t stripe;
    uint8_t spare0;
    int32_t align;  // "left", "center", "justify", "right"
    uint8_t columns;
    uint8_t spare1[3];
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t cellLeft;
    int32_t cellBefore;
    int32_t cellRight;
    int32_t cellAfter;
    int32_t height;
    Kolor stripeColor;
    int32_t columnWidths[kMaxTableColumns];
    BorderProps border;
};

// One list level's marker.
struct ListMarker {
    uint32_t type;          // 0 "undef", 1 "bullet", 2 "check", 3 "#", 4 "pic"
    uint32_t numberFormat;  // index into the page-number format words
    uint16_t prefix;        // for a bullet, the bullet character
    uint16_t suffix;
};

struct ListProps {
    uint16_t style;
    uint8_t showAllLevels;
    uint8_t flushLeft;
    int32_t indent;
    ListMarker markers[9];
};

struct DocProps {
    int32_t defaultTab;
    Kolor textColor;
    int32_t gutter;
    int16_t firstPageNumber;
    uint8_t spare0[2];
    int32_t leftMargin;
    int32_t topMargin;
    int32_t rightMargin;
    int32_t bottomMargin;
    uint8_t facingPages;
    uint8_t mirrorMargins;
    uint8_t ignoreMargins;  // the text width is the window's, not the page's
    uint8_t widowControl;
    uint8_t noEmptyHeader;
    uint8_t headerPush;
    uint8_t footerPush;
    uint8_t makeBackup;
    uint8_t noWrap;
    uint8_t noPreview;
    uint8_t noSpelling;
    uint8_t hideBookmarks;
    uint8_t noConversion;
    uint8_t noPrint;
    uint8_t noBackground;
    uint8_t noSmartQuotes;
    Kolor backgroundColor;
    int32_t backgroundImage;
    int32_t opacity;
    int32_t scale;  // 1000 = 100%
    uint8_t tile;
    uint8_t fill;
    uint8_t spare1[2];
};

struct PropsRecord {
    uint32_t kind;
    uint32_t ownIndex;  // kNoIndex while being built
    uint32_t reserved;
    union {
        CharProps character;
        ParaProps para;
        ChapterProps chapter;
        FrameProps frame;
        TableProps table;
        ListProps list;
        BorderProps border;
        DocProps doc;
        uint8_t bytes[488];
    };
};

static_assert(sizeof(CharProps) == 44);
static_assert(sizeof(BorderProps) == 32);
static_assert(sizeof(ParaProps) == 204);
static_assert(offsetof(ParaProps, tabs) == 104);
static_assert(sizeof(ChapterProps) == 164);
static_assert(sizeof(FrameProps) == 96);
static_assert(sizeof(TableProps) == 488);
static_assert(sizeof(ListMarker) == 12);
static_assert(sizeof(ListProps) == 116);
static_assert(sizeof(DocProps) == 68);
static_assert(sizeof(PropsRecord) == 500);

// The bytes of each kind's record that interning compares (0 for kinds 6
// and beyond the table).
uint32_t PropSize(uint32_t kind);

// A record of the kind made of zero bytes but for its header.
PropsRecord EmptyPropsRecord(uint32_t kind);
