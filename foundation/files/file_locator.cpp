/*
 * Turns a file reference into text or bytes and back, and finds the file again when its path no
 * longer leads to it. The kMethods table ties each method code to its text name, service name and
 * client setting; the enum value is the index, so enum and table must keep the same order. The
 * create functions fill a blank locator without touching the disk, and verify then tries the path
 * first and the bookmark second. When the bookmark leads elsewhere, verify rewrites the path and
 * method, so a stored text form has to be written again.
 */
#include "foundation/files/file_locator.h"

#include "foundation/files/path_strings.h"
#include "foundation/logging/log_entry.h"
#include "foundation/strings/base64_decoder.h"
#include "foundation/strings/percent_escaping.h"
#include "foundation/strings/string_helpers.h"
#include "platform/base/linux_paths.h"
#include "platform/base/running_applications.h"
#include "platform/files/file_bookmark.h"
#include "platform/settings/user_defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <optional>

namespace {

constexpr int kFieldCount = 6;
constexpr qsizetype kShortestArchive = 5;
constexpr qsizetype kBase64LineLength = 76;
// Four single bytes, the 8-byte path length at offset 4 and four zero bytes: 4 + 8 + 4 = 16.
constexpr qsizetype kBinaryHeaderSize = 16;
constexpr char kSandboxMark[] = "sb";

struct MethodEntry {
    const char* name;
    const char* displayName;  // null for the methods that are no service
    const char* clientKey;
    const char* defaultClient;
};

// By method code. No Linux client is known for Google Drive or Wuala; the
// settings can name one.
constexpr MethodEntry kMethods[] = {
    {"_nil_", nullptr, nullptr, nullptr},
    {"_alias_", nullptr, nullptr, nullptr},
    {"_local_", nullptr, nullptr, nullptr},
    {"_cloud_", nullptr, nullptr, nullptr},
    {"_dropbox_", "Dropbox", "kl.cloudClient.dropbox", "dropbox"},
    {"_google_", "Google Drive", "kl.cloudClient.google", ""},
    {"_wuala_", "Wuala", "kl.cloudClient.wuala", ""},
    {"_1drive_", "OneDrive", "kl.cloudClient.1drive", "onedrive"},
};

// The range test covers LocatorMethod::Unknown, which is 8 and lies just past the eight entries,
// and codes cast from a binary archive. Callers must handle null.
const MethodEntry* EntryOf(LocatorMethod method) {
    const auto code = static_cast<int32_t>(method);
    return code >= 0 && code < int32_t(std::size(kMethods)) ? &kMethods[code] : nullptr;
}

// The line feed goes before each line but the first, so the text does not end in one. 60 bytes
// give 80 Base64 characters: a line of 76, a line feed and a line of 4.
QString Base64Lines(const QByteArray& data) {
    const QString text = QString::fromLatin1(data.toBase64());
    QString lines;
    lines.reserve(text.size() + text.size() / kBase64LineLength);
    for (qsizetype at = 0; at < text.size(); at += kBase64LineLength) {
        if (at > 0) {
            lines.append(QLatin1Char('\n'));
        }
        lines.append(QStringView(text).mid(at, kBase64LineLength));
    }
    return lines;
}

// QFileInfo::exists follows links, so a dangling link counts as missing here, unlike in
// ItemExistsAtPath.
bool ExistsAtPath(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

// A field that cannot be decoded gives an empty path, not a refused archive; the bookmark may
// still find the file. The home folder is put back after decoding, as archive shortens it before
// encoding.
QString ReadPathField(const QString& field) {
    const std::optional<QString> path = decode(field);
    if (!path) {
        return {};
    }
    return expandHomeFolderPath(*path);
}

}  // namespace

// method_ is initialised before path_, so the guess has to read the parameter and not the member.
// The result of setBookmarkFromPath is ignored because a path without a bookmark is still usable.
KLFileLocator::KLFileLocator(const QString& path, LocatorMethod method)
    : method_(method == LocatorMethod::Nil ? methodFromPath(path) : method), path_(path) {
    setBookmarkFromPath();
}

std::unique_ptr<KLFileLocator> KLFileLocator::createWithObject(const QVariant& object) {
    if (object.typeId() != QMetaType::QString) {
        return nullptr;
    }
    return createWithArchive(object.toString());
}

std::unique_ptr<KLFileLocator> KLFileLocator::createWithArchive(const QString& archive) {
    // Text that is too short or starts with another character is refused without a log entry; only
    // text that looks like a locator is worth logging. Both first characters are accepted because
    // methodFromName reads "-local-" as "_local_".
    if (archive.size() < kShortestArchive ||
        !(archive.startsWith(QLatin1Char('-')) || archive.startsWith(QLatin1Char('_')))) {
        return nullptr;
    }
    // The split works because periods inside the path and bookmark are escaped when written. One
    // raw period would make a seventh field and the whole text would be refused.
    const QStringList fields = archive.split(QLatin1Char('.'));
    if (fields.size() != kFieldCount) {
        LogString(QStringLiteral("Malformed locator %1").arg(archive));
        return nullptr;
    }
    const LocatorMethod method = methodFromName(fields[0]);
    if (method == LocatorMethod::Unknown) {
        LogString(QStringLiteral("Unknown locator %1").arg(archive));
        return nullptr;
    }
    std::unique_ptr<KLFileLocator> locator(new KLFileLocator());
    locator->method_ = method;
    locator->path_ = ReadPathField(fields[1]);
    // The mark is read with or without a bookmark, so every text form we
    // write reads back to the same text.
    locator->sandboxed_ = !fields[2].isEmpty();
    // A bookmark that fails to decode at either stage becomes empty, and the locator lives on with
    // its path alone. Fields 3 and 4 are not read.
    if (!fields[5].isEmpty()) {
        const std::optional<QString> base64 = decode(fields[5]);
        locator->bookmark_ = base64 ? NewDataFromBase64String(*base64).value_or(QByteArray()) : QByteArray();
    }
    return locator;
}

std::unique_ptr<KLFileLocator> KLFileLocator::createWithBinaryArchive(const QByteArray& data) {
    if (data.size() < kBinaryHeaderSize || data[0] != 0) {
        return nullptr;
    }
    const uint64_t pathLength = qFromLittleEndian<uint64_t>(data.constData() + 4);
    // The length comes from the data, so it is compared with the bytes left after the header.
    // Subtracting from the size, which is known to be at least 16, avoids the overflow that adding
    // 16 to a huge length could cause.
    if (pathLength > uint64_t(data.size() - kBinaryHeaderSize)) {
        return nullptr;
    }
    std::unique_ptr<KLFileLocator> locator(new KLFileLocator());
    locator->method_ = static_cast<LocatorMethod>(static_cast<unsigned char>(data[1]));
    locator->sandboxed_ = data[2] != 0;
    locator->path_ = QString::fromUtf8(data.mid(kBinaryHeaderSize, qsizetype(pathLength)));
    // The rest is the bookmark, which needs no length of its own. With a 10-byte path it starts at
    // byte 26.
    locator->bookmark_ = data.mid(kBinaryHeaderSize + qsizetype(pathLength));
    return locator;
}

QString KLFileLocator::archive(bool escapeReturns) const {
    QStringList fields;
    fields.append(methodName(method_));
    // Shortening the home folder to "~" lets the text survive a change of home folder, since
    // reading expands it to the current one.
    addEscapedString(abbreviateHomeFolderPath(path_), fields, escapeReturns);
    fields.append(sandboxed_ ? QString::fromLatin1(kSandboxMark) : QString());
    fields.append(QString());
    fields.append(QString());
    addEscapedString(bookmark_.isEmpty() ? QString() : Base64Lines(bookmark_), fields, escapeReturns);
    return fields.join(QLatin1Char('.'));
}

QByteArray KLFileLocator::createBinaryArchive() const {
    // The length must count UTF-8 bytes and not QString characters: "é" is one character but two
    // bytes, and the reader cuts by bytes.
    const QByteArray utf8 = path_.toUtf8();
    QByteArray data(kBinaryHeaderSize, '\0');
    data[1] = char(static_cast<int32_t>(method_));
    data[2] = sandboxed_ ? 1 : 0;
    qToLittleEndian(uint64_t(utf8.size()), data.data() + 4);
    return data + utf8 + bookmark_;
}

void KLFileLocator::addEscapedString(const QString& string, QStringList& components, bool escapeReturns) {
    components.append(string.isEmpty() ? QString() : encodeIncludingPeriods(string, true, escapeReturns));
}

bool KLFileLocator::verify(bool* renewed, bool allowVolumeMount, KLError* error) {
    if (renewed) {
        *renewed = false;
    }
    // A file at the stored path wins even if the bookmark would lead elsewhere. The method and
    // bookmark stay as they were, and *error is not written.
    if (ExistsAtPath(path_)) {
        folder_ = QFileInfo(path_).isDir();
        return true;
    }
    if (bookmark_.isEmpty()) {
        return false;
    }
    // Nothing is mounted on Linux, so allowVolumeMount changes nothing.
    std::optional<ResolvedBookmark> resolved = ResolveFileBookmark(bookmark_, error);
    if (!resolved) {
        // The bookmark is unusable, so a new one is tried from the stored path. The new one is
        // fresh, hence stale is false and the step at the end does not make it again.
        if (!setBookmarkFromPath()) {
            return false;
        }
        resolved = ResolvedBookmark{path_, false};
        if (renewed) {
            *renewed = true;
        }
    } else if (renewed) {
        *renewed = resolved->stale;
    }
    // The path is tested whichever way it was obtained. On failure path_, method_ and folder_ keep
    // their values, and renewed is taken back so that the caller does not store the locator again.
    if (!ExistsAtPath(resolved->path)) {
        if (renewed) {
            *renewed = false;
        }
        return false;
    }
    folder_ = QFileInfo(resolved->path).isDir();
    path_ = resolved->path;
    // The file may have moved into or out of a service's folder, so the method is guessed anew and
    // replaces one that was set explicitly.
    method_ = methodFromPath(path_);
    // This has to follow the assignment to path_, which setBookmarkFromPath reads. If it fails,
    // the stale bookmark stays.
    if (resolved->stale) {
        setBookmarkFromPath();
    }
    return true;
}

bool KLFileLocator::verify(bool* renewed) {
    return verify(renewed, false, nullptr);
}

bool KLFileLocator::isInTrash() const {
    const QString trash = QDir::cleanPath(linux_paths::TrashFilesFolder());
    // The added slash keeps a sibling such as "Trash2" from matching, and means that the Trash
    // folder itself is not in the Trash. Cleaning both paths first resolves ".." and double
    // slashes in the text.
    return !path_.isEmpty() && QDir::cleanPath(path_).startsWith(trash + QLatin1Char('/'));
}

bool KLFileLocator::setBookmarkFromPath() {
    // The old bookmark is replaced only once a new one exists, so a failure does not lose the way
    // to a moved file.
    const QByteArray bookmark = CreateFileBookmark(path_);
    if (bookmark.isEmpty()) {
        return false;
    }
    bookmark_ = bookmark;
    return true;
}

bool KLFileLocator::isEqualToPath(const QString& path) const {
    return path_ == path;
}

QString KLFileLocator::displayText() const {
    static const QString volumes = QStringLiteral("/Volumes/");
    // "/Volumes/Disk/a" shows as "Disk/a"; the size test keeps a bare "/Volumes/" from showing as
    // empty text.
    if (path_.startsWith(volumes) && path_.size() > volumes.size()) {
        return path_.mid(volumes.size());
    }
    return path_;
}

bool KLFileLocator::isServiceRunning() const {
    // Alias and Local need no client, so they count as running. Nil, Cloud and Unknown name no
    // service and give false.
    switch (method_) {
        case LocatorMethod::Alias:
        case LocatorMethod::Local:
            return true;
        case LocatorMethod::Dropbox:
        case LocatorMethod::GoogleDrive:
        case LocatorMethod::Wuala:
        case LocatorMethod::OneDrive:
            return IsApplicationRunning(serviceClient(method_));
        default:
            return false;
    }
}

bool KLFileLocator::runService() const {
    if (isServiceRunning()) {
        return true;
    }
    return isCloudBased() && LaunchApplication(serviceClient(method_));
}

bool KLFileLocator::isMethodCloudBased(LocatorMethod method) {
    // The test relies on the services being consecutive in the enum, from 4 to 7. Cloud is 3 and
    // stays outside; a new service must be placed within the range.
    return method >= LocatorMethod::Dropbox && method <= LocatorMethod::OneDrive;
}

bool KLFileLocator::isPathCloudBased(const QString& path) {
    return isMethodCloudBased(methodFromPath(path));
}

QString KLFileLocator::methodName(LocatorMethod method) {
    const MethodEntry* entry = EntryOf(method);
    return entry ? QString::fromLatin1(entry->name) : QString();
}

QString KLFileLocator::methodDisplayName(LocatorMethod method) {
    const MethodEntry* entry = EntryOf(method);
    return entry && entry->displayName ? QString::fromLatin1(entry->displayName) : QString();
}

LocatorMethod KLFileLocator::methodFromName(const QString& name) {
    QString text = name;
    if (text.startsWith(QLatin1Char('-'))) {
        text.replace(QLatin1Char('-'), QLatin1Char('_'));
    }
    for (int32_t code = 0; code < int32_t(std::size(kMethods)); ++code) {
        if (!text.isEmpty() && text == QLatin1String(kMethods[code].name)) {
            return static_cast<LocatorMethod>(code);
        }
    }
    return LocatorMethod::Unknown;
}

LocatorMethod KLFileLocator::methodFromPath(const QString& path) {
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The search runs from the end and tries the whole table for each component, so the innermost
    // match wins: "/data/Dropbox/OneDrive/a" gives OneDrive. The last component, the file's own
    // name, is compared too.
    for (auto component = components.crbegin(); component != components.crend(); ++component) {
        for (int32_t code = 0; code < int32_t(std::size(kMethods)); ++code) {
            const char* displayName = kMethods[code].displayName;
            if (displayName && isFuzzyEqualToString(*component, QString::fromLatin1(displayName))) {
                return static_cast<LocatorMethod>(code);
            }
        }
    }
    return LocatorMethod::Local;
}

QString KLFileLocator::serviceClient(LocatorMethod method) {
    const MethodEntry* entry = EntryOf(method);
    if (!entry || !entry->clientKey) {
        return {};
    }
    const QString key = QString::fromLatin1(entry->clientKey);
    KLUserDefaults& defaults = KLUserDefaults::standard();
    // contains decides, not the text: a setting stored as an empty string still replaces the
    // default client.
    return defaults.contains(key) ? defaults.string(key) : QString::fromLatin1(entry->defaultClient);
}
