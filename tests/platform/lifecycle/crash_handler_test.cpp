// Crashes happen in a child process that runs this test program again, so
// that the handler is tested as it runs in the application: installed, then
// hit by a fatal signal.
#include "platform/lifecycle/crash_handler.h"

#include "tests/support/crash_report_checks.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using crash_report_checks::ExpectReport;
using crash_report_checks::ReportNames;

constexpr char kHowVariable[] = "PENNYROLL_CRASH_HOW";
constexpr char kFolderVariable[] = "PENNYROLL_CRASH_FOLDER";
// The home the child runs in, in place of its private one.
constexpr char kHomeVariable[] = "PENNYROLL_CRASH_HOME";
const QString kProgram = QStringLiteral("Pennyroll");
const QString kVersion = QStringLiteral("9.8.7 (654)");

// --- The child's side

[[gnu::noinline]] int Recurse(volatile char* previous, int depth) {
    volatile char frame[4096];
    frame[0] = char(previous ? previous[0] + 1 : 1);
    if (depth == INT_MAX) {
        return frame[0];
    }
    return Recurse(frame, depth + 1) + frame[0];
}

void CrashAs(const char* how) {
    if (std::strcmp(how, "kill-segv") == 0) {
        kill(getpid(), SIGSEGV);
    } else if (std::strcmp(how, "null-write") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(how, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(how, "stack-overflow") == 0) {
        Recurse(nullptr, 0);
    } else if (std::strcmp(how, "divide") == 0) {
        volatile int one = 1;
        volatile int zero = 0;
        volatile int result = one / zero;
        (void)result;
    } else if (std::strcmp(how, "trap") == 0) {
        __builtin_trap();
    } else if (std::strcmp(how, "bus") == 0) {
        raise(SIGBUS);
    } else if (std::strcmp(how, "abort-without-folder") == 0) {
        // Removed since the handler was installed: the handler makes it.
        rmdir(std::getenv(kFolderVariable));
        std::abort();
    }
}

TEST(CrashHandlerChild, InstallsAndCrashes) {
    const char* how = std::getenv(kHowVariable);
    const char* folder = std::getenv(kFolderVariable);
    if (!how || !folder) {
        GTEST_SKIP() << "run by the CrashHandlerTest and CrashChildTest cases";
    }
    if (const char* home = std::getenv(kHomeVariable)) {
        setenv("HOME", home, 1);
    }
    ASSERT_TRUE(crash_handler::Install(QString::fromLocal8Bit(folder), kProgram, kVersion));
    CrashAs(how);
    // A signal sent to the process may be taken by another of its threads.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    FAIL() << "still running after " << how;
}

// --- The parent's side

struct CrashCase {
    const char* how;
    int signal;
    const char* signalName;
};

class CrashChildTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!crash_handler::kAvailable || std::getenv(kHowVariable)) {
            GTEST_SKIP() << "built with a sanitizer, whose own handler reports crashes";
        }
        ASSERT_TRUE(root_.isValid());
    }

    // Runs the child until it ends; returns its pid.
    int crashChild(const char* how, int64_t& started, int64_t& ended) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kHowVariable), QString::fromLatin1(how));
        environment.insert(QString::fromLatin1(kFolderVariable), folder());
        if (!home_.isEmpty()) {
            environment.insert(QString::fromLatin1(kHomeVariable), home_);
        }
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(root_.path());
        child.setChildProcessModifier(crash_report_checks::NoCoreFiles);
        started = QDateTime::currentSecsSinceEpoch();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CrashHandlerChild.InstallsAndCrashes")});
        EXPECT_TRUE(child.waitForStarted());
        const int pid = int(child.processId());
        EXPECT_TRUE(child.waitForFinished(60000));
        ended = QDateTime::currentSecsSinceEpoch();
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        // After a crash, the number of the signal that ended it.
        exitSignal_ = child.exitCode();
        return pid;
    }

    // A report of an earlier crash, dated by its name and its time.
    QString writeOldReport(int64_t when) const {
        const QString name = crash_handler::ReportFileName(kProgram, when, 4242);
        writeFile(name, QDateTime::fromSecsSinceEpoch(when, Qt::UTC));
        return name;
    }
    void writeFile(const QString& name, const QDateTime& modified) const {
        QDir().mkpath(folder());
        QFile file(QDir(folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old report\n");
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QString folder() const {
        return folder_.isEmpty() ? root_.filePath(QStringLiteral("Reports/CrashReports")) : folder_;
    }

    QTemporaryDir root_;
    // Where the reports go, if not in root_, and the child's home then.
    QString folder_;
    QString home_;
    int exitSignal_ = 0;
};

class CrashHandlerTest : public CrashChildTest, public testing::WithParamInterface<CrashCase> {};

TEST_P(CrashHandlerTest, CrashWritesOneReportAndEndsBySignal) {
    int64_t started = 0;
    int64_t ended = 0;
    const int pid = crashChild(GetParam().how, started, ended);
    EXPECT_EQ(exitSignal_, GetParam().signal);

    const QStringList reports = ReportNames(folder());
    ASSERT_EQ(reports.size(), 1) << reports.join(u' ').toStdString();
    EXPECT_TRUE(reports[0].startsWith(kProgram + QLatin1Char('_'))) << reports[0].toStdString();
    const QString text = crash_report_checks::ReadReport(QDir(folder()).filePath(reports[0]));
    ExpectReport(text, {kProgram, kVersion, pid, GetParam().signal, GetParam().signalName, started, ended});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CrashHandlerTest,
    testing::Values(CrashCase{"kill-segv", SIGSEGV, "SIGSEGV"}, CrashCase{"null-write", SIGSEGV, "SIGSEGV"},
                    // Only on the alternate stack is there room to report it.
                    CrashCase{"stack-overflow", SIGSEGV, "SIGSEGV"}, CrashCase{"abort", SIGABRT, "SIGABRT"},
                    CrashCase{"divide", SIGFPE, "SIGFPE"}, CrashCase{"trap", SIGILL, "SIGILL"},
                    CrashCase{"bus", SIGBUS, "SIGBUS"}),
    [](const testing::TestParamInfo<CrashCase>& info) {
        std::string name = info.param.how;
        std::erase(name, '-');
        return name;
    });

// The folder never holds more than the limit after a crash; the reports that
// go are the oldest, and files that are not the program's reports stay.
TEST_F(CrashChildTest, ACrashKeepsTheNewestReportsUpToTheLimit) {
    for (const int earlier : {0, crash_handler::kReportsKept - 2, crash_handler::kReportsKept - 1,
                              crash_handler::kReportsKept, crash_handler::kReportsKept + 5}) {
        SCOPED_TRACE(testing::Message() << earlier << " earlier reports");
        QDir(folder()).removeRecursively();
        const int64_t base = QDateTime::currentSecsSinceEpoch() - 86400 * 100;
        QStringList old;
        for (int i = 0; i < earlier; ++i) {
            old.append(writeOldReport(base + 3600 * i));
        }
        const QDateTime longAgo = QDateTime::fromSecsSinceEpoch(base - 86400, Qt::UTC);
        const QStringList others = {QStringLiteral("Pennyroll notes.txt"),
                                    QStringLiteral("Ledger_2020.crash"),
                                    QStringLiteral("Pennyroll.crash.bak")};
        for (const QString& name : others) {
            writeFile(name, longAgo);
        }

        int64_t started = 0;
        int64_t ended = 0;
        crashChild("kill-segv", started, ended);

        QStringList left = QDir(folder()).entryList(QDir::Files, QDir::Name);
        for (const QString& name : others) {
            EXPECT_TRUE(left.removeOne(name)) << name.toStdString();
        }
        const qsizetype keptOld = std::min<qsizetype>(old.size(), crash_handler::kReportsKept - 1);
        ASSERT_EQ(left.size(), keptOld + 1) << left.join(u' ').toStdString();
        // Names sort by time: the earlier reports that stay are the newest.
        EXPECT_EQ(left.mid(0, keptOld), old.mid(old.size() - keptOld));
        EXPECT_TRUE(left.last().startsWith(kProgram + QLatin1Char('_')));
        EXPECT_FALSE(old.contains(left.last()));
    }
}

// As sudo -E runs it: root with another user's home, where the reports and
// the folders made for them are the user's, also where the folder went
// after the handler was installed.
TEST_F(CrashChildTest, ARootRunInAnotherUsersHomeLeavesTheReportTheirs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    for (const char* how : {"abort", "abort-without-folder"}) {
        SCOPED_TRACE(how);
        const testing_support::OtherUsersHome home;
        ASSERT_TRUE(home.isValid());
        home_ = home.path();
        folder_ = home.filePath(QStringLiteral(".local/state/Harrowmint/CrashReports"));
        int64_t started = 0;
        int64_t ended = 0;
        crashChild(how, started, ended);
        const QStringList reports = ReportNames(folder());
        ASSERT_EQ(reports.size(), 1);
        for (const QString& made :
             {home.filePath(QStringLiteral(".local")), home.filePath(QStringLiteral(".local/state")),
              home.filePath(QStringLiteral(".local/state/Harrowmint")), folder(),
              QDir(folder()).filePath(reports[0])}) {
            const struct stat status = testing_support::StatusOf(made);
            EXPECT_EQ(status.st_uid, testing_support::kOtherUser) << made.toStdString();
            EXPECT_EQ(status.st_gid, testing_support::kOtherGroup) << made.toStdString();
        }
    }
}

// The reports' folder a link the user put in their home to a folder of
// root's elsewhere: a root run neither prunes the reports there nor writes
// its own, and installs no handler.
TEST_F(CrashChildTest, ARootRunLeavesAFolderALinkLeadsToOutsideTheHomeAlone) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root writes reports for another user";
    }
    const testing_support::OtherUsersHome home;
    ASSERT_TRUE(home.isValid());
    folder_ = root_.filePath(QStringLiteral("roots"));
    const int64_t base = QDateTime::currentSecsSinceEpoch() - 86400 * 100;
    for (int i = 0; i < crash_handler::kReportsKept + 2; ++i) {
        writeOldReport(base + 3600 * i);
    }
    const QStringList before = QDir(folder()).entryList(QDir::Files, QDir::Name);
    const QString harrowmint = home.filePath(QStringLiteral("Harrowmint"));
    ASSERT_EQ(mkdir(QFile::encodeName(harrowmint).constData(), 0700), 0);
    ASSERT_EQ(chown(QFile::encodeName(harrowmint).constData(), testing_support::kOtherUser,
                    testing_support::kOtherGroup),
              0);
    const QString linked = harrowmint + QStringLiteral("/CrashReports");
    ASSERT_TRUE(QFile::link(folder(), linked));

    EXPECT_FALSE(crash_handler::Install(linked, kProgram, kVersion));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name), before);
}

