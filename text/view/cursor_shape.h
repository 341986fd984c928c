#pragma once

#include <Qt>

#include <cstdint>

struct CpLocator;
struct DocRecord;
struct PaneRecord;

// The mouse cursor over a point of a pane's view: the I-beam over text and
// below it, the pointing hand over links and link variables, the arrow in
// the margins and over checkboxes, pictures and tags, the resize cursor on
// a table's column edge. The locator (may be null) receives the location.
Qt::CursorShape CursorShapeAt(DocRecord* doc, PaneRecord* pane, double x, double y, bool locked,
                              CpLocator* locator);
