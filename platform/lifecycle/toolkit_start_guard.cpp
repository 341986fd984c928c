#include "platform/lifecycle/toolkit_start_guard.h"

#include <QtGlobal>

#include <cstdio>

#include <unistd.h>

namespace {

KLToolkitStartGuard::Answer* g_answer = nullptr;
QtMessageHandler g_previous = nullptr;

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg || !g_answer) {
        if (g_previous) {
            g_previous(type, context, message);
        }
        return;
    }
    const int status = (*g_answer)(message);
    std::fflush(stdout);
    std::fflush(stderr);
    // Before the toolkit's abort: nothing of the half-made application is
    // torn down.
    _exit(status);
}

}  // namespace

KLToolkitStartGuard::KLToolkitStartGuard(Answer answer) {
    g_answer = new Answer(std::move(answer));
    g_previous = qInstallMessageHandler(&HandleMessage);
}

KLToolkitStartGuard::~KLToolkitStartGuard() {
    qInstallMessageHandler(g_previous);
    delete g_answer;
    g_answer = nullptr;
    g_previous = nullptr;
}

QString KLToolkitStartGuard::reasonPhrase(const QString& message) {
    QString phrase = message.section(QLatin1Char('\n'), 0, 0).trimmed();
    while (phrase.endsWith(QLatin1Char('.')) || phrase.endsWith(QLatin1Char('!'))) {
        phrase.chop(1);
    }
    // "Could" becomes "could"; "DRM" stays.
    if (phrase.size() > 1 && phrase[0].isUpper() && phrase[1].isLower()) {
        phrase[0] = phrase[0].toLower();
    }
    return phrase;
}
