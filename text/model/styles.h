#pragma once

#include "text/model/doc_record.h"

#include <QString>

#include <cstdint>
#include <optional>

// Named styles: the style table (style index -> StyleRecord and name), the
// sorted style list for menus, the built-in styles and their definitions.
//
// Style references: below 4000 a style index; 4000-4999 a built-in style id
// + 4000; 5000 and up the document's normal properties of kind ref - 5000.

inline constexpr uint32_t kMaxStyles = 4000;
inline constexpr uint32_t kBuiltinStyleRef = 4000;
inline constexpr uint32_t kNormalPropsRef = 5000;
inline constexpr uint32_t kBuiltinStyleCount = 35;
inline constexpr uint32_t kLinkStyleId = 6;

// The name of a built-in style id; "" past the table.
QString BuiltinStyleName(uint32_t styleId);

// A copy of the style entry; false past the table.
bool GetStyleRecord(const DocRecord* doc, uint32_t styleIndex, StyleRecord* out,
                    std::optional<QString>* name = nullptr);

// The style index of a built-in id (0 gives 0 at once), creating the style
// when asked; kNoIndex when there is none.
uint32_t StyleIndexForStyleId(DocRecord* doc, uint32_t styleId, bool create);
// The definition of a built-in style: its record and its own and character
// properties.
void GetBuiltinStyleDef(DocRecord* doc, uint32_t kind, uint32_t styleId, StyleRecord* outRecord,
                        PropsRecord* outProps, PropsRecord* outCharProps);
// A new style; kNoIndex on failure (4000 styles, memory).
uint32_t CreateStyle(DocRecord* doc, const QString& name, uint32_t bin, uint32_t baseRef, uint32_t nextRef,
                     PropsRecord* props, PropsRecord* charProps);
// Interns a paragraph style's two records into it: 0 on failure, 23 when
// neither index changed, 1 otherwise.
uint32_t SetParaStyle(DocRecord* doc, StyleRecord* record, PropsRecord* paraProps, PropsRecord* charProps);
// Rebuilds the sorted style list.
bool RebuildStyleList(DocRecord* doc);
// Adds 5000, 5001, 5002, 5004 and 5005 to the style list.
bool SetNormalStyleIndexes(DocRecord* doc);

// The record a style atom puts in place: the style's own record (for a
// character style 0, the character part of the paragraph style at cp, of
// Normal for a negative cp; for tables and lists 0 means the normal
// properties). False when the style has none.
bool PropsOfStyle(DocRecord* doc, uint32_t kind, uint32_t styleIndex, int32_t cp, PropsRecord* out);
