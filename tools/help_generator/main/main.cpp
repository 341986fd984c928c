// Writes the help package from its source at build time:
//   pennyroll_help_generator SOURCE_FOLDER APPLICATION_IMAGES_FOLDER PACKAGE
// Exits 1 with "file:line: reason" on standard error when the source breaks a rule.

#include "tools/help_generator/help_generator.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Pictures are drawn into images and table text is measured in fonts,
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: %s SOURCE_FOLDER APPLICATION_IMAGES_FOLDER PACKAGE\n", argv[0]);
        return 2;
    }
    QString error;
    if (!GenerateHelpPackage(arguments[1], arguments[2], arguments[3], &error)) {
        std::fprintf(stderr, "help: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
