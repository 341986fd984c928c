#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>

#include <sys/resource.h>

namespace crash_report_checks {

struct ExpectedReport {
    QString program;
    QString version;
    int pid = 0;
    int signal = 0;
    const char* signalName = "";
    // The crash happened between these two moments (seconds since 1970).
    int64_t notBefore = 0;
    int64_t notAfter = 0;
};

// The program's reports in a folder, by name.
inline QStringList ReportNames(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.crash")}, QDir::Files, QDir::Name);
}

inline QString ReadReport(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A report is its header, a blank line and the frames of the call stack,
// and nothing else: no memory, no registers.
inline void ExpectReport(const QString& text, const ExpectedReport& expected) {
    QStringList lines = text.split(u'\n');
    ASSERT_GE(lines.size(), 7) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Process:    %1 [%2]").arg(expected.program).arg(expected.pid));
    EXPECT_EQ(lines[1], QStringLiteral("Version:    ") + expected.version);
    const QRegularExpressionMatch date =
        QRegularExpression(
            QStringLiteral("^Date/Time:  (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) \\+0000$"))
            .match(lines[2]);
    ASSERT_TRUE(date.hasMatch()) << lines[2].toStdString();
    QDateTime when = QDateTime::fromString(date.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    when.setTimeSpec(Qt::UTC);
    EXPECT_GE(when.toSecsSinceEpoch(), expected.notBefore) << lines[2].toStdString();
    EXPECT_LE(when.toSecsSinceEpoch(), expected.notAfter) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("Signal:     %1 (%2)").arg(expected.signal).arg(expected.signalName));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5], QStringLiteral("Backtrace:"));
    EXPECT_EQ(lines.last(), QString()) << "the report ends with a line break";
    lines.removeLast();
    const QRegularExpression frame(QStringLiteral("^\\S.*\\[0x[0-9a-f]+\\]$"));
    for (qsizetype i = 6; i < lines.size(); ++i) {
        EXPECT_TRUE(frame.match(lines[i]).hasMatch()) << "not a frame: " << lines[i].toStdString();
    }
}

// Children that crash on purpose leave no core file behind (the dumper of
// the desktop still hears of them).
inline void NoCoreFiles() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

}  // namespace crash_report_checks
