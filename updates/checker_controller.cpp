/*
 * Runs the cycle that the checkers share: open the window on its main pane, store the choices when
 * it closes, then start or stop the timer of automatic checks. A worker is both the current one,
 * which reports back, and an entry in workers_, which keeps it known after it was cancelled.
 * Cancelling only lets go of the worker and asks it to stop; the waiting happens in joinWorkers(),
 * on quitting or destruction.
 */
#include "updates/checker_controller.h"

#include "platform/keys/action_dispatch.h"
#include "shell/commands/framework_commands.h"
#include "updates/live_workers.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

KLCheckerController::KLCheckerController(const QString& title, std::chrono::seconds tickInterval)
    : window_(new KLCheckerWindow(title)), tickInterval_(tickInterval) {
    connect(window_, &KLCheckerWindow::cancelRequested, this, &KLCheckerController::cancel);
    connect(window_, &KLCheckerWindow::quitRequested, this, &KLCheckerController::quit);
    connect(window_, &KLCheckerWindow::modalEnded, this, &KLCheckerController::modalEnded);
    // A download cut short by quitting leaves no partial file, and no thread outlives the application.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &KLCheckerController::joinWorkers);
}

KLCheckerController::~KLCheckerController() {
    joinWorkers();
    // The window was made without a parent, so nothing else deletes it.
    delete window_;
}

void KLCheckerController::joinWorkers() {
    if (KLAppUpdaterThread* worker = currentDownload_) {
        // Disconnected before the wait, so that a worker ending meanwhile no longer reports to
        // this controller.
        dropWorker(worker);
    }
    JoinWorkers(workers_);
    workers_.clear();
}

void KLCheckerController::addPane(CheckerPane& pane, const QString& message, const QString& cancelTitle,
                                  const QString& proceedTitle) {
    pane = MakeCheckerPane(window_, message, cancelTitle, proceedTitle);
    connect(pane.proceedButton, &QPushButton::clicked, this, [this] { proceed(); });
    if (pane.cancelButton) {
        connect(pane.cancelButton, &QPushButton::clicked, this, &KLCheckerController::cancel);
    }
}

bool KLCheckerController::openMainPane() {
    // A window already shown keeps its pane, and the false result keeps the caller from starting a
    // second modal loop.
    if (window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
        return false;
    }
    prepareMainPane();
    storeSettingsOnClose_ = true;
    return true;
}

void KLCheckerController::showUpdateDialog() {
    if (openMainPane()) {
        window_->showModal();
    }
}

void KLCheckerController::displayUpdateDialog() {
    if (openMainPane()) {
        window_->runModal();
    }
}

void KLCheckerController::modalEnded() {
    // The flag is set only by openMainPane(), so a window shown in another way closes without
    // storing choices nobody was offered.
    if (!storeSettingsOnClose_) {
        return;
    }
    storeSettingsOnClose_ = false;
    storeSettings();
    startAutoCheck();
}

void KLCheckerController::startAutoCheck() {
    if (!autoCheck_) {
        delete autoCheckTimer_;
        autoCheckTimer_ = nullptr;
        return;
    }
    // A running timer keeps its rhythm: closing the window again causes no extra tick.
    if (autoCheckTimer_) {
        return;
    }
    autoCheckTimer_ = new QTimer(this);
    autoCheckTimer_->setInterval(tickInterval_);
    connect(autoCheckTimer_, &QTimer::timeout, this, [this] { autoCheckTimerFired(); });
    autoCheckTimer_->start();
    // The timer's own first tick comes only after a whole interval.
    autoCheckTimerFired();
}

void KLCheckerController::cancel() {
    willCancel();
    if (KLAppUpdaterThread* worker = currentDownload_) {
        // Let go before it is told to stop, so that its end is not taken for a completed check. It
        // stays in workers_ for joinWorkers().
        currentDownload_ = nullptr;
        worker->disconnect(this);
        worker->cancel();
    }
    window_->endModal();
}

void KLCheckerController::quit() {
    const QString terminate = QString::fromLatin1(framework_command::kTerminate);
    // Asked before anything is cancelled, so that a refused quit leaves the worker and the window
    // as they were.
    if (!action_dispatch::validateAction(terminate, window_, nullptr)) {
        return;
    }
    // Cancelled first, so that quitting keeps no partial file and waits for no server.
    cancel();
    action_dispatch::sendAction(terminate, window_, nullptr);
}

void KLCheckerController::startWorker(KLAppUpdaterThread* worker,
                                      std::function<void(KLAppUpdaterThread*)> completed,
                                      std::function<void()> progress) {
    // Thread objects already deleted have become null here; clearing them keeps the list from
    // growing with the checks.
    workers_.removeAll(nullptr);
    workers_ << worker;
    currentDownload_ = worker;
    // Observed before it starts, so that even a worker that ends at once is noticed.
    ObserveWorker(worker, this, currentDownload_, std::move(completed), std::move(progress));
    worker->start();
}

void KLCheckerController::dropWorker(KLAppUpdaterThread* worker) {
    worker->disconnect(this);
    currentDownload_ = nullptr;
}
