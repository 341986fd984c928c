#include "platform/open_request_arguments.h"

#include "platform/bundle_info.h"

#include <cstring>

namespace open_request_arguments {
namespace {

const QString kSeparator = QStringLiteral("--");

bool IsOption(const QString& argument) {
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
}

}  // namespace

Reading read(const QStringList& arguments, bool toolkitOptionsTaken) {
    Reading reading;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kSeparator) {
            reading.files.append(arguments.mid(i + 1));
            break;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return {Request::ShowHelp, {}, {}};
        }
        if (argument == QLatin1String("--version")) {
            return {Request::ShowVersion, {}, {}};
        }
        if (!IsOption(argument)) {
            reading.files.append(argument);
        } else if (toolkitOptionsTaken && reading.refused.isEmpty()) {
            reading.refused = argument;
        }
    }
    // --help and --version win wherever they stand before "--".
    if (!reading.refused.isEmpty()) {
        return {Request::RefuseOption, {}, reading.refused};
    }
    return reading;
}

int separatorIndex(int count, const char* const* arguments) {
    for (int i = 1; i < count; ++i) {
        if (arguments[i] && std::strcmp(arguments[i], "--") == 0) {
            return i;
        }
    }
    return count;
}

QString usage(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [OPTION]... [FILE]...\n"
               "Opens each FILE as a register, in the order given; a copy of %2 that is running\n"
               "already opens them.\n"
               "\n"
               "  -h, --help     show this help and exit\n"
               "      --version  show the version and exit\n"
               "  --             read every later argument as a file name\n")
        .arg(program, QString::fromLatin1(bundle::kName));
}

QString versionText() {
    return QStringLiteral("%1 %2 (%3)\n")
        .arg(QString::fromLatin1(bundle::kName), QString::fromLatin1(bundle::kVersion),
             QString::fromLatin1(bundle::kBuild));
}

}  // namespace open_request_arguments
