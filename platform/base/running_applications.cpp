/*
 * Finds and starts programs by the file name of their executable. Looking for one walks the
 * process folders under /proc and compares the name taken from each command line, while starting
 * one searches PATH; nothing is kept between calls.
 */
#include "platform/base/running_applications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A process can end while the list is walked; stat then fails and the process is passed over.
bool OwnedByUser(const QString& processFolder) {
    struct stat status = {};
    return stat(QFile::encodeName(processFolder).constData(), &status) == 0 && status.st_uid == getuid();
}

// The file name of the program a process runs: argv[0] without its folder.
QString ProgramName(const QString& processFolder) {
    QFile file(processFolder + QStringLiteral("/cmdline"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray commandLine = file.read(4096);
    // Each argument ends in a NUL byte, so "/usr/bin/foo\0--bar\0" gives "/usr/bin/foo" here and
    // "foo" below.
    const QByteArray first = commandLine.left(commandLine.indexOf('\0'));
    return QFileInfo(QFile::decodeName(first)).fileName();
}

}  // namespace

bool IsApplicationRunning(const QString& executableName) {
    if (executableName.isEmpty()) {
        return false;
    }
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        // The folder of a process is named by its number; others, such as "self" or "sys", are
        // skipped.
        entry.toUInt(&isNumber);
        const QString folder = proc.filePath(entry);
        if (isNumber && OwnedByUser(folder) && ProgramName(folder) == executableName) {
            return true;
        }
    }
    return false;
}

bool LaunchApplication(const QString& executableName) {
    const QString program = QStandardPaths::findExecutable(executableName);
    return !program.isEmpty() && QProcess::startDetached(program, {});
}
