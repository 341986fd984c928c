#pragma once

#include <cstdint>

class LXDraftView;
struct DocRecord;
struct PaneRecord;

// Moving and extending the current pane's selection with the navigation
// keys in continuous layout. Moving puts a caret and brings it into view;
// extending moves one end and redraws only the cps whose state changes.

// Engine key codes.
enum NavigationKey : uint32_t {
    kKeyDown = 0,
    kKeyLeft = 1,
    kKeyRight = 2,
    kKeyUp = 3,
    kKeyPageDown = 4,
    kKeyPageUp = 5,
    kKeyEnd = 6,
    kKeyStart = 7,
};

// Engine modifier bits.
enum EngineModifier : uint32_t {
    kModCapsLock = 1,
    kModCommand = 2,  // words (left, right), paragraphs (down, up)
    kModControl = 4,  // sentences
    kModKeypad = 8,
    kModFunction = 16,
    kModOption = 32,  // line ends (left, right), text ends (down, up)
    kModShift = 64,   // extend
};

// One key; codes above 7 do nothing. noTable keeps down and up from
// entering table navigation again.
void SelectKeyDraft(DocRecord* doc, uint32_t key, uint32_t modifiers, bool noTable);

// Scrolls the pane's view as its scroll view's automatic scrolling does:
// directions 0 and 2 one line on, 1 and 3 one line back, 4 and 5 a page
// on and back. The view layer fills the hook; unset, vertical scrolling
// goes straight to the pane. Either way the lines are laid out again.
using AutoScrollHook = void (*)(LXDraftView* view, int32_t direction, bool vertical);
extern AutoScrollHook g_autoScrollHook;
void AutoScrollPane(DocRecord* doc, PaneRecord* pane, int32_t direction, bool vertical);
