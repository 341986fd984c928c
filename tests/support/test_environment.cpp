/*
 * Gives tests their home folder and fixture paths, and plays a second launch against a copy
 * running in this process.
 */
#include "tests/support/test_environment.h"

#include "platform/lifecycle/open_request_server.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <thread>

namespace testing_support {

QString TestHome() {
    return QDir::homePath();
}

QString FixturePath(const QString& name) {
    return QStringLiteral(PR_FIXTURES_DIR "/") + name;
}

bool HandOverToRunningCopy(const QString& socket, const QStringList& paths) {
    std::atomic<bool> handed{false};
    std::atomic<bool> done{false};
    std::thread launch([&] {
        handed = KLOpenRequestServer(socket).sendToRunningInstance(paths);
        done = true;
    });
    // Joining at once could deadlock: the launch waits for a copy that needs this thread to serve
    // events.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    launch.join();
    return handed;
}

}  // namespace testing_support
