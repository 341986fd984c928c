/*
 * Times FormatString on three kinds of pattern: grouped integers in a status line, list markers
 * and floating-point values. In each loop at least one argument changes from pass to pass.
 */
#include "foundation/formatting/format_string.h"

#include <benchmark/benchmark.h>

namespace {

void BM_StatusLine(benchmark::State& state) {
    int shown = 1234;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FormatString(u"Showing %,d of %,d transactions — %,d selected", {shown, 56789, 12}));
        ++shown;
    }
}
BENCHMARK(BM_StatusLine);

void BM_ListMarkers(benchmark::State& state) {
    int number = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatString(u"%>I. %l) %R", {number, number, number % 4000}));
        // Runs from 1 to 999 and back to 1, since 999 % 999 + 1 is 1.
        number = number % 999 + 1;
    }
}
BENCHMARK(BM_ListMarkers);

void BM_Float(benchmark::State& state) {
    double value = 3.14159;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatString(u"%,.2f %^.3f", {value, value}));
        value += 1.5;
    }
}
BENCHMARK(BM_Float);

}  // namespace

BENCHMARK_MAIN();
