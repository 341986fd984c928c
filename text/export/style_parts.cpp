#include "text/export/style_parts.h"

#include "foundation/kl_array_cp.h"
#include "text/model/doc_record.h"
#include "text/model/properties.h"
#include "text/model/styles.h"

#include <cstring>

PropsRecord StyleCharacterPart(DocRecord* doc, uint32_t styleIndex) {
    PropsRecord out = EmptyPropsRecord(kCharKind);
    StyleRecord style;
    if (GetStyleRecord(doc, styleIndex, &style) && style.charProp != kNoIndex &&
        PropsAtIndex(doc, style.charProp, &out) && out.kind == kCharKind) {
        return out;
    }
    out = EmptyPropsRecord(kCharKind);
    SetDefaultProperties(doc, kCharKind, &out);
    return out;
}

namespace {

PropsRecord KnotProps(DocRecord* doc, uint32_t propsIndex, uint32_t normalIndex, uint32_t kind) {
    PropsRecord out;
    if (propsIndex != kNoIndex && PropsAtIndex(doc, propsIndex, &out) && out.kind == kind) {
        return out;
    }
    if (normalIndex != kNoIndex && PropsAtIndex(doc, normalIndex, &out) && out.kind == kind) {
        return out;
    }
    out = EmptyPropsRecord(kind);
    SetDefaultProperties(doc, kind, &out);
    return out;
}

}  // namespace

PropsRecord TablePropsOf(DocRecord* doc, const KnotRecord& table) {
    return KnotProps(doc, table.entry.propsIndex, doc->normalTableProps, kTableKind);
}

PropsRecord ListPropsOf(DocRecord* doc, const KnotRecord& list) {
    return KnotProps(doc, list.entry.propsIndex, doc->normalListProps, kListKind);
}

KnotEntry KinkEntryAt(const DocRecord* doc, int32_t cp) {
    KnotEntry entry;
    std::memset(&entry, 0, sizeof entry);
    const int64_t index = doc->knots->indexOfCp(cp);
    if (index >= 0 && index < doc->knots->count() && doc->knots->cpAtIndex(index) == cp) {
        doc->knots->getEntry(&entry, index);
    }
    return entry;
}

int32_t NextIndexedCp(const DocRecord* doc, const KLArrayCP* index, int32_t cp) {
    if (!index) {
        return doc->totalLength;
    }
    const int32_t at = index->cpAfterCp(cp);
    return at == kNoCp ? doc->totalLength : at;
}
