/*
 * Builds mailto URLs for the support mails and hands them to the desktop. Both mails are put
 * together by MailtoUrl; the logs are first cut to their end by TailOfText.
 */
#include "shell/app/support_mail.h"

#include "foundation/environment/kernel.h"

#include <QDesktopServices>
#include <QUrl>

QByteArray MailtoUrl(const QString& address, const QString& subject, const QString& body) {
    return "mailto:" + QUrl::toPercentEncoding(address, "@") +
           "?subject=" + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
}

QByteArray TailOfText(const QString& text, qsizetype maximumBytes) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maximumBytes) {
        return bytes;
    }
    bytes = bytes.right(maximumBytes);
    // Start at a character, and at a line when there is a line break.
    qsizetype start = 0;
    // Skips UTF-8 continuation bytes: a cut inside "é" (C3 A9) leaves A9 in front, and start
    // becomes 1.
    while (start < bytes.size() && (uchar(bytes[start]) & 0xC0) == 0x80) {
        ++start;
    }
    const qsizetype lineBreak = bytes.indexOf('\n', start);
    // A line break that is the last byte is ignored, as starting after it would leave nothing.
    if (lineBreak >= 0 && lineBreak + 1 < bytes.size()) {
        start = lineBreak + 1;
    }
    return bytes.mid(start);
}

QByteArray LogsMailUrl(const QString& address, const QString& logs) {
    const QString subject = QStringLiteral("Logs for %1 %2").arg(g_appName, g_appVersionString);
    // The limit counts bytes before percent-encoding, which can turn one byte into three.
    return MailtoUrl(address, subject, QString::fromUtf8(TailOfText(logs, kMaximumMailBodyBytes)));
}

QByteArray ContactMailUrl(const QString& address, bool problemReport) {
    const QString topic =
        problemReport ? QStringLiteral("Problem report") : QStringLiteral("Question or comment");
    const QString application = QStringLiteral("%1 %2").arg(g_appName, g_appVersionString);
    const QString subject = QStringLiteral("%1 (%2)").arg(topic, application);
    const QString body = QStringLiteral("--- Please do not delete this line: %1, %2 ---\n\n")
                             .arg(application, g_systemVersionString);
    return MailtoUrl(address, subject, body);
}

bool OpenMailUrl(const QByteArray& url) {
    // Parsed as already encoded, so the escapes made by MailtoUrl are not encoded again.
    const QUrl mail = QUrl::fromEncoded(url, QUrl::StrictMode);
    return mail.isValid() && QDesktopServices::openUrl(mail);
}
