#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>

namespace testing_support {

// Starts this test program again as a child that runs the one test, with the
// environment variables added, and waits until it prints a line that starts
// with `ready`. NO, with the child's error output in `failure`, when the
// child ended or said nothing for a minute first.
bool StartChildTest(QProcess& child, const QString& test, const QMap<QString, QString>& variables,
                    const QByteArray& ready, QString* failure);

// Kills the child with SIGKILL and waits until it has gone; NO when it had
// already ended on its own.
bool KillChildTest(QProcess& child);

}  // namespace testing_support
