#pragma once

#include "text/model/doc_range.h"

#include <QVariantMap>

#include <cstdint>

struct DocRecord;

// What becomes of a find's hit: selected and flashed in the pane, or, in a
// help document, announced to the help window ("lxb.helpFound") that shows
// the hit's topic.

inline constexpr char kHelpFoundNotification[] = "lxb.helpFound";
inline constexpr char kFlashNotification[] = "lxb.flash";

// The user info of "lxb.helpFound": {"range": [start, length]}.
QVariantMap FoundRangeInfo(int32_t start, int32_t length);
// The start and length of that user info; false when it holds none.
bool FoundRangeFromInfo(const QVariantMap& info, int32_t* start, int32_t* length);

// Selects or announces a hit; nothing for a document shown in no view. A
// hit that starts in a link selects the whole link.
void SelectFoundText(const DocRange& range);

// Whether a find may stop at cp in the current pane: never inside a note
// unless notes are shown inline, nor on a chapter heading outside the
// modes that show headings as text.
bool MaySearchAtCp(DocRecord* doc, int32_t cp);

// Clears the document's highlighted find hits, redrawing their lines.
void InvalidateFindResults(DocRecord* doc);
