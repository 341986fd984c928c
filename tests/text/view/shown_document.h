#pragma once

#include "tests/text/support/mini_document.h"
#include "text/view/draft_scroll_view.h"
#include "text/view/draft_view.h"
#include "text/view/lx_document.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

struct PaneRecord;

namespace view_testing {

// A document shown in a text view inside the engine's scroll view, as a help
// window sets it up: one pane for the view, inset 8, lines broken at the
// view's width. The scroll limits are pushed the way the help view does.
class ShownDocument {
  public:
    ShownDocument(text_testing::DocPtr record, QSize size, bool withHorizontal = false);
    ~ShownDocument();

    DocRecord* doc() const { return document->lumovexDoc(); }
    int64_t count() const;
    int32_t key(int64_t i) const;
    double top(int64_t i) const;
    double bottom(int64_t i) const;
    void pushLimits();
    // Shows the text from cp with nothing laid out yet.
    void showFrom(int32_t cp);
    // The view painted into an image of its size.
    QImage paint();

    std::unique_ptr<LXDocument> document;
    LXDraftScrollView scroll;
    LXDraftView* view = nullptr;  // owned by the scroll view
    PaneRecord* pane = nullptr;
    // Start cps of every line the layout formatted since the last clear.
    static std::vector<int32_t>& laidOut();
    int32_t lowestLaidOut() const;

  private:
    int service_ = 0;
};

// Paragraphs "Para NN\n" of one short line each, after the made
// document's chapter; ParaCp is where paragraph i starts.
text_testing::DocPtr ParagraphsDocument(int count);
int32_t ParaCp(int i);
// A view size that holds that many lines of the test font, 400 wide.
QSize ViewOfLines(double lines);

// Whether the row holds a pixel darker than light grey in the columns.
bool RowInked(const QImage& image, int y, int fromX, int toX);

}  // namespace view_testing
