#pragma once

#include <QByteArray>
#include <QString>

// The mailto addresses of the support commands. Subject and body are
// percent-encoded each on its own, so that no character of the logs ("&",
// "#", "?") can end them early.

// Mail bodies longer than this are cut to their end: mail programs refuse
// longer addresses.
inline constexpr qsizetype kMaximumMailBodyBytes = 64 * 1024;

// "mailto:<address>?subject=<subject>&body=<body>", both encoded.
QByteArray MailtoUrl(const QString& address, const QString& subject, const QString& body);

// The last `maximumBytes` of the text's UTF-8 form, starting at a line when
// the cut falls inside one; the whole text when it is short enough.
QByteArray TailOfText(const QString& text, qsizetype maximumBytes);

// The mail with the collected logs: subject "Logs for <name> <version>".
QByteArray LogsMailUrl(const QString& address, const QString& logs);
// The mail to support: subject "<topic> (<name> <version>)" and the line
// that identifies the application and the system.
QByteArray ContactMailUrl(const QString& address, bool problemReport);

// Hands the address to the user's mail program; NO when it cannot.
bool OpenMailUrl(const QByteArray& url);
