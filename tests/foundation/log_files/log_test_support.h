/*
 * Lets the logger tests reach the log directly, at the path the logger reports. Tests put a known
 * file there before logging, then read it back whole or as the bare messages behind the prefixes.
 * The filler generator and the whole-line check depend on the same line format, so a change to one
 * needs the other changed too.
 */
#pragma once

#include "foundation/log_files/logger.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

namespace log_test {

inline QByteArray ReadLog() {
    QFile file(KLLogger::logFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The messages of the log's prefixed lines, in order.
inline QList<QByteArray> LoggedMessages() {
    static const QRegularExpression prefix(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d com\\.harrowmint\\.pennyroll (.*)$"));
    QList<QByteArray> messages;
    // Lines without the prefix, such as the later lines of a multi-line message, are skipped.
    for (const QByteArray& line : ReadLog().split('\n')) {
        const QRegularExpressionMatch match = prefix.match(QString::fromUtf8(line));
        if (match.hasMatch()) {
            messages.append(match.captured(1).toUtf8());
        }
    }
    return messages;
}

inline bool WriteLog(const QByteArray& content) {
    QDir().mkpath(QFileInfo(KLLogger::logFilePath()).path());
    QFile file(KLLogger::logFilePath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// `size` bytes of whole lines "line NNNNNNN\n" (13 bytes), the last one
// padded with 'x' where needed.
inline QByteArray NumberedLines(qsizetype size) {
    QByteArray content;
    content.reserve(size);
    for (int i = 0; content.size() + 13 <= size; ++i) {
        content += QByteArray("line ") + QByteArray::number(i).rightJustified(7, '0') + '\n';
    }
    if (content.size() < size) {
        // Takes off the last line feed to lengthen that line: for 30 bytes, two lines make 26, the
        // chop leaves 25, and four 'x' and a line feed fill up to 30.
        content.chop(1);
        content += QByteArray(size - content.size() - 1, 'x') + '\n';
    }
    return content;
}

// Whether each line is one of NumberedLines or a logged line.
inline bool OnlyWholeLines(const QByteArray& content) {
    static const QRegularExpression line(QStringLiteral(
        "^(line \\d{7}x*|\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d com\\.harrowmint\\.pennyroll .*)$"));
    QList<QByteArray> lines = content.split('\n');
    if (!content.endsWith('\n')) {
        return false;
    }
    // split leaves an empty piece after the final line feed, which would match neither pattern.
    lines.removeLast();
    for (const QByteArray& text : lines) {
        if (!line.match(QString::fromUtf8(text)).hasMatch()) {
            return false;
        }
    }
    return true;
}

}  // namespace log_test
