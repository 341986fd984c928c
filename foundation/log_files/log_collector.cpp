/*
 * Builds one text for support from crash reports, core dumps and log lines. allLogsForApp runs
 * logsForApp and then messagesForApp, joins their results and tells the reporter when both are
 * empty. Each of the two first stores its name and age limit in the members that the matching and
 * cutoff helpers read, so those helpers depend on that order. Dates travel as day numbers such as
 * 20240305, and a cutoff of 0 means no age limit. Log lines without a year get theirs by counting
 * new years, with startingYear_ carrying the year between passes.
 */
#include "foundation/log_files/log_collector.h"

#include "foundation/environment/kernel.h"
#include "foundation/log_files/logger.h"
#include "foundation/logging/log_entry.h"
#include "foundation/strings/char_types.h"
#include "platform/base/bundle_info.h"
#include "platform/base/lenient_number.h"
#include "platform/base/linux_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// The journal of a long-running session can be large; it is read whole.
constexpr int kJournalTimeoutMs = 15000;
// The core-dump tool reads the journal too, but only the program's entries.
constexpr int kCoredumpTimeoutMs = 5000;
// The kernel keeps this much of a program's name, and the core dumps with it.
constexpr qsizetype kCommandNameLength = 15;
// Digits past this only make a nonsense date larger.
constexpr int64_t kLargestNumber = 100000000;

// Allocated once and never deleted, so it is still there while other static objects are destroyed
// at exit.
KLLogCollector::NothingFoundReporter& Reporter() {
    static KLLogCollector::NothingFoundReporter* reporter = new KLLogCollector::NothingFoundReporter;
    return *reporter;
}

std::optional<QString> ReadText(const QString& path, QStringConverter::Encoding encoding) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QStringDecoder decoder(encoding);
    // decode() does its work only when its result becomes a QString, so hasError() has a meaning
    // only after this line. One invalid sequence rejects the whole file, while an empty file gives
    // an empty text, not nullopt.
    QString text = decoder.decode(file.readAll());
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

bool IsLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// A CR LF pair counts as two breaks and leaves an empty line between them, which extractLogLines
// skips. What follows the last break is a line too, even when empty.
QStringList SplitAtLineBreaks(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsLineBreak(text[i])) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

// Empty text is in no line: an empty name must not keep everything.
bool ContainsText(const QString& text, const QString& part, Qt::CaseSensitivity sensitivity) {
    return !part.isEmpty() && text.contains(part, sensitivity);
}

uint64_t YearOf(DayIndex day) {
    return day > 0 ? uint64_t(day / 10000) : 0;
}

// A tool's standard output; nothing when it cannot start, fails or runs past
// its time (it is killed then).
std::optional<QByteArray> ToolOutput(const QStringList& command, int timeoutMs) {
    if (command.isEmpty()) {
        return std::nullopt;
    }
    QProcess tool;
    tool.start(command.first(), command.mid(1), QIODevice::ReadOnly);
    if (tool.waitForStarted() && tool.waitForFinished(timeoutMs) &&
        tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0) {
        return tool.readAllStandardOutput();
    }
    tool.kill();
    tool.waitForFinished();
    return std::nullopt;
}

// The desktop's crash reporter keeps the core dump and other binary fields in
// its reports, base64 encoded: memory of the program, not text for a mail.
QString WithoutEncodedFields(const QString& report) {
    // Matches a field line such as "CoreDump: base64" and the lines after it that begin with a
    // space or tab. The first line that is not indented ends the match.
    static const QRegularExpression encoded(QStringLiteral("^[\\w.-]+: base64\\n(?:[ \\t][^\\n]*(?:\\n|$))*"),
                                            QRegularExpression::MultilineOption);
    QString text = report;
    return text.remove(encoded);
}

// `coredumpctl info` tells each core dump as a block of fields that begins
// with its "PID:".
QStringList SplitCoredumpInfo(const QString& output) {
    // A "PID:" line closes the block before it, and the end of the output closes the last one.
    // Blank lines at a block's end are dropped and one line break is put back. Text before the
    // first "PID:" becomes a report of its own unless it is blank.
    QStringList reports;
    QStringList lines;
    const auto finish = [&] {
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
            lines.removeLast();
        }
        if (!lines.isEmpty()) {
            reports.append(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        }
        lines.clear();
    };
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("PID:"))) {
            finish();
        }
        lines.append(line);
    }
    finish();
    return reports;
}

