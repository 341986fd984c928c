#include "shell/documents/print_panel_file_check.h"

#include "foundation/files/path_strings.h"
#include "foundation/strings/error_text.h"
#include "platform/files/replacement_destination.h"
#include "shell/documents/replace_question.h"
#include "shell/services/alert.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>

#include <unistd.h>

namespace {

// The field of the file's name, as Qt's panel names it.
const QString kFileNameField = QStringLiteral("filename");

// The name as the panel hands it to the printer: a relative one within the
// home folder.
QString PathPrintedTo(const QString& typed) {
    return QDir::isRelativePath(typed) ? QDir::homePath() + QDir::separator() + typed : typed;
}

bool Refuse(const QString& path, const QString& why) {
    KLAlert::sharedInstance().giveAlertMessage(
        QStringLiteral("I can't print to \"%1\".").arg(lastPathComponent(path)),
        QStringLiteral("%1 Please choose another name.").arg(why));
    return false;
}

// Why a new file can't be made in the folder of the path; empty when it can
// be, as far as the folder tells before a byte is written.
QString FolderRefusal(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        return QStringLiteral("There is no folder \"%1\".").arg(folder);
    }
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        return QStringLiteral("The folder \"%1\" takes no new files from you.").arg(folder);
    }
    return {};
}

bool PrintFileAccepted(const QString& typed) {
    if (typed.trimmed().isEmpty()) {
        KLAlert::sharedInstance().giveAlertMessage(
            QStringLiteral("The print has no file name."),
            QStringLiteral("Please type the name of the file to print to."));
        return false;
    }
    const QString path = PathPrintedTo(typed);
    const ReplacementDestination destination = DestinationOf(path);
    switch (destination.kind) {
        case ReplacementDestination::Kind::Absent: {
            const QString refusal = FolderRefusal(destination.path);
            return refusal.isEmpty() || Refuse(path, refusal);
        }
        case ReplacementDestination::Kind::WrittenThrough:
            return true;
        case ReplacementDestination::Kind::File:
            return UserAgreesToReplace(path);
        case ReplacementDestination::Kind::Refused:
            break;
    }
    return Refuse(path, reason(destination.refusal));
}

}  // namespace

void JudgePrintFileWithoutOpeningIt(QPrintDialog& panel) {
    auto* buttons = panel.findChild<QDialogButtonBox*>();
    auto* field = panel.findChild<QLineEdit*>(kFileNameField);
    // A panel built otherwise keeps its own check.
    if (!buttons || !field ||
        !QObject::disconnect(buttons, SIGNAL(accepted()), &panel, SLOT(_q_checkFields()))) {
        return;
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &panel, [&panel, field] {
        // The field is disabled unless the panel prints to a file.
        const bool toFile = field->isEnabled();
        if (toFile && !PrintFileAccepted(field->text())) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Qt's check passes over a disabled field; the printer still takes
        // the name from it.
        field->setEnabled(false);
        QMetaObject::invokeMethod(&panel, "_q_checkFields", Qt::DirectConnection);
        field->setEnabled(toFile);
    });
}
