#pragma once

#include <QList>
#include <QPointer>

#include <chrono>

class KLAppUpdaterThread;

// Every updater thread that exists, process-wide, so that none is still
// running when the application object goes, whichever checker dropped it:
// quitting and the application's teardown cancel each one and wait for it.
// Used on the main thread.

// Called by each worker as it is made and as it goes.
void AddLiveWorker(KLAppUpdaterThread* worker);
void RemoveLiveWorker(KLAppUpdaterThread* worker);

// The workers whose threads have not ended.
int RunningWorkerCount();

// Cancels the workers, so that they report nothing more, and waits until
// their threads have ended; NO (and logged) when one still runs at the time
// limit.
bool JoinWorkers(const QList<QPointer<KLAppUpdaterThread>>& workers,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
// The same for every live worker.
bool JoinLiveWorkers(std::chrono::milliseconds limit = std::chrono::seconds(10));
