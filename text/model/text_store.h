#pragma once

#include "text/model/doc_range.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct DocRecord;
struct KnotRecord;
struct PaneRecord;

// The text of a document: UTF-16 units, one per character position, held in
// a piece table over malloc'd chunks. U+000A (and U+000B, U+000C) ends a
// paragraph, U+2028 breaks a line, U+0000 and U+0001 are knot marks, U+0009
// a tab. Reading never copies to find a character: a pointer is valid up to
// its piece's limit.

// The unit of cp, cp clamped to the text; the limit gets the next piece's cp.
const char16_t* DocumentTextPtr(const DocRecord* doc, int32_t cp, int32_t* limit = nullptr);
// The unit of cp and, in start, the piece's first cp, for scanning backward.
// cp is clamped to the text.
const char16_t* DocumentTextPtrBackward(const DocRecord* doc, int32_t cp, int32_t* start = nullptr);
// One unit; 0 outside the text.
char16_t CharacterAt(const DocRecord* doc, int32_t cp);
// Copies [cp, limit) into the buffer, at most *count units (the capacity);
// *count becomes the number copied. With a pane a limit of kNoCp means the
// pane range's end, and the copy stops at the end of cp's paragraph. Both
// ends are clamped to the text.
void FetchText(DocRecord* doc, PaneRecord* pane, int32_t cp, int32_t limit, char16_t* buffer, int32_t* count);
// The units of [cp, limit), marks included; nullopt when memory runs out.
std::optional<QString> RawTextString(const DocRecord* doc, int32_t cp, int32_t limit);

// callback(piece, pane, knot or null, context) for each visible piece of the
// range in order; false ends the walk.
using VisibleTextCallback = bool (*)(DocRange* piece, PaneRecord* pane, KnotRecord* knot, void* context);
void FetchVisibleText(DocRange* range, PaneRecord* pane, VisibleTextCallback callback, void* context);

// The visible text of the range for copying, speech and export; nullopt when
// it is empty. Tables whose cells each hold one paragraph come out one line
// per row with the cells separated by tabs.
std::optional<QString> ExtractPlainText(DocRange* range, bool withAffixes);
// Whether every cell of every row of the table holds exactly one paragraph.
bool IsTabbedTable(DocRange* table);

// Installs the string as the whole text, one chunk of its length. False
// when its length is not the total length (no message) or memory runs out.
bool StoreText(DocRecord* doc, const QString& text, std::optional<QString>* message);
