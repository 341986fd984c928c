#pragma once

#include "tests/text/layout/line_layout_support.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/pane_lines.h"
#include "text/model/pane_record.h"
#include "text/model/panes.h"
#include "text/view/keyboard_navigation.h"

#include <vector>

class LXDraftView;

namespace view_testing {

// A pane with a view of the given size at the origin, its lines laid out,
// recording the areas marked for redrawing. One at a time.
class ViewPane {
  public:
    explicit ViewPane(text_testing::DocPtr document, double width = 400, double height = 200);
    ~ViewPane();
    ViewPane(const ViewPane&) = delete;
    ViewPane& operator=(const ViewPane&) = delete;

    void layOut();
    int64_t lineCount() const;
    int32_t lineCp(int64_t index) const;
    LineCacheEntry line(int64_t index) const;
    // The middle of the line's height, x points into it.
    double midY(int64_t index) const;
    void select(int32_t start, int32_t end);
    int32_t start() const { return pane->selection.start; }
    int32_t end() const { return pane->selection.end; }
    static LXDraftView* view();

    text_testing::DocPtr doc;
    PaneRecord* pane = nullptr;
    static inline double width = 400;
    static inline double height = 200;
    static inline int redraws = 0;

  private:
    int service_ = 0;
    DraftViewHooks savedHooks_;
    AutoScrollHook savedAutoScroll_;
};

}  // namespace view_testing
