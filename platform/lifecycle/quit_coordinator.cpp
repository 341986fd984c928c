#include "platform/lifecycle/quit_coordinator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSessionManager>

KLQuitCoordinator::KLQuitCoordinator(QObject* parent)
    : QObject(parent), terminator_([this] { endEventLoops(); }) {}

// quit() asks every window left to close, and stays when one refuses: a quit
// that can't ask leaves its windows as they are, the changed ones among
// them, so it ends the event loops without a word to the windows.
void KLQuitCoordinator::endEventLoops() const {
    if (withoutAsking_) {
        QCoreApplication::exit(0);
    } else {
        QCoreApplication::quit();
    }
}

void KLQuitCoordinator::setHandlers(ShouldTerminate shouldTerminate, WillTerminate willTerminate) {
    shouldTerminate_ = std::move(shouldTerminate);
    willTerminate_ = std::move(willTerminate);
}

void KLQuitCoordinator::requestQuit() {
    if (state_ != State::Running) {
        return;
    }
    state_ = State::Asking;
    const TerminateReply reply = shouldTerminate_ ? shouldTerminate_() : TerminateReply::Now;
    // The walk may have been answered while it ran.
    if (state_ != State::Asking) {
        return;
    }
    if (reply == TerminateReply::Now) {
        terminate();
    } else if (reply == TerminateReply::Cancel) {
        state_ = State::Running;
        Q_EMIT quitCancelled();
    }
}

void KLQuitCoordinator::replyToTerminate(bool terminateNow) {
    if (state_ != State::Asking) {
        return;
    }
    if (terminateNow) {
        terminate();
        return;
    }
    state_ = State::Running;
    Q_EMIT quitCancelled();
}

void KLQuitCoordinator::terminateWithoutAsking(bool remember) {
    if (state_ != State::Terminated) {
        withoutAsking_ = true;
        terminate(remember);
    }
}

void KLQuitCoordinator::terminate(bool remember) {
    state_ = State::Terminated;
    if (willTerminate_ && remember) {
        willTerminate_();
    }
    if (terminator_) {
        terminator_();
    }
}

bool KLQuitCoordinator::sessionQuitRequested(bool allowsInteraction) {
    if (state_ == State::Terminated) {
        return true;
    }
    if (!allowsInteraction) {
        return false;
    }
    requestQuit();
    // The session manager waits for the answer; the questions are sheets
    // that need the event loop.
    while (state_ == State::Asking) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return state_ == State::Terminated;
}

void KLQuitCoordinator::watchSessionManager(QGuiApplication* application) {
    if (!application) {
        return;
    }
    connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!manager.allowsInteraction()) {
            return;
        }
        const bool terminated = sessionQuitRequested(true);
        manager.release();
        if (!terminated) {
            manager.cancel();
        }
    });
}
