/*
 * Formats a document's lines one after another through a single line context and paints each,
 * handing the context's run array back after the loop.
 */
#include "tests/text/draw/line_drawing_support.h"

#include "text/draw/formatted_line_drawing.h"
#include "text/model/panes.h"

namespace draw_testing {

std::vector<DrawnLine> DrawLines(DocRecord* doc, int32_t cp, double x, double top, double width, int maxLines,
                                 Kolor background) {
    std::vector<DrawnLine> lines;
    FormatLineContext context;
    if (!InitFormatLine(doc, CurrentPane(doc), &context, kKeepRuns)) {
        return lines;
    }
    // One point is 12700 EMU, so a width of 100 becomes 1270000; any fraction is cut off.
    const int32_t widthEmu = int32_t(width * 12700);
    while (cp < doc->totalLength && int(lines.size()) < maxLines) {
        FormatLine(cp, widthEmu, &context);
        // cp is taken from endCp, so without this a line that consumed nothing would repeat.
        if (context.endCp <= cp) {
            break;
        }
        const QRectF rect(x, top, width, context.height);
        DrawFormattedLine(&context, background, nullptr, 0, rect, QRectF());
        lines.push_back(DrawnLine{cp, context.endCp, context.lineKind, rect});
        top += context.height;
        cp = context.endCp;
    }
    ReleaseRunArray(&context);
    return lines;
}

}  // namespace draw_testing
