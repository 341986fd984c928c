// The text engine's editing core on the generated package: copying the
// whole body into a new document, extracting its plain text, forcing a
// style over its 10,000 paragraphs, typing 10,000 characters one by one, and
// the markers of every item of a 5,000-item list in order.
#include "bench/generated_text_document.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/properties.h"
#include "text/model/range_copy.h"
#include "text/model/range_replacement.h"
#include "text/model/style_editing.h"
#include "text/model/text_store.h"

#include <benchmark/benchmark.h>

#include <QString>

using generated_text::ReadGenerated;

namespace {

// The body runs from the limit of knot 0 to userLength, which is narrower than the 0 to
// totalLength range that BM_ExtractPlainText uses.
DocRange Body(DocRecord* doc) {
    return DocRange{doc, KnotLimitCp(doc, 0), doc->userLength};
}

void BM_CopyWholeBody(benchmark::State& state) {
    DocRecord* doc = ReadGenerated();
    for (auto _ : state) {
        // Made anew for each pass because the copy takes it by pointer, so nothing done to it can
        // reach the next iteration.
        DocRange body = Body(doc);
        DocRecord* copy = NewDocWithRangeCopy(&body, kObjectDoc);
        benchmark::DoNotOptimize(copy);
        // Freed inside the timed part, so the figure covers making and destroying the copy.
        // Without this the copies would pile up in memory.
        DestroyDocument(copy);
    }
    DestroyDocument(doc);
}
BENCHMARK(BM_CopyWholeBody)->Unit(benchmark::kMillisecond);

void BM_ExtractPlainText(benchmark::State& state) {
    DocRecord* doc = ReadGenerated();
    for (auto _ : state) {
        DocRange all{doc, 0, doc->totalLength};
        benchmark::DoNotOptimize(ExtractPlainText(&all, false));
    }
    DestroyDocument(doc);
}
BENCHMARK(BM_ExtractPlainText)->Unit(benchmark::kMillisecond);

void BM_ForceStyleOverParagraphs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a freshly read document, since the previous one already carries the
        // forced style. Reading and destroying happen with the clock stopped.
        DocRecord* doc = ReadGenerated();
        state.ResumeTiming();
        DocRange body = Body(doc);
        benchmark::DoNotOptimize(ForceRangeToStyleId(&body, 22));
        state.PauseTiming();
        DestroyDocument(doc);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ForceStyleOverParagraphs)->Unit(benchmark::kMillisecond);

void BM_TypeCharacters(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        DocRecord* doc = ReadGenerated();
        // The insertion point starts two positions before userLength and moves on by one after
        // each character, so the text goes in reading order.
        int32_t caret = doc->userLength - 2;
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) {
            // Cycles through a to z: i = 27 gives 27 % 26 = 1, a "b". The reported time is for all
            // 10,000 insertions, so 50 ms would mean 5 microseconds each.
            const char16_t c = u'a' + char16_t(i % 26);
            // Start and end are equal, so nothing is replaced and the character is purely
            // inserted.
            DocRange at{doc, caret, caret};
            ReplaceRangeSimple(&at, nullptr, &c, 1);
            ++caret;
        }
        state.PauseTiming();
        DestroyDocument(doc);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypeCharacters)->Unit(benchmark::kMillisecond);

// A document of one list of 5,000 "list 1" items.
DocRecord* LongList() {
    DocRecord* doc = NewLumovexDoc(kObjectDoc);
    QString items;
    for (int i = 0; i < 5000; ++i) {
        items += QStringLiteral("Item %1\n").arg(i);
    }
    const int32_t at = KnotLimitCp(doc, 0);
    DocRange range{doc, at, at};
    ReplaceRangeSimpleWithString(&range, nullptr, items);
    // Spans exactly the inserted text, 48,890 characters for items 0 to 4999, so the text has to
    // go in before the list knot.
    DocRange list{doc, at, at + int32_t(items.size())};
    PropsRecord props;
    SetDefaultProperties(doc, kListKind, &props);
    InsertKnotCore(&list, kKnotList, 2, 1, &props, 0, nullptr, 1);
    // Starts one position later than the list range, just as BM_ListMarkersInOrder begins its walk
    // at begin + 1.
    DocRange inside{doc, at + 1, at + 1 + int32_t(items.size())};
    ForceRangeToStyleId(&inside, 21);
    return doc;
}

void BM_ListMarkersInOrder(benchmark::State& state) {
    DocRecord* doc = LongList();
    const int32_t begin = KnotLimitCp(doc, 0);
    ListProps props{};  // numbered: 1., 2., ...
    std::vector<int32_t> items;
    for (int32_t cp = begin + 1; cp < doc->userLength - 2;) {
        DocRange para;
        FetchParaProps(doc, nullptr, cp, &para, nullptr);
        items.push_back(cp);
        // Always moves forward, even if a paragraph's end is not past cp: from cp 100, an end of
        // 107 gives 107, while an end of 100 gives 101.
        cp = std::max(para.end, cp + 1);
    }
    for (auto _ : state) {
        state.PauseTiming();
        DocRange all{doc, begin, doc->userLength};
        // Drops the cached list state with the clock stopped, so every iteration computes the
        // markers afresh and not from what the last one left.
        InvalListCache(&all);
        state.ResumeTiming();
        for (int32_t cp : items) {
            benchmark::DoNotOptimize(ListEntryMarker(doc, nullptr, nullptr, cp, begin, 0, props));
        }
    }
    state.counters["items"] = double(items.size());
    DestroyDocument(doc);
}
BENCHMARK(BM_ListMarkersInOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
