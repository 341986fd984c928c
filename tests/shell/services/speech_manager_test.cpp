/*
 * Drives the shared speech manager through speaking, interruption, a missing engine and a kept
 * synthesizer. Speaking creates a QTextToSpeech that speaker() exposes until the speech ends or is
 * stopped, unless the manager was told to keep it. The manager is one object for the whole
 * process, so the fixture resets it after each test.
 */
#include "shell/services/speech_manager.h"
#include "tests/support/event_waits.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QTextToSpeech>

namespace {

// Speech must end cleanly on machines without audio output or without any
// engine, so these tests hold whether or not a voice is actually heard.
class SpeechManagerTest : public ::testing::Test {
  protected:
    void TearDown() override {
        speech.stopSpeaking();
        speech.setEngineName({});
        speech.setKeepSpeaker(false);
        // No event loop runs between tests, so objects released with deleteLater go away only when
        // these events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void DropDeferredObjects() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    KLSpeechManager& speech = KLSpeechManager::sharedInstance();
};

TEST_F(SpeechManagerTest, SpeechEndsByItselfAndDropsTheSynthesizer) {
    speech.speakString(QStringLiteral("Balance reconciled."));
    // QPointer turns null when the object is destroyed, so it can show later that the synthesizer
    // was deleted and not merely forgotten.
    QPointer<QTextToSpeech> synthesizer = speech.speaker();
    ASSERT_TRUE(testing_support::Eventually([&] { return !speech.isSpeaking(); }, 30000));
    EXPECT_EQ(speech.speaker(), nullptr);
    DropDeferredObjects();
    EXPECT_TRUE(synthesizer.isNull());
}

TEST_F(SpeechManagerTest, NewTextStopsTheFirstAndGetsAFreshSynthesizer) {
    speech.speakString(QStringLiteral("The first text is a long sentence that takes a while to say."));
    QPointer<QTextToSpeech> first = speech.speaker();
    // No deferred deletes are sent by the test here, so the first synthesizer has to be destroyed
    // within this call.
    speech.speakString(QStringLiteral("Second."));
    // Two synthesizers working at once share the engine's voices: the first
    // is gone before the second exists.
    EXPECT_TRUE(first.isNull());
    // At most one, because a machine without an engine has none.
    EXPECT_LE(speech.findChildren<QTextToSpeech*>().size(), 1);
    if (speech.speaker()) {
        EXPECT_TRUE(speech.isSpeaking());
    }
}

TEST_F(SpeechManagerTest, EmptyTextOnlyStops) {
    speech.speakString(QStringLiteral("Something to interrupt."));
    QPointer<QTextToSpeech> first = speech.speaker();
    speech.speakString(QString());
    EXPECT_EQ(speech.speaker(), nullptr);
    EXPECT_FALSE(speech.isSpeaking());
    DropDeferredObjects();
    EXPECT_TRUE(first.isNull());
}

TEST_F(SpeechManagerTest, MissingEngineSpeaksNothingAndHoldsNothing) {
    speech.setEngineName(QStringLiteral("no-such-engine"));
    speech.speakString(QStringLiteral("Hello"));
    EXPECT_EQ(speech.speaker(), nullptr);
    EXPECT_FALSE(speech.isSpeaking());
    speech.stopSpeaking();
    EXPECT_FALSE(speech.isSpeaking());
}

TEST_F(SpeechManagerTest, KeptSynthesizerAnswersItsOwnState) {
    speech.setKeepSpeaker(true);
    speech.speakString(QStringLiteral("Kept."));
    QTextToSpeech* kept = speech.speaker();
    if (!kept) {
        GTEST_SKIP() << "no speech engine on this machine";
    }
    // Waits on the synthesizer itself, since a kept one stays in speaker() after the speech ends
    // and its presence says nothing about progress.
    ASSERT_TRUE(testing_support::Eventually([&] { return kept->state() != QTextToSpeech::Speaking; }, 30000));
    EXPECT_EQ(speech.speaker(), kept);  // kept for the next text
    EXPECT_FALSE(speech.isSpeaking());
    speech.ditchSpeaker();
    EXPECT_EQ(speech.speaker(), kept);  // ditching does nothing while kept
}

}  // namespace
