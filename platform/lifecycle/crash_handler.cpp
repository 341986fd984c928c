/*
 * Writes a small text report from within a fatal signal, then lets the signal end the process.
 * Install does beforehand what the handler can't do at that moment: it makes the folder, prunes
 * old reports, loads the unwinder and copies the texts into g_prepared, and points the signals at
 * HandleFatalSignal last. The handler builds its text in FixedText buffers on the stack.
 * g_reporting lets one thread write, and g_reported tells the others that it has finished.
 */
#include "platform/lifecycle/crash_handler.h"

#include "platform/files/own_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crash_handler {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathCapacity = 4096;
constexpr size_t kNameCapacity = 256;
constexpr int kMaxFrames = 64;
constexpr size_t kAlternateStackSize = 256 * 1024;
constexpr const char kReportExtension[] = ".crash";

// --- Text built without the allocator

// A fixed buffer that text is appended to; what does not fit is cut.
template <size_t Capacity>
struct FixedText {
    char bytes[Capacity] = {};
    size_t length = 0;

    void append(const char* text) {
        while (*text && length + 1 < Capacity) {
            bytes[length++] = *text++;
        }
        bytes[length] = '\0';
    }
    // Digits come out lowest first, are padded with zeros and then turned round: 7 with two digits
    // is held as "70" and appended as "07". A 64-bit value has at most 20 digits, so 24 places
    // suffice.
    void appendNumber(uint64_t value, int minimumDigits = 1) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value);
        while (count < minimumDigits && count < int(sizeof digits)) {
            digits[count++] = '0';
        }
        char reversed[25];
        for (int i = 0; i < count; ++i) {
            reversed[i] = digits[count - 1 - i];
        }
        reversed[count] = '\0';
        append(reversed);
    }
};

struct CivilTime {
    int64_t year;
    unsigned month, day, hour, minute, second;
};

