#pragma once

#include <QString>
#include <QStringList>

namespace testing_support {

// The private HOME of this test process; XDG folders live below it.
QString TestHome();

// Path of a file in tests/fixtures.
QString FixturePath(const QString& name);

// A later launch handing its paths to the copy listening on the socket. The
// launch blocks, so it runs on its own thread while this one serves events.
// True when the running copy took them.
bool HandOverToRunningCopy(const QString& socket, const QStringList& paths);

}  // namespace testing_support
