// The help window on the shipped help document: opening it (load, prepare,
// first paint; under 300 ms), switching topic and going back (under 16 ms
// each), a search hit in another topic shown (under 30 ms) and copying a
// topic as text (under 10 ms).
#include "bench/benchmark_main.h"
#include "help/help_window_controller.h"
#include "help/install_help_viewer.h"
#include "platform/base/platform_types.h"
#include "text/model/find_state.h"
#include "text/view/lx_document.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

#include <cstdio>
#include <cstdlib>

namespace {

// The deferred calls and the one paint they ask for.
void Paint(KLLumovexHelpWC*) {
    QCoreApplication::processEvents();
}

void Close(KLLumovexHelpWC* help) {
    help->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

KLLumovexHelpWC* Open(int64_t topic) {
    KLLumovexHelpWC::displayHelp(topic);
    KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
    if (!help) {
        std::fprintf(stderr, "the help window did not open\n");
        std::abort();
    }
    Paint(help);
    return help;
}

void BM_OpenTheHelpWindow(benchmark::State& state) {
    for (auto _ : state) {
        KLLumovexHelpWC* help = Open(0);
        state.PauseTiming();
        Close(help);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTheHelpWindow)->Unit(benchmark::kMillisecond);

void BM_SwitchTopic(benchmark::State& state) {
    KLLumovexHelpWC* help = Open(0);
    int64_t topic = 0;
    for (auto _ : state) {
        topic = topic == 14 ? 3 : 14;
        help->jumpToTopic(topic, kNotFound, true);
        Paint(help);
    }
    Close(help);
}
BENCHMARK(BM_SwitchTopic)->Unit(benchmark::kMillisecond);

// The controller's own share of a switch: the outline, the pane and the
// history, without the text's layout and painting.
void BM_SwitchTopicWithoutPainting(benchmark::State& state) {
    KLLumovexHelpWC* help = Open(0);
    int64_t topic = 0;
    for (auto _ : state) {
        topic = topic == 14 ? 3 : 14;
        help->jumpToTopic(topic, kNotFound, true);
    }
    Close(help);
}
BENCHMARK(BM_SwitchTopicWithoutPainting)->Unit(benchmark::kMillisecond);

void BM_GoBack(benchmark::State& state) {
    KLLumovexHelpWC* help = Open(0);
    for (auto _ : state) {
        state.PauseTiming();
        help->jumpToTopic(18, kNotFound, true);
        Paint(help);
        state.ResumeTiming();
        help->navigate(true);
        Paint(help);
    }
    Close(help);
}
BENCHMARK(BM_GoBack)->Unit(benchmark::kMillisecond);

void BM_SearchHitInAnotherTopic(benchmark::State& state) {
    KLLumovexHelpWC* help = Open(0);
    for (auto _ : state) {
        state.PauseTiming();
        help->jumpToTopic(0, kNotFound, true);
        Paint(help);
        state.ResumeTiming();
        help->quickSearch(QStringLiteral("congratulations"));
        Paint(help);
    }
    if (help->currentTopic() == 0) {
        state.SkipWithError("the search stayed in the first topic");
    }
    Close(help);
}
BENCHMARK(BM_SearchHitInAnotherTopic)->Unit(benchmark::kMillisecond);

void BM_CopyATopicAsText(benchmark::State& state) {
    KLLumovexHelpWC* help = Open(16);
    help->selectAll();
    for (auto _ : state) {
        benchmark::DoNotOptimize(help->doc()->copySelection());
    }
    Close(help);
}
BENCHMARK(BM_CopyATopicAsText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks<QApplication>(argc, argv, [] { InstallHelpViewer({}); });
}