// Gregorian date and time of a UTC moment (gmtime is not async-signal-safe).
CivilTime CivilTimeOf(int64_t secondsSince1970) {
    int64_t days = secondsSince1970 / 86400;
    int64_t secondOfDay = secondsSince1970 % 86400;
    // Division rounds toward zero, so a moment before 1970 needs a step back: -1 gives second
    // 86399 of day -1, the last second of 1969.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Days counted from 1 March of year 0, in 400-year eras of 146097 days,
    // so that the leap day ends each counted year.
    const int64_t shifted = days + 719468;
    // Subtracting 146096 makes the division round down for negative days, which keeps dayOfEra
    // within 0 to 146096.
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int64_t dayOfEra = shifted - era * 146097;
    // The terms take out the leap days, so that each year counts 365. For 1970-01-01, shifted is
    // 719468, era 4 and dayOfEra 135080; (135080 - 92 + 3 - 0) / 365 gives yearOfEra 369, and
    // dayOfYear is 306.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on have 153 days (31, 30, 31, 30, 31), and the pattern repeats. Day
    // 306 gives month 10 from March, and so day 1 of January.
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilTime civil{};
    civil.day = unsigned(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    civil.month = unsigned(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February close the year counted from March, so they belong to the next civil
    // year: 369 + 1600 + 1 is 1970.
    civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
    civil.hour = unsigned(secondOfDay / 3600);
    civil.minute = unsigned(secondOfDay / 60 % 60);
    civil.second = unsigned(secondOfDay % 60);
    return civil;
}

template <size_t Capacity>
void AppendDate(FixedText<Capacity>& text, const CivilTime& civil, const char* between) {
    text.appendNumber(uint64_t(civil.year < 0 ? 0 : civil.year), 4);
    text.append("-");
    text.appendNumber(civil.month, 2);
    text.append("-");
    text.appendNumber(civil.day, 2);
    text.append(between);
}

// Program "app", second 0 and pid 42 give "app_1970-01-01-000000_42.crash". PruneReports finds
// reports by the same beginning and extension, so a change here must be made there too.
template <size_t Capacity>
void AppendFileName(FixedText<Capacity>& text, const char* program, const CivilTime& civil, int pid) {
    text.append(program);
    text.append("_");
    AppendDate(text, civil, "-");
    text.appendNumber(civil.hour, 2);
    text.appendNumber(civil.minute, 2);
    text.appendNumber(civil.second, 2);
    text.append("_");
    text.appendNumber(uint64_t(pid));
    text.append(kReportExtension);
}

const char* SignalName(int signalNumber) {
    switch (signalNumber) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// --- What the handler reads: made before it is installed

struct Prepared {
    char folder[kPathCapacity];
    char program[kNameCapacity];
    char version[kNameCapacity];
    // Whose the reports are: for root in another user's home, theirs.
    uid_t user;
    gid_t group;
};

Prepared g_prepared;
// Never set back, so a process writes at most one report.
std::atomic<bool> g_reporting{false};
std::atomic<bool> g_reported{false};
alignas(16) char g_alternateStack[kAlternateStackSize];

// Refuses rather than cuts: an empty text, one with a zero byte inside, or one that leaves no room
// for the closing zero, so 256 bytes hold at most 255.
bool CopyInto(char* destination, size_t capacity, const QByteArray& text) {
    if (text.isEmpty() || size_t(text.size()) >= capacity || text.contains('\0')) {
        return false;
    }
    std::memcpy(destination, text.constData(), size_t(text.size()));
    destination[text.size()] = '\0';
    return true;
}

// A write may take just part of the bytes, so the loop goes on from there; it retries after an
// interruption and gives up on other errors.
void WriteAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        length -= size_t(written);
    }
}

void WriteReport(int signalNumber) {
    const CivilTime now = CivilTimeOf(int64_t(time(nullptr)));
    const int pid = int(getpid());
    FixedText<kPathCapacity + kNameCapacity> path;
    path.append(g_prepared.folder);
    path.append("/");
    AppendFileName(path, g_prepared.program, now, pid);
    // The folder was made at installation; it may have been removed since.
    if (mkdir(g_prepared.folder, 0700) == 0 && geteuid() == 0) {
        // mkdir returns 0 only when it made the folder just now, so the owner of a folder already
        // there is left alone.
        chown(g_prepared.folder, g_prepared.user, g_prepared.group);
    }
    // O_EXCL fails if the name is taken, even by a symbolic link, so an existing file is neither
    // overwritten nor followed to.
    const int fd = open(path.bytes, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    if (geteuid() == 0) {
        fchown(fd, g_prepared.user, g_prepared.group);
    }
    FixedText<2 * kNameCapacity + 256> header;
    header.append("Process:    ");
    header.append(g_prepared.program);
    header.append(" [");
    header.appendNumber(uint64_t(pid));
    header.append("]\nVersion:    ");
    header.append(g_prepared.version);
    header.append("\nDate/Time:  ");
    AppendDate(header, now, " ");
    header.appendNumber(now.hour, 2);
    header.append(":");
    header.appendNumber(now.minute, 2);
    header.append(":");
    header.appendNumber(now.second, 2);
    header.append(" +0000\nSignal:     ");
    header.appendNumber(uint64_t(signalNumber));
    header.append(" (");
    header.append(SignalName(signalNumber));
    header.append(")\n\nBacktrace:\n");
    // Written before the stack walk, so that these lines are in the file even if backtrace itself
    // faults.
    WriteAll(fd, header.bytes, header.length);
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
}

// Another thread is writing the report: give it time to finish before this
// signal ends the process.
void WaitForReport() {
    timespec step{0, 10 * 1000 * 1000};
    // 300 steps of 10 ms bound the wait to about 3 seconds, should the writing thread hang.
    for (int i = 0; i < 300 && !g_reported.load(); ++i) {
        nanosleep(&step, nullptr);
    }
}

void HandleFatalSignal(int signalNumber, siginfo_t*, void*) {
    const int savedErrno = errno;
    if (!g_reporting.exchange(true)) {
        WriteReport(signalNumber);
        // Set after the file is closed, since a waiting thread ends the process soon after seeing
        // it.
        g_reported = true;
    } else {
        WaitForReport();
    }
    // Raised while blocked, the signal arrives with its default action as
    // soon as the handler returns (a fault is not retried first).
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    raise(signalNumber);
    errno = savedErrno;
}

// An alternate stack belongs to a single thread, so this covers the thread that calls Install.
void InstallAlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) {
        return;  // someone else's stack is already there
    }
    stack_t ours{};
    ours.ss_sp = g_alternateStack;
    ours.ss_size = sizeof g_alternateStack;
    sigaltstack(&ours, nullptr);
}

