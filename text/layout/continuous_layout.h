#pragma once

#include "text/layout/line_layout.h"
#include "text/model/doc_range.h"
#include "text/model/pane_record.h"

#include <cstdint>

class KLArrayCP;
class LXDraftView;
struct DocRecord;

// Draft layout: a pane's text broken into display lines one after another,
// without pages. A pane keeps only the lines its view shows, from its first
// visible cp down, and scrolls by cps; a line taller than the view is
// scrolled through by the partial offset. Nothing above the first shown
// line is laid out except when scrolling up, one paragraph or row at a time.

// What the layout needs of a pane's view; the view layer fills the hooks.
// Unset, a view is an empty rectangle at the origin and nothing is redrawn.
struct DraftViewRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
struct DraftViewHooks {
    // The view's bounds in its own (flipped, zoom 1) coordinates.
    DraftViewRect (*bounds)(const LXDraftView* view) = nullptr;
    // The bounds' width in points, for DraftWidth; unset, a view is 0 wide.
    double (*boundsWidth)(const LXDraftView* view) = nullptr;
    // The enclosing scroll view's horizontal position, points.
    double (*horizontalPosition)(const LXDraftView* view) = nullptr;
    void (*setNeedsDisplay)(LXDraftView* view, const DraftViewRect& rect) = nullptr;
    // New scroll limits and the vertical position in cps from the range
    // start (a fraction while a tall line is scrolled through).
    void (*noteScrollPosition)(LXDraftView* view, double position) = nullptr;
    // Moves what the view shows up by dy points, leaving only what that
    // uncovers to be redrawn; false when it cannot (the view redraws all).
    bool (*scrollContent)(LXDraftView* view, double dy) = nullptr;
};
extern DraftViewHooks g_draftViewHooks;

// Called with the start cp of every line the draft layout formats; lets
// callers see what was laid out.
using DraftLineObserver = void (*)(const PaneRecord* pane, int32_t cp);
extern DraftLineObserver g_draftLineObserver;

// The range the pane shows.
DocRange DraftPaneRange(DocRecord* doc, const PaneRecord* pane);
// The entry of the cached line at the index.
LineCacheEntry DraftEntryAt(const KLArrayCP* lines, int64_t index);
inline double LineBottom(const LineCacheEntry& entry) {
    return entry.top + entry.height;
}

// A line context for one operation, released when it goes; ok() is false
// when it could not be made.
class DraftContext {
  public:
    DraftContext(DocRecord* doc, PaneRecord* pane, uint32_t flags);
    ~DraftContext();
    DraftContext(const DraftContext&) = delete;
    DraftContext& operator=(const DraftContext&) = delete;
    bool ok() const { return ok_; }
    FormatLineContext* get() { return &context_; }

  private:
    FormatLineContext context_{};
    bool ok_ = false;
};

enum DraftLineStartMode : int32_t {
    kLineStartOfCp = 0,
    kNextLineStart = 1,
    kLineTextEnd = 2,  // before the line's terminator
};
// The start of the display line holding cp (or the next one, or the end
// of its text); -1 when no line context can be made.
int32_t DraftLineStart(DocRecord* doc, PaneRecord* pane, int32_t cp, int32_t mode);

// Lays out the paragraph (or table row) around cp up to limit, at least
// one cp, into the list (emptied, or made when null): each line's height
// keyed by its start, the sentinel at the end. The paragraph's start, or -1.
int32_t GetParaLineHeights(DocRecord* doc, PaneRecord* pane, int32_t cp, int32_t limit,
                           FormatLineContext* context, float* totalHeight, KLArrayCP** heights);

// Rebuilds the lines cache from the first visible cp to the view's bottom.
bool CalculateLines(DocRecord* doc, PaneRecord* pane, int32_t* count);
// Draws the line just formatted in the context at its cache entry's place;
// rightEdge is the view's right edge. The drawing layer gives one.
using DraftLineDrawer = void (*)(FormatLineContext* context, const LineCacheEntry& entry, double rightEdge,
                                 const DraftViewRect& clip);
// Lays out lines from *cp, their tops from *top, into the cache: appended,
// or (prepend) inserted before its first line. Stops at the range end, that
// first line, the limit, or a line that does not move forward. With a clip
// and a drawer, each new line whose top is above the clip's bottom is drawn
// at once. The index after the last inserted entry.
int64_t DrawNewLines(double limit, DocRecord* doc, PaneRecord* pane, FormatLineContext* context, int32_t* cp,
                     double* top, bool prepend, const DraftViewRect* clip = nullptr,
                     DraftLineDrawer drawLine = nullptr);
// Moves an out-of-range or misaligned first visible cp to a line start.
bool ShouldSetNewFirstCp(DocRecord* doc, PaneRecord* pane, int32_t rangeStart, int32_t rangeEnd,
                         bool storeKey);
// Discards the pane's layout.
void TrashDraft(DocRecord* doc, PaneRecord* pane, bool resetToStart);

enum DraftScrollUnit : int32_t { kScrollByLine = 0, kScrollByPage = 1, kScrollToCp = 2 };
// For lines and pages only the amount's sign counts (negative up).
void ScrollVertDraft(DocRecord* doc, PaneRecord* pane, int32_t amount, int32_t unit);

bool SetupBackwardScroll(DocRecord* doc, PaneRecord* pane, FormatLineContext* context, int32_t* paraCp,
                         int32_t* firstCp);
// The line that becomes the first after moving up by the target height.
int32_t PrecedingPageCpCore(DocRecord* doc, PaneRecord* pane, int32_t paraCp, int32_t limitCp,
                            FormatLineContext* context, float* height, float target);
// The step a tall line scrolls by, 0 for a line that is not tall.
float TallLinePartialScroll(DocRecord* doc, PaneRecord* pane, int32_t cp, double height);
// Advances the partial offset by a step within a tall first line.
bool IsTallFirstLine(DocRecord* doc, PaneRecord* pane);
// Repairs the lines cache after a scroll within the view.
void PostScrollCheck(DocRecord* doc, PaneRecord* pane);
// The vertical position in cps from the range start, with the part of a
// tall line scrolled through as a fraction.
double DraftScrollPosition(DocRecord* doc, const PaneRecord* pane);
// Tells the pane's view its new scroll position and limits.
void NoteNewScrollPosition(DocRecord* doc, PaneRecord* pane);

// The space above the first line, points (help documents and an option).
float DraftTopOffset(const DocRecord* doc, const PaneRecord* pane);

// The width of the narrowest line, points.
float MinimumLineWidth();
// DraftWidth for breaking lines: never below the narrowest line, so that a
// view narrower than its insets (one being built, a collapsed splitter)
// still lays its text out.
int32_t DraftLayoutWidth(DocRecord* doc, PaneRecord* pane);
