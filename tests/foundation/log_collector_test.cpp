/*
 * Runs the shared log collector against files the tests write themselves: crash reports in two
 * folders, a system log and the program's own log. Reports are found by file name and numbered,
 * log lines are picked by application name or identifier, and both are joined into one text.
 * Because the collector is a singleton, the fixture sets its sources again before each test. The
 * parameterized tests at the end call the static date functions directly and need no files.
 */
#include "foundation/log_collector.h"

#include "log_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Creates missing parent folders first, so a test can name a subfolder that does not exist yet. A
// failed ASSERT_TRUE leaves only this helper; the calling test goes on.
void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The heading that comes before each report, such as "1. " followed by the delimiter.
QString Numbered(int number) {
    return QStringLiteral("%1. %2").arg(number).arg(KLLogCollector::delimiter());
}

// A collector over two private crash folders and a private system log file;
// the own log file lives in the test's private state folder.
class LogCollectorTest : public testing::Test {
  protected:
    // The collector outlives each test, so folders and log source are set anew and the own log is
    // deleted; otherwise lines from an earlier test would turn up in the next. The empty command
    // list leaves the file as the only system log source.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        collector().setCrashReportFolders(
            {folder(QStringLiteral("crash")), folder(QStringLiteral("reports"))});
        collector().setSystemLogSource({}, systemLog());
        QFile::remove(KLLogger::logFilePath());
        KLLogCollector::setNothingFoundReporter([this](const QString& message, const QString& information) {
            reported_ << message << information;
        });
    }
    // The reporter captures this fixture, so it must be cleared before the fixture is destroyed.
    void TearDown() override { KLLogCollector::setNothingFoundReporter({}); }

    static KLLogCollector& collector() { return KLLogCollector::sharedInstance(); }
    QString folder(const QString& name) const { return root_.filePath(name); }
    QString systemLog() const { return root_.filePath(QStringLiteral("syslog")); }

    QTemporaryDir root_;
    // Message and information strings one after the other, two entries for each report of nothing
    // found.
    QStringList reported_;
};

TEST_F(LogCollectorTest, NumbersReportsInFolderOrderAndSeparatesThemFromMessages) {
    // Neither report ends in a newline; the collector adds it, as the expected text shows. The
    // bare delimiter, without a number, marks where the reports end and the messages begin.
    WriteFile(folder("crash") + "/Pennyroll_2024-01-01.crash", "first report");
    WriteFile(folder("reports") + "/Pennyroll_2024-02-01.crash", "second report");
    WriteFile(systemLog(), "Jan  2 10:00:00 host Pennyroll[7]: started\n");

    const std::optional<QString> logs = collector().allLogsForApp(QStringLiteral("Pennyroll"));

    ASSERT_TRUE(logs);
    EXPECT_EQ(*logs, Numbered(1) + "first report\n" + Numbered(2) + "second report\n" +
                         KLLogCollector::delimiter() + "Jan  2 10:00:00 host Pennyroll[7]: started\n");
    EXPECT_TRUE(reported_.isEmpty());
}

TEST_F(LogCollectorTest, FindsReportsByEitherNameInAnyCaseAndInRetiredFolders) {
    // Reports are also matched by the name of the running executable, here the test program
    // itself. The upper-case copy and the path-like prefix show that case is ignored and that the
    // name may stand anywhere in the file name.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    WriteFile(folder("crash") + "/_usr_bin_" + executable.toUpper() + ".1000.crash", "by executable");
    WriteFile(folder("crash") + "/RETIRED/pennyroll-old.crash", "retired");
    WriteFile(folder("crash") + "/Other_2024.crash", "someone else");
    // Matches neither name, and being a plain file it must not be entered as a retired folder.
    WriteFile(folder("crash") + "/Retired.txt", "a file named like the folder");

    const QString reports = collector().logsForApp(QStringLiteral("Pennyroll"), 0);

    EXPECT_TRUE(reports.contains("by executable"));
    EXPECT_TRUE(reports.contains("retired"));
    EXPECT_FALSE(reports.contains("someone else"));
    EXPECT_FALSE(reports.contains("named like the folder"));
    EXPECT_TRUE(reports.startsWith(Numbered(1)));
    EXPECT_TRUE(reports.contains(Numbered(2)));
    // The index is the number the next report would get: after reports 1 and 2 it stands at 3.
    EXPECT_EQ(collector().logIndex(), 3u);
}