struct FileNameCase {
    int64_t seconds;
};

class CrashReportFileNameTest : public testing::TestWithParam<FileNameCase> {};

// The handler works out the date by itself; the calendar must agree with Qt's.
TEST_P(CrashReportFileNameTest, NamesTheMomentInUtc) {
    const int64_t seconds = GetParam().seconds;
    const QString moment =
        QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    EXPECT_EQ(crash_handler::ReportFileName(kProgram, seconds, 31337),
              QStringLiteral("Pennyroll_%1_31337.crash").arg(moment));
}

INSTANTIATE_TEST_SUITE_P(Moments, CrashReportFileNameTest,
                         testing::Values(FileNameCase{0},           // 1970-01-01
                                         FileNameCase{-1},          // 1969-12-31 23:59:59
                                         FileNameCase{951782400},   // 2000-02-29, a leap day of a 400th year
                                         FileNameCase{951868799},   // 2000-02-29 23:59:59
                                         FileNameCase{1709251199},  // 2024-02-29 23:59:59
                                         FileNameCase{1735689599},  // 2024-12-31 23:59:59
                                         FileNameCase{1735689600},  // 2025-01-01
                                         FileNameCase{4107542399},  // 2100-02-28 23:59:59, no leap day
                                         FileNameCase{4107542400},  // 2100-03-01
                                         FileNameCase{253402300799}));  // 9999-12-31 23:59:59

}  // namespace
