#include "shell/services/speech_manager.h"

#include "foundation/logging/log_entry.h"

#include <QCoreApplication>
#include <QTextToSpeech>

namespace {

const char* const kPreferredEngine = "flite";

QString EngineToUse(const QString& requested) {
    if (!requested.isEmpty()) {
        return requested;
    }
    const QString preferred = QString::fromLatin1(kPreferredEngine);
    return QTextToSpeech::availableEngines().contains(preferred) ? preferred : QString();
}

}  // namespace

KLSpeechManager& KLSpeechManager::sharedInstance() {
    static KLSpeechManager* manager = [] {
        auto* made = new KLSpeechManager;
        // A synthesizer runs a worker thread inside its engine's library: it
        // must be stopped and joined while the application and the library
        // are still there, not left running into the process's exit.
        qAddPostRoutine([] { KLSpeechManager::sharedInstance().releaseSynthesizers(); });
        return made;
    }();
    return *manager;
}

void KLSpeechManager::releaseSynthesizers() {
    keepSpeaker_ = false;
    speaker_ = nullptr;
    retired_ = nullptr;
    const QList<QTextToSpeech*> synthesizers = findChildren<QTextToSpeech*>();
    for (QTextToSpeech* synthesizer : synthesizers) {
        synthesizer->disconnect(this);
        synthesizer->stop();
        delete synthesizer;
    }
}

void KLSpeechManager::speakString(const QString& text) {
    stopSpeaking();
    if (text.isEmpty()) {
        return;
    }
    if (!speaker_ && !makeSpeaker()) {
        return;
    }
    speaker_->say(text);
    // An engine that cannot speak may fail during say itself.
    if (speaker_ && speaker_->state() == QTextToSpeech::Error) {
        LogString(QStringLiteral("Speech failed: %1").arg(speaker_->errorString()));
        ditchSpeaker();
    }
}

bool KLSpeechManager::makeSpeaker() {
    // Synthesizers of one engine share its library's voices, which are
    // neither thread-safe nor owned by one synthesizer: the old one must be
    // gone (its worker thread joined) before a new one starts working.
    delete retired_.data();
    auto* synthesizer = new QTextToSpeech(EngineToUse(engineName_), this);
    if (synthesizer->state() == QTextToSpeech::Error) {
        LogString(QStringLiteral("No speech engine: %1").arg(synthesizer->errorString()));
        synthesizer->deleteLater();
        return false;
    }
    speaker_ = synthesizer;
    sawSpeaking_ = false;
    connect(synthesizer, &QTextToSpeech::stateChanged, this,
            [this, synthesizer](QTextToSpeech::State state) { speakerStateChanged(synthesizer, state); });
    return true;
}

// The end of speech: back to Ready after speaking, or an error at any time.
void KLSpeechManager::speakerStateChanged(QTextToSpeech* synthesizer, int state) {
    if (synthesizer != speaker_) {
        return;
    }
    if (state == QTextToSpeech::Speaking) {
        sawSpeaking_ = true;
        return;
    }
    if (state == QTextToSpeech::Error) {
        LogString(QStringLiteral("Speech failed: %1").arg(synthesizer->errorString()));
    }
    if (state == QTextToSpeech::Error || (state == QTextToSpeech::Ready && sawSpeaking_)) {
        ditchSpeaker();
    }
}

void KLSpeechManager::stopSpeaking() {
    if (speaker_) {
        speaker_->stop();
    }
    ditchSpeaker();
}

bool KLSpeechManager::isSpeaking() const {
    if (!speaker_) {
        return false;
    }
    return !keepSpeaker_ || speaker_->state() == QTextToSpeech::Speaking;
}

void KLSpeechManager::ditchSpeaker() {
    if (keepSpeaker_ || !speaker_) {
        return;
    }
    QTextToSpeech* synthesizer = speaker_;
    synthesizer->disconnect(this);
    speaker_ = nullptr;
    // Deleted later: this may run inside the synthesizer's own signal.
    retired_ = synthesizer;
    synthesizer->deleteLater();
}
