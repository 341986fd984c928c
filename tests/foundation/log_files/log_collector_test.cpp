/*
 * Tests the shared log collector on sources the tests control: crash report files, a system log or
 * a command in its place, the program's own log, and a core-dump tool faked by a shell script.
 * Reports from the folders come first, then those of the tool, all numbered in one sequence; the
 * log messages follow after a delimiter. The collector is a singleton that keeps its settings, so
 * the fixture resets every source used here before each test. The fixture for the core-dump tool
 * also replaces PATH for the whole process and must put it back. Date reading and the age check
 * are tested through static functions.
 */
#include "foundation/log_files/log_collector.h"

#include "log_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Makes the parent folders as well, which the tests rely on for "crash", "reports" and the retired
// subfolder. If the file cannot be opened, ASSERT_TRUE returns from this helper only and the test
// continues.
void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Gives the heading expected before a report, the number with a period and then the delimiter; the
// expected texts are built from it.
QString Numbered(int number) {
    return QStringLiteral("%1. %2").arg(number).arg(KLLogCollector::delimiter());
}

// Two core dumps as the tool tells them, each a block that begins with its
// "PID:"; the message of each spans indented lines with an empty one inside.
constexpr char kCoredumpInfo[] =
    "           PID: 4242 (pennyroll)\n"
    "        Signal: 11 (SEGV)\n"
    "     Timestamp: Tue 2024-03-05 10:11:12 UTC (1 day ago)\n"
    "       Message: Process 4242 (pennyroll) of user 1000 dumped core.\n"
    "\n"
    "                Stack trace of thread 4242:\n"
    "                #0  0x00007f0000001234 raise (libc.so.6 + 0x1234)\n"
    "\n"
    "           PID: 4100 (pennyroll)\n"
    "        Signal: 6 (ABRT)\n"
    "     Timestamp: Mon 2024-03-04 09:00:00 UTC (2 days ago)\n";

// A collector over two private crash folders and a private system log file;
// the own log file lives in the test's private state folder.
class LogCollectorTest : public testing::Test {
  protected:
    // Whatever an earlier test set is still in the singleton, so each source is set again here.
    // The empty commands turn off the journal and the core-dump tool, which keeps entries of the
    // machine running the tests out of the results.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        collector().setCrashReportFolders(
            {folder(QStringLiteral("crash")), folder(QStringLiteral("reports"))});
        collector().setSystemLogSource({}, systemLog());
        collector().setCoredumpSource({}, 0);
        QFile::remove(KLLogger::logFilePath());
        KLLogCollector::setNothingFoundReporter([this](const QString& message, const QString& information) {
            reported_ << message << information;
        });
    }
    // The callback holds a pointer to this fixture and would dangle in the collector's static
    // reporter once the test ends.
    void TearDown() override { KLLogCollector::setNothingFoundReporter({}); }

    static KLLogCollector& collector() { return KLLogCollector::sharedInstance(); }
    QString folder(const QString& name) const { return root_.filePath(name); }
    QString systemLog() const { return root_.filePath(QStringLiteral("syslog")); }

    QTemporaryDir root_;
    // Filled by the reporter with two strings per call; it stays empty as long as something is
    // found.
    QStringList reported_;
};

TEST_F(LogCollectorTest, NumbersReportsInFolderOrderAndSeparatesThemFromMessages) {
    // The folders are read in the order they were set, so "crash" supplies number 1 and "reports"
    // number 2. A newline is added after each report.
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
    // The second name a report may carry is that of the running program, which for the tests is
    // the test binary.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    WriteFile(folder("crash") + "/_usr_bin_" + executable.toUpper() + ".1000.crash", "by executable");
    // The subfolder is recognized in any case, and reports in it count like those beside it.
    WriteFile(folder("crash") + "/RETIRED/pennyroll-old.crash", "retired");
    WriteFile(folder("crash") + "/Other_2024.crash", "someone else");
    // Has the folder's name but is a file, and contains neither name searched for.
    WriteFile(folder("crash") + "/Retired.txt", "a file named like the folder");

    const QString reports = collector().logsForApp(QStringLiteral("Pennyroll"), 0);

    EXPECT_TRUE(reports.contains("by executable"));
    EXPECT_TRUE(reports.contains("retired"));
    EXPECT_FALSE(reports.contains("someone else"));
    EXPECT_FALSE(reports.contains("named like the folder"));
    EXPECT_TRUE(reports.startsWith(Numbered(1)));
    EXPECT_TRUE(reports.contains(Numbered(2)));
    // Two reports were numbered, and the index already points at the next free number.
    EXPECT_EQ(collector().logIndex(), 3u);
}

