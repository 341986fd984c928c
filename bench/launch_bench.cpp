// Launch to first paint: a fresh process opens a generated register file
// into a shown window (offscreen) and stops when the table first paints.
// Beside it, the floor: a fresh process that only reads the same bytes.
//
//   launch_bench                         the benchmarks (100,000 and 1,000,000 rows)
//   launch_bench --first-paint FILE      one launch, then time and peak memory
//   launch_bench --read-only FILE        one process that reads the file and stops
//   launch_bench --generate COUNT FILE   writes the generated register of COUNT rows
#include "bench/benchmark_main.h"
#include "bench/generated_register.h"
#include "register/alerts/register_alerts.h"
#include "register/model/money_text.h"
#include "register/model/register_document.h"
#include "register/table/table_view.h"
#include "register/window/window_controller.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMainWindow>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern char** environ;

namespace {

char* g_self = nullptr;

// The high-water mark of this process's own memory since it started. The
// rusage figures would count the parent's too: exec inherits its peak.
double PeakMebibytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Stops the clock once the watched widget has painted for the first time,
// and ends the event loop. The time is taken then, not when the loop returns:
// leaving it deletes the window and its document first.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(const QElapsedTimer& clock) : clock_(clock) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // Queued: it runs when this paint has been handled.
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    elapsed_ = clock_.nsecsElapsed();
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

    qint64 elapsed() const { return elapsed_; }

  private:
    const QElapsedTimer& clock_;
    bool painted_ = false;
    qint64 elapsed_ = 0;
};

int LaunchToFirstPaint(int argc, char** argv, const char* path) {
    QElapsedTimer clock;
    clock.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench_support::PrepareRegisterForMeasuring();
    PRWindowController* controller = PRWindowController::create();
    if (!controller || !controller->document()->loadNativeFile(QString::fromLocal8Bit(path))) {
        return 1;
    }
    FirstPaint watcher(clock);
    controller->transactionTable()->viewport()->installEventFilter(&watcher);
    controller->prepareToShow();
    controller->window()->show();
    QApplication::exec();
    std::printf("first paint after %.1f ms\npeak %.1f MiB\n", double(watcher.elapsed()) / 1e6,
                PeakMebibytes());
    std::fflush(stdout);
    // What comes after the first paint is not measured.
    _exit(0);
}

int ReadOnly(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    const QByteArray bytes = file.readAll();
    benchmark::DoNotOptimize(bytes.data());
    std::printf("peak %.1f MiB\n", PeakMebibytes());
    std::fflush(stdout);
    _exit(bytes.isEmpty() ? 1 : 0);
}

// Builds have to write the same file for the same register.
int Generate(int argc, char** argv, int count, const char* path) {
    QCoreApplication application(argc, argv);
    LoadMoneyFormat();
    PRDocument document;
    bench_support::FillRegister(document, count);
    KLError error;
    return document.saveCore(QString::fromLocal8Bit(path), false, &error) ? 0 : 1;
}

// Runs this program in the mode on the file and answers the peak memory it
// reported; negative when it failed.
double RunChild(const char* mode, const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    char* args[] = {g_self, const_cast<char*>(mode), const_cast<char*>(file.constData()), nullptr};
    int out[2];
    if (pipe(out) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, g_self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    QByteArray report;
    char buffer[256];
    for (ssize_t got; spawned == 0 && (got = read(out[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, got);
    }
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    const qsizetype at = report.indexOf("peak ");
    return at < 0 ? 0 : report.mid(at + 5).split(' ').front().toDouble();
}

void RunLaunches(benchmark::State& state, const char* mode) {
    const QString& path = bench_support::GeneratedRegisterFileOf(int(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        const double used = RunChild(mode, path);
        if (used < 0) {
            state.SkipWithError("the launch failed");
            return;
        }
        peak = std::max(peak, used);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}

void BM_LaunchToFirstPaint(benchmark::State& state) {
    RunLaunches(state, "--first-paint");
}

// The floor: starting a process and reading the file's bytes.
void BM_LaunchReadingBytes(benchmark::State& state) {
    RunLaunches(state, "--read-only");
}

BENCHMARK(BM_LaunchReadingBytes)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaunchToFirstPaint)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    static char self[] = "/proc/self/exe";
    g_self = self;
    if (argc == 3 && std::strcmp(argv[1], "--first-paint") == 0) {
        return LaunchToFirstPaint(1, argv, argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--read-only") == 0) {
        return ReadOnly(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
        return Generate(argc, argv, std::atoi(argv[2]), argv[3]);
    }
    // The generated files are written by the register itself.
    return RunBenchmarks<QCoreApplication>(argc, argv, [] { LoadMoneyFormat(); });
}
