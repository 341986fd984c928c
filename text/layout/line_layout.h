#pragma once

#include "foundation/graphics/kolor.h"
#include "text/layout/border_geometry.h"
#include "text/model/property_records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct DocRecord;
struct PaneRecord;
class KLArrayCP;
struct LineSegment;

// One display line laid out: FormatLine fills a context prepared once with
// InitFormatLine and reused line after line. The context carries the inputs
// (document, pane, flags, start cp, width) and receives where and why the
// line ends, its metrics and its runs. Points at zoom 1 from the text area's
// left edge; widths handed in are EMU.

// Context flags.
enum FormatLineFlag : uint32_t {
    kLayoutForCache = 1,
    kKeepRuns = 2,     // the runs survive the call, positioned and sorted
    kDragImage = 4,    // no marks, no mark-run boundaries
    kDraftMode = 8,    // the pane's display mode is below 2
    kNoMultiple = 16,  // the line-spacing multiple is ignored
    kNoBreakMarks = 32,
    kCellLayout = 64,  // the lines of a table cell
};

// Why a line ended.
enum EndReason : uint32_t {
    kEndNone = 0,
    kEndFull = 1,
    kEndItemLimit = 2,
    kEndTableRow = 4,
    kEndLastUserBreak = 6,
    kEndLineFeed = 7,
    kEndLineSeparator = 8,
    kEndFormFeed = 9,
    kEndVerticalTab = 10,
};

inline bool IsBreakReason(uint32_t reason) {
    return reason >= kEndLastUserBreak && reason <= kEndVerticalTab;
}

enum LineKind : uint32_t { kTextLine = 0, kDividerLine = 2, kTableRowLine = 3 };

enum LineRunKind : uint32_t {
    kRunHighlight = 0,
    kRunBarRule = 1,
    kRunCheckbox = 2,
    kRunUnderline = 3,
    kRunFound = 4,
    kRunMark = 5,
    kRunText = 6,
    kRunPicture = 7,
    kRunSelection = 8,
    kRunTab = 9,
    kRunTagBox = 10,
    kRunKindCount = 11,
};

inline constexpr int kMaxLinePositions = 512;
inline constexpr int kMaxKinkInfos = 25;
inline constexpr float kEndMarkWidth = 12.0f;

struct KinkInfo {
    int32_t cp;
    uint32_t charIndex;
    int32_t code;
};

// Text segment data: the segment's text, line and pieces live on the heap
// (FreeLineSegment releases them); the metrics stay in the run.
struct TextRunData {
    LineSegment* segment;
    float ascent;
    float descent;
    float baselineShift;  // positive moves down
    float trailingWhitespace;
    uint32_t laidOutLength;
    uint8_t shadow;
    uint8_t marker;  // a list marker or prefix
    uint8_t noLeading;
    uint8_t spare;
    uint32_t underline;
};

struct LineRun {
    uint32_t kind;
    uint32_t order;
    int32_t startCp;
    int32_t endCp;
    float x;
    float width;
    union {
        struct {
            Kolor fill;
            Kolor frame;
        } highlight;
        struct {
            uint8_t checked;
        } checkbox;
        struct {
            int32_t kind;
            uint8_t strike;
        } underline;
        struct {
            uint32_t subtype;
            uint16_t code;
        } mark;
        TextRunData text;
        struct {
            uint32_t entry;
            float height;
            float borderAllowance;
            uint8_t selected;
        } picture;
        struct {
            uint32_t word;
        } tab;
        struct {
            uint32_t entry;
            float height;
        } tag;
        uint8_t bytes[56];
    } data;
};
static_assert(sizeof(LineRun) == 80);

struct FormatLineContext {
    DocRecord* doc;
    PaneRecord* pane;
    KLArrayCP* listCache;
    uint32_t flags;
    uint32_t itemCount;
    int32_t startCp;
    int32_t endCp;
    int32_t paneStart;
    int32_t paneEnd;
    int32_t scanStart;
    int32_t scanEnd;
    int32_t rowBeginCp;
    int32_t width;  // EMU
    float leftX;
    float endX;
    float extent;
    float naturalEndX;
    float height;
    float spaceAbove;
    float spaceBelow;
    float baseline;
    float boxLeft;
    float boxRight;
    uint32_t endReason;
    uint32_t lineKind;
    uint32_t lookAhead;
    uint8_t paragraphBox;
    uint8_t drawAllLines;
    uint8_t pagination;
    uint8_t unusedFlag;
    uint8_t overflow;
    uint8_t listEnd;
    uint8_t darkText;
    uint8_t whitePaper;
    float endMarkWidth;
    uint32_t kinkInfoCount;
    KinkInfo kinkInfos[kMaxKinkInfos];
    BorderDisplay border;
    Kolor paperColor;
    std::vector<LineRun>* runs;  // owned; ReleaseRunArray frees it
};

// Clears every field after the pane and makes the run array; false only
// when the array cannot be made.
bool InitFormatLine(DocRecord* doc, PaneRecord* pane, FormatLineContext* context, uint32_t flags);
// Frees every segment's data and empties the run array (which stays).
void ReleaseLineRuns(FormatLineContext* context);
// ReleaseLineRuns and the run array itself.
void ReleaseRunArray(FormatLineContext* context);
// x of cp relative to the left x; rightEdge (may be null) where the
// character at cp ends.
float LineXFromCpCore(const FormatLineContext* context, int32_t cp, float* rightEdge);
// Whether a goes after b in drawing order.
bool CompareLineRuns(const LineRun& a, const LineRun& b);
uint32_t LineRunClass(uint32_t kind);

// Lays out one line from the cp at the width (EMU); results in the context.
void FormatLine(int32_t startCp, int32_t width, FormatLineContext* context);

// The selection highlight state of a pane: 1 active, 23 inactive, 0 none.
uint8_t ShouldHighlightSelection(DocRecord* doc, PaneRecord* pane);
