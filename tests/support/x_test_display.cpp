/*
 * Brings up a private X server, reruns single tests of the running program on it as child
 * processes, and keeps a helper process there that holds a selection. PassesOnDisplay and
 * SelectionOwner::start need the display name that XTestDisplay::start builds, so the server has
 * to be up first and outlive both. The server and the helper belong to their objects, whose
 * destructors kill them through End.
 */
#include "tests/support/x_test_display.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr int kPatienceMs = 60000;

// The display number the server writes to the pipe once it accepts clients.
QString ReadDisplayNumber(int fd) {
    QByteArray number;
    pollfd waiting{fd, POLLIN, 0};
    // The limit holds for each byte, not for the whole number; a timeout or an error from poll
    // leaves the loop without a newline.
    while (!number.endsWith('\n') && ::poll(&waiting, 1, kPatienceMs) > 0) {
        char byte = 0;
        // A read of 0 bytes means that the last write end is closed. Since start closes the
        // parent's copy first, a server that dies early ends the wait at once.
        if (::read(fd, &byte, 1) != 1) {
            break;
        }
        number.append(byte);
    }
    // Digits without the newline may be cut short, as "1" from "12", so they count as no number.
    return number.endsWith('\n') ? QString::fromLatin1(number.trimmed()) : QString();
}

void End(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kPatienceMs);
    }
}

}  // namespace

XTestDisplay::~XTestDisplay() {
    End(server_);
}

bool XTestDisplay::serverInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool XTestDisplay::start(QString* failure) {
    // The server picks a free display itself and names it on the pipe, which
    // the child inherits.
    int fds[2];
    if (::pipe(fds) != 0) {
        *failure = QStringLiteral("no pipe");
        return false;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x768x24")});
    ::close(fds[1]);
    const bool started = server_.waitForStarted(kPatienceMs);
    const QString number = started ? ReadDisplayNumber(fds[0]) : QString();
    ::close(fds[0]);
    // Covers a server that could not be launched and one that launched but named no display; the
    // second may still be running and is ended here.
    if (number.isEmpty()) {
        *failure = started ? QStringLiteral("Xvfb named no display") : server_.errorString();
        End(server_);
        return false;
    }
    name_ = QLatin1Char(':') + number;
    return true;
}

bool PassesOnDisplay(const QString& display, const QString& test, const QMap<QString, QString>& variables,
                     QByteArray* output) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    // Added last, so a caller's variable replaces the platform or display set above when it has
    // the same key.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        environment.insert(it.key(), it.value());
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    const bool ended = child.waitForFinished(2 * kPatienceMs);
    if (!ended) {
        End(child);
    }
    *output = child.readAll();
    // Exit code 0 alone is not enough: gtest also returns it when the filter matches no test, and
    // then reports 0 tests passed.
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
           output->contains("[  PASSED  ] 1 test");
}

SelectionOwner::~SelectionOwner() {
    End(process_);
}

bool SelectionOwner::start(const QString& display, const QString& selection, const QStringList& arguments,
                           QString* failure) {
    process_.start(QStringLiteral(PR_SELECTION_OWNER), QStringList{display, selection} + arguments);
    if (!process_.waitForStarted(kPatienceMs)) {
        *failure = process_.errorString();
        return false;
    }
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(kPatienceMs)) {
            *failure = QString::fromLocal8Bit(process_.readAllStandardError());
            return false;
        }
    }
    return process_.readLine().startsWith("ready");
}

QStringList SelectionOwner::requests() {
    // A limit of 0 takes in what has already arrived without blocking. Half a line stays buffered
    // for the next call, and requests_ keeps the earlier entries, so the answer is the list from
    // the start.
    process_.waitForReadyRead(0);
    while (process_.canReadLine()) {
        const QString line = QString::fromLatin1(process_.readLine()).trimmed();
        if (line.startsWith(QLatin1String("request "))) {
            requests_.append(line.mid(8));
        }
    }
    return requests_;
}

}  // namespace testing_support
