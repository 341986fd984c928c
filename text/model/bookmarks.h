#pragma once

#include <QString>

#include <cstdint>

struct DocRecord;
struct KnotEntry;
struct KnotRecord;
struct PaneRecord;

// Bookmarks (named targets found by a guid text) and variables (knots that
// show computed text).

// The guid text of bookmark n; "" when there is none.
QString BookmarkGuid(DocRecord* doc, uint32_t bookmark);
// The bookmark a guid-table entry names; kNoIndex for -1 or past the table.
uint32_t BookmarkIndexForGuidIndex(DocRecord* doc, uint32_t guidIndex);
// Adds a guid-table entry for every bookmark that has none.
void IdentifyBookmarks(DocRecord* doc);

// Variable types.
enum VariableType : uint32_t {
    kBookRefVariable = 0,
    kDateVariable = 4,
    kLinkVariable = 7,
    kTimeVariable = 13,
    kVariableTypeCount = 16,
};

// The text a variable shows.
QString VariableString(DocRecord* doc, PaneRecord* pane, int32_t cp, uint32_t type, uint32_t format,
                       uint32_t guidIndex);
// The text a variable knot (its begin entry, at cp) shows, as the line
// layout draws it: at most 255 units, "?" for an empty text. Copied, spoken
// and found text take a variable's text from here too.
QString ShownVariableText(DocRecord* doc, PaneRecord* pane, int32_t cp, const KnotEntry& entry);
// The shown text as a length unit and its units, a 0 unit after them. The
// buffer holds 257 units.
void GetVariableUstring(const KnotRecord* knot, PaneRecord* pane, char16_t* buffer);
