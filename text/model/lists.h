#pragma once

#include "text/model/doc_range.h"
#include "text/model/property_records.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

struct DocRecord;
struct KnotRecord;
struct PaneRecord;
class KLArrayCP;

// Lists: range knots around whole paragraphs whose ListProps carry up to
// nine marker levels; a paragraph's level is its style, "list 1" to
// "list 9". The numbering of each list is cached per paragraph.

inline constexpr uint32_t kFirstListStyleId = 21;
inline constexpr uint32_t kLastListStyleId = 29;

// Makes a list of the current pane's selection, or gives the list the
// selection is in the new properties. Refusals show the alert when asked and
// change nothing.
void InsertList(DocRecord* doc, PropsRecord* listProps, bool flag, bool applyListStyle, bool showAlerts);
// Removes the list around the selection start; its paragraphs become
// Normal. False when the selection start lies in no list.
bool DeleteList(DocRecord* doc);
// Moves list paragraphs from *position one level deeper or shallower, nested
// items with their parent (stopLevel 255 at the outermost call).
void ChangeIndent(DocRecord* doc, int32_t* position, int32_t limit, int32_t selectionEnd, bool deeper,
                  uint32_t stopLevel);
// A numbering cache changed: markers are counted afresh.
void ListNumberingChanged();
// Marks the numbering of every list the range touches stale.
void InvalListCache(const DocRange* range);
// The nine markers with level 1's default (a number and ".") and each
// undefined later level taking the one before.
std::array<ListMarker, 9> CompletedListMarkers(const ListProps& props);
// The list knot around cp and, when asked, its ListProps; false outside
// lists.
bool FetchList(DocRecord* doc, int32_t cp, KnotRecord* knot, ListProps* listProps);
// The marker text of the paragraph at paragraphCp (level 0-8) in the list
// beginning at listBeginCp; nullopt when it has no text marker.
std::optional<QString> ListEntryMarker(DocRecord* doc, PaneRecord* pane, KLArrayCP* cache,
                                       int32_t paragraphCp, int32_t listBeginCp, uint32_t level,
                                       const ListProps& listProps);
// The list level (1-9) of a paragraph style, 0 for other styles.
uint32_t ListLevelOfStyle(DocRecord* doc, uint32_t styleIndex);
