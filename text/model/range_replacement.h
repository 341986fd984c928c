#pragma once

#include "text/model/doc_range.h"

#include <QString>

#include <cstdint>

class KLArrayCP;
struct DocRecord;
struct PropsRecord;

// Every change of a document's content goes through the primitive below,
// which keeps every position-keyed table of the record in step with the text:
// pieces, runs, knots and their indexes, the bookmark guid table, the list
// numbering cache, the panes' selections and paragraph caches and the
// registered live ranges; the change listeners then hear of it, and the
// layout brings the panes' lines caches along.

// The longest user text a document may hold.
inline constexpr int64_t kMaxUserLength = 2000000000;

// A character record's font index that makes ApplyPropsToRange keep each
// run's own font.
inline constexpr uint16_t kKeepFont = 0xFFFE;

// While set, the primitive may replace a range that starts at position 0.
extern bool g_forceEdit;
// Set while a knot's marks are inserted or deleted.
extern uint8_t g_editingKnot;

// Replaces the characters of the range with count new ones (0 deletes).
// Refuses (false, nothing changed) unless 0 <= start <= end <= total length
// and start < total length, a start at 0 without g_forceEdit, and a user
// length past kMaxUserLength (which sets the document's too-long flag). The
// result range's end becomes start + count.
bool ReplaceRangeSimple(DocRange* range, DocRange* resultRange, const char16_t* characters, int32_t count);
bool ReplaceRangeSimpleWithString(DocRange* range, DocRange* resultRange, const QString& text);

// Makes run boundaries at both ends of the range in the paragraph runs
// (kind 1) or character runs (others): the run at the end keeps its
// properties, the run at the start gets propIndex (kNoIndex keeps its own).
// The index of the run at the start, kNoIndex when memory runs out.
uint32_t SplitRuns(const DocRange* range, uint32_t kind, int64_t* outEndIndex, uint32_t propIndex);
// Deletes the table's entries inside the range (keepFirst: never the first
// entry); a null table does nothing.
void DeleteEntriesInRange(const DocRange* range, KLArrayCP* table, bool keepFirst);
// DeleteEntriesInRange, then moves every entry from the range's end on by
// delta.
void DeleteAndShift(const DocRange& range, KLArrayCP* table, bool keepFirst, int32_t delta);
// Widens a range in place to whole words (mode 0) or whole paragraphs
// (mode 1); other modes do nothing.
void ExpandDocRange(DocRange* range, int32_t mode);
// Gives every editable piece of the range the character or paragraph record;
// other kinds fail.
bool ApplyPropsToRange(DocRange* range, PropsRecord* props);

// Whether the range lies in the document's text: 0 <= start <= end <= total
// and start < total.
bool IsRangeInText(const DocRange* range);