TEST_F(LogCollectorTest, SystemLogKeepsNamedLinesWithTheirContinuations) {
    // Only lines that begin an entry are matched against the names; indented lines follow the
    // entry above them, and the orphan at the top has none. In the file "first\\nsecond" is a
    // backslash and an n, which the collector turns into a line break. The empty line is left out,
    // yet "more detail" after it still belongs to the Pennyroll entry. The last line is found by
    // its identifier and loses its \r.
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

    // Names that occur nowhere show that the own log skips the name filter. Only the stray frame
    // is lost, since no dated line comes before it.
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
    // With no messages there is no closing delimiter after the reports.
    EXPECT_EQ(*logs, Numbered(1) + "only report\n");
}

TEST_F(LogCollectorTest, NothingFoundIsReportedAndGivesNull) {
    WriteFile(systemLog(), "Jan  2 10:00:00 host kernel: unrelated\n");

    // The empty optional tells the caller that nothing was found; an empty string is not used for
    // that.
    EXPECT_FALSE(collector().allLogsForApp(QStringLiteral("Pennyroll")));
    EXPECT_EQ(reported_, QStringList({"No log information.",
                                      "I could not find any crash reports or log entries for Pennyroll."}));
}

TEST_F(LogCollectorTest, EmptyNamesMatchNothing) {
    // Every file name and line contains the empty string, so empty names have to be treated as
    // matching nothing.
    WriteFile(folder("crash") + "/anything.crash", "report");
    WriteFile(systemLog(), "Jan  2 10:00:00 host kernel: unrelated\n");
    collector().setCrashReportFolders({folder("crash")});

    EXPECT_TRUE(collector().messagesForApp(QString(), QString(), 0).isEmpty());
    // An empty application name must not take every file.
    EXPECT_FALSE(collector().logsForApp(QString(), 0).contains("report"));
}

TEST_F(LogCollectorTest, JournalOutputIsPreferredAndAFailingJournalFallsBackToTheFile) {
    WriteFile(systemLog(), "Jan  2 10:00:00 host Pennyroll[7]: from the file\n");

    // Program and arguments are separate list entries, so the line with its spaces reaches echo as
    // one argument. Its output replaces the file and is not merged with it.
    collector().setSystemLogSource({"echo", "Jan  3 10:00:00 host Pennyroll[7]: from the journal"},
                                   systemLog());
    EXPECT_EQ(collector().messagesForApp("Pennyroll", "x.y", 0),
              "Jan  3 10:00:00 host Pennyroll[7]: from the journal\n");

    // Exits with an error and no output, while the command after it does not exist; either way the
    // file is read.
    collector().setSystemLogSource({"false"}, systemLog());
    EXPECT_EQ(collector().messagesForApp("Pennyroll", "x.y", 0),
              "Jan  2 10:00:00 host Pennyroll[7]: from the file\n");

    collector().setSystemLogSource({"/no/such/journalctl"}, systemLog());
    EXPECT_EQ(collector().messagesForApp("Pennyroll", "x.y", 0),
              "Jan  2 10:00:00 host Pennyroll[7]: from the file\n");
}

