#pragma once

#include "text/model/property_records.h"

#include <cstddef>
#include <cstdint>

class KLArrayCP;
class LXDraftView;

// A selection inside a pane: [start, end), or a range of table cells when
// the cell anchor is set.
struct SelectionRecord {
    uint32_t cellAnchor;  // kNoIndex: a text selection
    uint8_t unusedState;
    uint8_t shown;
    uint8_t lineEnd;
    uint8_t activeEnd;  // 0 start, 1 end; 23 after every new selection
    uint8_t extraState;
    uint8_t spare0[3];
    int32_t start;
    int32_t end;
    uint32_t firstCell;
    uint32_t lastCell;
    float goalX;
    float caretX;
    int32_t unit;
    CharProps insertionProps;  // for typing at an insertion point
};

// One view onto a document: its zoom, display mode, the text it shows, its
// selection and the cache of the display lines it shows.
struct PaneRecord {
    LXDraftView* view;  // not owned; null for a pane without a view
    float zoom;
    int32_t displayMode;  // 1 draft; 4 the never-shown first pane of clipboard and preference documents
    uint8_t allTextVisible;
    uint8_t rawKinkVisibility;
    uint8_t showMarks;
    uint8_t showBounds[2];
    uint8_t spareFlag;
    uint8_t spare0[2];
    SelectionRecord selection;
    int32_t savedInsertionCp;
    int32_t caretCp;
    int32_t paraCacheStart;
    int32_t paraCacheEnd;
    uint32_t chapterIndex;  // kNoIndex: the whole text
    uint8_t unusedFlag0;
    uint8_t drawAllLines;
    uint8_t flashDrawing;
    uint8_t layoutInUse;
    uint8_t unusedFlag4;
    uint8_t trashedWholeText;
    uint8_t focusHighlight;
    uint8_t wholeTextLayout;
    uint8_t unusedFlag8;
    uint8_t spare1[7];
    KLArrayCP* lines;  // LineCacheEntry payloads keyed by each line's first cp; owned
    int32_t firstVisibleCp;
    float partialOffset;
    float textInset;
    uint8_t spare2[4];
};

// One display line of a pane's lines cache.
struct LineCacheEntry {
    uint32_t lineKind;
    uint16_t lookAhead;  // cps past the line's end its break decision examined
    uint8_t needsLayout;
    uint8_t spare;
    double x;
    double top;
    double width;
    double height;
};

static_assert(sizeof(SelectionRecord) == 84);
static_assert(offsetof(PaneRecord, selection) == 24);
static_assert(offsetof(PaneRecord, lines) == 144);
static_assert(sizeof(PaneRecord) == 168);
static_assert(sizeof(LineCacheEntry) == 40);
