/*
 * Keeps a mutex-guarded list of raw worker pointers that AddLiveWorker and RemoveLiveWorker
 * maintain. Counting and joining work on a QPointer snapshot of it, so the mutex is free while
 * threads are waited for. Adding a worker also ties the current application's quit and teardown to
 * JoinLiveWorkers.
 */
#include "updates/live_workers.h"

#include "foundation/logging/log_entry.h"
#include "updates/updater_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    QList<KLAppUpdaterThread*> workers;
    // The application whose quit and teardown join the workers.
    QPointer<QCoreApplication> hookedApplication;
};

// Allocated once and never deleted, so the list and its mutex stay usable during static
// destruction.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

void JoinAtTeardown() {
    JoinLiveWorkers();
}

// Once per application object: the quit path and, for a process that never
// ran the event loop, the application's own destructor.
void HookApplication(Registry& registry) {
    QCoreApplication* application = QCoreApplication::instance();
    // With no application yet, nothing is recorded and the next worker added tries again. The
    // QPointer turns null when its application is destroyed, so a later one is hooked even at the
    // same address.
    if (!application || registry.hookedApplication == application) {
        return;
    }
    registry.hookedApplication = application;
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] { JoinLiveWorkers(); });
    qAddPostRoutine(JoinAtTeardown);
}

QList<QPointer<KLAppUpdaterThread>> LiveWorkers() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    QList<QPointer<KLAppUpdaterThread>> workers;
    for (KLAppUpdaterThread* worker : registry.workers) {
        workers << worker;
    }
    return workers;
}

}  // namespace

void AddLiveWorker(KLAppUpdaterThread* worker) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.workers << worker;
    HookApplication(registry);
}

void RemoveLiveWorker(KLAppUpdaterThread* worker) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.workers.removeOne(worker);
}

int RunningWorkerCount() {
    int running = 0;
    for (const QPointer<KLAppUpdaterThread>& worker : LiveWorkers()) {
        running += worker && worker->isRunning() ? 1 : 0;
    }
    return running;
}

bool JoinWorkers(const QList<QPointer<KLAppUpdaterThread>>& workers, std::chrono::milliseconds limit) {
    // Every worker is cancelled before the first wait, so they wind down side by side rather than
    // one after another.
    for (const QPointer<KLAppUpdaterThread>& worker : workers) {
        if (worker) {
            QObject::disconnect(worker, &KLAppUpdaterThread::completed, nullptr, nullptr);
            QObject::disconnect(worker, &KLAppUpdaterThread::progressChanged, nullptr, nullptr);
            worker->cancel();
        }
    }
    // Nothing here runs the event loop, so none of them is deleted meanwhile.
    const QDeadlineTimer deadline(limit);
    bool ended = true;
    // The workers share one deadline: of 10 s, a worker that takes 4 s leaves 6 s for the rest.
    for (const QPointer<KLAppUpdaterThread>& worker : workers) {
        if (worker && !worker->wait(deadline)) {
            ended = false;
        }
    }
    if (!ended) {
        LogString(QStringLiteral("An update or news transfer did not end within %1 ms of being cancelled.")
                      .arg(limit.count()));
    }
    return ended;
}

bool JoinLiveWorkers(std::chrono::milliseconds limit) {
    return JoinWorkers(LiveWorkers(), limit);
}
