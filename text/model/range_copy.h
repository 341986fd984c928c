#pragma once

#include "text/model/doc_range.h"

#include <cstdint>

struct DocRecord;

// Replacing a range with a copy of another range (of the same or another
// document): text, runs, knots, styles, pictures and bookmarks come along.

// Where the first replaced piece of the running ReplaceRangeCore began.
extern int32_t g_postReplaceCp;

// Replaces dest with a copy of source (null or empty: deletes), walking both
// in edit pieces so that knots stay whole. Both ranges must lie in their
// texts (0 <= start <= end <= total, start < total), else false with
// nothing changed. dest becomes the inserted range. A failed copy step
// removes what was inserted and fails.
bool ReplaceRangeCore(DocRange* dest, DocRange* source, bool force);
// The kind of NewDocWithRangeCopy that copies plain text without styles.
inline constexpr int32_t kPlainTextCopy = 2;

// What copies make their document with: NewLumovexDoc (replaceable so that
// a shortage of memory can be tried).
extern DocRecord* (*g_newCopyDocument)(int32_t kind);

// A new document of the kind holding a copy of the range; kind 2 is plain
// text without styles. Null on failure.
DocRecord* NewDocWithRangeCopy(DocRange* source, int32_t kind);
