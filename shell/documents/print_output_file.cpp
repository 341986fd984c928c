#include "shell/documents/print_output_file.h"

#include "foundation/files/path_strings.h"
#include "foundation/logging/log_entry.h"
#include "foundation/strings/error_text.h"
#include "platform/files/replacement_file.h"
#include "platform/lifecycle/quit_interruption.h"
#include "shell/services/alert.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPrinter>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room asked for past the end of a file is refused with the reason a write
// there met: the disk full, a quota or a size limit reached.
constexpr off_t kProbedRoom = 64 * 1024;

// Why the file being written can't grow; empty where it can.
QString WhyItCantGrow(const QString& path) {
    const int descriptor = open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return KLError::fromErrno(errno).failureReason;
    }
    // Asking for room from the present end makes the file system name the obstacle without any
    // data being written. posix_fallocate returns its error and leaves errno alone, while fstat
    // sets errno, hence the two sources.
    struct stat status = {};
    const int error =
        fstat(descriptor, &status) == 0 ? posix_fallocate(descriptor, status.st_size, kProbedRoom) : errno;
    close(descriptor);
    return error == 0 ? QString() : KLError::fromErrno(error).failureReason;
}

}  // namespace

PrintOutputFile::PrintOutputFile(QPrinter& printer)
    : printer_(printer), chosenName_(printer.outputFileName()) {
    if (chosenName_.isEmpty()) {
        return;
    }
    // A new print is made as other programs make their files.
    ReplaceOptions options;
    // With a umask of 022, for example, 0666 becomes 0644.
    options.newFilePermissions = PermissionsUnderUmask(0666);
    auto file = std::make_unique<ReplacementFile>(QFileInfo(chosenName_).absoluteFilePath(), options);
    KLError error;
    if (!file->create(&error)) {
        refuse(reason(error));
        return;
    }
    // Kept only once created, so a null file_ means either no output file or a refusal, and the
    // printer's name is then never changed.
    file_ = std::move(file);
    printer_.setOutputFileName(file_->writingPath());
}

PrintOutputFile::~PrintOutputFile() {
    if (file_) {
        printer_.setOutputFileName(chosenName_);
    }
}

// Without a file this is YES for a job sent to a printer and NO after a refusal in the
// constructor.
bool PrintOutputFile::moveIntoPlace() {
    if (!file_) {
        return ready();
    }
    const ReplaceResult result = file_->commit();
    if (result.outcome != ReplaceOutcome::Replaced) {
        refuse(reason(result.error));
    }
    return result.outcome == ReplaceOutcome::Replaced;
}

void PrintOutputFile::tellUnwritten() {
    if (!file_) {
        return;
    }
    const QString why = WhyItCantGrow(file_->writingPath());
    refuse(why.isEmpty() ? QStringLiteral("The print stopped before its last page was written.")
                         : why + QLatin1Char('.'));
}

// Shows no alert and leaves ready() as it was: a stopped job is not a failed one.
void PrintOutputFile::logStopped(int done, int sheets) const {
    const QLocale locale;
    const QString where = chosenName_.isEmpty() ? QStringLiteral("on \"%1\"").arg(printer_.printerName())
                                                : QStringLiteral("to \"%1\"").arg(chosenName_);
    const QString after = chosenName_.isEmpty()
                              ? QStringLiteral("the printer may still print the pages it was given.")
                              : QStringLiteral("the file there was left as it was.");
    LogString(QStringLiteral("The print %1 was stopped after %2 of %3 pages%4; %5")
                  .arg(where, locale.toString(done), locale.toString(sheets),
                       quit_interruption::interrupted() ? QStringLiteral(" as the program ended") : QString(),
                       after));
}

void PrintOutputFile::refuse(const QString& reason) {
    refused_ = true;
    // Both values go in with one arg call, so a file name that itself holds "%2" is not filled in.
    const QString information =
        QStringLiteral("I can't print to \"%1\". %2").arg(lastPathComponent(chosenName_), reason);
    LogString(QStringLiteral("The print to \"%1\" failed: %2").arg(chosenName_, reason));
    KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Print failed."), information);
}