QString IsoDate(DayIndex day) {
    return QStringLiteral("%1-%2-%3")
        .arg(day / 10000, 4, 10, QLatin1Char('0'))
        .arg(day / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(day % 100, 2, 10, QLatin1Char('0'));
}

// Qt needs the application object to tell the path. Without it the empty name matches no file in
// isReportOfApp, and appendCoredumps uses the product key instead.
QString ExecutableName() {
    if (!QCoreApplication::instance()) {
        return {};
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

}  // namespace

KLLogCollector& KLLogCollector::sharedInstance() {
    static KLLogCollector* collector = new KLLogCollector;
    return *collector;
}

KLLogCollector::KLLogCollector()
    : crashReportFolders_(linux_paths::CrashReportFolders()),
      systemLogCommand_{QStringLiteral("journalctl"), QStringLiteral("--user"), QStringLiteral("-o"),
                        QStringLiteral("short"), QStringLiteral("--no-pager")},
      systemLogFile_(QStringLiteral("/var/log/syslog")),
      coredumpCommand_{QStringLiteral("coredumpctl")},
      coredumpTimeoutMs_(kCoredumpTimeoutMs) {}

void KLLogCollector::setNothingFoundReporter(NothingFoundReporter reporter) {
    Reporter() = std::move(reporter);
}

void KLLogCollector::setSystemLogSource(const QStringList& command, const QString& fallbackFile) {
    systemLogCommand_ = command;
    systemLogFile_ = fallbackFile;
}

void KLLogCollector::setCoredumpSource(const QStringList& command, int timeoutMs) {
    coredumpCommand_ = command;
    coredumpTimeoutMs_ = timeoutMs;
}

QString KLLogCollector::delimiter() {
    return QStringLiteral("===== ===== ===== ===== =====\n");
}

std::optional<QString> KLLogCollector::allLogsForApp(const std::optional<QString>& appName,
                                                     const std::optional<QString>& bundleID) {
    QString name = appName.value_or(QString());
    if (!appName) {
        name = QCoreApplication::instance() ? QCoreApplication::applicationName() : g_appName;
    }
    const QString identifier = bundleID.value_or(QString::fromLatin1(bundle::kIdentifier));
    QString reports = logsForApp(name, 0);
    const QString messages = messagesForApp(name, identifier, 0);
    QString result;
    if (!reports.isEmpty()) {
        if (!messages.isEmpty()) {
            reports += delimiter() + messages;
        }
        result = reports;
    } else {
        result = messages;
    }
    if (!result.isEmpty()) {
        return result;
    }
    const QString message = QStringLiteral("No log information.");
    const QString information =
        QStringLiteral("I could not find any crash reports or log entries for %1.").arg(name);
    if (Reporter()) {
        Reporter()(message, information);
    } else {
        LogString(message + QLatin1Char(' ') + information);
    }
    return std::nullopt;
}

QString KLLogCollector::logsForApp(const QString& appName, uint64_t filterDays) {
    // These members must be set before the folders are read: isReportOfApp, reportCutoff and
    // appendReport work from them. The numbering restarts here and runs on through the folders
    // into the core dumps.
    filterDays_ = filterDays;
    appName_ = appName;
    executableName_ = ExecutableName();
    logIndex_ = 1;
    QString text;
    for (const QString& folder : crashReportFolders_) {
        appendLogs(text, folder);
    }
    appendCoredumps(text);
    return text;
}

bool KLLogCollector::isReportOfApp(const QString& fileName) const {
    // Crash handlers name reports after the executable, in their own case
    // ("_usr_bin_pennyroll.1000.crash").
    return ContainsText(fileName, appName_, Qt::CaseInsensitive) ||
           ContainsText(fileName, executableName_, Qt::CaseInsensitive);
}

// The last day left out, not the first one kept: 7 days on 20240310 give 20240303, and reports
// from 20240304 on stay.
DayIndex KLLogCollector::reportCutoff() const {
    return filterDays_ ? AddToDayIndex(DayIndexForToday(), 0, -int32_t(filterDays_)) : 0;
}

void KLLogCollector::appendReport(QString& text, const QString& report) {
    text += QStringLiteral("%1. %2").arg(logIndex_++).arg(delimiter());
    text += report;
    text += QLatin1Char('\n');
}

void KLLogCollector::appendLogs(QString& text, const QString& folder) {
    const DayIndex cutoff = reportCutoff();
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        // The name is tested first, so a folder whose name matches is taken for a report, can't be
        // opened as a file and is skipped.
        if (isReportOfApp(name)) {
            const std::optional<QString> report = ReadText(path, QStringConverter::Utf8);
            if (!report || (cutoff && excludeLog(*report, cutoff))) {
                continue;
            }
            appendReport(text, WithoutEncodedFields(*report));
        } else if (name.compare(QLatin1String("Retired"), Qt::CaseInsensitive) == 0 &&
                   QFileInfo(path).isDir()) {
            appendLogs(text, path);
        }
    }
}

void KLLogCollector::appendCoredumps(QString& text) {
    if (coredumpCommand_.isEmpty()) {
        return;
    }
    QStringList command = coredumpCommand_;
    command << QStringLiteral("info") << QStringLiteral("--no-pager") << QStringLiteral("--reverse");
    if (const DayIndex cutoff = reportCutoff()) {
        // The tool reads the date as midnight, local time: the first day kept.
        command << QStringLiteral("--since=") + IsoDate(AddToDayIndex(cutoff, 0, 1));
    }
    const QString program =
        executableName_.isEmpty() ? QString::fromLatin1(bundle::kProductKey) : executableName_;
    command << program.left(kCommandNameLength);
    if (const std::optional<QByteArray> output = ToolOutput(command, coredumpTimeoutMs_)) {
        // No excludeLog is needed here: --since has already applied the age limit.
        for (const QString& report : SplitCoredumpInfo(QString::fromUtf8(*output))) {
            appendReport(text, report);
        }
    }
}

bool KLLogCollector::excludeLog(const QString& report, DayIndex cutoffDay) {
    static const QString kDateKey = QStringLiteral("Date/Time:");
    qsizetype i = report.indexOf(kDateKey);
    if (i < 0) {
        // A report without the field is kept whatever its age, since nothing shows that it is old.
        return false;
    }
    i += kDateKey.size();
    while (i < report.size() && TypeOfChar(report[i].unicode()) == CharType::Space) {
        ++i;
    }
    // Year, month and day in this order: "2024-03-05 10:11" gives 2024, 3 and 5, and the space
    // ends the reading.
    int64_t numbers[3] = {0, 0, 0};
    int field = 0;
    for (; i < report.size(); ++i) {
        const CharType type = TypeOfChar(report[i].unicode());
        if (type == CharType::Digit) {
            // Growth stops at nine digits, so the year times 10000 below stays far within 64 bits.
            if (numbers[field] < kLargestNumber) {
                numbers[field] = numbers[field] * 10 + (report[i].unicode() - u'0');
            }
        } else if (type == CharType::Punctuation) {
            // The third mark must end the loop, since numbers has no fourth place.
            if (++field == 3) {
                break;
            }
        } else if (type == CharType::Space) {
            break;
        }
    }
    // A field with no digits after it gives 0, which is below a real cutoff, so that report is
    // left out.
    const int64_t date = numbers[0] * 10000 + numbers[1] * 100 + numbers[2];
    return date <= cutoffDay;
}

QString KLLogCollector::messagesForApp(const QString& appName, const QString& bundleID, uint64_t filterDays) {
    filterDays_ = filterDays;
    appName_ = appName;
    bundleID_ = bundleID;
    DayIndex cutoff = 0;
    uint64_t thisYear = 0;
    startingYear_ = 0;
    if (filterDays) {
        const DayIndex today = DayIndexForToday();
        thisYear = YearOf(today);
        startingYear_ = thisYear;
        cutoff = AddToDayIndex(today, 0, -int32_t(filterDays));
    }
    QString messages;
    if (const std::optional<QString> systemLog = systemLogText()) {
        // The system log holds other programs' lines too, hence the filter by name. The program's
        // own file below is taken without it.
        addMessagesFromText(messages, *systemLog, cutoff, thisYear, true);
    }
    // Older systems wrote the application's messages to the system log.
    if (g_systemVersion >= 0x0A0C00) {
        addMessages(messages, KLLogger::logFilePath(), QStringConverter::Utf8, cutoff, thisYear, false);
    }
    return messages;
}

std::optional<QString> KLLogCollector::systemLogText() const {
    // An empty journal is still an answer and is returned as it is. The file is read only when the
    // tool gives no result: no command, a failure or a timeout.
    if (const std::optional<QByteArray> journal = ToolOutput(systemLogCommand_, kJournalTimeoutMs)) {
        return QString::fromUtf8(*journal);
    }
    if (systemLogFile_.isEmpty()) {
        return std::nullopt;
    }
    return ReadText(systemLogFile_, QStringConverter::Utf8);
}

void KLLogCollector::addMessages(QString& messages, const QString& path, QStringConverter::Encoding encoding,
                                 DayIndex cutoffDay, uint64_t thisYear, bool filterByName) {
    if (const std::optional<QString> text = ReadText(path, encoding)) {
        addMessagesFromText(messages, *text, cutoffDay, thisYear, filterByName);
    }
}

void KLLogCollector::addMessagesFromText(QString& messages, const QString& text, DayIndex cutoffDay,
                                         uint64_t thisYear, bool filterByName) {
    const QStringList lines = SplitAtLineBreaks(text);
    // What earlier logs added must survive a second reading, so only the text past this length is
    // dropped.
    const qsizetype lengthBefore = messages.size();
    extractLogLines(lines, cutoffDay, messages, filterByName);
    if (cutoffDay && startingYear_ > thisYear) {
        // The assumed first year was too late: the log crossed more new years
        // than it seemed. Start as many years earlier and read it again.
        messages.truncate(lengthBefore);
        // Read in 2024, a log running from November to January reaches 2025 on the first pass. 2 *
        // 2024 - 2025 starts the second pass at 2023, and it ends in 2024.
        startingYear_ = 2 * thisYear - startingYear_;
        extractLogLines(lines, cutoffDay, messages, filterByName);
    }
}

bool KLLogCollector::lineNamesApp(const QString& line) const {
    return ContainsText(line, appName_, Qt::CaseSensitive) ||
           ContainsText(line, bundleID_, Qt::CaseSensitive);
}

void KLLogCollector::extractLogLines(const QStringList& lines, DayIndex cutoffDay, QString& messages,
                                     bool filterByName) {
    // Starts at 1 January, such as 20240101. No month is lower, so the first dated line can't
    // count as a new year.
    DayIndex day = DayIndex(startingYear_ * 10000 + 101);
    bool previousKept = false;
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            // previousKept stays as it is, so an empty line does not cut a message off from its
            // continuation lines.
            continue;
        }
        bool keep;
        if (line[0].isSpace()) {
            keep = previousKept;
        } else {
            if (cutoffDay) {
                // The day carries over from line to line: a line without a date counts as written
                // on the last day read, and the next line's month is compared with it.
                day = dateFromLogLine(line, line.size(), day);
            }
            keep = (!filterByName || lineNamesApp(line)) && (!cutoffDay || day > cutoffDay);
        }
        if (keep) {
            QString kept = line;
            // The two characters backslash and n become a real line break. This comes after the
            // tests, which see the line as it was logged.
            messages += kept.replace(QLatin1String("\\n"), QLatin1String("\n"));
            messages += QLatin1Char('\n');
        }
        previousKept = keep;
    }
    if (cutoffDay) {
        // Hands on the year reached: addMessagesFromText checks it against this year, and the next
        // log starts from it.
        startingYear_ = YearOf(day);
    }
}

