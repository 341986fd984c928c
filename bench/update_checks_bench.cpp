// The version check on a large downloads page, the news text of a large news
// page, and a 100 MB download from a loopback HTTPS server with its memory
// use, beside curl's own command reading the same file from the same server.
#include "bench/benchmark_main.h"
#include "tests/updates/https_test_server.h"
#include "updates/news_text.h"
#include "updates/sha256_hasher.h"
#include "updates/updater_thread.h"
#include "updates/version_check.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

using testing_support::HttpsTestServer;
using testing_support::TestRoute;

constexpr int64_t kBlockSize = 256 * 1024;
constexpr int64_t kDownloadSize = 100 * 1024 * 1024;

// A page of about 1 MB with 10,000 links, one of them this application's newest file.
QByteArray DownloadsPage() {
    QByteArray page = "<html><body><ul>\n";
    for (int i = 0; i < 10000; ++i) {
        const QByteArray name = i % 10 == 0 ? "pennyroll_" + QByteArray::number(100 + i % 900) + ".deb"
                                            : "other_" + QByteArray::number(i) + ".zip";
        page += "<li><a href=\"" + name + "\">" + name + "</a> " + QByteArray(60, 'd') + "</li>\n";
    }
    page += "</ul></body></html>\n";
    return page;
}

void BM_VersionCheck(benchmark::State& state) {
    const QByteArray page = DownloadsPage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckForNewVersion(page, u"pennyroll", {1, 0, 0}));
    }
    state.counters["page_KB"] = double(page.size()) / 1024.0;
}
BENCHMARK(BM_VersionCheck)->Unit(benchmark::kMillisecond);

// About 200 KB with 500 dated items, newest first.
QString NewsPage() {
    QString page = QStringLiteral("<html><body><h1>Harrowmint news</h1>\n");
    for (int i = 0; i < 500; ++i) {
        const int month = 12 - (i / 28) % 12;
        const int day = 28 - i % 28;
        page +=
            QStringLiteral("<p>%1/%2/%3: Item %4 <a href=\"https://example.invalid/%4\">more</a> %5</p>\n")
                .arg(month)
                .arg(day)
                .arg(2030 - i / 336)
                .arg(i)
                .arg(QString(340, u'n'));
    }
    page += QStringLiteral("<p>Older news</p><p>Footer</p></body></html>");
    return page;
}

void BM_NewsText(benchmark::State& state) {
    const QString page = NewsPage();
    for (auto _ : state) {
        NewsDocument document;
        document.setHtml(page);
        benchmark::DoNotOptimize(HandleNewsText(&document, {}, 20300101, QColor(0, 0, 0)));
    }
    state.counters["page_KB"] = double(page.toUtf8().size()) / 1024.0;
}
BENCHMARK(BM_NewsText)->Unit(benchmark::kMillisecond);

// Pages of a hostile shape, made up to the given size: the reading must grow
// in proportion to the page (compare the sizes of one shape).
enum class NewsShape {
    LinksSideBySide,
    NestedLinks,
    Pictures,
    DeepNesting,
    UnclosedLinks,
    ManyRuns,
    LongWord,
    NoBreakSpaces,
    LineFeedsInPre
};

QByteArray ShapedNewsPage(NewsShape shape, qsizetype size) {
    QByteArray page =
        shape == NewsShape::LineFeedsInPre ? "Hello<p>12/20/26: see <pre>" : "Hello<p>12/20/26: see ";
    const QByteArray unit = [shape]() -> QByteArray {
        switch (shape) {
            case NewsShape::LinksSideBySide:
                return "<a href=\"a\">this</a><a href=\"b\">that</a>";
            case NewsShape::NestedLinks:
                return "<a href=\"a\">x<a href=\"b\">y</a>z</a>";
            case NewsShape::Pictures:
                return "<a href=\"a\"><img src=\"p.png\">t</a><img src=\"q\">";
            case NewsShape::DeepNesting:
                return "<b><i><u>";
            case NewsShape::UnclosedLinks:
                return "<a href=\"a\">open ";
            case NewsShape::ManyRuns:
                return "<b>a</b>b";
            case NewsShape::LongWord:
                return "abcdefgh";
            case NewsShape::NoBreakSpaces:
                return "ab&nbsp;";
            case NewsShape::LineFeedsInPre:
                return "\n";
        }
        return {};
    }();
    while (page.size() < size) {
        page += unit;
    }
    return page + "</p>";
}

void BM_NewsPageShapes(benchmark::State& state) {
    const QByteArray page = ShapedNewsPage(NewsShape(state.range(0)), state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadNewsPage(page, {}, 20261225, QColor(0, 0, 0)));
    }
    state.counters["page_KB"] = double(page.size()) / 1024.0;
}
BENCHMARK(BM_NewsPageShapes)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {256 << 10, 1 << 20, 2 << 20}})
    ->Unit(benchmark::kMillisecond);

