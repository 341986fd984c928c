#pragma once

#include <QString>
#include <QStringList>

// The command line of a launch: the files to open, in the order given, and
// the few options. "--" ends the options, so that a file whose name begins
// with "-" can be named after it.
namespace open_request_arguments {

enum class Request { Open, ShowHelp, ShowVersion, RefuseOption };

struct Reading {
    Request request = Request::Open;
    // For Open: the files, as they were written.
    QStringList files;
    // For RefuseOption: the option that was not understood.
    QString refused;
};

// The arguments after the program's name. Before the toolkit has taken its
// own options (`toolkitOptionsTaken` NO) an option this program does not
// know is passed over, since it may be one of the toolkit's; afterwards it
// is refused.
Reading read(const QStringList& arguments, bool toolkitOptionsTaken);

// The arguments without the toolkit's own options (the generic options of
// every Qt program and those of its X11 platform) and their values, as the
// toolkit leaves them; what follows "--" is kept as it stands.
QStringList withoutToolkitOptions(const QStringList& arguments);

// The value of one of the toolkit's options ("platform", "display") before
// "--", given as "-name value", "--name value" or "-name=value"; the last one
// given wins; empty when it is not given.
QString toolkitOptionValue(const QStringList& arguments, const QString& name);

// Where "--" stands among the arguments (counted with the program's name),
// or `count` when it is not there: what follows it is never the toolkit's.
int separatorIndex(int count, const char* const* arguments);

// What --help prints and, on standard error, an unknown option.
QString usage(const QString& program);
// What --version prints.
QString versionText();

// The exit status of a refused option.
inline constexpr int kUsageExitStatus = 2;

}  // namespace open_request_arguments