DayIndex KLLogCollector::dateFromLogLine(QStringView line, int64_t length, DayIndex currentDay) {
    // The checks below read up to index 10, so 11 characters must be there.
    if (length < 11 || line.size() < 11) {
        return currentDay;
    }
    // The form of the program's own log: "2024-03-05 10:11:12" gives 20240305 and needs nothing
    // from currentDay.
    if (line[0].isDigit() && line[4] == u'-' && line[7] == u'-' && line[10].isSpace()) {
        return DayIndex(LenientInteger(line.mid(0, 4)) * 10000 + LenientInteger(line.mid(5, 2)) * 100 +
                        LenientInteger(line.mid(8, 2)));
    }
    int64_t month = 0;
    for (size_t m = 0; m < shortMonthNames.size(); ++m) {
        if (line.left(3) == shortMonthNames[m]) {
            month = int64_t(m) + 1;
            break;
        }
    }
    if (month == 0) {
        return currentDay;
    }
    // Starts past the three letters and the space after them. A day below 10 may have a second
    // space before it, as in "Mar  5".
    qsizetype i = 4;
    while (i < line.size() && line[i].isSpace()) {
        ++i;
    }
    if (i >= line.size()) {
        return currentDay;
    }
    int64_t dayOfMonth = 0;
    for (; i < line.size() && line[i] >= u'0' && line[i] <= u'9'; ++i) {
        if (dayOfMonth < kLargestNumber) {
            dayOfMonth = dayOfMonth * 10 + (line[i].unicode() - u'0');
        }
    }
    if (dayOfMonth == 0) {
        return currentDay;
    }
    int64_t year = currentDay / 10000;
    // Lines are taken to run forward in time, so a month lower than the last one means a new year:
    // after 20231230, "Jan  2" gives 20240102. An equal or later month keeps the year.
    if ((currentDay / 100) % 100 > month) {
        ++year;
    }
    return DayIndex(year * 10000 + month * 100 + dayOfMonth);
}
