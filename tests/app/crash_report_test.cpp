// The application itself, launched offscreen in a private home, crashes by
// SIGSEGV: it must end by that signal and leave one report of its own, which
// the log collection then carries for the support mail.
#include "foundation/log_files/log_collector.h"
#include "platform/base/bundle_info.h"
#include "platform/lifecycle/crash_handler.h"

#include "tests/app/private_home.h"
#include "tests/support/crash_report_checks.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/stat.h>

namespace {

using crash_report_checks::ReportNames;

// The application listens for the open requests of later launches once its
// crash handler is in place: the socket says it is up.
bool HasSocket(const QString& folder) {
    // Without QDir::System, entryInfoList leaves sockets out.
    for (const QFileInfo& entry : QDir(folder).entryInfoList({QStringLiteral("*.socket")}, QDir::System)) {
        struct stat status {};
        // The System filter also lets through pipes, devices and broken links, so the type is
        // checked; lstat looks at the entry itself and does not follow a link.
        if (lstat(QFile::encodeName(entry.filePath()).constData(), &status) == 0 &&
            S_ISSOCK(status.st_mode)) {
            return true;
        }
    }
    return false;
}

TEST(ApplicationCrashTest, SegvEndsTheAppBySignalWithOneReportThatTheSupportMailCarries) {
    if (!crash_handler::kAvailable) {
        GTEST_SKIP() << "built with a sanitizer, whose own handler reports crashes";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(private_home::MakeFolders(home.path()));
    const QString runtime = private_home::RuntimeFolder(home.path());
    const QString reports = home.filePath(QStringLiteral(".local/state/Harrowmint/CrashReports"));
    // Starting from none, the single report counted below must come from this run.
    ASSERT_TRUE(ReportNames(reports).isEmpty());

    // Declared after the temporary folder and so destroyed before it: when an assertion returns
    // early, QProcess kills the program before its home is removed.
    QProcess app;
    app.setProcessEnvironment(private_home::Environment(home.path()));
    app.setWorkingDirectory(home.path());
    app.setChildProcessModifier(crash_report_checks::NoCoreFiles);
    // Taken before the launch, as the other bound is taken after the end, so the two enclose the
    // time of the crash in whole seconds.
    const int64_t started = QDateTime::currentSecsSinceEpoch();
    app.start(QStringLiteral(PR_APP_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
    // Kept now because processId() answers 0 once the process has ended, and the report is checked
    // against it later.
    const int pid = int(app.processId());
    const QDeadlineTimer patience(60000);
    // A signal sent before the crash handler is in place would end the program without a report,
    // so the test waits for the socket first.
    while (!HasSocket(runtime)) {
        ASSERT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
        ASSERT_FALSE(patience.hasExpired()) << "the application never came up";
        // Serves as the pause between polls and also lets QProcess notice an early exit; no event
        // loop runs here, so state() would otherwise stay at Running.
        app.waitForFinished(20);
    }

    ASSERT_EQ(::kill(pid_t(pid), SIGSEGV), 0);
    ASSERT_TRUE(app.waitForFinished(60000));
    const int64_t ended = QDateTime::currentSecsSinceEpoch();
    // A handler that wrote its report and then exited by itself would give NormalExit here.
    EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(app.exitCode(), SIGSEGV) << "the signal that ended it";

    const QStringList names = ReportNames(reports);
    // Must stop the test on failure, as names[0] is read next.
    ASSERT_EQ(names.size(), 1) << names.join(u' ').toStdString();
    const QString report = crash_report_checks::ReadReport(QDir(reports).filePath(names[0]));
    const QString version =
        QStringLiteral("%1 (%2)").arg(QLatin1String(bundle::kVersion), QLatin1String(bundle::kBuild));
    crash_report_checks::ExpectReport(
        report, {QString::fromLatin1(bundle::kName), version, pid, SIGSEGV, "SIGSEGV", started, ended});

    // This is the collector of the test process, not of the program that crashed; it is pointed at
    // the report folder in the private home.
    KLLogCollector& collector = KLLogCollector::sharedInstance();
    collector.setCrashReportFolders({reports});
    collector.setCoredumpSource({}, 0);
    collector.setSystemLogSource({}, QString());
    const std::optional<QString> logs = collector.allLogsForApp(QString::fromLatin1(bundle::kName));
    ASSERT_TRUE(logs);
    // The report has to come first and unaltered: the number, the delimiter, the full text and a
    // newline.
    const QString numbered = QStringLiteral("1. ") + KLLogCollector::delimiter() + report + QLatin1Char('\n');
    ASSERT_TRUE(logs->startsWith(numbered)) << logs->toStdString();
    const QString rest = logs->mid(numbered.size());
    // Another section may follow, but it must open with the delimiter; stray text directly after
    // the report fails.
    EXPECT_TRUE(rest.isEmpty() || rest.startsWith(KLLogCollector::delimiter())) << rest.toStdString();
}

}  // namespace