// The read page laid out as the news view lays it out on the main thread,
// where every millisecond is one the window does not answer.
void BM_NewsPageLayout(benchmark::State& state) {
    const QByteArray page = ShapedNewsPage(NewsShape(state.range(0)), state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        NewsReading reading = ReadNewsPage(page, {}, 20261225, QColor(0, 0, 0));
        reading.news->setTextWidth(380);
        state.ResumeTiming();
        benchmark::DoNotOptimize(reading.news->documentLayout()->documentSize());
    }
    state.counters["page_KB"] = double(page.size()) / 1024.0;
}
BENCHMARK(BM_NewsPageLayout)
    ->ArgsProduct({{0, 3, 5, 6, 7, 8}, {256 << 10, 1 << 20, 2 << 20}})
    ->Unit(benchmark::kMillisecond);

int64_t ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

// Serves the file and its digest; the file's address.
QString ServeFile(HttpsTestServer* server) {
    const QByteArray block(kBlockSize, 'b');
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int64_t sent = 0; sent < kDownloadSize; sent += kBlockSize) {
        hash.addData(block);
    }
    TestRoute file;
    file.lengthHeader = QByteArray::number(kDownloadSize);
    file.generator = [block](int64_t sent) { return sent < kDownloadSize ? block : QByteArray(); };
    server->setRoute(QStringLiteral("/downloads/pennyroll_900.deb"), file);
    TestRoute digest;
    digest.body = hash.result().toHex();
    server->setRoute(QStringLiteral("/downloads/pennyroll_900.deb.sha256"), digest);
    return server->baseAddress() + QStringLiteral("/downloads/pennyroll_900.deb");
}

// The download as the program makes it; NO when it failed. Grows peak to the resident size seen.
bool Download(const QString& address, int64_t* peak) {
    bool success = false;
    auto* worker = KLAppUpdaterThread::forDownload(address);
    QObject context;
    QObject::connect(worker, &KLAppUpdaterThread::completed, &context,
                     [&success, worker] { success = worker->wasSuccessful(); });
    // Sampled with the progress, so that the serving thread does as little more than for curl.
    QObject::connect(worker, &KLAppUpdaterThread::progressChanged, &context,
                     [peak] { *peak = std::max(*peak, ResidentBytes()); });
    // Waiting in the loop, not polling it: the server shares this thread.
    QEventLoop loop;
    QObject::connect(worker, &QObject::destroyed, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    return success;
}

// The same file read by curl's own command into a file beside it, while this
// process serves it; NO when curl failed.
bool DownloadWithCurl(const QString& address, const QString& trustFile, const QString& target) {
    QProcess curl;
    QEventLoop loop;
    QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&curl, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--cacert"), trustFile,
                                        QStringLiteral("-o"), target, address});
    if (curl.state() != QProcess::NotRunning) {
        loop.exec();
    }
    return curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0 &&
           QFileInfo(target).size() == kDownloadSize;
}

// The digest of the file curl wrote, with the hasher the program uses, and the
// file on disk, as the program's save makes sure of before it keeps a file.
bool DigestAndSync(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    Sha256Hasher hash;
    while (!file.atEnd()) {
        hash.addData(file.read(kBlockSize));
    }
    return !hash.result().isEmpty() && fsync(file.handle()) == 0;
}

// The program's download (with its digest check) timed beside curl's command on the same file.
void BM_Download100MBBesideCurl(benchmark::State& state) {
    HttpsTestServer server;
    const QString address = ServeFile(&server);
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QTemporaryDir work;
    const QString trustFile = work.filePath(QStringLiteral("trust.pem"));
    QFile trust(trustFile);
    trust.open(QIODevice::WriteOnly);
    trust.write(testing_support::TrustedCertificate().certificate.toPem());
    trust.close();
    int64_t growth = 0;
    double programSeconds = 0;
    double curlSeconds = 0;
    // curl's command, then the digest of what it read and its sync to disk: the work the program does.
    double checkedSeconds = 0;
    for (auto _ : state) {
        const int64_t before = ResidentBytes();
        int64_t peak = before;
        QElapsedTimer clock;
        clock.start();
        if (!Download(address, &peak)) {
            state.SkipWithError("the download failed");
            break;
        }
        const double program = double(clock.nsecsElapsed()) / 1e9;
        growth = std::max(growth, peak - before);
        clock.restart();
        if (!DownloadWithCurl(address, trustFile, work.filePath(QStringLiteral("by_curl.deb")))) {
            state.SkipWithError("curl failed");
            break;
        }
        curlSeconds += double(clock.nsecsElapsed()) / 1e9;
        if (!DigestAndSync(work.filePath(QStringLiteral("by_curl.deb")))) {
            state.SkipWithError("the digest failed");
            break;
        }
        checkedSeconds += double(clock.nsecsElapsed()) / 1e9;
        programSeconds += program;
        state.SetIterationTime(program);
        QDir(downloads).removeRecursively();
    }
    state.SetBytesProcessed(state.iterations() * kDownloadSize);
    state.counters["rss_growth_MB"] = double(growth) / 1048576.0;
    state.counters["curl_ms"] = benchmark::Counter(curlSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio_to_curl"] = curlSeconds > 0 ? programSeconds / curlSeconds : 0;
    state.counters["ratio_to_curl_digest_sync"] = checkedSeconds > 0 ? programSeconds / checkedSeconds : 0;
}
BENCHMARK(BM_Download100MBBesideCurl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // Downloads, settings and temporary files go to a private home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/.local/state")).toUtf8());
    return RunOffscreenBenchmarks<QApplication>(argc, argv);
}
