/*
 * Puts a document into a visible scroll view and reads back the line cache of its pane, so that
 * tests can compare line positions, painted pixels and the lines the layout formatted. The
 * constructor sets the global g_draftLineObserver, which appends each reported cp to one static
 * list. showFrom empties the line cache and that list together, so a paint after it shows which
 * lines had to be formatted. The destructor clears the observer, so instances must not overlap.
 */
#include "tests/text/view/shown_document.h"

#include "foundation/collections/kl_array_cp.h"
#include "tests/text/layout/line_layout_support.h"
#include "text/layout/continuous_layout.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>

namespace view_testing {

namespace {

LineCacheEntry EntryOf(const PaneRecord* pane, int64_t i) {
    LineCacheEntry e;
    pane->lines->getEntry(&e, i);
    return e;
}

}  // namespace

std::vector<int32_t>& ShownDocument::laidOut() {
    static std::vector<int32_t> cps;
    return cps;
}

ShownDocument::ShownDocument(text_testing::DocPtr record, QSize size, bool withHorizontal)
    : document(LXDocument::create()) {
    document->adoptRecord(record.release());
    DocRecord* d = doc();
    d->viewService = &service_;
    d->docProps.ignoreMargins = 1;
    scroll.setup(withHorizontal);
    view = new LXDraftView;
    scroll.setDocumentView(view);
    scroll.setDocument(document.get());
    view->setDocument(document.get());
    FreeAllPanes(d);
    SetupPane(d, view);
    pane = CurrentPane(d);
    pane->layoutInUse = 1;
    pane->textInset = 8;
    scroll.resize(size);
    scroll.show();
    // The first show runs before the observer is set, so its lines are not recorded.
    QCoreApplication::processEvents();
    g_draftLineObserver = [](const PaneRecord*, int32_t cp) { laidOut().push_back(cp); };
    // The list is static and can still hold cps from an earlier instance.
    laidOut().clear();
}

ShownDocument::~ShownDocument() {
    g_draftLineObserver = nullptr;
}

int64_t ShownDocument::count() const {
    return pane->lines->count();
}

int32_t ShownDocument::key(int64_t i) const {
    return pane->lines->cpAtIndex(i);
}

double ShownDocument::top(int64_t i) const {
    return EntryOf(pane, i).top;
}

double ShownDocument::bottom(int64_t i) const {
    const LineCacheEntry e = EntryOf(pane, i);
    return e.top + e.height;
}

void ShownDocument::pushLimits() {
    const PaneSpan range = document->paneRange(view);
    scroll.setScrollPosition(scroll.currentPosition(true), range.length - 1, document->draftHeight(view),
                             true);
}

void ShownDocument::showFrom(int32_t cp) {
    DocRange range;
    GetPaneRange(doc(), pane, &range);
    pane->firstVisibleCp = cp;
    pane->partialOffset = 0;
    pane->lines->setCount(0, range.end);
    laidOut().clear();
}

QImage ShownDocument::paint() {
    return view->grab().toImage();
}

// With nothing laid out this gives INT32_MAX, so a check that no line before some cp was formatted
// also passes.
int32_t ShownDocument::lowestLaidOut() const {
    const std::vector<int32_t>& cps = laidOut();
    return cps.empty() ? INT32_MAX : *std::min_element(cps.begin(), cps.end());
}

text_testing::DocPtr ParagraphsDocument(int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        // Two base-36 digits keep every paragraph 8 cps long.
        text += QStringLiteral("Para %1\n").arg(i, 2, 36, QLatin1Char('0'));
    }
    return layout_testing::MakeDocument(text, {});
}

// "Para ", two digits and the newline make 8 cps, so paragraph 3 starts at kBase + 24. This holds
// up to i = 1295 ("zz"); 1296 would need a third digit.
int32_t ParaCp(int i) {
    return layout_testing::kBase + 8 * i;
}

QSize ViewOfLines(double lines) {
    return QSize(400, int(std::ceil(lines * layout_testing::LineHeight())));
}

// toX is exclusive and the columns are clamped to the image, but y must be a valid row.
bool RowInked(const QImage& image, int y, int fromX, int toX) {
    for (int x = std::max(fromX, 0); x < std::min(toX, image.width()); ++x) {
        if (qGray(image.pixel(x, y)) < 160) {
            return true;
        }
    }
    return false;
}

}  // namespace view_testing
