#pragma once

#include "text/layout/line_layout.h"
#include "text/model/doc_record.h"

#include <QRectF>

#include <vector>

namespace draw_testing {

// One line as a test laid it out and drew it.
struct DrawnLine {
    int32_t startCp;
    int32_t endCp;
    uint32_t kind;
    QRectF rect;
};

// Lays out the current pane's lines from cp, one under the other from the
// top at x, each drawn with DrawFormattedLine into the current painter
// (none: laid out only), until the text ends, a line does not move forward
// or maxLines is reached.
std::vector<DrawnLine> DrawLines(DocRecord* doc, int32_t cp, double x, double top, double width,
                                 int maxLines = 100000, Kolor background = kNoKolor);

}  // namespace draw_testing
