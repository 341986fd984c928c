/*
 * Supplies the zeroed records that formatting is built from and the byte count by which interning
 * compares each kind.
 */
#include "text/model/property_records.h"

#include <cstring>

namespace {

// Indexed by kind, so the order must follow PropKind; the 0 holds the place of the unused kind 6.
constexpr uint32_t kPropSizes[kPropKindCount] = {sizeof(CharProps),
                                                 sizeof(ParaProps),
                                                 sizeof(ChapterProps),
                                                 sizeof(FrameProps),
                                                 sizeof(TableProps),
                                                 sizeof(ListProps),
                                                 0,
                                                 sizeof(BorderProps),
                                                 sizeof(DocProps)};

}  // namespace

uint32_t PropSize(uint32_t kind) {
    return kind < kPropKindCount ? kPropSizes[kind] : 0;
}

// Clears the whole union, as bytes left unset would make equal records compare as different.
PropsRecord EmptyPropsRecord(uint32_t kind) {
    PropsRecord record;
    std::memset(&record, 0, sizeof record);
    record.kind = kind;
    record.ownIndex = kNoIndex;
    return record;
}
