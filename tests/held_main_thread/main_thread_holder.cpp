// Linked only into a test build of the program, which is never installed:
// once a signal's quit has kept the unsaved changes and the event loop ends,
// the main thread is held for good, as long work or a teardown that hangs
// would hold it, so that a test sees whether the process ends by the signal
// all the same. The installed program has no such switch at all.
#include "platform/base/program_log.h"
#include "platform/lifecycle/quit_interruption.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace {

void HoldTheMainThreadAfterAQuitSignal() {
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        if (!quit_interruption::interrupted()) {
            return;
        }
        WriteToProgramLog(QStringLiteral("The main thread is held for good."));
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(HoldTheMainThreadAfterAQuitSignal)
