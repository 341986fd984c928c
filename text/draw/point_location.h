#pragma once

#include <cstddef>
#include <cstdint>

class KLArrayCP;
struct DocRecord;
struct PaneRecord;
struct FormatLineContext;

// The two directions between cps and points of a pane's view, both over
// the pane's lines cache: the cached line that holds a cp is formatted again
// to find positions inside it. Points are in the view's flipped
// coordinates at zoom 1.

// Where a point lies (LocatePointInDoc).
enum PositionCode : int32_t {
    kPointOutsideView = 0,
    kPointOnLine = 1,
    kPointLeftOfLine = 3,
    kPointRightOfLine = 4,
    kPointAboveText = 5,
    kPointBelowLines = 6,
    kPointBetweenLines = 10,
};

// Locating flags.
enum LocateFlag : uint32_t {
    kLocateAnywhere = 1,  // go on for a point outside the view, the lines or the text
    kLocateInLine = 4,    // the cp under the point, not the line's first cp
};
inline constexpr uint32_t kLocateForMouse = 7;

struct CpLocator {
    DocRecord* doc;
    PaneRecord* pane;
    int32_t cp;
    uint32_t lineIndex;
    uint32_t resizeColumn;
    uint32_t headerColumn;
    float baseline;
    int32_t code;
    uint8_t lineEnd;          // the cp shows at the end of the line before it
    uint8_t insideCharacter;  // set by the caller: the character under the point
    uint8_t onCheckbox;       // a paragraph checkbox that stands for no cp
    uint8_t onGeneratedText;  // a list marker or paragraph prefix
    uint8_t spare;
};
static_assert(sizeof(CpLocator) == 48);

struct PointRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A locator for cp in the current pane, everything else cleared.
CpLocator MakeLocator(DocRecord* doc, int32_t cp);

// Whether the locator's cp lies on a line the view shows; with scroll the
// pane is scrolled so that it does (about the middle of the view) and the
// answer is true. lineRect (may be null) gets the line's rectangle.
bool IsLocationVisible(CpLocator* locator, PointRect* lineRect, bool scroll);
// The rectangle of the locator's cp, one character wide; with visibility,
// whether it meets the visible text area.
bool GetRectContainingCp(CpLocator* locator, PointRect* rect, bool visibility);
// The x of the locator's cp and the width to endCp; rect comes in as the
// line's rectangle and leaves as the cps' rectangle.
float XAndWidthForCp(CpLocator* locator, int32_t endCp, PointRect* rect);
// Within one formatted line: x of cp plus the offset, *width to endCp.
float XAndWidthForCpOnLine(const FormatLineContext* context, int32_t cp, int32_t endCp, float* width,
                           float offset);
// Locates a point of the view; true when it lies on a line.
bool LocatePointInDoc(CpLocator* locator, uint32_t flags, double x, double y);
// The cp at a point of the cached line named by the locator's line index,
// x and y relative to the line's rectangle; -1 outside it with bounds.
int32_t CpFromLineX(CpLocator* locator, KLArrayCP* lines, bool bounds, double x, double y);
// The cp at x (relative to the line's rectangle) in a formatted text or
// divider line.
void LocateCpInLine(CpLocator* locator, const FormatLineContext* context, double x);

// Whether the point lies on the cps [from, to) of one line; a knot whose
// text stands for its first cp (a link) is measured to its limit.
bool PointInCpsRect(DocRecord* doc, PaneRecord* pane, int32_t from, int32_t to, double x, double y);

// The rectangle of the view the pane shows (its bounds; zero without a view).
PointRect VisibleRectOf(const PaneRecord* pane);
