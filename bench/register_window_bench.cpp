// The register window on a register of 100,000 transactions: opening it into
// a shown window, and the edits a person makes in it, each with its redraw.
#include "bench/benchmark_main.h"
#include "bench/generated_register.h"
#include "register/alerts/register_alerts.h"
#include "register/model/money_text.h"
#include "register/model/register_document.h"
#include "register/table/table_view.h"
#include "register/window/window_controller.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Ten years of a household's rows in both accounts, written once as a file.
const QString& RegisterFile() {
    static PRDocument* document = [] {
        auto* d = new PRDocument;
        bench_support::FillRegister(*d);
        return d;
    }();
    return bench_support::GeneratedRegisterFile(*document);
}

// A shown window over the file, as opening it leaves it.
PRWindowController* OpenWindow() {
    auto document = std::make_unique<PRDocument>();
    if (!document->loadNativeFile(RegisterFile())) {
        return nullptr;
    }
    PRWindowController* controller = PRWindowController::create(std::move(document));
    controller->prepareToShow();
    controller->window()->show();
    QApplication::processEvents();
    return controller;
}

void CloseWindow(PRWindowController* controller) {
    controller->document()->setDirty(false);
    controller->closeWindow();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One window for the edits, opened once.
PRWindowController& SharedWindow() {
    static PRWindowController* controller = OpenWindow();
    return *controller;
}

void Redraw() {
    QApplication::processEvents();
}

void BM_OpenIntoShownWindow(benchmark::State& state) {
    RegisterFile();
    for (auto _ : state) {
        PRWindowController* controller = OpenWindow();
        if (!controller) {
            state.SkipWithError("the register did not open");
            return;
        }
        state.PauseTiming();
        CloseWindow(controller);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenIntoShownWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// An amount typed into a row near the top: every running balance below it moves.
void BM_CommitAmountCell(benchmark::State& state) {
    PRWindowController& window = SharedWindow();
    int64_t flip = 0;
    for (auto _ : state) {
        window.setObjectValue(flip++ % 2 ? QStringLiteral("12.34") : QStringLiteral("43.21"), kColumnPayment,
                              10);
        Redraw();
    }
}
BENCHMARK(BM_CommitAmountCell)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToggleCleared(benchmark::State& state) {
    PRWindowController& window = SharedWindow();
    const int64_t row = window.displayedCount() - 5;
    for (auto _ : state) {
        window.checkboxChanged(row, kColumnCleared);
        Redraw();
    }
}
BENCHMARK(BM_ToggleCleared)->Unit(benchmark::kMillisecond)->UseRealTime();

// From date order to the order of another column and back, as header clicks.
void BM_SortByAnotherColumn(benchmark::State& state) {
    PRWindowController& window = SharedWindow();
    int64_t flip = 0;
    for (auto _ : state) {
        window.sortDescriptorsDidChange(flip++ % 2 ? kColumnDate : kColumnMemo, true);
        Redraw();
    }
    window.sortDescriptorsDidChange(kColumnDate, true);
}
BENCHMARK(BM_SortByAnotherColumn)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the redraw after a header click costs apart from the sort: the rows,
// the header's indicator, the scroll bar and the status.
void BM_RedrawAfterSort(benchmark::State& state) {
    PRWindowController& window = SharedWindow();
    int64_t flip = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.sortDescriptorsDidChange(flip++ % 2 ? kColumnDate : kColumnMemo, true);
        state.ResumeTiming();
        Redraw();
    }
    window.sortDescriptorsDidChange(kColumnDate, true);
    Redraw();
}
BENCHMARK(BM_RedrawAfterSort)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a sort: a plain std::sort of the shown rows' dates with their
// places, from the order of another column, as one header click sorts them.
void BM_PlainSortOfTheDates(benchmark::State& state) {
    PRWindowController& window = SharedWindow();
    window.sortDescriptorsDidChange(kColumnMemo, true);
    Redraw();
    std::vector<uint64_t> keys;
    for (const PRTransactionRef& row : window.document()->displayTrans()) {
        keys.push_back(uint64_t(uint32_t(row->date())) << 32 | keys.size());
    }
    for (auto _ : state) {
        std::vector<uint64_t> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
    window.sortDescriptorsDidChange(kColumnDate, true);
    Redraw();
}
BENCHMARK(BM_PlainSortOfTheDates)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a sort leaves to paint: every shown row of the table, drawn again.
void BM_RepaintShownRows(benchmark::State& state) {
    PRWindowController& window = SharedWindow();
    QWidget* rows = window.transactionTable()->viewport();
    for (auto _ : state) {
        rows->repaint();
    }
}
BENCHMARK(BM_RepaintShownRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rows not shown before, as after a sort to another order: every cell's text
// is laid out afresh. A screenful further down each time.
void BM_RepaintRowsShownFirst(benchmark::State& state) {
    PRWindowController& window = SharedWindow();
    QScrollBar* scroll = window.transactionTable()->verticalScrollBar();
    const int start = scroll->value();
    int page = 0;
    for (auto _ : state) {
        scroll->setValue(++page * scroll->pageStep() % scroll->maximum());
        Redraw();
    }
    scroll->setValue(start);
    Redraw();
}
BENCHMARK(BM_RepaintRowsShownFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuickFind(benchmark::State& state) {
    PRWindowController& window = SharedWindow();
    for (auto _ : state) {
        window.quickFind(QStringLiteral("Payee 42"));
        Redraw();
        state.PauseTiming();
        window.showAll();
        Redraw();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuickFind)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks<QApplication>(argc, argv, bench_support::PrepareRegisterForMeasuring);
}
