// Printing the generated register to a PDF file: the cost of one page, with
// and without the progress sheet of the print panel (which lets the event
// loop run between pages), and the longest the window goes without drawing.
#include "bench/benchmark_main.h"
#include "bench/generated_register.h"
#include "foundation/graphics/font_helpers.h"
#include "register/model/register_document.h"
#include "register/prefs/preferences.h"
#include "register/print/print_view.h"
#include "shell/documents/print_progress_panel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPageSize>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Prints a fixed range of pages from one shared register to a PDF file, with or without a progress
// panel, and reports the time per page and the longest gap between turns of the event loop. Each
// iteration makes its own printer, view and panel, while the document and the window stay. A 1 ms
// timer measures the gaps: it can fire only when the event loop runs, so a late tick shows how
// long the loop was held up.
constexpr int kPagesPrinted = 200;

// Built on the first call and shared by both benchmarks, so filling the register happens before
// the clock in PrintPages starts.
PRDocument& Register() {
    static PRDocument* document = [] {
        auto* d = new PRDocument;
        bench_support::FillRegister(*d);
        d->setDisplayTrans(d->checkingAccount().transactions());
        PRPreferences::sharedInstance().setPrintFont(DefaultUserFontOfSize(12.0));
        return d;
    }();
    return *document;
}

// Pages from the middle of the register, as a job of that many pages.
std::unique_ptr<QPrinter> PdfPrinter() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(bench_support::GeneratedFolder().filePath(QStringLiteral("print.pdf")));
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setPrintRange(QPrinter::PageRange);
    // Both ends are included, so the range is 1000 to 1199 for 200 pages.
    printer->setFromTo(1000, 1000 + kPagesPrinted - 1);
    return printer;
}

// The longest stretch without a turn of the event loop while `work` runs.
class FreezeWatch {
  public:
    FreezeWatch() {
        timer_.setInterval(1);
        // restart() returns the milliseconds since the last tick and begins the next stretch in
        // one step. The lambda holds this object's address, so the watch has to stay where it was
        // made.
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, sinceTurn_.restart()); });
    }
    void start() {
        longest_ = 0;
        sinceTurn_.start();
        timer_.start();
    }
    qint64 stop() {
        timer_.stop();
        // The stretch after the last tick is still open and has to be counted. If no tick came at
        // all, it is the whole time since start().
        return std::max(longest_, sinceTurn_.elapsed());
    }

  private:
    QTimer timer_;
    QElapsedTimer sinceTurn_;
    qint64 longest_ = 0;
};

void PrintPages(benchmark::State& state, bool withProgress) {
    PRDocument& document = Register();
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    // Lets the window's first events pass before timing begins.
    QApplication::processEvents();
    FreezeWatch watch;
    qint64 longestFreeze = 0;
    QElapsedTimer total;
    total.start();
    for (auto _ : state) {
        std::unique_ptr<QPrinter> printer = PdfPrinter();
        PRPrintView view(&document);
        std::unique_ptr<KLPrintProgressPanel> progress =
            withProgress ? std::make_unique<KLPrintProgressPanel>(&window) : nullptr;
        watch.start();
        if (!RunPrintOperation(view, *printer, progress.get())) {
            state.SkipWithError("the pages did not print");
        }
        longestFreeze = std::max(longestFreeze, watch.stop());
    }
    const double pages = double(state.iterations()) * kPagesPrinted;
    // The clock also covers making the printer, view and panel. Five iterations divide it by 1000
    // pages.
    state.counters["ms_per_page"] = double(total.nsecsElapsed()) * 1e-6 / pages;
    state.counters["longest_freeze_ms"] = double(longestFreeze);
}

void BM_PrintPagesAlone(benchmark::State& state) {
    PrintPages(state, false);
}
BENCHMARK(BM_PrintPagesAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PrintPagesWithProgress(benchmark::State& state) {
    PrintPages(state, true);
}
BENCHMARK(BM_PrintPagesWithProgress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks<QApplication>(argc, argv,
                                                [] { bench_support::PrepareRegisterForMeasuring(); });
}
