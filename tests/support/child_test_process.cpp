/*
 * Runs one test of the current executable as a second process that the caller can wait for and
 * then kill, passing the same QProcess to both calls.
 */
#include "tests/support/child_test_process.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <signal.h>

namespace testing_support {

namespace {

constexpr int kPatienceMs = 60000;

}  // namespace

bool StartChildTest(QProcess& child, const QString& test, const QMap<QString, QString>& variables,
                    const QByteArray& ready, QString* failure) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        environment.insert(it.key(), it.value());
    }
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    if (!child.waitForStarted(kPatienceMs)) {
        *failure = child.errorString();
        return false;
    }
    // Lines already buffered are taken before waiting, because waitForReadyRead answers only to
    // new data. Each arrival of output starts the minute afresh.
    for (;;) {
        if (child.canReadLine()) {
            if (child.readLine().startsWith(ready)) {
                return true;
            }
        } else if (!child.waitForReadyRead(kPatienceMs)) {
            *failure = QString::fromLocal8Bit(child.readAllStandardError());
            return false;
        }
    }
}

bool KillChildTest(QProcess& child) {
    ::kill(pid_t(child.processId()), SIGKILL);
    // QProcess reports death by a signal as CrashExit, so a normal exit before the kill gives
    // false.
    return child.waitForFinished(kPatienceMs) && child.exitStatus() == QProcess::CrashExit;
}

}  // namespace testing_support
