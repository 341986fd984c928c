#include "foundation/strings/error_text.h"

namespace {

bool HasCurlyQuote(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x2018 || u == 0x2019 || u == 0x201C || u == 0x201D) {
            return true;
        }
    }
    return false;
}

QString StraightenQuotes(const QString& text) {
    if (!HasCurlyQuote(text)) {
        return text;
    }
    QString straight = text;
    for (QChar& c : straight) {
        const char16_t u = c.unicode();
        if (u == 0x2018 || u == 0x2019) {
            c = u'\'';
        } else if (u == 0x201C || u == 0x201D) {
            c = u'"';
        }
    }
    return straight;
}

// The system's own texts ("Is a directory", "No such file or directory")
// end without a stop; an alert's reason is a sentence like the others.
QString AsSentence(const QString& text) {
    const QChar last = text.back();
    if (last == u'.' || last == u'!' || last == u'?' || last == QChar(0x2026)) {
        return text;
    }
    return text + u'.';
}

}  // namespace

QString reason(const KLError& error) {
    if (!error.failureReason.isEmpty()) {
        return AsSentence(StraightenQuotes(error.failureReason));
    }
    if (!error.description.isEmpty()) {
        return AsSentence(StraightenQuotes(error.description));
    }
    return QStringLiteral("An unknown error occurred.");
}
