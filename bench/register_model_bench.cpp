// The register model on a generated register of 100,000 transactions.
#include "bench/benchmark_main.h"
#include "bench/generated_register.h"
#include "foundation/dates/day_index.h"
#include "register/alerts/register_alerts.h"
#include "register/model/find_criteria.h"
#include "register/model/money_text.h"
#include "register/model/register_document.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <random>

namespace {

using bench_support::FillRegister;
using bench_support::kTransactionCount;

// Builds the register on the first call and returns that same object from then on. It is never
// deleted, so the reference stays valid until the process ends. The benchmarks here share it, so a
// sort column or shown list that one of them leaves behind is what the next one finds.
PRDocument& SharedRegister() {
    static PRDocument* document = [] {
        auto* d = new PRDocument;
        FillRegister(*d);
        d->regenerateTransactions();
        return d;
    }();
    return *document;
}

// Goes through SharedRegister(), so the first call may also pay for filling the register. Fetch
// the path before a timed loop, as BM_LoadWithBalances does.
const QString& RegisterFile() {
    return bench_support::GeneratedRegisterFile(SharedRegister());
}

// Linux gives ru_maxrss in kilobytes, so 204800 becomes 200 MB. It is the high-water mark of the
// whole process: it includes the shared register and the benchmarks run earlier, and it does not
// fall when memory is freed.
double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Opening the file as the window does: read, build the shown list sorted by
// date and compute its running balances.
void BM_LoadWithBalances(benchmark::State& state) {
    const QString& path = RegisterFile();
    for (auto _ : state) {
        PRDocument document;
        if (!document.loadNativeFile(path)) {
            state.SkipWithError("the generated register did not load");
            return;
        }
        document.regenerateTransactions();
        if (document.showBalance(false)) {
            document.currentAccount().setBalancesInTransactions(document.displayTrans(), nullptr);
        }
        // Reads a balance from the end of the list so that the computed result is used. back()
        // relies on at least one row being shown.
        benchmark::DoNotOptimize(document.displayTrans().back()->balance());
        state.PauseTiming();
        state.counters["rows"] = double(document.checkingAccount().transactions().size() +
                                        document.savingAccount().transactions().size());
        // The document is destroyed at the end of the loop body, after timing resumes, so its
        // destruction counts towards the measured time.
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_LoadWithBalances)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save(benchmark::State& state) {
    PRDocument& document = SharedRegister();
    // The folder and the saved file go when this object is destroyed at the end of the benchmark.
    // The path stays the same throughout, so iterations after the first save over an existing
    // file.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Saved.HMpennyroll"));
    KLError error;
    for (auto _ : state) {
        if (!document.saveCore(path, false, &error)) {
            state.SkipWithError("the register could not be saved");
            return;
        }
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RunningBalances(benchmark::State& state) {
    PRDocument& document = SharedRegister();
    // Sets the order explicitly, because the shared register keeps the column of its last user.
    // The list is built once, and the loop then recomputes balances over the same rows.
    document.setCurrentColumn(kColumnDate);
    document.regenerateTransactions();
    for (auto _ : state) {
        document.currentAccount().setBalancesInTransactions(document.displayTrans(), nullptr);
    }
}
BENCHMARK(BM_RunningBalances)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quick search: a text in the description or the memo of the account.
void BM_FindByText(benchmark::State& state) {
    PRDocument& document = SharedRegister();
    PRFindCriteria criteria;
    criteria.setDescription(QStringLiteral("payee k 10"));
    criteria.setMemo(QStringLiteral("payee k 10"));
    // Declared outside the loop so that the last iteration's count can be reported after it.
    size_t found = 0;
    for (auto _ : state) {
        found = size_t(
            criteria.matchingTransactions(document.currentAccount().transactions(), &document, true).size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FindByText)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sorts the shown list by the column, starting each time from the order of
// another column, as when the user clicks a column header.
void SortBy(benchmark::State& state, RegisterColumn column, RegisterColumn previous) {
    PRDocument& document = SharedRegister();
    for (auto _ : state) {
        state.PauseTiming();
        // Rebuilds the list in the previous order while the clock is stopped; otherwise every
        // iteration after the first would sort an already sorted list. For BM_SortByDate the list
        // is rebuilt with the description column set, then the date column is chosen, and only
        // sortTransactions() is timed.
        document.setCurrentColumn(previous);
        document.regenerateTransactions();
        document.setCurrentColumn(column);
        state.ResumeTiming();
        document.sortTransactions();
    }
    // Puts the shared register back in date order for the benchmarks that follow.
    document.setCurrentColumn(kColumnDate);
    document.sortTransactions();
}

void BM_SortByDate(benchmark::State& state) {
    SortBy(state, kColumnDate, kColumnDescription);
}
BENCHMARK(BM_SortByDate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortByDescription(benchmark::State& state) {
    SortBy(state, kColumnDescription, kColumnDate);
}
BENCHMARK(BM_SortByDescription)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks<QCoreApplication>(argc, argv, bench_support::PrepareRegisterForMeasuring);
}
