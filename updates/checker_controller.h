#pragma once

#include "updates/checker_window.h"
#include "updates/updater_thread.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QTimer;

// What the update and news checkers share: one window of panes run
// modally, a repeating tick of automatic checks while they are on, and at
// most one worker, observed until it completes or is cancelled. Quitting and
// the controller's end join every worker it started, dropped ones too.
class KLCheckerController : public QObject {
    Q_OBJECT
  public:
    ~KLCheckerController() override;

    // Shows the main pane modally and returns when the window has gone away;
    // then stores the choices of the main pane and starts or stops the
    // automatic check.
    void displayUpdateDialog();
    // The same, returning at once; the storing follows when the window goes.
    void showUpdateDialog();

    // Schedules the tick (and ticks at once) while automatic checks are on;
    // stops it while they are off.
    void startAutoCheck();
    virtual void autoCheckTimerFired() = 0;

    // The default button of the current pane.
    virtual void proceed() = 0;
    // Cancel, Escape and the close box: stops the worker and closes the window.
    void cancel();
    // The Quit key in the window: cancels as above, then the application quits.
    void quit();

    bool autoCheck() const { return autoCheck_; }
    bool isWorking() const { return currentDownload_ != nullptr; }
    KLAppUpdaterThread* currentDownload() const { return currentDownload_; }
    QTimer* autoCheckTimer() const { return autoCheckTimer_; }
    KLCheckerWindow* window() const { return window_; }

  protected:
    KLCheckerController(const QString& title, std::chrono::seconds tickInterval);

    // A pane whose buttons reach proceed() and cancel().
    void addPane(CheckerPane& pane, const QString& message, const QString& cancelTitle,
                 const QString& proceedTitle);
    // Fills the main pane from the settings before it is shown.
    virtual void prepareMainPane() = 0;
    // Stores the main pane's choices once the window it was shown in is gone.
    virtual void storeSettings() = 0;
    // Drops what a cancelled check had found.
    virtual void willCancel() {}

    // Starts the worker as the current one; completed runs once, on the main
    // thread, unless the worker is cancelled first.
    void startWorker(KLAppUpdaterThread* worker, std::function<void(KLAppUpdaterThread*)> completed,
                     std::function<void()> progress = {});
    // The completed worker is no longer observed.
    void dropWorker(KLAppUpdaterThread* worker);
    // Cancels every worker started here, the dropped ones too, and waits
    // until their threads have ended.
    void joinWorkers();

    bool autoCheck_ = false;
    QPointer<KLAppUpdaterThread> currentDownload_;
    KLCheckerWindow* window_;

  private:
    void modalEnded();
    bool openMainPane();

    // Every worker started here whose thread object still exists.
    QList<QPointer<KLAppUpdaterThread>> workers_;
    std::chrono::seconds tickInterval_;
    QTimer* autoCheckTimer_ = nullptr;
    bool storeSettingsOnClose_ = false;
};
