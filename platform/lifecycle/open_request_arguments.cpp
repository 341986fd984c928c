/*
 * Sorts a launch's command line into files, program options and toolkit options, and builds the
 * help and version texts. WalkToolkitOptions steps over the arguments up to "--" and asks
 * AsToolkitOption about each one it has not consumed as a value; withoutToolkitOptions keeps what
 * the walk left unmarked, while toolkitOptionValue listens for one name. read knows no toolkit
 * names and would take the "xcb" of "-platform xcb" for a file, unless the pair was removed
 * before. The functions share no changing state.
 */
#include "platform/lifecycle/open_request_arguments.h"

#include "platform/base/bundle_info.h"

#include <cstring>
#include <optional>

namespace open_request_arguments {
namespace {

const QString kSeparator = QStringLiteral("--");

// A lone "-" is too short to be an option and so counts as a file. "--" does pass this test, so
// callers compare with kSeparator as well.
bool IsOption(const QString& argument) {
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
}

struct ToolkitOption {
    const char* name;
    // Decides whether the walk swallows the next argument: a wrong entry would lose a file or turn
    // a value into one.
    bool takesValue;
};

// What QGuiApplication, QApplication and the xcb platform take from the
// command line before the program sees it.
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},
    {"qwindowtitle", true},    {"title", true},
    {"qwindowicon", true},     {"icon", true},
    {"session", true},         {"style", true},
    {"stylesheet", true},      {"qmljsdebugger", true},
    {"display", true},         {"name", true},
    {"visual", true},          {"reverse", false},
    {"widgetcount", false},    {"testability", false},
    {"nograb", false},         {"dograb", false},
};

// One of the toolkit's options, as the toolkit reads it: one dash or two,
// its value in the next argument or after "=".
struct ToolkitArgument {
    // Points into the static table, so it outlives this result; null means the argument is not the
    // toolkit's.
    const ToolkitOption* option = nullptr;
    QString name;
    // Set when the value stands in the same argument.
    std::optional<QString> inlineValue;
};

ToolkitArgument AsToolkitOption(const QString& argument) {
    if (!IsOption(argument) || argument == kSeparator) {
        return {};
    }
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    std::optional<QString> inlineValue;
    // "-platform=xcb" splits into "platform" and "xcb". With "=" in first place there is no name
    // to split off, and the text matches no table entry.
    if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals > 0) {
        inlineValue = name.mid(equals + 1);
        name.truncate(equals);
    }
    for (const ToolkitOption& option : kToolkitOptions) {
        // A flag written with a value, such as "-reverse=1", is no match and stays among the
        // arguments.
        if (name == QLatin1String(option.name) && (option.takesValue || !inlineValue)) {
            return {&option, name, inlineValue};
        }
    }
    return {};
}

// Walks the arguments before "--", marking each toolkit option and its value
// as taken and telling them (an empty value for a flag).
template <typename Visit>
void WalkToolkitOptions(const QStringList& arguments, QList<bool>* taken, Visit visit) {
    // `taken` must already have one entry per argument, since it is indexed unchecked.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == kSeparator) {
            return;
        }
        const ToolkitArgument toolkit = AsToolkitOption(arguments[i]);
        if (!toolkit.option) {
            continue;
        }
        (*taken)[i] = true;
        QString value;
        if (toolkit.inlineValue) {
            value = *toolkit.inlineValue;
        } else if (toolkit.option->takesValue && i + 1 < arguments.size()) {
            // Advancing i keeps a value from being read as an option: in "-title -style", "-style"
            // is the title. An option that ends the list gets an empty value.
            value = arguments[++i];
            (*taken)[i] = true;
        }
        visit(toolkit.name, value);
    }
}

}  // namespace

Reading read(const QStringList& arguments, bool toolkitOptionsTaken) {
    Reading reading;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kSeparator) {
            // Even "--help" is a file name from here on.
            reading.files.append(arguments.mid(i + 1));
            break;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // A fresh Reading drops the files and any refused option gathered so far.
            return {Request::ShowHelp, {}, {}};
        }
        if (argument == QLatin1String("--version")) {
            return {Request::ShowVersion, {}, {}};
        }
        if (!IsOption(argument)) {
            reading.files.append(argument);
        } else if (toolkitOptionsTaken && reading.refused.isEmpty()) {
            // Only the first unknown option is kept, and the loop goes on because a later --help
            // still outranks it.
            reading.refused = argument;
        }
    }
    // --help and --version win wherever they stand before "--".
    if (!reading.refused.isEmpty()) {
        return {Request::RefuseOption, {}, reading.refused};
    }
    return reading;
}

// For "-platform xcb a -- -b" the first two are marked and "a -- -b" is left; "--" stays so that
// read still takes "-b" for a file.
QStringList withoutToolkitOptions(const QStringList& arguments) {
    QList<bool> taken(arguments.size(), false);
    WalkToolkitOptions(arguments, &taken, [](const QString&, const QString&) {});
    QStringList left;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!taken[i]) {
            left.append(arguments[i]);
        }
    }
    return left;
}

QString toolkitOptionValue(const QStringList& arguments, const QString& name) {
    QList<bool> taken(arguments.size(), false);
    QString found;
    WalkToolkitOptions(arguments, &taken, [&](const QString& option, const QString& value) {
        if (option == name) {
            // Each match overwrites the last, so a final "-platform" without a value leaves the
            // result empty.
            found = value;
        }
    });
    return found;
}

int separatorIndex(int count, const char* const* arguments) {
    // Starts past the program's name; null entries are skipped because strcmp can't take them.
    for (int i = 1; i < count; ++i) {
        if (arguments[i] && std::strcmp(arguments[i], "--") == 0) {
            return i;
        }
    }
    return count;
}

QString usage(const QString& program) {
    // Both places are filled by one arg call, so a "%2" inside the program's name is not replaced
    // in turn.
    return QStringLiteral(
               "Usage: %1 [OPTION]... [FILE]...\n"
               "Opens each FILE as a register, in the order given; a copy of %2 that is running\n"
               "already opens them.\n"
               "\n"
               "  -h, --help     show this help and exit\n"
               "      --version  show the version and exit\n"
               "  --             read every later argument as a file name\n"
               "\n"
               "Exit status: 0 when the program ends as asked, 1 when no display can be opened or\n"
               "the platform can't be used, 2 for an option it does not know.\n")
        .arg(program, QString::fromLatin1(bundle::kName));
}

QString versionText() {
    return QStringLiteral("%1 %2 (%3)\n")
        .arg(QString::fromLatin1(bundle::kName), QString::fromLatin1(bundle::kVersion),
             QString::fromLatin1(bundle::kBuild));
}

}  // namespace open_request_arguments
