#pragma once

#include <cstdint>

struct DocRecord;
struct PaneRecord;
struct SelectionRecord;
struct KnotRecord;

// Every pane has one selection: a caret, a range [start, end) or a block of
// table cells. All functions act on the current pane. Showing only marks
// areas of the view for redrawing; drawing reads the shown flag.

// What a mouse selection snaps to.
enum SelectionUnit : int32_t {
    kUnitCharacter = 0,
    kUnitCells = 1,
    kUnitLine = 2,
    kUnitParagraph = 3,
    kUnitSentence = 4,
    kUnitWord = 5,
};

// SafeMoveCp flags.
enum SafeMoveFlag : uint32_t {
    kMoveBackward = 1,
    kMoveKeepParaMarks = 2,  // do not step off paragraph marks
    kMoveToEnd = 4,          // forward-to-end mode: an extension's end
};

inline constexpr uint8_t kNoActiveEnd = 23;

// The one way to set a linear selection: the range is kept inside the
// pane's visible text, widened over a list it covers, and with scroll its
// start is brought into view. atLineEnd draws a caret at the end of the
// line before it.
void SelectCpsCore(DocRecord* doc, int32_t start, int32_t end, bool scroll = false, bool atLineEnd = false);
// Resets the selection and stores the visible range nearest to [start, end).
void StartSelection(DocRecord* doc, int32_t start, int32_t end);
// The cp just after the last visible cp before end, not below start.
int32_t VisibleSelectionEnd(DocRecord* doc, int32_t end, int32_t start);

void TurnOffSel(DocRecord* doc);
void TurnOnSel(DocRecord* doc);
void ToggleSel(DocRecord* doc);
// The current pane's selection needs drawing again.
void InvalidateSel(DocRecord* doc);
// Marks the view area of [from, to) for redrawing.
void MarkCps(DocRecord* doc, PaneRecord* pane, int32_t from, int32_t to);
void MarkRange(int32_t from, int32_t to, DocRecord* doc);

// Brings the selection start into view (with restore, first a caret at the
// saved insertion cp); with flash, posts "lxb.flash" for the pane's view.
bool ShowSelection(DocRecord* doc, bool restore, bool flash);
// A cell selection becomes a caret before its first cell or after its last.
void CollapseColumnSelection(DocRecord* doc, bool toStart);
// Where a caret may stand next to cp: never on a paragraph mark (unless
// kMoveKeepParaMarks) nor inside a bookmark or tag knot. limit may be -1.
int32_t SafeMoveCp(DocRecord* doc, int32_t cp, int32_t limit, uint32_t flags);

using MarkCallback = void (*)(int32_t from, int32_t to, DocRecord* doc);
// Moves the free end of a linear selection to cp around the anchor, keeping
// [anchorStart, anchorEnd) selected and marking only what changed; true
// when the result is not empty.
bool ChangeLinearSelection(int32_t cp, int32_t* anchor, int32_t* start, int32_t* end, int32_t anchorStart,
                           int32_t anchorEnd, MarkCallback mark, DocRecord* doc);
// Whether the selection covers a list's content; *knot gets the list knot.
bool SelectStreamEdge(DocRecord* doc, const SelectionRecord& selection, KnotRecord* knot);
// Widens [*start, *end) to whole knots of the type.
void FixBookmarkSelection(DocRecord* doc, int32_t* start, int32_t* end, uint32_t knotType);

// The last cp of the pane's usable text (the final mark is not selectable
// outside display modes 0, 1 and 4).
int32_t LastUsableCp(DocRecord* doc, const PaneRecord* pane);
