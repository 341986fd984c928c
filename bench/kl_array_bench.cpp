/*
 * Times the array classes on appending, sorting, looking up a position among runs, shifting runs
 * after an edit, and keeping names sorted. The inputs come from a fixed seed or from plain
 * arithmetic, so every run of the program measures the same data.
 */
#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

// Entries arrive as untyped bytes, so they are copied into integers, which needs no alignment.
KLOrdering CompareWords(const void* first, const void* second, void*) {
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    return OrderingOf(a, b);
}

void BM_AppendEntries(benchmark::State& state) {
    for (auto _ : state) {
        auto array = KLArray::create(sizeof(uint32_t));
        for (uint32_t i = 0; i < state.range(0); ++i) {
            array->addEntry(&i);
        }
        benchmark::DoNotOptimize(array->entryAtIndex(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendEntries)->Arg(10000);

void BM_ShellSort(benchmark::State& state) {
    std::mt19937 random(7);
    auto source = KLArray::create(sizeof(uint32_t));
    for (int64_t i = 0; i < state.range(0); ++i) {
        const uint32_t word = random();
        source->addEntry(&word);
    }
    for (auto _ : state) {
        // Sorting works in place, so each pass needs a fresh unsorted copy; making it is kept out
        // of the time.
        state.PauseTiming();
        auto array = source->copy();
        state.ResumeTiming();
        array->sortEntries(nullptr, CompareWords);
        benchmark::DoNotOptimize(array->entryAtIndex(0));
    }
}
BENCHMARK(BM_ShellSort)->Arg(1000)->Arg(10000);

// Run i starts at position i * 8, and the end passed to create is runs * 8: 10,000 runs reach
// 80,000.
std::unique_ptr<KLArrayCP> MakeRuns(int32_t runs) {
    auto array = KLArrayCP::create(4, static_cast<uint64_t>(runs), runs * 8, KLArrayCP::kFirstOfEqualCps);
    for (int32_t i = 0; i < runs; ++i) {
        array->insertEntry(&i, i, i * 8);
    }
    return array;
}

void BM_RunLookup(benchmark::State& state) {
    auto array = MakeRuns(static_cast<int32_t>(state.range(0)));
    const int32_t end = array->maxCp();
    int32_t cp = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(array->indexOfCp(cp));
        // The step jumps about a thousand runs ahead, so neighbouring lookups hit distant runs;
        // past the end it wraps round.
        cp = (cp + 7919) % end;
    }
}
BENCHMARK(BM_RunLookup)->Arg(10000);

void BM_ShiftAfterEdit(benchmark::State& state) {
    auto array = MakeRuns(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        // The second shift undoes the first, so every pass starts with the same positions. One
        // pass is therefore two shifts.
        array->adjustCpsAfter(4, 1);
        array->adjustCpsAfter(4, -1);
    }
}
BENCHMARK(BM_ShiftAfterEdit)->Arg(10000);

void BM_SortedNames(benchmark::State& state) {
    for (auto _ : state) {
        auto array = KLArrayString::create(4);
        for (uint32_t i = 0; i < state.range(0); ++i) {
            // The product scatters the insertions: 0, 919, 838 and so on. As 7919 and 1000 share
            // no factor, 1,000 entries get 1,000 different names, "Style 500" among them.
            array->insertEntryWithSortedString(&i, QStringLiteral("Style %1").arg((i * 7919) % 1000));
        }
        benchmark::DoNotOptimize(array->findString(QStringLiteral("style 500"), true));
    }
}
BENCHMARK(BM_SortedNames)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
