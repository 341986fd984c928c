#pragma once

#include "updates/app_version.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the downloads page offers this application. A page is an HTML page in
// UTF-8 whose offered files are links `<a href="NAME">` (letters in any case,
// the value quoted either way or not, its character references read, and
// taken as a browser's address parser takes it: blanks and controls at its
// ends and tabs and line feeds inside dropped), read as a browser reads the
// page: a link inside a comment or a script is none. A file of this application is
// named KEY_DIGITS.EXT: the product key (any case), "_", only digits, 3 to 9 of them (one for the major
// version, one for the minor, the rest the patch), and ".deb" or ".zip".
struct VersionCheckResult {
    // YES when the page holds at least one file of this application.
    bool success = false;
    // The highest version offered (the first of equals), when success.
    AppVersion bestVersion;
    // The link of that file when it is newer than the running version.
    std::optional<QString> newerFileName;
    // Why the check failed, for the user and the log.
    QString failureReason;
};

// The version a link names, or nothing when it is no file of this application.
std::optional<AppVersion> CandidateVersion(QStringView link, QStringView productKey);

// Reads the page and compares its best file with the running version. Takes
// time linear in the page's size.
VersionCheckResult CheckForNewVersion(const QByteArray& page, QStringView productKey,
                                      const AppVersion& running);
