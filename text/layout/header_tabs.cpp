/*
 * Gives a paragraph a centre tab and a right tab worked out from the text width; a list whose last
 * tab already lies past those places stays as it is.
 */
#include "text/layout/header_tabs.h"

#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"

uint32_t AddHeaderTabs(DocRecord* doc, PaneRecord* pane, ParaProps* para) {
    const DocProps& props = doc->docProps;
    int32_t width = int32_t(doc->paperWidth) * 12700 - props.leftMargin - props.rightMargin;
    if (props.mirrorMargins) {
        width -= props.gutter;
    }
    if (props.ignoreMargins && !(pane && pane->drawAllLines)) {
        width = DraftWidth(doc, pane);
    }
    if (para->tabCount >= kMaxTabs) {
        return para->tabs[kMaxTabs - 1];
    }
    // No paper width, or a pane without a view: no room for header tabs.
    if (width <= 0) {
        return uint32_t(width);
    }
    const auto lastPosition = [para] {
        return para->tabCount ? int64_t(para->tabs[para->tabCount - 1] & kTabPositionMask) : int64_t(-1);
    };
    // Midway between the indents: left 100, right 200 and width 1000 give (100 + 1000 - 200) / 2 =
    // 450.
    const int32_t centre = (para->leftIndent + width - para->rightIndent) / 2;
    if (para->tabCount == 0 || lastPosition() < centre) {
        para->tabs[para->tabCount++] = MakeTabStop(centre, 1, 0);
    }
    const int32_t right = width - para->rightIndent;
    // lastPosition() reads the list afresh, so it sees a centre tab just added, and the tabs stay
    // in ascending order.
    if (para->tabCount < kMaxTabs && lastPosition() < right) {
        para->tabs[para->tabCount++] = MakeTabStop(right, 2, 0);
    }
    return uint32_t(width);
}
