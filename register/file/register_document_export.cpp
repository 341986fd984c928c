#include "foundation/files/file_helpers.h"
#include "foundation/files/path_strings.h"
#include "foundation/formatting/format_string.h"
#include "foundation/strings/error_text.h"
#include "foundation/strings/string_helpers.h"
#include "platform/files/replacement_file.h"
#include "register/alerts/register_alerts.h"
#include "register/file/text_file_writing.h"
#include "register/model/register_document.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// An older export is a file, or a link to one; anything else of that name (a
// pipe, a device, a folder) is left alone.
void RemoveOldExport(const QString& path) {
    struct stat status = {};
    if (lstat(QFile::encodeName(path).constData(), &status) == 0 &&
        (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))) {
        QFile::remove(path);
    }
}

void RemoveRun(PRAccount& account, const PositionRange& run) {
    account.transactions().remove(qsizetype(run.location), qsizetype(run.length));
}

}  // namespace

bool PRDocument::archiveToFile(const QString& path, int64_t year) {
    PRDocument archiveDocument;
    sortAllTransactions(true);
    PositionRange checkingRun;
    PositionRange savingRun;
    archiveDocument.checkingAccount().copyTransactions(checkingAccount(), year, &checkingRun);
    archiveDocument.savingAccount().copyTransactions(savingAccount(), year, &savingRun);
    KLError error;
    const RegisterArchive text = archiveDocument.archivePieces(false, archiveDocument.saveWorkerCount());
    const auto write = [&text](const QString& writingPath, KLError* writing) {
        return WriteTextFile(writingPath, text.pieces(), writing);
    };
    if (!ReplaceFileContents(path, write, &error)) {
        GiveRegisterAlert(
            QStringLiteral("Archive failed."),
            FormatString(u"I can't archive old transactions to \"%@\". %@", {path, reason(error)}));
        return false;
    }
    RemoveRun(checkingAccount(), checkingRun);
    RemoveRun(savingAccount(), savingRun);
    return true;
}

bool PRDocument::writeExport(const QString& path, const PRAccount& account, KLError* error) const {
    const QString text = account.exportText();
    if (text.isNull()) {
        RemoveOldExport(path);
        return true;
    }
    // Written whole beside the older export, then put in its place; a new
    // one is made as other programs make their files.
    const auto write = [&text](const QString& writingPath, KLError* writing) {
        return WriteTextFile(writingPath, text, writing);
    };
    ReplaceOptions options;
    options.newFilePermissions = PermissionsUnderUmask(0666);
    return ReplaceFileContents(path, write, error, options);
}

bool PRDocument::exportToFolder(const QString& folderPath) {
    const QString baseName =
        filePath().isEmpty() ? QStringLiteral("Untitled") : fileNameMinusExtension(filePath());
    // Older exports stay when there is nothing to replace them with.
    if (!checkingAccount().hasSavedTransactions() && !savingAccount().hasSavedTransactions()) {
        GiveRegisterAlert(QStringLiteral("Export failed."),
                          QStringLiteral("I can't export the document. There are no transactions."));
        return false;
    }
    sortAllTransactions(false);
    const QString extension = QStringLiteral("txt");
    KLError error;
    bool written =
        writeExport(stringByAppendingFile(folderPath, baseName + QStringLiteral(" Checking"), extension),
                    checkingAccount(), &error);
    const QString savingsPath =
        stringByAppendingFile(folderPath, baseName + QStringLiteral(" Savings"), extension);
    // An export that fails (a full disk) leaves both older files as they were.
    if (written) {
        written = writeExport(savingsPath, savingAccount(), &error);
    }
    if (!written) {
        GiveRegisterAlert(
            QStringLiteral("Export failed."),
            FormatString(u"I can't export the document to \"%@\". %@", {folderPath, reason(error)}));
        return false;
    }
    return true;
}
