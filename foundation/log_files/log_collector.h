#pragma once

#include "foundation/dates/day_index.h"

#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// Gathers everything that could help support with one text: the crash reports
// of this application, then its lines of the system log and of its own log
// file. Optionally keeps only what is younger than a number of days.
//
// Linux sources: the crash-report folders /var/crash (the desktop's crash
// reporter) and <state>/Harrowmint/CrashReports (the program's own, see
// platform/lifecycle/crash_handler.h), with their "Retired" subfolders; then the
// desktop's core dumps of the program as `coredumpctl info` tells them, newest
// first; the user journal (journalctl --user -o short) or else
// /var/log/syslog; and the application's own log file. A tool that is
// missing, fails or runs past its time adds nothing.
class KLLogCollector {
  public:
    // Told when a collection found nothing at all (the shell shows an alert);
    // without one the message is only logged.
    using NothingFoundReporter = std::function<void(const QString& message, const QString& information)>;

    static KLLogCollector& sharedInstance();
    static void setNothingFoundReporter(NothingFoundReporter reporter);

    // Where the reports and the system log are looked for; tests point them
    // at their own files. An empty command skips the journal.
    void setCrashReportFolders(const QStringList& folders) { crashReportFolders_ = folders; }
    void setSystemLogSource(const QStringList& command, const QString& fallbackFile);
    // The core-dump tool (its arguments follow) and how long it may run; an
    // empty command skips it.
    void setCoredumpSource(const QStringList& command, int timeoutMs);

    // The whole collection; null (after telling the reporter) when there is
    // nothing. No name means the application's, no identifier the bundle's.
    // An empty name or identifier matches nothing.
    std::optional<QString> allLogsForApp(const std::optional<QString>& appName = std::nullopt,
                                         const std::optional<QString>& bundleID = std::nullopt);
    // The crash reports of the folders, then the core-dump tool's, numbered
    // from 1.
    QString logsForApp(const QString& appName, uint64_t filterDays);
    // The kept lines of the system log, then of the own log file.
    QString messagesForApp(const QString& appName, const QString& bundleID, uint64_t filterDays);

    static QString delimiter();

    // Appends the reports of one folder whose names hold the application's or
    // the executable's name (ignoring case); "Retired" subfolders too.
    void appendLogs(QString& text, const QString& folder);
    // Appends the core-dump tool's reports of the program, newest first, from
    // after the cutoff of the age limit.
    void appendCoredumps(QString& text);
    // YES when the report's "Date/Time:" is on or before the cutoff.
    static bool excludeLog(const QString& report, DayIndex cutoffDay);
    // Reads one log file and appends its kept lines; an unreadable file adds
    // nothing.
    void addMessages(QString& messages, const QString& path, QStringConverter::Encoding encoding,
                     DayIndex cutoffDay, uint64_t thisYear, bool filterByName);
    // The same for a log already read.
    void addMessagesFromText(QString& messages, const QString& text, DayIndex cutoffDay, uint64_t thisYear,
                             bool filterByName);
    // The line filter: continuation lines (beginning with white space) follow
    // the fate of the line before them.
    void extractLogLines(const QStringList& lines, DayIndex cutoffDay, QString& messages, bool filterByName);
    // The date of an own-log or system-log line, else currentDay.
    static DayIndex dateFromLogLine(QStringView line, int64_t length, DayIndex currentDay);

    // State of the last collection.
    const QString& appName() const { return appName_; }
    const QString& bundleID() const { return bundleID_; }
    uint64_t filterDays() const { return filterDays_; }
    uint64_t logIndex() const { return logIndex_; }
    uint64_t startingYear() const { return startingYear_; }
    void setStartingYear(uint64_t year) { startingYear_ = year; }

  private:
    KLLogCollector();

    bool isReportOfApp(const QString& fileName) const;
    void appendReport(QString& text, const QString& report);
    DayIndex reportCutoff() const;
    bool lineNamesApp(const QString& line) const;
    std::optional<QString> systemLogText() const;

    QString appName_;
    QString bundleID_;
    QString executableName_;
    uint64_t filterDays_ = 0;
    uint64_t logIndex_ = 1;
    uint64_t startingYear_ = 0;
    QStringList crashReportFolders_;
    QStringList systemLogCommand_;
    QString systemLogFile_;
    QStringList coredumpCommand_;
    int coredumpTimeoutMs_;
};
