#include "shell/documents/print_output_file.h"

#include "foundation/files/path_strings.h"
#include "foundation/logging/log_entry.h"
#include "foundation/strings/error_text.h"
#include "platform/files/replacement_file.h"
#include "shell/services/alert.h"

#include <QFileInfo>
#include <QPrinter>

PrintOutputFile::PrintOutputFile(QPrinter& printer)
    : printer_(printer), chosenName_(printer.outputFileName()) {
    if (chosenName_.isEmpty()) {
        return;
    }
    // A new print is made as other programs make their files.
    ReplaceOptions options;
    options.newFilePermissions = PermissionsUnderUmask(0666);
    auto file = std::make_unique<ReplacementFile>(QFileInfo(chosenName_).absoluteFilePath(), options);
    KLError error;
    if (!file->create(&error)) {
        refuse(reason(error));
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
        return ready();
    }
    const ReplaceResult result = file_->commit();
    if (result.outcome != ReplaceOutcome::Replaced) {
        refuse(reason(result.error));
    }
    return result.outcome == ReplaceOutcome::Replaced;
}

void PrintOutputFile::refuse(const QString& reason) {
    refused_ = true;
    const QString information =
        QStringLiteral("I can't print to \"%1\". %2").arg(lastPathComponent(chosenName_), reason);
    LogString(QStringLiteral("The print to \"%1\" failed: %2").arg(chosenName_, reason));
    KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Print failed."), information);
}
