#pragma once

#include "text/model/doc_range.h"
#include "text/model/knot_records.h"
#include "text/model/property_records.h"

#include <cstdint>

struct DocRecord;

// Whether a colour word is one that is drawn (opacity 1 to 100).
inline bool IsVisibleKolor(Kolor kolor) {
    return kolor >= 0x01000000 && kolor <= 0x64FFFFFF;
}

// Small look-ups the writers share: the character part of a paragraph
// style, the records of table and list knots, and the entry of one kink.

// The character record of the paragraph style (Normal's defaults when the
// style has none).
PropsRecord StyleCharacterPart(DocRecord* doc, uint32_t styleIndex);
// The record of a table knot; the document's normal table record when the
// knot has none.
PropsRecord TablePropsOf(DocRecord* doc, const KnotRecord& table);
// The record of a list knot; the normal list record when it has none.
PropsRecord ListPropsOf(DocRecord* doc, const KnotRecord& list);
// The knots-array entry of the kink at cp; a zeroed entry when there is none.
KnotEntry KinkEntryAt(const DocRecord* doc, int32_t cp);
// The first begin cp of an index (tables, lists) at or after cp; the
// document's total length when there is none.
int32_t NextIndexedCp(const DocRecord* doc, const class KLArrayCP* index, int32_t cp);
