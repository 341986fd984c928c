/*
 * Drives a quit coordinator through its answers and checks the exact order of the steps it takes.
 * A request to quit runs the asking handler, whose reply ends the program now, cancels, or leaves
 * the decision to a later replyToTerminate. The handlers and the terminator only append words to a
 * list, so the process lives on and each test can compare that list with the expected sequence.
 */
#include "platform/lifecycle/quit_coordinator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

namespace {

using Reply = KLQuitCoordinator::TerminateReply;

// A coordinator whose walk answers `reply` and records what happened.
class QuitCoordinatorTest : public testing::Test {
  protected:
    void SetUp() override {
        // Stands in for the real end of the process, so that the state after a quit can still be
        // examined.
        coordinator_.setTerminator([this] { events_ << "quit"; });
        coordinator_.setHandlers(
            [this] {
                events_ << "ask";
                // Read when the walk runs, so a test sets reply_ before it requests the quit.
                return reply_;
            },
            [this] { events_ << "will terminate"; });
        QObject::connect(&coordinator_, &KLQuitCoordinator::quitCancelled,
                         [this] { events_ << "cancelled"; });
    }

    KLQuitCoordinator coordinator_;
    Reply reply_ = Reply::Now;
    QStringList events_;
};

TEST_F(QuitCoordinatorTest, TerminatingNowRunsTheWillTerminateHandlerBeforeQuitting) {
    coordinator_.requestQuit();
    EXPECT_EQ(events_, QStringList({"ask", "will terminate", "quit"}));
    EXPECT_EQ(coordinator_.state(), KLQuitCoordinator::State::Terminated);
    // Terminated is final: a further request neither asks nor quits again, and the list stays at
    // three entries.
    coordinator_.requestQuit();
    EXPECT_EQ(events_.size(), 3);
}

TEST_F(QuitCoordinatorTest, CancelLeavesTheApplicationRunningAndAllowsANewQuit) {
    reply_ = Reply::Cancel;
    coordinator_.requestQuit();
    EXPECT_EQ(events_, QStringList({"ask", "cancelled"}));
    EXPECT_FALSE(coordinator_.isQuitting());
    reply_ = Reply::Now;
    coordinator_.requestQuit();
    EXPECT_EQ(events_.last(), "quit");
}

TEST_F(QuitCoordinatorTest, ALaterAnswerWaitsAndASecondRequestMeanwhileDoesNothing) {
    reply_ = Reply::Later;
    coordinator_.requestQuit();
    // The first request still waits for its answer, so this one must not start a second walk;
    // "ask" appears once.
    coordinator_.requestQuit();
    EXPECT_EQ(events_, QStringList({"ask"}));
    EXPECT_TRUE(coordinator_.isQuitting());

    coordinator_.replyToTerminate(false);
    EXPECT_EQ(events_, QStringList({"ask", "cancelled"}));
    coordinator_.replyToTerminate(true);  // nobody waits any more
    EXPECT_EQ(events_.size(), 2);

    coordinator_.requestQuit();
    coordinator_.replyToTerminate(true);
    EXPECT_EQ(events_, QStringList({"ask", "cancelled", "ask", "will terminate", "quit"}));
}

TEST_F(QuitCoordinatorTest, AnswerGivenDuringTheWalkIsNotOverridden) {
    coordinator_.setHandlers(
        [this] {
            // The answer arrives before the handler has returned. The Later that follows must not
            // set the coordinator waiting again, as no further answer would come.
            coordinator_.replyToTerminate(false);
            return Reply::Later;
        },
        {});
    coordinator_.requestQuit();
    // These handlers replace those of SetUp and record nothing, so "ask" is absent and only the
    // signal leaves a trace.
    EXPECT_EQ(events_, QStringList({"cancelled"}));
    EXPECT_FALSE(coordinator_.isQuitting());
}

TEST_F(QuitCoordinatorTest, SessionRequestWaitsForTheAnswerOfTheWalk) {
    reply_ = Reply::Later;
    // The session request returns only once the answer is known. This timer can fire meanwhile
    // only because events are still handled during that call.
    QTimer::singleShot(20, [this] { coordinator_.replyToTerminate(true); });
    EXPECT_TRUE(coordinator_.sessionQuitRequested(true));
    EXPECT_EQ(events_, QStringList({"ask", "will terminate", "quit"}));
}

TEST_F(QuitCoordinatorTest, SessionRequestCancelledByTheUserKeepsRunning) {
    reply_ = Reply::Later;
    QTimer::singleShot(20, [this] { coordinator_.replyToTerminate(false); });
    EXPECT_FALSE(coordinator_.sessionQuitRequested(true));
    EXPECT_FALSE(coordinator_.isQuitting());
}

// Without asking: at once, during a walk too, and only once.
TEST_F(QuitCoordinatorTest, TerminatingWithoutAskingSkipsTheWalkAndKeepsOnlyWhenToldTo) {
    const struct {
        const char* name;
        bool walking;
        bool remember;
        QStringList events;
    } cases[] = {
        {"running, kept", false, true, {"will terminate", "quit"}},
        {"running, nothing kept", false, false, {"quit"}},
        {"during a walk", true, true, {"ask", "will terminate", "quit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case ends in Terminated, which can't be left, so each needs a coordinator of its
        // own.
        KLQuitCoordinator coordinator;
        QStringList events;
        coordinator.setTerminator([&] { events << "quit"; });
        coordinator.setHandlers(
            [&] {
                events << "ask";
                return Reply::Later;
            },
            [&] { events << "will terminate"; });
        if (c.walking) {
            coordinator.requestQuit();
        }
        coordinator.terminateWithoutAsking(c.remember);
        // Asks to remember even where the first call did not. In the case "running, nothing kept"
        // the list must still be just "quit".
        coordinator.terminateWithoutAsking(true);
        // Covers the walk that was still waiting for its answer: a late reply must not end the
        // program a second time.
        coordinator.replyToTerminate(true);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(coordinator.state(), KLQuitCoordinator::State::Terminated);
    }
}

TEST_F(QuitCoordinatorTest, SessionWithoutInteractionAsksNothing) {
    // When no question may be put to the user, the request is turned down at once and no handler
    // runs.
    EXPECT_FALSE(coordinator_.sessionQuitRequested(false));
    EXPECT_TRUE(events_.isEmpty());
}

}  // namespace
