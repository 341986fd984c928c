/*
 * Picks unused file names, finds the user's folders, and tests or removes items on disk.
 * UniqueName writes each candidate into the caller's record and asks Taken about it, which falls
 * back to ItemExistsAtPath when the record brings no test of its own. PathForUserFolder goes
 * through CreatedFolder for the folders it may make. Failures come back as an empty string or
 * false, without a reason.
 */
#include "foundation/files/file_helpers.h"

#include "foundation/files/path_strings.h"
#include "foundation/strings/string_helpers.h"
#include "platform/base/bundle_info.h"
#include "platform/base/linux_paths.h"
#include "platform/files/own_files.h"
#include "platform/files/safe_file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

constexpr int kNumberedNames = 99;

// "a/b:c" becomes "abc"; a name made only of separators becomes "untitled", so the result is not
// empty.
QString WithoutSeparators(const QString& name) {
    QString cleaned = name;
    cleaned.remove(QLatin1Char('/'));
    cleaned.remove(QLatin1Char(':'));
    return cleaned.isEmpty() ? QStringLiteral("untitled") : cleaned;
}

bool Taken(const UniqueNameRecord& record, const QString& path) {
    return record.itemExists ? record.itemExists(path) : ItemExistsAtPath(path);
}

// The candidate stays in record->path even when it is taken; UniqueName relies on the next try to
// overwrite it.
bool TryName(UniqueNameRecord* record, const QString& fileName) {
    record->path = stringByAppendingPathComponent(record->folderPath, fileName);
    return !Taken(*record, record->path);
}

QString WithExtension(const QString& name, const QString& extension) {
    return extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
}

// Made as QDir::mkpath makes folders; in another user's home, theirs.
QString CreatedFolder(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    QString failure;
    return ItemExistsAtPath(path) ||
                   MakeOwnFolders(path, OwnerOfOwnFiles(path), PermissionsUnderUmask(0777), &failure)
               ? path
               : QString();
}

}  // namespace

void UniqueName(const QString& baseName, const QString& extension, UniqueNameRecord* record) {
    QString name = WithoutSeparators(baseName);
    QString suffix = extension;
    if (!suffix.isEmpty()) {
        const QString inner = pathExtension(name);
        // A zip keeps the inner extension: "notes.txt" with "zip" gives the name "notes" and the
        // suffix "txt.zip", so the numbered form is "notes-1.txt.zip".
        if (isFuzzyEqualToString(suffix, QStringLiteral("zip")) && !inner.isEmpty()) {
            suffix = inner + QLatin1Char('.') + suffix;
            name.chop(inner.size() + 1);
        }
        // Only the suffix may bring periods: "v1.2" with "pdf" gives "v12.pdf". Without an
        // extension the name keeps its periods.
        name.remove(QLatin1Char('.'));
    }
    if (TryName(record, WithExtension(name, suffix))) {
        return;
    }
    for (int number = 1; number <= kNumberedNames; ++number) {
        if (TryName(record, WithExtension(QStringLiteral("%1-%2").arg(name).arg(number), suffix))) {
            return;
        }
    }
    record->path = stringByAppendingPathComponent(record->folderPath, WithExtension(guidString(), suffix));
}

const QString& HomeFolderPath() {
    static const QString home = QDir::homePath();
    return home;
}

const QString& BootVolumeName() {
    static const QString name = QStorageInfo::root().displayName();
    return name;
}

QString PathForUserFolder(int32_t folderCode) {
    switch (folderCode) {
        case kApplicationSupportFolder:
            return CreatedFolder(linux_paths::ApplicationSupportFolder());
        case kDownloadsFolder:
            return CreatedFolder(linux_paths::DownloadsFolder());
        case kTrashFolder: {
            // isDir follows links, so a link to a folder is accepted and a plain file is not.
            const QString trash = linux_paths::TrashFilesFolder();
            return QFileInfo(trash).isDir() ? trash : QString();
        }
        default:
            return {};
    }
}

bool ItemExistsAtPath(const QString& path) {
    // lstat does not follow a link, which is why a dangling one counts. An lstat that fails for
    // another reason, such as a denied parent folder, also reads as nothing there.
    struct stat status = {};
    return !path.isEmpty() && lstat(QFile::encodeName(path).constData(), &status) == 0;
}

bool removeItemAtPath(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    std::error_code error;
    const std::uintmax_t removed = std::filesystem::remove_all(QFile::encodeName(path).toStdString(), error);
    // Both tests are needed: a missing path gives no error but a count of 0, and a failure gives
    // the largest count together with an error. After a failure part of a folder may already be
    // gone.
    return !error && removed > 0;
}

QString appName() {
    return QString::fromUtf8(bundle::kName);
}