QString ReportNamePrefix(const QString& programName) {
    return programName + QLatin1Char('_');
}

}  // namespace

QString ReportFileName(const QString& programName, int64_t secondsSince1970, int pid) {
    FixedText<kNameCapacity + 64> name;
    AppendFileName(name, programName.toUtf8().constData(), CivilTimeOf(secondsSince1970), pid);
    return QString::fromUtf8(name.bytes, qsizetype(name.length));
}

void PruneReports(const QString& folder, const QString& programName, int kept) {
    const QDir dir(folder);
    QFileInfoList reports = dir.entryInfoList(
        {ReportNamePrefix(programName) + QStringLiteral("*") + QLatin1String(kReportExtension)},
        QDir::Files | QDir::Hidden | QDir::System);
    // Newest first; within one moment the later name.
    std::sort(reports.begin(), reports.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const qint64 aTime = a.lastModified().toMSecsSinceEpoch();
        const qint64 bTime = b.lastModified().toMSecsSinceEpoch();
        return aTime != bTime ? aTime > bTime : a.fileName() > b.fileName();
    });
    // A negative kept counts as 0 and removes them all. With 25 reports and 19 kept, the entries
    // 19 to 24 go, the six oldest.
    for (qsizetype i = std::max(kept, 0); i < reports.size(); ++i) {
        QFile::remove(reports[i].filePath());
    }
}

bool Install(const QString& folder, const QString& programName, const QString& version) {
    const OwnFilesOwner owner = OwnerOfOwnFiles(folder);
    QString failure;
    if (!kAvailable || !MakeOwnFolders(folder, owner, 0700, &failure) ||
        !IsOwnersFolder(folder, owner, &failure)) {
        return false;
    }
    Prepared prepared{};
    prepared.user = owner.user;
    prepared.group = owner.group;
    // The texts are checked on a local copy, so a refusal leaves an earlier installation's
    // g_prepared as it was. A slash in the program name would move the report into another folder.
    if (!CopyInto(prepared.folder, sizeof prepared.folder, QFile::encodeName(QDir::cleanPath(folder))) ||
        !CopyInto(prepared.program, sizeof prepared.program, programName.toUtf8()) ||
        !CopyInto(prepared.version, sizeof prepared.version, version.toUtf8()) ||
        programName.contains(u'/')) {
        return false;
    }
    PruneReports(folder, programName, kReportsKept - 1);
    // The first call loads the unwinder, which allocates; later calls do not.
    void* frame[1];
    backtrace(frame, 1);
    InstallAlternateStack();

    struct sigaction action {};
    action.sa_sigaction = HandleFatalSignal;
    // SA_ONSTACK moves the handler to the alternate stack; after a stack overflow the normal one
    // has no room for it.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // A second fault while the report is written ends the process at once.
    for (const int signalNumber : kFatalSignals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    g_prepared = prepared;
    bool installed = true;
    for (const int signalNumber : kFatalSignals) {
        // sigaction stands before the && so that the remaining signals are still tried after one
        // fails.
        installed = sigaction(signalNumber, &action, nullptr) == 0 && installed;
    }
    return installed;
}

}  // namespace crash_handler
