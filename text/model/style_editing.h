#pragma once

#include "text/model/doc_range.h"
#include "text/model/doc_record.h"

#include <cstdint>

class KLArray;

// Changing styles and carrying the change into the text: applying a
// paragraph or built-in style to a range, updating a style (and every style
// based on it), re-deriving the runs that use it, and copying and importing
// styles between documents. Base chains are followed at most as deep as the
// document has styles, so a chain that comes back on itself ends.

// Gives each paragraph of the range the style (a reference of 5000 or more
// means Normal), keeping what each paragraph changed relative to its old
// style. False at the first failure.
bool ApplyParaStyle(const DocRange* range, uint32_t styleRef);
// Forces the built-in style's properties over the range: nonzero on
// success, 0 when memory runs out, kNoIndex when the style cannot be found
// or made.
uint32_t ForceRangeToStyleId(DocRange* range, uint32_t styleId);
// Replaces style styleIndex by newRecord with the new properties and carries
// the change into the styles based on it and into the text.
bool UpdateStyle(DocRecord* doc, uint32_t styleIndex, uint32_t kind, StyleRecord newRecord,
                 const StyleRecord& oldRecord, PropsRecord* newProps, PropsRecord* newCharProps);
// Re-derives the runs, paragraphs, tables or lists of the style after its
// record changed from oldRecord (oldPropIndex: its former record for the
// kinds that are not paragraphs).
bool RemapStyle(DocRecord* doc, uint32_t styleIndex, uint32_t kind, const StyleRecord& oldRecord,
                uint32_t oldPropIndex);
// Makes the style props names exist in dest (copying it and its base from
// source) and rewrites props' style to dest's index; changed is set when a
// style was made.
bool CopyStyle(DocRecord* dest, DocRecord* source, PropsRecord* props, bool* changed);
// Imports source style sourceIndex into dest; map holds one dest index per
// source style (kNoIndex not yet imported). The dest index, or kNoIndex.
uint32_t ImportStyle(DocRecord* dest, DocRecord* source, uint32_t sourceIndex, KLArray* map);
// The record derived expresses relative to oldBase, re-expressed relative
// to newBase; its own style field is kept.
PropsRecord RebaseProps(DocRecord* doc, int32_t cp, const PropsRecord& derived, const PropsRecord& oldBase,
                        const PropsRecord& newBase);
