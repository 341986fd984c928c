// Selecting in the generated text-engine package (200 chapters of 50
// paragraphs, about 1 MB of text) in an 800 x 600 view: one drag step of a
// mouse selection, a double-click word selection, Down and Shift+Down
// (inside the view and where they scroll it), and
// Shift+End from the top, which must not lay out more than the view shows
// (the lines it laid out are reported).
#include "bench/benchmark_main.h"
#include "bench/generated_text_document.h"
#include "foundation/collections/kl_array_cp.h"
#include "text/draw/point_location.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/view/keyboard_navigation.h"
#include "text/view/mouse_selection.h"
#include "text/view/selection_core.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

constexpr double kViewWidth = 800;
constexpr double kViewHeight = 600;

int64_t g_linesLaidOut = 0;

LXDraftView* BenchView() {
    static int view = 0;
    return reinterpret_cast<LXDraftView*>(&view);
}

struct ShownPane {
    DocRecord* doc = nullptr;
    PaneRecord* pane = nullptr;
};

ShownPane& Shown() {
    static ShownPane shown = [] {
        ShownPane s;
        s.doc = generated_text::ReadGenerated();
        static int service = 0;
        s.doc->viewService = &service;
        s.doc->active = 1;
        s.doc->docProps.ignoreMargins = 1;
        g_draftViewHooks.bounds = [](const LXDraftView*) {
            return DraftViewRect{0, 0, kViewWidth, kViewHeight};
        };
        // The view moves what it shows, as a shown view does, so that a line
        // scroll lays out only the line it uncovers.
        g_draftViewHooks.scrollContent = [](LXDraftView*, double) { return true; };
        g_draftViewHooks.boundsWidth = [](const LXDraftView*) { return kViewWidth; };
        g_draftLineObserver = [](const PaneRecord*, int32_t) { ++g_linesLaidOut; };
        FreeAllPanes(s.doc);
        SetupPane(s.doc, BenchView());
        s.pane = CurrentPane(s.doc);
        s.pane->textInset = 8;
        s.pane->layoutInUse = 1;
        return s;
    }();
    return shown;
}

// The view shows the text from the middle of the document.
void ShowMiddle(ShownPane& s) {
    TrashDraft(s.doc, s.pane, true);
    s.pane->firstVisibleCp = DraftLineStart(s.doc, s.pane, s.doc->totalLength / 2, kLineStartOfCp);
    CalculateLines(s.doc, s.pane, nullptr);
}

// A point in the middle of a line of the view.
QPointF PointOnLine(ShownPane& s, int64_t line, double fraction) {
    LineCacheEntry entry;
    s.pane->lines->getEntry(&entry, line);
    return QPointF(entry.x + entry.width * fraction * 0.5, entry.top + entry.height / 2);
}

void BM_DragStep(benchmark::State& state) {
    ShownPane& s = Shown();
    ShowMiddle(s);
    const QPointF click = PointOnLine(s, 2, 0.5);
    const QPointF a = PointOnLine(s, 8, 0.3);
    const QPointF b = PointOnLine(s, 12, 0.7);
    StartMouseSelection(s.doc, click.x(), click.y(), kPlainClick, 0);
    bool toA = true;
    for (auto _ : state) {
        const QPointF p = toA ? a : b;
        ContinueTextSelectionTracking(s.doc, p.x(), p.y());
        toA = !toA;
    }
    EndMouseSelection(s.doc);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

void BM_DoubleClickWord(benchmark::State& state) {
    ShownPane& s = Shown();
    ShowMiddle(s);
    const QPointF point = PointOnLine(s, 5, 0.4);
    for (auto _ : state) {
        StartMouseSelection(s.doc, point.x(), point.y(), kDoubleClick, 0);
        EndMouseSelection(s.doc);
    }
}
BENCHMARK(BM_DoubleClickWord)->Unit(benchmark::kMicrosecond);

// state.range(0): the modifiers (0 Down, 64 Shift+Down); state.range(1):
// the lines moved before starting again from the top line, 20 inside the
// view, 2000 mostly at its bottom, where every Down scrolls by a line.
void BM_Down(benchmark::State& state) {
    ShownPane& s = Shown();
    ShowMiddle(s);
    const uint32_t modifiers = uint32_t(state.range(0));
    const int64_t span = state.range(1);
    const int32_t start = s.pane->lines->cpAtIndex(0);
    SelectCpsCore(s.doc, start, start, false, false);
    int64_t moves = 0;
    for (auto _ : state) {
        if (++moves == span) {
            state.PauseTiming();
            ShowMiddle(s);
            SelectCpsCore(s.doc, start, start, false, false);
            moves = 0;
            state.ResumeTiming();
        }
        SelectKeyDraft(s.doc, kKeyDown, modifiers, false);
    }
}
BENCHMARK(BM_Down)
    ->Args({0, 20})
    ->Args({kModShift, 20})
    ->Args({0, 2000})
    ->Args({kModShift, 2000})
    ->Unit(benchmark::kMicrosecond);

void BM_ShiftEnd(benchmark::State& state) {
    ShownPane& s = Shown();
    int64_t laidOut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrashDraft(s.doc, s.pane, true);
        CalculateLines(s.doc, s.pane, nullptr);
        SelectCpsCore(s.doc, s.pane->lines->cpAtIndex(0), s.pane->lines->cpAtIndex(0), false, false);
        g_linesLaidOut = 0;
        state.ResumeTiming();
        SelectKeyDraft(s.doc, kKeyEnd, kModShift, false);
        laidOut = g_linesLaidOut;
    }
    state.counters["lines_laid_out"] = double(laidOut);
    state.counters["selected_cps"] = double(s.pane->selection.end - s.pane->selection.start);
}
BENCHMARK(BM_ShiftEnd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
