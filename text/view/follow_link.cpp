/*
 * Turns a link's target text into a URL and hands it to the desktop. FollowHyperLink gets the URL
 * from LinkTargetUrl, checks file addresses itself, and ends each failure in Refuse.
 */
#include "text/view/follow_link.h"

#include "foundation/files/file_helpers.h"
#include "platform/base/system_beep.h"
#include "shell/services/workspace_reveal.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kHomePrefix = QStringLiteral("file:~/");

bool Refuse() {
    SystemBeep();
    return false;
}

}  // namespace

QUrl LinkTargetUrl(const QString& target, const QString& homeFolder) {
    if (target.startsWith(kHomePrefix)) {
        // The prefix includes the slash, so "file:~/a%20b" leaves "a%20b", which becomes "a b"
        // before it joins the home path.
        const QString rest = QUrl::fromPercentEncoding(target.mid(kHomePrefix.size()).toUtf8());
        return QUrl::fromLocalFile(QDir(homeFolder).filePath(rest));
    }
    return QUrl(target, QUrl::TolerantMode);
}

bool FollowHyperLink(const QString& target, bool openFiles) {
    const QUrl url = LinkTargetUrl(target.trimmed(), HomeFolderPath());
    if (!url.isValid() || url.isRelative()) {
        return Refuse();
    }
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (!QDir::isAbsolutePath(path) || !QFileInfo::exists(path)) {
            return Refuse();
        }
        if (!openFiles) {
            // Refuse returns false, so the beep comes only when the request fails.
            return ShowInFinder(path) || Refuse();
        }
    }
    return QDesktopServices::openUrl(url) || Refuse();
}
