#include "tests/support/test_environment.h"

#include <QDir>

namespace testing_support {

QString TestHome() {
    return QDir::homePath();
}

QString FixturePath(const QString& name) {
    return QStringLiteral(PR_FIXTURES_DIR "/") + name;
}

}  // namespace testing_support
