/*
 * Builds one QApplication for the process in a throwaway home, and aborts the process on a
 * finding.
 */
#include "tests/fuzz/fuzz_support.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

void StartApplication() {
    if (QApplication::instance()) {
        return;
    }
    // A private home, so that no input touches the user's settings or log.
    static QTemporaryDir home;
    // Qt picks its platform plugin while the application is built, so these come first.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/.local/state")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    // QApplication keeps references to these, so they must outlive the call.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void StopApplication() {
    // Without an application this deletes null, which does nothing.
    delete QApplication::instance();
}

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

}  // namespace fuzz_support
