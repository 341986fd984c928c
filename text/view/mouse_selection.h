#pragma once

#include "text/draw/point_location.h"
#include "text/model/pane_record.h"

#include <QString>

#include <cstdint>

class LXDraftView;
struct DocRecord;

// A mouse selection: started at the click, extended by drag steps while the
// button is held, ended (and a click on a link, picture, divider or
// bookmark reference acted on) at mouse-up. The unit under the click stays
// selected whichever way the pointer moves.

// How the click began (the view decides from the click count and keys).
enum SelectionType : int32_t {
    kNoSelection = 0,
    kDoubleClick = 3,
    kExtendClick = 4,
    kActivatingClick = 5,
    kLineClick = 6,
    kPlainClick = 7,
    kSentenceClick = 8,
    kColumnClick = 9,
    kColumnResize = 10,
};

struct SelectionTracker {
    CpLocator current;
    CpLocator click;  // its header column is the anchor column of a column selection
    int32_t lastCp;
    int32_t anchorCp;
    int32_t anchorStart;
    int32_t anchorEnd;
    double clickX;
    double clickY;
    uint8_t located;   // clear: the first step takes the click cp unchanged
    uint8_t snapping;  // clear: the first step does not snap to units
    uint8_t spare[2];
    int32_t unit;
    int32_t type;
    uint8_t modifiers;
    uint8_t spare2[3];
    SelectionRecord saved;  // the selection at the click
};

// Where a click on a bookmark reference of a help document goes: to the help
// window showing the view. Unset, nothing is followed.
struct ClickFollowHooks {
    void (*followBookmark)(LXDraftView* view, int32_t cp) = nullptr;
};
extern ClickFollowHooks g_clickFollowHooks;

SelectionTracker* CurrentTracker(DocRecord* doc);
// Starts a mouse selection in the current pane at the point (view
// coordinates); true when it started (the document's selection-started
// flag), false when the point gives no cp or the click was fully handled.
bool StartMouseSelection(DocRecord* doc, double x, double y, int32_t type, uint8_t modifiers);
// One drag step.
void ContinueTextSelectionTracking(DocRecord* doc, double x, double y);
// Ends the mouse selection and acts on a click; frees the tracker.
void EndMouseSelection(DocRecord* doc);
void FreeTracker(DocRecord* doc);
