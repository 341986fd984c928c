#include "shell/documents/print_output_file.h"

#include "foundation/logging/log_entry.h"
#include "shell/documents/replacement_file.h"
#include "shell/documents/safe_file_replace.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>

#include <sys/stat.h>

namespace {

// What a file made by open(2) with 0666 gets: 0666 less the umask, read
// without changing it (umask(2) would, for every thread at once).
uint32_t NewFilePermissions() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine(256).trimmed();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) {
                    return 0666 & ~mask;
                }
            }
        }
    }
    return 0644;
}

uint32_t PermissionsFor(const QString& destination) {
    return QFileInfo::exists(destination) ? PermissionsForReplacing(destination) : NewFilePermissions();
}

}  // namespace

PrintOutputFile::PrintOutputFile(QPrinter& printer)
    : printer_(printer), chosenName_(printer.outputFileName()) {
    if (chosenName_.isEmpty()) {
        return;
    }
    const QFileInfo chosen(chosenName_);
    // A link keeps pointing at the print, as when the printer wrote through it.
    if (!chosen.isSymLink()) {
        destination_ = chosen.absoluteFilePath();
    } else {
        destination_ = chosen.exists() ? chosen.canonicalFilePath() : chosen.symLinkTarget();
    }
    RemoveLeftoverTemporaries(destination_);
    auto file = std::make_unique<ReplacementFile>(destination_);
    KLError error;
    if (!file->create(&error)) {
        return;
    }
    file_ = std::move(file);
    printer_.setOutputFileName(file_->writingPath());
}

PrintOutputFile::~PrintOutputFile() {
    if (file_) {
        printer_.setOutputFileName(chosenName_);
    }
}

bool PrintOutputFile::moveIntoPlace() {
    if (!file_) {
        return true;
    }
    KLError error;
    bool moved = file_->finish(PermissionsFor(destination_), &error);
    if (moved) {
        const ReplaceResult result =
            MoveIntoPlace(file_->temporaryPath(), destination_, QString(), {},
                          [this](KLError* naming) { return file_->takeName(naming); });
        moved = result.outcome == ReplaceOutcome::Replaced;
        error = result.error;
    }
    if (moved) {
        file_->release();
    } else {
        LogString(QStringLiteral("The print to \"%1\" can't be put in place: %2")
                      .arg(destination_, error.failureReason));
    }
    return moved;
}
