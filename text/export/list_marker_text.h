#pragma once

#include "text/model/property_records.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

struct DocRecord;
struct PaneRecord;

// The text of a list paragraph's marker ("•", "2.", "1.2.3."), for writers
// that spell markers out. A paragraph outside a list, without a list style,
// or whose list shows checkboxes or pictures has none.

// The nine markers with level 1's default (a number and ".") and each
// undefined later level taking the one before.
std::array<ListMarker, 9> CompletedListMarkers(const ListProps& list);

std::optional<QString> ListMarkerTextAt(DocRecord* doc, PaneRecord* pane, int32_t paraStart,
                                        const ParaProps& para);

// The list level (0-8) of a paragraph style; -1 for a style that is not a
// list style.
int ListLevelOfStyle(const DocRecord* doc, uint32_t styleIndex);
