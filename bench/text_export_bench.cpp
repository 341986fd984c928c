// The writers of the text engine on the whole help document: RTF (the
// copy's formatted flavour, under 50 ms) and attributed text with its HTML
// (under 150 ms together).
#include "bench/benchmark_main.h"
#include "text/export/attributed_text_writer.h"
#include "text/export/rtf_writer.h"
#include "text/model/doc_record.h"
#include "text/model/package_reader.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>

namespace {

// Reads the package on the first call and keeps the record for the life of the process. Both
// benchmarks call this before their loops, so reading is not part of their times.
DocRecord* HelpDocument() {
    static DocRecord* doc = [] {
        DocRecord* record = NewLumovexDoc(kHelpDoc);
        std::optional<QString> reason;
        if (!ReadLumovexDocument(record, QStringLiteral(PR_HELP_PACKAGE), &reason)) {
            std::fprintf(stderr, "help package not read: %s\n", qPrintable(reason.value_or(QString())));
            // Stops the whole run, so no export is ever measured on a document that was not read.
            // The reason may be unset, in which case the message ends with an empty text.
            std::abort();
        }
        return record;
    }();
    return doc;
}

void BM_RtfOfTheHelpDocument(benchmark::State& state) {
    DocRecord* doc = HelpDocument();
    for (auto _ : state) {
        // The end leaves out the document's last position: a totalLength of 500 gives the range 0
        // to 499. ExportHtml below gets the same bounds.
        QString rtf = ExportRtf(DocRange{doc, 0, doc->totalLength - 1}, std::nullopt, 1);
        benchmark::DoNotOptimize(rtf);
    }
}
BENCHMARK(BM_RtfOfTheHelpDocument)->Unit(benchmark::kMillisecond);

void BM_AttributedTextAndHtmlOfTheHelpDocument(benchmark::State& state) {
    DocRecord* doc = HelpDocument();
    for (auto _ : state) {
        QString html = ExportHtml(doc, 0, doc->totalLength - 1);
        benchmark::DoNotOptimize(html);
    }
}
BENCHMARK(BM_AttributedTextAndHtmlOfTheHelpDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
