#include "platform/lifecycle/quit_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's writing end, read by the handler: a lock-free atomic is safe to
// read in a signal handler.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// What the signals did before: restored when the handlers go.
struct sigaction g_previous[std::size(kQuitSignals)];
bool g_taken[std::size(kQuitSignals)] = {};

void HandleQuitSignal(int signalNumber) {
    const int savedErrno = errno;
    const int fd = g_writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a signal that the main loop will read.
        [[maybe_unused]] const ssize_t written = write(fd, &number, 1);
    }
    errno = savedErrno;
}

}  // namespace

KLQuitSignals::KLQuitSignals(QObject* parent) : QObject(parent) {}

KLQuitSignals::~KLQuitSignals() {
    if (readEnd_ < 0) {
        return;
    }
    restoreDefaults();
    delete notifier_;
    // The pipe stays open: a handler still running on another thread may
    // write to it, and must meet neither a descriptor reused for a file nor
    // a pipe without a reader (SIGPIPE).
    g_writeEnd = -1;
}

bool KLQuitSignals::install() {
    if (readEnd_ >= 0 || g_writeEnd.load() >= 0) {
        return false;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    readEnd_ = ends[0];
    g_writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readPipe(); });

    struct sigaction action {};
    action.sa_handler = HandleQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
        sigaction(kQuitSignals[i], nullptr, &g_previous[i]);
        // A signal ignored at launch (nohup, a job started in the background)
        // stays ignored, as the one who launched the program asked.
        g_taken[i] = g_previous[i].sa_handler != SIG_IGN && sigaction(kQuitSignals[i], &action, nullptr) == 0;
    }
    return true;
}

void KLQuitSignals::readPipe() {
    unsigned char numbers[16];
    ssize_t count = 0;
    int first = 0;
    while ((count = read(readEnd_, numbers, sizeof numbers)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0 && first == 0) {
            first = numbers[0];
        }
    }
    if (first == 0 || told_) {
        return;
    }
    told_ = true;
    restoreDefaults();
    Q_EMIT received(first);
}

void KLQuitSignals::restoreDefaults() {
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
        if (g_taken[i]) {
            sigaction(kQuitSignals[i], &g_previous[i], nullptr);
            g_taken[i] = false;
        }
    }
}

QString KLQuitSignals::signalName(int signalNumber) {
    switch (signalNumber) {
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
        case SIGINT:
            return QStringLiteral("SIGINT");
        default:
            return QStringLiteral("signal %1").arg(signalNumber);
    }
}

void KLQuitSignals::endBySignal(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signalNumber);
    // Only a signal whose default action does not end the process gets here.
    std::_Exit(128 + signalNumber);
}
