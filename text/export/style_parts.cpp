/*
 * Look-ups that turn a paragraph style, a row's cell or a position into one value, each with a
 * fallback result in place of an error.
 */
#include "text/export/style_parts.h"

#include "foundation/collections/kl_array_cp.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/properties.h"
#include "text/model/styles.h"

PropsRecord StyleCharacterPart(DocRecord* doc, uint32_t styleIndex) {
    PropsRecord out = EmptyPropsRecord(kCharKind);
    StyleRecord style;
    if (GetStyleRecord(doc, styleIndex, &style) && style.charProp != kNoIndex &&
        PropsAtIndex(doc, style.charProp, &out) && out.kind == kCharKind) {
        return out;
    }
    // The failed look-up may have left another kind's data in out, so it starts afresh.
    out = EmptyPropsRecord(kCharKind);
    SetDefaultProperties(doc, kCharKind, &out);
    return out;
}

Kolor CellKolor(DocRecord* doc, const KnotRecord& row, uint32_t column) {
    // A row of n cells has n + 1 kinks: with kinkCount 4, columns 0 to 2 pass.
    if (column + 1 >= row.kinkCount) {
        return kNoKolor;
    }
    const KnotEntry* entry = KinkEntryAt(doc, row.kinkCps[column + 1]);
    return entry ? entry->value : kNoKolor;
}

int32_t NextIndexedCp(const DocRecord* doc, const KLArrayCP* index, int32_t cp) {
    if (!index) {
        return doc->totalLength;
    }
    const int32_t at = index->cpAfterCp(cp);
    return at == kNoCp ? doc->totalLength : at;
}
