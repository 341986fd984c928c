// The help view painting an 800 x 600 view, in an offscreen window, of the shipped help document and
// of a generated 2 MB document: a repaint with the lines kept, one after the
// layout was discarded, and a line down, a page down, a jump to the middle
// and a zoom change, each with the repaint that follows.
#include "bench/benchmark_main.h"
#include "bench/generated_text_document.h"
#include "foundation/collections/kl_array_cp.h"
#include "help/help_document_loading.h"
#include "help/help_view.h"
#include "text/layout/continuous_layout.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/view/draft_scroll_view.h"
#include "text/view/lx_document.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
// About 2 MB of UTF-16 text.
constexpr int kGeneratedChapters = 400;

struct ShownHelp {
    std::unique_ptr<LXDocument> document;
    std::unique_ptr<LXDraftScrollView> scroll;
    KLLumovexHelpView* view = nullptr;
    PaneRecord* pane = nullptr;
    int service = 0;

    DocRecord* doc() const { return document->lumovexDoc(); }
    // The whole view painted into the window.
    void repaint() { view->repaint(); }
    // What the last step left to paint, painted as the event loop does.
    void paintPending() { QCoreApplication::processEvents(); }
};

std::unique_ptr<ShownHelp> Show(const QString& path) {
    auto shown = std::make_unique<ShownHelp>();
    shown->document = LXDocument::create();
    if (!ReadHelpDocument(*shown->document, path, &shown->service)) {
        std::fprintf(stderr, "not read: %s\n", qPrintable(path));
        std::abort();
    }
    const float topOffset = 6.0f;
    std::memcpy(&g_lumovexConfig.bytes[28], &topOffset, sizeof topOffset);
    shown->scroll = std::make_unique<LXDraftScrollView>();
    shown->scroll->setup(false);
    shown->view = new KLLumovexHelpView;
    shown->scroll->setDocumentView(shown->view);
    shown->scroll->setDocument(shown->document.get());
    shown->view->setDocument(shown->document.get());
    DocRecord* doc = shown->doc();
    FreeAllPanes(doc);
    SetupPane(doc, shown->view);
    shown->pane = CurrentPane(doc);
    shown->pane->textInset = 8;
    shown->pane->layoutInUse = 1;
    shown->scroll->resize(kViewWidth + LXDraftScrollView::scrollerWidth(), kViewHeight);
    shown->scroll->show();
    QCoreApplication::processEvents();
    shown->repaint();
    return shown;
}

// Both made at first use and gone before the application.
std::unique_ptr<ShownHelp> g_shown[2];

ShownHelp& Shown(int which) {
    if (!g_shown[which]) {
        static QTemporaryDir folder;
        g_shown[which] =
            Show(which == 0 ? QStringLiteral(PR_HELP_PACKAGE)
                            : generated_text::WriteGeneratedPackage(folder.path(), kGeneratedChapters));
    }
    return *g_shown[which];
}

void Name(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "help" : "generated 2 MB");
}

// Starts over from the top once the scroll reaches the last screens.
void FromTopNearTheEnd(ShownHelp& s) {
    if (s.pane->firstVisibleCp > s.doc()->totalLength * 9 / 10) {
        TrashDraft(s.doc(), s.pane, true);
        s.repaint();
    }
}

void BM_RepaintWarm(benchmark::State& state) {
    ShownHelp& s = Shown(int(state.range(0)));
    s.repaint();
    for (auto _ : state) {
        s.repaint();
    }
    state.counters["lines"] = double(s.pane->lines->count());
    Name(state);
}
BENCHMARK(BM_RepaintWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterDiscarding(benchmark::State& state) {
    ShownHelp& s = Shown(int(state.range(0)));
    for (auto _ : state) {
        TrashDraft(s.doc(), s.pane, false);
        s.repaint();
    }
    Name(state);
}
BENCHMARK(BM_RepaintAfterDiscarding)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ScrollAndRepaint(benchmark::State& state, int32_t unit) {
    ShownHelp& s = Shown(int(state.range(0)));
    TrashDraft(s.doc(), s.pane, true);
    s.repaint();
    for (auto _ : state) {
        s.document->scrollDraft(s.view, 1, unit, true);
        s.paintPending();
        FromTopNearTheEnd(s);
    }
    Name(state);
}

void BM_LineDownAndRepaint(benchmark::State& state) {
    ScrollAndRepaint(state, kScrollByLine);
}
BENCHMARK(BM_LineDownAndRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PageDownAndRepaint(benchmark::State& state) {
    ScrollAndRepaint(state, kScrollByPage);
}
BENCHMARK(BM_PageDownAndRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JumpToTheMiddleAndRepaint(benchmark::State& state) {
    ShownHelp& s = Shown(int(state.range(0)));
    const int32_t targets[] = {s.doc()->totalLength / 2, s.doc()->totalLength / 3};
    int i = 0;
    for (auto _ : state) {
        s.document->scrollDraft(s.view, targets[i++ % 2], kScrollToCp, true);
        s.paintPending();
    }
    Name(state);
}
BENCHMARK(BM_JumpToTheMiddleAndRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ZoomChangeAndRepaint(benchmark::State& state) {
    ShownHelp& s = Shown(int(state.range(0)));
    s.document->scrollDraft(s.view, s.doc()->totalLength / 2, kScrollToCp, true);
    const double zooms[] = {1.5, 1.0};
    int i = 0;
    for (auto _ : state) {
        s.view->setZoomValue(zooms[i++ % 2]);
        s.paintPending();
    }
    Name(state);
}
BENCHMARK(BM_ZoomChangeAndRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks<QApplication>(argc, argv, {}, [] {
        g_shown[0].reset();
        g_shown[1].reset();
    });
}