TEST_F(LogCollectorTest, AgeLimitDropsOldOwnLogLines) {
    // The own log carries full dates, so the lines have to be made relative to today to stay on
    // their side of the limit.
    const DayIndex today = DayIndexForToday();
    const auto line = [](DayIndex day, const char* text) {
        return QStringLiteral("%1-%2-%3 10:00:00 com.harrowmint.pennyroll %4\n")
            .arg(day / 10000, 4, 10, QLatin1Char('0'))
            .arg(day / 100 % 100, 2, 10, QLatin1Char('0'))
            .arg(day % 100, 2, 10, QLatin1Char('0'))
            .arg(QLatin1String(text));
    };
    // Of the two entries, 40 days lies outside the limit of 30 and 1 day inside. The undated
    // frames share the fate of the entry they follow.
    const QString old = line(AddToDayIndex(today, 0, -40), "old");
    const QString recent = line(AddToDayIndex(today, 0, -1), "recent");
    ASSERT_TRUE(log_test::WriteLog((old + "   old frame\n" + recent + "   recent frame\n").toUtf8()));

    EXPECT_EQ(collector().messagesForApp("Nobody", "no.such.id", 30), recent + "   recent frame\n");
}

TEST_F(LogCollectorTest, AssumedYearTooLateIsCorrectedByReadingAgain) {
    QString messages;
    // The returned text is ignored; the call matters for the state it leaves in the collector,
    // since addMessagesFromText takes no application name.
    collector().messagesForApp("Pennyroll", "x.y", 0);
    collector().setStartingYear(2024);

    // Without a year in the lines, a start in 2024 makes the first one 20241210, later than the
    // cutoff, and puts January into 2025. The second reading starts in 2023 and gives 20231210,
    // 20231220 and 20240102. The cutoff 20231215 then drops the first line, and the other two must
    // appear once each.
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

// Searching for the break together with the second "PID:" passes over the empty line inside the
// first message. The +1 keeps the newline that ends the last line but not the empty line between
// the dumps.
QString FirstDump() {
    const QString info = QString::fromLatin1(kCoredumpInfo);
    return info.left(info.indexOf(QStringLiteral("\n\n           PID: 4100")) + 1);
}

// Starts at the indentation before the second "PID:" and runs to the end, including the final
// newline.
QString SecondDump() {
    const QString info = QString::fromLatin1(kCoredumpInfo);
    return info.mid(info.indexOf(QStringLiteral("           PID: 4100")));
}

// Splits the decimal digits of the date: 20240305 gives 2024, 03 and 05, padded with zeros, so
// "2024-03-05".
QString IsoDate(DayIndex day) {
    return QStringLiteral("%1-%2-%3")
        .arg(day / 10000, 4, 10, QLatin1Char('0'))
        .arg(day / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(day % 100, 2, 10, QLatin1Char('0'));
}

// A minimal report whose "Date/Time:" field is the one the age check reads.
QString DatedReport(DayIndex day) {
    return QStringLiteral("Process:    Pennyroll [7]\nDate/Time:  %1 10:00:00 +0000\n").arg(IsoDate(day));
}

// One run of the collection with a given tool, age limit and time limit, and the reports that must
// come out of it.
struct CrashSourceCase {
    const char* name;
    // Shell script body of the core-dump tool on PATH; none when null.
    const char* tool;
    // Zero means no age limit; the tool then gets no --since argument and the test writes no old
    // report.
    uint64_t filterDays;
    int toolTimeoutMs;
    // The reports the collection numbers, in order: "own" for the good one of
    // the program's folder, "dump1" and "dump2" for the tool's, and "args"
    // for the tool's arguments that it echoes as its one report.
    std::vector<const char*> expected;
};

// Only fakes of the core-dump tool are found on PATH, and none until a test
// writes one.
class CrashReportSourcesTest : public LogCollectorTest, public testing::WithParamInterface<CrashSourceCase> {
  protected:
    // The base sets the collector up first. Then PATH is reduced to an empty private folder, so a
    // core-dump tool installed on the machine cannot be found. Scripts run under this PATH have to
    // name programs such as /bin/cat in full; echo, kill and exit are built into the shell.
    void SetUp() override {
        LogCollectorTest::SetUp();
        savedPath_ = qgetenv("PATH");
        ASSERT_TRUE(QDir().mkpath(folder("bin")));
        qputenv("PATH", folder("bin").toLocal8Bit());
    }
    // The environment belongs to the whole process, and other tests look up echo and false through
    // PATH, so the old value has to return.
    void TearDown() override {
        qputenv("PATH", savedPath_);
        LogCollectorTest::TearDown();
    }

    // The tool runs `script` (a shell script body); the text of two core
    // dumps lies beside it, named after it with ".txt".
    void writeTool(const QByteArray& script) {
        // The script reaches the text beside it as "$0.txt", because $0 is the path it was started
        // with.
        const QString path = folder("bin") + "/coredumpctl";
        WriteFile(path, "#!/bin/sh\n" + script);
        WriteFile(path + ".txt", kCoredumpInfo);
        // Without the execute permission the script could not be started and would look like a
        // missing tool.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QByteArray savedPath_;
};

// The program's folder holds one good report, one in no readable text and
// one that is no file at all; with an age limit, also one of long ago.
TEST_P(CrashReportSourcesTest, FolderReportsThenTheToolsNewestFirst) {
    const CrashSourceCase& test = GetParam();
    const DayIndex today = DayIndexForToday();
    // Dated yesterday, so it passes both with no limit and with the limit of 30 days.
    const QString own = DatedReport(AddToDayIndex(today, 0, -1));
    WriteFile(folder("reports") + "/Pennyroll_recent_1.crash", own.toUtf8());
    // These bytes are not valid UTF-8. The report is left out entirely and uses up no number.
    WriteFile(folder("reports") + "/Pennyroll_garbled_2.crash", "Date/Time: \xff\xfe\xfd\n");
    // A symbolic link to a target that does not exist: the name matches, but there is nothing to
    // open.
    ASSERT_TRUE(QFile::link(folder("reports") + "/gone", folder("reports") + "/Pennyroll_dangling_3.crash"));
    // Written 10 days beyond the limit, 40 days back for a limit of 30. Without a limit the
    // collector would keep it, so it is then not created.
    if (test.filterDays) {
        WriteFile(folder("reports") + "/Pennyroll_old_4.crash",
                  DatedReport(AddToDayIndex(today, 0, -int32_t(test.filterDays) - 10)).toUtf8());
    }
    collector().setCrashReportFolders({folder("reports")});
    collector().setCoredumpSource({QStringLiteral("coredumpctl")}, test.toolTimeoutMs);
    // When no script is written, the command is still set but cannot be found, which must not
    // disturb the folder reports.
    if (test.tool) {
        writeTool(test.tool);
    }

    const QString reports = collector().logsForApp(QStringLiteral("Pennyroll"), test.filterDays);

    // Linux keeps at most 15 characters of a process name, so the tool has to be asked for the
    // shortened one.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
    // For a limit of 30 the date is 29 days ago: the day exactly 30 days back is already excluded,
    // as in the age check, where a report dated on the cutoff goes. The trailing space belongs to
    // the argument, so nothing is left over when there is no limit.
    const QString since = QStringLiteral("--since=") +
                          IsoDate(AddToDayIndex(today, 0, 1 - int32_t(test.filterDays))) + QLatin1Char(' ');
    QString expected;
    int number = 1;
    for (const char* part : test.expected) {
        const QString name = QString::fromLatin1(part);
        QString report = name == "own"     ? own
                         : name == "dump1" ? FirstDump()
                         : name == "dump2" ? SecondDump()
                                           : "";
        // The script echoes "PID: " before its arguments, which makes its output look like the
        // start of a dump, so it is collected as a report.
        if (name == "args") {
            report = QStringLiteral("PID: info --no-pager --reverse %1%2\n")
                         .arg(test.filterDays ? since : QString(), executable);
        }
        // The number advances only for expected reports, so one wrongly included would shift all
        // that follow. The added newline leaves an empty line after a report that already ends in
        // one.
        expected += Numbered(number++) + report + "\n";
    }
    EXPECT_EQ(reports.toStdString(), expected.toStdString()) << test.name;
}

// "Failing" and "Hanging" print both dumps before they go wrong, and still only the folder report
// counts: output is used only if the tool ends normally with success in time. In "Hanging", exec
// replaces the shell with sleep, so stopping the tool's process leaves no sleeping child. The
// lambda uses the case names as test names, which must be letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Sources, CrashReportSourcesTest,
    testing::Values(
        CrashSourceCase{"NoTool", nullptr, 0, 5000, {"own"}},
        CrashSourceCase{"TwoDumps", "/bin/cat \"$0.txt\"\n", 0, 5000, {"own", "dump1", "dump2"}},
        CrashSourceCase{"Arguments", "echo \"PID: $*\"\n", 0, 5000, {"own", "args"}},
        CrashSourceCase{"AgeLimit", "echo \"PID: $*\"\n", 30, 5000, {"own", "args"}},
        // The tool says "No coredumps found." and fails when there are none.
        CrashSourceCase{
            "Failing", "/bin/cat \"$0.txt\"; echo 'No coredumps found.' >&2; exit 1\n", 0, 5000, {"own"}},
        CrashSourceCase{"KilledBySignal", "kill -SEGV $$\n", 0, 5000, {"own"}},
        // Were it not stopped, the test would run into its own time limit.
        CrashSourceCase{"Hanging", "/bin/cat \"$0.txt\"; exec /bin/sleep 600\n", 0, 300, {"own"}}),
    [](const testing::TestParamInfo<CrashSourceCase>& info) { return std::string(info.param.name); });

TEST_F(LogCollectorTest, EncodedFieldsOfTheDesktopsReportsAreLeftOut) {
    // A field whose value is "base64" goes together with the indented lines below it. CoreDump has
    // two of them in the middle of the report; _Screenshot stands last, with no newline at the
    // end. The fields between them must survive.
    WriteFile(folder("crash") + "/_usr_bin_pennyroll.1000.crash",
              "ProblemType: Crash\n"
              "CoreDump: base64\n"
              " H4sICAAAAAAC/0NvcmVEdW1wAA==\n"
              " 7L0JfFTV2Tj83Jm5mZkMywVIkGXYBoeghCUgAcJyTQKWQNCAKkiLCYQ\n"
              "Date: Tue Mar  5 10:11:12 2024\n"
              "ExecutablePath: /usr/bin/pennyroll\n"
              "UserGroups: N/A\n"
              "_Screenshot: base64\n"
              " iVBORw0KGgo=");
    collector().setCrashReportFolders({folder("crash")});

    // The last empty line is the newline added after every report, as the text left over already
    // ends with one.
    EXPECT_EQ(collector().logsForApp(QStringLiteral("Pennyroll"), 0),
              Numbered(1) +
                  "ProblemType: Crash\n"
                  "Date: Tue Mar  5 10:11:12 2024\n"
                  "ExecutablePath: /usr/bin/pennyroll\n"
                  "UserGroups: N/A\n"
                  "\n");
}

// A line, the date reached before it, and the date expected after it. The earlier date lends its
// year to lines that name only month and day.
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

// A January line after a running day in December 2023 moves to 2024, while a December line stays
// in 2023. Where the date cannot be read, from "Mar 5" down, the running day comes back as it was.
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

// The flag is true when the report is too old, which includes a date equal to the cutoff.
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

// The field is found on a later line too and with differing spaces after the colon. With no such
// field a report is kept; with the field present but empty it is excluded.
INSTANTIATE_TEST_SUITE_P(Reports, ReportAgeTest,
                         testing::Values(ReportAgeCase{"Process: x\nDate/Time:  2024-03-05 10:00:00\n",
                                                       20240304, false},
                                         ReportAgeCase{"Date/Time: 2024-03-05 10:00:00", 20240305, true},
                                         ReportAgeCase{"Date/Time: 2024-03-05", 20240401, true},
                                         ReportAgeCase{"no date here", 20240401, false},
                                         ReportAgeCase{"Date/Time:", 20240401, true}));

}  // namespace
