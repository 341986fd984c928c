/*
 * Lays out a document in a pane without a real view: the engine gets a fake view pointer, and
 * replaced global hooks answer for its size and count redraw requests. The hooks capture nothing,
 * so they read the static width, height and redraws. The constructor saves the old hooks and the
 * destructor puts them back, so lifetimes must not overlap.
 */
#include "tests/text/view/view_pane_support.h"

#include "foundation/collections/kl_array_cp.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/view/selection_core.h"

namespace view_testing {

// The address of a static int serves as the view's identity and must not be dereferenced.
LXDraftView* ViewPane::view() {
    static int fake = 0;
    return reinterpret_cast<LXDraftView*>(&fake);
}

ViewPane::ViewPane(text_testing::DocPtr document, double w, double h)
    : doc(std::move(document)), savedHooks_(g_draftViewHooks), savedAutoScroll_(g_autoScrollHook) {
    // A real view installs hooks of its own; this fake view takes none of them.
    g_draftViewHooks = DraftViewHooks{};
    g_autoScrollHook = nullptr;
    width = w;
    height = h;
    redraws = 0;
    g_draftViewHooks.bounds = [](const LXDraftView*) { return DraftViewRect{0, 0, width, height}; };
    g_draftViewHooks.setNeedsDisplay = [](LXDraftView*, const DraftViewRect&) { ++redraws; };
    g_draftViewHooks.boundsWidth = [](const LXDraftView*) { return width; };
    FreeAllPanes(doc.get());
    SetupPane(doc.get(), view());
    pane = CurrentPane(doc.get());
    pane->layoutInUse = 1;
    doc->viewService = &service_;
    doc->active = 1;
    doc->paperWidth = 600;
    doc->docProps.leftMargin = doc->docProps.rightMargin = 0;
    doc->docProps.ignoreMargins = 1;
    // Layout comes last because it needs the pane, the margins and the hooked width set above.
    layOut();
}

ViewPane::~ViewPane() {
    g_draftViewHooks = savedHooks_;
    g_autoScrollHook = savedAutoScroll_;
    // service_ is destroyed before doc, which is declared earlier, so the record must not keep its
    // address.
    doc->viewService = nullptr;
}

void ViewPane::layOut() {
    CalculateLines(doc.get(), pane, nullptr);
}

int64_t ViewPane::lineCount() const {
    return pane->lines->count();
}

int32_t ViewPane::lineCp(int64_t index) const {
    return pane->lines->cpAtIndex(index);
}

LineCacheEntry ViewPane::line(int64_t index) const {
    LineCacheEntry entry{};
    pane->lines->getEntry(&entry, index);
    return entry;
}

double ViewPane::midY(int64_t index) const {
    const LineCacheEntry e = line(index);
    return e.top + e.height / 2;
}

void ViewPane::select(int32_t s, int32_t e) {
    SelectCpsCore(doc.get(), s, e, false, false);
}

}  // namespace view_testing
