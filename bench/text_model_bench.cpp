// The text engine's document model on a generated package of 200 chapters
// of 50 paragraphs each (about 1 MB of text, 20,000 character runs, 2,400
// knots): reading it, random look-ups by position, and making and freeing an
// empty record.
#include "bench/generated_text_document.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/package_reader.h"
#include "text/model/properties.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <random>
#include <vector>

using generated_text::PackagePath;
using generated_text::ReadGenerated;

namespace {

void BM_ReadPackage(benchmark::State& state) {
    PackagePath();
    for (auto _ : state) {
        DocRecord* doc = ReadGenerated();
        benchmark::DoNotOptimize(doc);
        DestroyDocument(doc);
    }
}
BENCHMARK(BM_ReadPackage)->Unit(benchmark::kMillisecond);

// One random look-up of each kind per iteration, over a million positions.
void BM_RandomLookups(benchmark::State& state) {
    DocRecord* doc = ReadGenerated();
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> cps(0, doc->totalLength - 1);
    std::vector<int32_t> positions(1 << 20);
    for (int32_t& cp : positions) {
        cp = cps(random);
    }
    const int kind = int(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        const int32_t cp = positions[i++ & (positions.size() - 1)];
        if (kind == 0) {
            PropsRecord props;
            FetchCharProps(doc, cp, nullptr, &props);
            benchmark::DoNotOptimize(props);
        } else if (kind == 1) {
            PropsRecord props;
            FetchParaProps(doc, nullptr, cp, nullptr, &props);
            benchmark::DoNotOptimize(props);
        } else {
            KnotRecord knot;
            FetchKnot(doc, cp, &knot);
            benchmark::DoNotOptimize(knot);
        }
    }
    state.SetLabel(kind == 0 ? "FetchCharProps" : kind == 1 ? "FetchParaProps" : "FetchKnot");
    DestroyDocument(doc);
}
BENCHMARK(BM_RandomLookups)->Arg(0)->Arg(1)->Arg(2)->Iterations(1000000);

void BM_NewAndDestroy(benchmark::State& state) {
    for (auto _ : state) {
        DocRecord* doc = NewLumovexDoc(kObjectDoc);
        benchmark::DoNotOptimize(doc);
        DestroyDocument(doc);
    }
}
BENCHMARK(BM_NewAndDestroy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
