// The conversions every cell of a register table runs: a table of 100,000 rows
// formats a date, an amount and a balance per row.
#include "foundation/dates/day_index.h"
#include "foundation/dates/time_stamp.h"
#include "register/model/money_text.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// The money format is loaded once, outside the timed loop. The amount rises by 7 each pass
// (-123456789, -123456782, ...), so no two passes in a row format the same value.
void BM_FormatMoney(benchmark::State& state) {
    LoadMoneyFormat();
    Money cents = -123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatMoney(cents));
        cents += 7;
    }
}
BENCHMARK(BM_FormatMoney);

// Parses one fixed text with a sign, a currency mark and grouping commas; the same reason string
// is handed to every pass.
void BM_ParseMoney(benchmark::State& state) {
    LoadMoneyFormat();
    const QString text = QStringLiteral("$-1,234,567.89");
    QString reason;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseMoney(text, &reason));
    }
}
BENCHMARK(BM_ParseMoney);

// A day index holds the date as decimal digits, year * 10000 + month * 100 + day, so 20171225 is
// 25 December 2017.
void BM_FormatDayIndex(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatDayIndex(20171225, true));
    }
}
BENCHMARK(BM_FormatDayIndex);

void BM_ParseIntoDayIndex(benchmark::State& state) {
    const QString text = QStringLiteral("12/25/2017");
    QString reason;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseIntoDayIndex(text, &reason));
    }
}
BENCHMARK(BM_ParseIntoDayIndex);

// The stamp moves on by 61 each pass, so a repeated call never gets the stamp of the call before
// it.
void BM_FormatTimeForApp(benchmark::State& state) {
    double stamp = 535900000.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatTimeForApp(stamp));
        stamp += 61.0;
    }
}
BENCHMARK(BM_FormatTimeForApp);

void BM_ParseDateAndTime(benchmark::State& state) {
    const QString text = QStringLiteral("12/25/2017 13:05:09");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseDateAndTime(text));
    }
}
BENCHMARK(BM_ParseDateAndTime);

}  // namespace

BENCHMARK_MAIN();
