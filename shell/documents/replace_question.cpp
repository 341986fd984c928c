/*
 * Puts a Replace or Cancel question to the user, naming the file and its folder by their last path
 * components.
 */
#include "shell/documents/replace_question.h"

#include "foundation/files/path_strings.h"
#include "shell/services/alert.h"

bool UserAgreesToReplace(const QString& path) {
    const QString name = lastPathComponent(path);
    const QString folder = lastPathComponent(stringByDeletingLastPathComponent(path));
    const int64_t answer = KLAlert::sharedInstance().giveAlertMessage(
        QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(name),
        QStringLiteral("A file with the same name already exists in \"%1\". Replacing it will overwrite its "
                       "current contents.")
            .arg(folder),
        {QStringLiteral("Replace"), QStringLiteral("Cancel")});
    // The answer is the button's index in the list above, so anything but 0 keeps the file.
    return answer == 0;
}
