#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QTextToSpeech>

// Speaks text aloud through the desktop's speech engine. Each text gets a
// fresh synthesizer, dropped as soon as it finishes, is stopped or fails (no
// engine, no voice, no audio output), unless keepSpeaker is set.
class KLSpeechManager : public QObject {
    Q_OBJECT

  public:
    static KLSpeechManager& sharedInstance();

    // Stops any speech; then speaks the text, unless it is empty.
    void speakString(const QString& text);
    void stopSpeaking();
    bool isSpeaking() const;
    void ditchSpeaker();

    QTextToSpeech* speaker() const { return speaker_; }
    bool keepSpeaker() const { return keepSpeaker_; }
    void setKeepSpeaker(bool keep) { keepSpeaker_ = keep; }
    // The engine new synthesizers use; empty for the preferred one (flite
    // when it is installed).
    QString engineName() const { return engineName_; }
    void setEngineName(const QString& engine) { engineName_ = engine; }

  private:
    KLSpeechManager() = default;
    bool makeSpeaker();
    void releaseSynthesizers();
    void speakerStateChanged(QTextToSpeech* synthesizer, int state);

    QPointer<QTextToSpeech> speaker_;
    // A dropped synthesizer whose deletion is still pending.
    QPointer<QTextToSpeech> retired_;
    bool keepSpeaker_ = false;
    bool sawSpeaking_ = false;
    QString engineName_;
};
