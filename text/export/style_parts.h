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
// style, a cell's colour and the next table or list.

// The character record of the paragraph style (Normal's defaults when the
// style has none).
PropsRecord StyleCharacterPart(DocRecord* doc, uint32_t styleIndex);
// The background colour of a row's cell, kept on the kink that ends it;
// kNoKolor past the row's last cell.
Kolor CellKolor(DocRecord* doc, const KnotRecord& row, uint32_t column);
// The first begin cp of an index (tables, lists) at or after cp; the
// document's total length when there is none.
int32_t NextIndexedCp(const DocRecord* doc, const class KLArrayCP* index, int32_t cp);
