#pragma once

#include "text/model/doc_range.h"
#include "text/model/knot_records.h"

#include <cstdint>

struct DocRecord;
struct PaneRecord;

// Look-ups of knots by position, their visibility in a pane and the walk of
// a range in pieces.

// The knot with a kink at cp or around cp; with a type, only a knot of that
// type. No knot: a zeroed record with entry index -1.
void FetchKnot(DocRecord* doc, int32_t cp, KnotRecord* out, uint32_t type = kKnotNone);
// Whether cp lies in a knot of the type, and its range (begin to end kink + 1).
bool CpIsWithinKnot(DocRecord* doc, int32_t cp, uint32_t type, DocRange* outRange = nullptr);
// The first begin or single kink at or after cp that lies before the user
// length; kNoCp when none.
int32_t NextKnotCp(DocRecord* doc, int32_t cp);
// For a begin kink at cp the cp after its end kink, for a single kink cp + 1;
// kNoCp otherwise.
int32_t KnotLimitCp(DocRecord* doc, int32_t cp);
// The range of the knot around the range; false when there is none.
bool FindOuterKnot(const DocRange* range, DocRange* outRange);
// Sets the property index of a knot entry.
void SetPropsOnKink(DocRecord* doc, int64_t entryIndex, uint32_t propsIndex);

// A pane's display mode with its all-text-visible and raw-kink-visibility
// flags.
struct PaneModeWord {
    int32_t displayMode;
    uint8_t allTextVisible;
    uint8_t rawKinkVisibility;
};
PaneModeWord ModeWordOf(const PaneRecord* pane);

// Whether the part of the knot at cp shows, and in outRange that part.
bool ShouldShowKnot(const KnotRecord* knot, int32_t cp, PaneModeWord mode, DocRange* outRange);
// Whether a kink shows; when not, *cp is where a scan goes on.
bool IsKinkVisible(DocRecord* doc, PaneRecord* pane, int32_t* cp, const KnotRecord* knot, bool forward);
// The nearest visible cp in the direction.
int32_t VisibleCpCore(DocRecord* doc, PaneRecord* pane, int32_t cp, bool forward, bool retry);
// The first cp of the paragraph starting at cp that a caret may take.
int32_t FirstVisibleCpInPara(DocRecord* doc, PaneRecord* pane, int32_t cp);

// Walks a range in pieces: the piece starts at the range start, which
// advances. Modes 3 (visible text) and 6 (whole knots); the editing modes
// come with range replacement. False when no piece was produced.
bool NextEditRange(DocRange* range, DocRange* piece, PaneRecord* pane, int32_t mode,
                   uint32_t* outValue = nullptr);
