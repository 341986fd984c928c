#pragma once

#include <QString>
#include <QUrl>

// Following a link knot's target: a web address opens in the user's
// browser; a file address is revealed in the file manager, or opened when
// openFiles is set.

// The URL of a link's target text, parsed tolerantly. A target that begins
// with "file:~/" names a file in the home folder: the rest is percent-
// decoded and joined to the home path, so that a home folder with a blank,
// "#" or "%" in its name gives that file.
QUrl LinkTargetUrl(const QString& target, const QString& homeFolder);

// True when the desktop took the request. An empty, malformed or relative
// target, a file address that is not an absolute path to an existing file,
// and a refusal answer false after the system beep.
bool FollowHyperLink(const QString& target, bool openFiles);
