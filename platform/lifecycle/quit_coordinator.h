#pragma once

#include <QObject>

#include <functional>

class QGuiApplication;

// The one way the application quits. The Quit command, the closing of the
// last document window and the session manager's request all start the same
// walk: the application is asked whether it may terminate (now, later or not
// at all); "later" waits for replyToTerminate. Terminating runs the
// will-terminate handler, then ends the event loop (QCoreApplication::quit;
// exit when terminating without asking).
class KLQuitCoordinator : public QObject {
    Q_OBJECT
  public:
    enum class TerminateReply { Cancel = 0, Now = 1, Later = 2 };
    enum class State { Running, Asking, Terminated };

    using ShouldTerminate = std::function<TerminateReply()>;
    using WillTerminate = std::function<void()>;

    explicit KLQuitCoordinator(QObject* parent = nullptr);

    void setHandlers(ShouldTerminate shouldTerminate, WillTerminate willTerminate);
    // What ends the process; the event loops' end unless replaced (tests).
    void setTerminator(std::function<void()> terminator) { terminator_ = std::move(terminator); }

    State state() const { return state_; }
    // YES from the start of a walk until it is cancelled; for ever once the
    // application terminates.
    bool isQuitting() const { return state_ != State::Running; }

    // Starts the walk; a request while one runs (or after terminating) does
    // nothing.
    void requestQuit();
    // The answer to a walk that replied Later. Ignored when none waits.
    void replyToTerminate(bool terminate);
    // Terminates at once, asking nothing, whatever walk is under way (a
    // signal from outside). With `remember` NO the will-terminate handler is
    // skipped: nothing of this run is to be kept. Nothing after terminating.
    void terminateWithoutAsking(bool remember);

    // The session manager asks to end the session: runs the walk and waits
    // for its answer. YES when the application terminated; NO when the user
    // cancelled (the session then stays). Without interaction nothing can be
    // asked and nothing is done.
    bool sessionQuitRequested(bool allowsInteraction);
    // Routes the application's commitDataRequest to sessionQuitRequested.
    void watchSessionManager(QGuiApplication* application);

  Q_SIGNALS:
    // The walk ended without terminating.
    void quitCancelled();

  private:
    void terminate(bool remember = true);
    void endEventLoops() const;

    ShouldTerminate shouldTerminate_;
    WillTerminate willTerminate_;
    std::function<void()> terminator_;
    State state_ = State::Running;
    bool withoutAsking_ = false;
};
