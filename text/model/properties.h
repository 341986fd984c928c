#pragma once

#include "text/model/doc_range.h"
#include "text/model/property_records.h"

#include <QString>

#include <cstdint>

struct DocRecord;
struct PaneRecord;

// The look-ups that answer a document's formatting by position, interning of
// property records, and the default and base records. Positions outside the
// text are clamped to it.

// --- Records of a kind

// Zero but for the few non-zero base values of the kind (colours, margins).
void SetBaseProperties(uint32_t kind, PropsRecord* out);
// The document's defaults: Normal's character or paragraph record, the normal
// chapter, table or list record, the base record (7, 255) or the document
// defaults (8). Kinds 3 and 6 leave the record untouched.
void SetDefaultProperties(DocRecord* doc, uint32_t kind, PropsRecord* out);
// The chapter and table records a new document starts with as its normal
// ones.
PropsRecord DefaultChapterProps();
PropsRecord DefaultTableProps();
// Appends the document's normal list record (copied from g_prefDoc for a
// shown or object document, else built) and stores its index.
bool SetNormalListProps(DocRecord* doc);
// A border of kind 0 is reset to the empty border (the back colour stays).
void SanitizeBorder(PropsRecord* record);

// The index of an equal record in the property table, appending it when
// there is none; kNoIndex when the table cannot grow.
uint32_t IndexForProperties(DocRecord* doc, PropsRecord* record);
// A copy of the table's record; an index past the table gives a zeroed
// record of kind 255 and false.
bool PropsAtIndex(const DocRecord* doc, uint32_t index, PropsRecord* out);

// --- Look-ups by position

// The character run holding cp and its record. A run whose index is of
// another kind, or lies past the table, reads as Normal's character record.
void FetchCharProps(DocRecord* doc, int32_t cp, DocRange* outRange, PropsRecord* out);
// The properties for the current pane's selection.
void FetchCharPropsFromSelection(DocRecord* doc, CharProps* out);
// The paragraph around cp as the pane (null: the current pane) shows it.
void FetchParaProps(DocRecord* doc, PaneRecord* pane, int32_t cp, DocRange* outRange, PropsRecord* out);
// The chapter around cp and its record.
void FetchChapterProps(DocRecord* doc, int32_t cp, DocRange* outRange, PropsRecord* out);
// The name of chapter n; "" when there is no such chapter.
QString ChapterName(DocRecord* doc, uint32_t chapter);

// --- Helpers of layout and styles

// A font size (points) moved by size steps, clamped to 4..2000.
int32_t StepOffsetFontSize(int32_t size, int32_t steps);
// The default font and size for a new style.
void SetDefaultFont(DocRecord* doc, CharProps* out);

// The font a help view shows, for SetDefaultFont: filled by the help viewer;
// false when the pane shows no help view.
using HelpViewFontHook = bool (*)(const PaneRecord* pane, uint16_t* font, int16_t* quarterPoints);
extern HelpViewFontHook g_helpViewFont;