TEST_F(LogCollectorTest, SystemLogKeepsNamedLinesWithTheirContinuations) {
    // An indented line shares the fate of the dated line above it: the detail under the kernel
    // line goes, the one under Pennyroll stays. The first line has nothing above it and is
    // dropped. Note that "first\\nsecond" puts a backslash and an n into the file, which come out
    // as a real line break. The empty line vanishes without ending the entry, and the final \r\n
    // becomes \n.
    WriteFile(systemLog(),
              "   orphan continuation\n"
              "Jan  2 10:00:00 host kernel: unrelated\n"
              "\tunrelated detail\n"
              "Jan  2 10:00:01 host Pennyroll[7]: first\\nsecond\n"
              "\tdetail of ours\n"
              "\n"
              "    more detail\n"
              "Jan  2 10:00:02 host com.harrowmint.pennyroll[7]: by identifier\r\n");

    const QString messages = collector().messagesForApp(QStringLiteral("Pennyroll"),
                                                        QStringLiteral("com.harrowmint.pennyroll"), 0);

    EXPECT_EQ(messages,
              "Jan  2 10:00:01 host Pennyroll[7]: first\nsecond\n"
              "\tdetail of ours\n"
              "    more detail\n"
              "Jan  2 10:00:02 host com.harrowmint.pennyroll[7]: by identifier\n");
}

TEST_F(LogCollectorTest, OwnLogIsKeptWholeButForALeadingContinuation) {
    ASSERT_TRUE(
        log_test::WriteLog("   stray frame\n"
                           "2024-03-01 10:00:00 com.harrowmint.pennyroll Allocation failed\n"
                           "   frame 1\n"
                           "2024-03-01 10:00:01 com.harrowmint.pennyroll other message\n"));

    // Neither name occurs in the own log, so its lines can only be there because that log is not
    // filtered by name.
    const QString messages =
        collector().messagesForApp(QStringLiteral("Nobody"), QStringLiteral("no.such.id"), 0);

    EXPECT_EQ(messages,
              "2024-03-01 10:00:00 com.harrowmint.pennyroll Allocation failed\n"
              "   frame 1\n"
              "2024-03-01 10:00:01 com.harrowmint.pennyroll other message\n");
}

TEST_F(LogCollectorTest, ReportsOnlyHaveNoDelimiter) {
    WriteFile(folder("crash") + "/Pennyroll.crash", "only report");

    const std::optional<QString> logs = collector().allLogsForApp(QStringLiteral("Pennyroll"));

    ASSERT_TRUE(logs);
    // The separating delimiter is written only when messages follow; the one seen here belongs to
    // the heading.
    EXPECT_EQ(*logs, Numbered(1) + "only report\n");
}

TEST_F(LogCollectorTest, NothingFoundIsReportedAndGivesNull) {
    WriteFile(systemLog(), "Jan  2 10:00:00 host kernel: unrelated\n");

    EXPECT_FALSE(collector().allLogsForApp(QStringLiteral("Pennyroll")));
    // The reporter gets both strings in a single call, and the application name is filled into the
    // second.
    EXPECT_EQ(reported_, QStringList({"No log information.",
                                      "I could not find any crash reports or log entries for Pennyroll."}));
}

TEST_F(LogCollectorTest, EmptyNamesMatchNothing) {
    // An empty string is contained in every string, so a bare substring test would match this file
    // and the kernel line below.
    WriteFile(folder("crash") + "/anything.crash", "report");
    WriteFile(systemLog(), "Jan  2 10:00:00 host kernel: unrelated\n");
    collector().setCrashReportFolders({folder("crash")});

    EXPECT_TRUE(collector().messagesForApp(QString(), QString(), 0).isEmpty());
    // An empty application name must not take every file.
    EXPECT_FALSE(collector().logsForApp(QString(), 0).contains("report"));
}

TEST_F(LogCollectorTest, JournalOutputIsPreferredAndAFailingJournalFallsBackToTheFile) {
    WriteFile(systemLog(), "Jan  2 10:00:00 host Pennyroll[7]: from the file\n");

    // The list is a program followed by its arguments; echo plays the journal and prints one line.
    // Once the command succeeds, the line in the file is not added to it.
    collector().setSystemLogSource({"echo", "Jan  3 10:00:00 host Pennyroll[7]: from the journal"},
                                   systemLog());
    EXPECT_EQ(collector().messagesForApp("Pennyroll", "x.y", 0),
              "Jan  3 10:00:00 host Pennyroll[7]: from the journal\n");

    // This command starts but exits with an error and prints nothing; the one further down cannot
    // be started at all. Both must lead to the file.
    collector().setSystemLogSource({"false"}, systemLog());
    EXPECT_EQ(collector().messagesForApp("Pennyroll", "x.y", 0),
              "Jan  2 10:00:00 host Pennyroll[7]: from the file\n");

    collector().setSystemLogSource({"/no/such/journalctl"}, systemLog());
    EXPECT_EQ(collector().messagesForApp("Pennyroll", "x.y", 0),
              "Jan  2 10:00:00 host Pennyroll[7]: from the file\n");
}

