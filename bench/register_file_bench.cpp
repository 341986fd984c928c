// The register file of 100,000 and of 1,000,000 generated transactions:
// decoding, loading, encoding and saving, each beside its floor, reading or
// writing the same bytes.
#include "bench/benchmark_main.h"
#include "bench/generated_register.h"
#include "foundation/xml/xml_decoder.h"
#include "register/alerts/register_alerts.h"
#include "register/file/register_xml.h"
#include "register/file/transaction_rows.h"
#include "register/model/money_text.h"
#include "register/model/register_document.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace {

// Measures reading, decoding, loading, encoding and saving a generated register file, with plain
// reads and writes of the same bytes for comparison. The benchmark argument is the number of
// transactions and selects the file; the encoding and saving benchmarks take their document from a
// cache with one entry per size, filled before their timed loops. Throughput is reported in bytes
// of the register file, so the figures can be set side by side. The saving benchmark also checks
// that what was loaded is written back byte for byte.
const QString& FileOf(const benchmark::State& state) {
    return bench_support::GeneratedRegisterFileOf(int(state.range(0)));
}

// The generated register read back, once per size.
PRDocument& LoadedRegister(const benchmark::State& state) {
    // The map owns the documents until the program ends. The reference below stays valid when
    // another size is added, as a std::map does not move its entries.
    static std::map<int64_t, std::unique_ptr<PRDocument>> documents;
    std::unique_ptr<PRDocument>& document = documents[state.range(0)];
    if (!document) {
        document = std::make_unique<PRDocument>();
        document->loadNativeFile(FileOf(state));
    }
    return *document;
}

// The library wants the total over the run, so the size of one pass is multiplied by the
// iterations: 10 passes over 50 MB count as 500 MB.
void CountBytes(benchmark::State& state, qint64 bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_ReadBytes(benchmark::State& state) {
    const QString& path = FileOf(state);
    for (auto _ : state) {
        const QByteArray bytes = ReadBytes(path);
        benchmark::DoNotOptimize(bytes.data());
    }
    CountBytes(state, QFile(path).size());
}

// Every tag, numbers read as numbers, texts looked at in place.
void BM_DecodeXml(benchmark::State& state) {
    const QString& path = FileOf(state);
    register_xml::InstallPennyrollDecoder();
    for (auto _ : state) {
        std::unique_ptr<KLXmlDecoder> decoder = KLXmlDecoder::createWithFile(path);
        int64_t sum = 0;
        while (decoder && decoder->getNextTag()) {
            // Amounts are converted to integers, while other values add only their length. The sum
            // gives the work a result that the compiler cannot drop.
            sum += decoder->key() == kKeyAmount ? decoder->integerValue() : decoder->valueView().size();
        }
        // A level other than 0 at the end means that tags were left open, as in a file cut short.
        if (!decoder || decoder->error() || decoder->level() != 0) {
            state.SkipWithError("the file did not decode");
            return;
        }
        benchmark::DoNotOptimize(sum);
    }
    CountBytes(state, QFile(path).size());
}

// Decoding into the register's rows (on several threads for a large file).
void BM_LoadRegister(benchmark::State& state) {
    const QString& path = FileOf(state);
    for (auto _ : state) {
        auto document = std::make_unique<PRDocument>();
        if (!document->loadNativeFile(path)) {
            state.SkipWithError("the file did not load");
            return;
        }
        // Freeing the rows of a large register takes time of its own, so the document is destroyed
        // with the clock stopped.
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    CountBytes(state, QFile(path).size());
}

// The same with the rows read in order on one thread.
void BM_LoadRegisterInOrder(benchmark::State& state) {
    transaction_rows::Limits inOrder;
    inOrder.threads = 1;
    // SetLimits hands back the limits it replaces. They are restored below even after a failed
    // load, since BM_LoadRegister reports an error by returning normally, and later benchmarks get
    // their usual threads.
    const transaction_rows::Limits saved = transaction_rows::SetLimits(inOrder);
    BM_LoadRegister(state);
    transaction_rows::SetLimits(saved);
}

void BM_WriteBytes(benchmark::State& state) {
    const QByteArray bytes = ReadBytes(FileOf(state));
    QTemporaryDir folder;
    const QByteArray target = QFile::encodeName(folder.filePath(QStringLiteral("Bytes.HMpennyroll")));
    for (auto _ : state) {
        // Truncating makes each pass write the whole file anew. The bytes go out in one call, and
        // a short write counts as a failure.
        const int descriptor = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const bool written = descriptor >= 0 && ::write(descriptor, bytes.constData(),
                                                        size_t(bytes.size())) == ssize_t(bytes.size());
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        if (!written) {
            state.SkipWithError("the bytes could not be written");
            return;
        }
    }
    CountBytes(state, bytes.size());
}

// The register's file text without writing it.
void BM_EncodeXml(benchmark::State& state) {
    PRDocument& document = LoadedRegister(state);
    for (auto _ : state) {
        const QByteArray text = document.archiveUtf8(false);
        benchmark::DoNotOptimize(text.constData());
    }
    // The size of the source file stands for the encoded text, which relies on encoding giving
    // back the same bytes; BM_SaveRegister compares them for a saved file.
    CountBytes(state, QFile(FileOf(state)).size());
}

// The same on the calling thread alone, as registers too small to be worth
// more threads are encoded.
void BM_EncodeXmlOneThread(benchmark::State& state) {
    PRDocument& document = LoadedRegister(state);
    for (auto _ : state) {
        const RegisterArchive archive = document.archivePieces(false, 1);
        benchmark::DoNotOptimize(archive.pieces().front().constData());
    }
    CountBytes(state, QFile(FileOf(state)).size());
}

void BM_SaveRegister(benchmark::State& state) {
    PRDocument& document = LoadedRegister(state);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Saved.HMpennyroll"));
    KLError error;
    for (auto _ : state) {
        if (!document.saveCore(path, false, &error)) {
            state.SkipWithError("the register could not be saved");
            return;
        }
    }
    // The file format stays as it was: the save is the file it was read from.
    if (ReadBytes(path) != ReadBytes(FileOf(state))) {
        // The comparison runs after the timed loop, so its two reads do not count towards the
        // saving time.
        state.SkipWithError("the saved file differs from the one read");
    }
    CountBytes(state, QFile(path).size());
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    // Real time is needed because loading may use several threads, and the CPU time of the main
    // thread would leave out the work of the others.
    benchmark->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ReadBytes)->Apply(Sizes);
BENCHMARK(BM_DecodeXml)->Apply(Sizes);
BENCHMARK(BM_LoadRegister)->Apply(Sizes);
BENCHMARK(BM_LoadRegisterInOrder)->Apply(Sizes);
BENCHMARK(BM_WriteBytes)->Apply(Sizes);
BENCHMARK(BM_EncodeXml)->Apply(Sizes);
BENCHMARK(BM_EncodeXmlOneThread)->Apply(Sizes);
BENCHMARK(BM_SaveRegister)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks<QCoreApplication>(argc, argv, bench_support::PrepareRegisterForMeasuring);
}
