#pragma once

#include "text/model/doc_range.h"
#include "text/model/knot_records.h"

#include <cstdint>

class KLArrayCP;
struct DocRecord;
struct PropsRecord;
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
// The knots-array entry of the kink at cp; null when no kink lies there.
KnotEntry* KinkEntryAt(DocRecord* doc, int32_t cp);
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
// 0, 1, 2, 4, 5 and 7 give pieces that hold whole knots or none of a knot's
// marks, so that replacing them keeps the knots well nested. False when no
// piece was produced. limit: in mode 7 (the piece that receives a copy) the
// copied range, whose last paragraph may stand in for a paragraph mark the
// piece would otherwise have to keep.
bool NextEditRange(DocRange* range, DocRange* piece, PaneRecord* pane, int32_t mode,
                   uint32_t* outValue = nullptr, const DocRange* limit = nullptr);

// The editing modes of NextEditRange.
bool NextEditPiece(DocRange* range, DocRange* piece, PaneRecord* pane, int32_t mode, const DocRange* limit);
// Pulls the end of an editing piece back by one when it would remove a
// paragraph mark that must stay (before kink k of the knot, or the final
// one); limit is the source range of a copy (mode 7) or null.
void ProtectParaMark(DocRange* piece, const DocRange* range, PaneRecord* pane, const KnotRecord* knot,
                     uint32_t k, int32_t mode, const DocRange* limit);

// The values of one kink's entry.
struct KnotValues {
    uint32_t value;
    uint32_t value2;
    uint16_t shortValue1;
    uint16_t shortValue2;
};

// Inserts a knot of the type: mode 0 at the range's start (its text deleted
// first, the point moved out of knots that cannot hold the new one), mode 1
// around the range (it becomes the first part), mode 2 with the range as the
// second part. kinks 0 takes the type's default. The first propsCount kinks
// get the records (kind 255: none), kink i the values i (zeros past
// valuesCount). False, with the marks removed again, on failure.
bool InsertKnotCore(DocRange* range, uint32_t type, uint32_t kinks, uint32_t propsCount, PropsRecord* props,
                    uint32_t valuesCount, const KnotValues* values, int32_t mode);
// Removes the knot's marks; the text between them stays.
void DeleteKnot(KnotRecord* knot);
// The begin-position index of the knot type (bookmarks, chapters, lists,
// tables); null for other types.
KLArrayCP* KnotIndexOf(DocRecord* doc, uint32_t knotType);
// Raises by one every bookmark guid entry naming bookmark index fromIndex
// or later (clash entries in their marked form too).
void RaiseBookmarkReferences(DocRecord* doc, int32_t fromIndex);