TEST_F(LogCollectorTest, AgeLimitDropsOldOwnLogLines) {
    // Dates are counted back from today because the limit is too. A DayIndex holds the date as
    // decimal digits: 20240305 splits into 2024, 03 and 05.
    const DayIndex today = DayIndexForToday();
    const auto line = [](DayIndex day, const char* text) {
        return QStringLiteral("%1-%2-%3 10:00:00 com.harrowmint.pennyroll %4\n")
            .arg(day / 10000, 4, 10, QLatin1Char('0'))
            .arg(day / 100 % 100, 2, 10, QLatin1Char('0'))
            .arg(day % 100, 2, 10, QLatin1Char('0'))
            .arg(QLatin1String(text));
    };
    // With a limit of 30 days, 40 and 1 lie well away from the boundary, so a change of date
    // during the test does no harm. The indented frames carry no date and go or stay with the line
    // before them.
    const QString old = line(AddToDayIndex(today, 0, -40), "old");
    const QString recent = line(AddToDayIndex(today, 0, -1), "recent");
    ASSERT_TRUE(log_test::WriteLog((old + "   old frame\n" + recent + "   recent frame\n").toUtf8()));

    EXPECT_EQ(collector().messagesForApp("Nobody", "no.such.id", 30), recent + "   recent frame\n");
}

TEST_F(LogCollectorTest, AssumedYearTooLateIsCorrectedByReadingAgain) {
    QString messages;
    // Called for its effect on the shared collector, as its result is dropped: addMessagesFromText
    // below is given no application name.
    collector().messagesForApp("Pennyroll", "x.y", 0);
    collector().setStartingYear(2024);

    // These lines carry no year. Counted from 2024, the first would be 20241210, past the cutoff
    // 20231215, and the January line would fall in 2025. Read again a year earlier they become
    // 20231210, 20231220 and 20240102, so only the first is dropped. Nothing from the first
    // reading may remain in the output, or lines would appear twice.
    collector().addMessagesFromText(messages,
                                    "Dec 10 10:00:00 host Pennyroll[1]: before the cutoff\n"
                                    "Dec 20 10:00:00 host Pennyroll[1]: after it\n"
                                    "Jan  2 10:00:00 host Pennyroll[1]: new year\n",
                                    20231215, 2024, true);

    EXPECT_EQ(messages,
              "Dec 20 10:00:00 host Pennyroll[1]: after it\n"
              "Jan  2 10:00:00 host Pennyroll[1]: new year\n");
    EXPECT_EQ(collector().startingYear(), 2024u);
}

// The running day is the date reached by the lines before. It supplies the year where a line has
// none, and is the result when the line holds no readable date.
struct LineDateCase {
    const char* line;
    DayIndex runningDay;
    DayIndex expected;
};

class LogLineDateTest : public testing::TestWithParam<LineDateCase> {};

TEST_P(LogLineDateTest, ReadsTheDateOrKeepsTheRunningOne) {
    const QString line = QString::fromUtf8(GetParam().line);
    EXPECT_EQ(KLLogCollector::dateFromLogLine(line, line.size(), GetParam().runningDay), GetParam().expected);
}

// The last five lines give back the running day unchanged: one too short, a month in lower case, a
// day that is no number, a missing day, and a date with slashes.
INSTANTIATE_TEST_SUITE_P(
    Lines, LogLineDateTest,
    testing::Values(LineDateCase{"2024-03-05 10:00:00 id message", 20230101, 20240305},
                    LineDateCase{"Mar  5 10:00:00 host app: message", 20240101, 20240305},
                    LineDateCase{"Mar 15 10:00:00 host app: message", 20240101, 20240315},
                    // December running date, January line: the next year.
                    LineDateCase{"Jan  2 10:00:00 host app: message", 20231220, 20240102},
                    LineDateCase{"Dec 31 23:59:59 host app: message", 20231220, 20231231},
                    LineDateCase{"Mar 5", 20240101, 20240101},
                    LineDateCase{"mar  5 10:00:00 host app: message", 20240101, 20240101},
                    LineDateCase{"Mar  x 10:00:00 host app: message", 20240101, 20240101},
                    LineDateCase{"Mar                ", 20240101, 20240101},
                    LineDateCase{"2024/03/05 10:00:00 id message", 20230101, 20230101}));

// A report is excluded when its date is on or before the cutoff.
struct ReportAgeCase {
    const char* report;
    DayIndex cutoff;
    bool excluded;
};

class ReportAgeTest : public testing::TestWithParam<ReportAgeCase> {};

TEST_P(ReportAgeTest, ComparesTheReportDateWithTheCutoff) {
    EXPECT_EQ(KLLogCollector::excludeLog(QString::fromUtf8(GetParam().report), GetParam().cutoff),
              GetParam().excluded);
}

// For a report of 20240305 the cutoff 20240304 keeps it and 20240305 excludes it. A report without
// a date field is kept, but one whose field is empty is excluded.
INSTANTIATE_TEST_SUITE_P(Reports, ReportAgeTest,
                         testing::Values(ReportAgeCase{"Process: x\nDate/Time:  2024-03-05 10:00:00\n",
                                                       20240304, false},
                                         ReportAgeCase{"Date/Time: 2024-03-05 10:00:00", 20240305, true},
                                         ReportAgeCase{"Date/Time: 2024-03-05", 20240401, true},
                                         ReportAgeCase{"no date here", 20240401, false},
                                         ReportAgeCase{"Date/Time:", 20240401, true}));

}  // namespace
