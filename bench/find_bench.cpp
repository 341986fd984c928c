// Find over the generated text-engine package (200 chapters of 50
// paragraphs, about 1 MB of UTF-16 text, 2,400 knots): a text that is not in
// it, case-insensitive and as a whole word, forward from the top and
// backward from the end; beside it the floor of reading every unit once.
#include "bench/generated_text_document.h"
#include "text/model/doc_record.h"
#include "text/model/find_state.h"
#include "text/model/package_reader.h"
#include "text/model/panes.h"
#include "text/model/text_store.h"
#include "text/view/lx_document.h"
#include "text/view/selection_core.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<LXDocument> ReadDocument() {
    std::unique_ptr<LXDocument> document = LXDocument::create();
    DocRecord* record = document->lumovexDoc();
    std::optional<QString> reason;
    if (!ReadLumovexDocument(record, generated_text::PackagePath(), &reason)) {
        std::fprintf(stderr, "read failed: %s\n", qPrintable(reason.value_or(QString())));
        std::abort();
    }
    return document;
}

void SetMissingFind(uint32_t options) {
    FindState& state = FindState::shared();
    state.findType = kFindText;
    state.findOptions = options;
    state.setFindString(QStringLiteral("Plain Wording"));
}

// state.range(0): the options; state.range(1): 1 forward from the top, 0
// backward from the end.
void BM_FindMissingText(benchmark::State& state) {
    std::unique_ptr<LXDocument> document = ReadDocument();
    DocRecord* doc = document->lumovexDoc();
    SetMissingFind(uint32_t(state.range(0)));
    const bool forward = state.range(1) != 0;
    SelectCpsCore(doc, doc->totalLength - 1, doc->totalLength - 1);
    for (auto _ : state) {
        if (document->performFind(forward, forward)) {
            state.SkipWithError("found a text that is not there");
        }
    }
    state.counters["MB"] = double(doc->totalLength) * 2 / 1e6;
}
BENCHMARK(BM_FindMissingText)
    ->ArgNames({"options", "forward"})
    ->Args({kFindIgnoreCase, 1})
    ->Args({kFindIgnoreCase | kFindWholeWord, 1})
    ->Args({0, 1})
    ->Args({kFindIgnoreCase, 0})
    ->Unit(benchmark::kMillisecond);

// A whole-word find of a word that stands in every paragraph, also inside
// longer words: the word tests run at each of its many matches.
void BM_FindWholeWordAmongMatches(benchmark::State& state) {
    std::unique_ptr<LXDocument> document = ReadDocument();
    FindState& find = FindState::shared();
    find.findType = kFindText;
    find.findOptions = kFindIgnoreCase | kFindWholeWord;
    find.setFindString(QStringLiteral("hold"));  // in "holds", never alone
    for (auto _ : state) {
        benchmark::DoNotOptimize(document->performFind(true, true));
    }
}
BENCHMARK(BM_FindWholeWordAmongMatches)->Unit(benchmark::kMillisecond);

// The floor: every unit of the text read once, piece by piece.
void BM_ReadEveryUnit(benchmark::State& state) {
    std::unique_ptr<LXDocument> document = ReadDocument();
    DocRecord* doc = document->lumovexDoc();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int32_t cp = 0; cp < doc->totalLength;) {
            int32_t limit = 0;
            const char16_t* text = DocumentTextPtr(doc, cp, &limit);
            for (int32_t i = 0; i < limit - cp; ++i) {
                sum += text[i];
            }
            cp = limit;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadEveryUnit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
