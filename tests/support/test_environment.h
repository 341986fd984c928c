#pragma once

#include <QString>

namespace testing_support {

// The private HOME of this test process; XDG folders live below it.
QString TestHome();

// Path of a file in tests/fixtures.
QString FixturePath(const QString& name);

}  // namespace testing_support
