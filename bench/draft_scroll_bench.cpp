// Scrolling the help document in an 800 x 600 view: the view's lines laid
// out afresh, one line down, one page down and a jump to a position, each
// followed by laying out what the view then shows (what drawing does first).
#include "bench/benchmark_main.h"
#include "foundation/collections/kl_array_cp.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"
#include "text/model/package_reader.h"
#include "text/model/panes.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>

namespace {

// The size that the view hooks in Help() report, and so the area the lines are laid out for.
constexpr double kViewWidth = 800;
constexpr double kViewHeight = 600;

// Gives the pane a view pointer that is unique and not null without making a view. It is the
// address of a static int, so it may only be compared or passed on, never dereferenced; the hooks
// set in Help() ignore it for that reason.
LXDraftView* BenchView() {
    static int view = 0;
    return reinterpret_cast<LXDraftView*>(&view);
}

struct HelpPane {
    DocRecord* doc = nullptr;
    PaneRecord* pane = nullptr;
};

// Reads the help document on the first call and returns the same document and pane from then on.
// All benchmarks here share them, so the scroll position one leaves behind is where the next one
// finds the pane. A failed read ends the process, since nothing could be measured.
HelpPane& Help() {
    static HelpPane help = [] {
        HelpPane h;
        h.doc = NewLumovexDoc(kHelpDoc);
        std::optional<QString> reason;
        if (!ReadLumovexDocument(h.doc, QStringLiteral(PR_HELP_PACKAGE), &reason)) {
            std::fprintf(stderr, "help package not read: %s\n", qPrintable(reason.value_or(QString())));
            std::abort();
        }
        static int service = 0;
        h.doc->viewService = &service;
        // Both hooks have to report the same width, whichever view is asked about.
        g_draftViewHooks.bounds = [](const LXDraftView*) {
            return DraftViewRect{0, 0, kViewWidth, kViewHeight};
        };
        g_draftViewHooks.boundsWidth = [](const LXDraftView*) { return kViewWidth; };
        FreeAllPanes(h.doc);
        SetupPane(h.doc, BenchView());
        h.pane = CurrentPane(h.doc);
        h.pane->textInset = 8;
        return h;
    }();
    return help;
}

// Starts over from the top once the scroll reaches the last screen.
void ShowFromTopNearTheEnd(HelpPane& h) {
    // Positions count characters, not lines: with a total length of 50,000 the pane starts over
    // once its first visible position is past 45,000.
    if (h.pane->firstVisibleCp > h.doc->totalLength * 9 / 10) {
        TrashDraft(h.doc, h.pane, true);
        CalculateLines(h.doc, h.pane, nullptr);
    }
}

void BM_LayOutTheView(benchmark::State& state) {
    HelpPane& h = Help();
    TrashDraft(h.doc, h.pane, true);
    for (auto _ : state) {
        CalculateLines(h.doc, h.pane, nullptr);
    }
    // Counts the lines left by the last pass, which puts the time in relation to the amount laid
    // out.
    state.counters["lines"] = double(h.pane->lines->count());
}
BENCHMARK(BM_LayOutTheView)->Unit(benchmark::kMicrosecond);

// Scrolls down by one unit per pass, a line or a page. The lines are laid out before the loop so
// that the first scroll has some to start from. The return to the top happens inside the timed
// loop, so its cost is spread over the passes.
void ScrollBenchmark(benchmark::State& state, int32_t unit) {
    HelpPane& h = Help();
    TrashDraft(h.doc, h.pane, true);
    CalculateLines(h.doc, h.pane, nullptr);
    for (auto _ : state) {
        ScrollVertDraft(h.doc, h.pane, 1, unit);
        // Lays out again only when the scroll left no lines.
        if (h.pane->lines->count() == 0) {
            CalculateLines(h.doc, h.pane, nullptr);
        }
        ShowFromTopNearTheEnd(h);
    }
}

void BM_LineDown(benchmark::State& state) {
    ScrollBenchmark(state, kScrollByLine);
}
BENCHMARK(BM_LineDown)->Unit(benchmark::kMicrosecond);

void BM_PageDown(benchmark::State& state) {
    ScrollBenchmark(state, kScrollByPage);
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

// Starts from wherever the pane stands. At position 0 there is no page above, so the pane first
// jumps to the middle of the text; that jump is timed with the pass it falls in.
void BM_PageUp(benchmark::State& state) {
    HelpPane& h = Help();
    for (auto _ : state) {
        if (h.pane->firstVisibleCp == 0) {
            ScrollVertDraft(h.doc, h.pane, h.doc->totalLength / 2, kScrollToCp);
        }
        ScrollVertDraft(h.doc, h.pane, -1, kScrollByPage);
        CalculateLines(h.doc, h.pane, nullptr);
    }
}
BENCHMARK(BM_PageUp)->Unit(benchmark::kMicrosecond);

void BM_JumpToAPosition(benchmark::State& state) {
    HelpPane& h = Help();
    // Two targets taken in turn, so that every pass really moves: a length of 60,000 gives 30,000,
    // then 20,000, then 30,000 again.
    int32_t targets[] = {h.doc->totalLength / 2, h.doc->totalLength / 3};
    int i = 0;
    for (auto _ : state) {
        ScrollVertDraft(h.doc, h.pane, targets[i++ % 2], kScrollToCp);
        CalculateLines(h.doc, h.pane, nullptr);
    }
}
BENCHMARK(BM_JumpToAPosition)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
