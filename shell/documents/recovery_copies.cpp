#include "shell/documents/recovery_copies.h"

#include "foundation/files/file_helpers.h"
#include "platform/base/linux_paths.h"
#include "platform/files/replacement_file.h"
#include "platform/files/safe_file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUuid>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace {

constexpr int kFormat = 1;
// An info file is a few hundred bytes; anything much longer is not one.
constexpr qint64 kLongestInfo = 64 * 1024;
constexpr qsizetype kLongestText = 8 * 1024;
constexpr char kInfoExtension[] = "recovery";
constexpr char kSetAsideName[] = "Unreadable";

QString InfoName(const QString& identifier) {
    return identifier + QLatin1Char('.') + QLatin1String(kInfoExtension);
}

// 64-bit numbers as decimal text: JSON numbers are doubles.
QString NumberText(uint64_t number) {
    return QString::number(qulonglong(number));
}

std::optional<uint64_t> ReadNumber(const QJsonValue& value) {
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok);
    return ok ? std::optional<uint64_t>(number) : std::nullopt;
}

std::optional<QString> ReadText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString() || value.toString().size() > kLongestText) {
        return std::nullopt;
    }
    return value.toString();
}

QJsonObject StampObject(const FileStamp& stamp) {
    return {{QStringLiteral("device"), NumberText(stamp.device)},
            {QStringLiteral("inode"), NumberText(stamp.inode)},
            {QStringLiteral("size"), NumberText(uint64_t(stamp.size))},
            {QStringLiteral("modified"), NumberText(uint64_t(stamp.modifiedNs))}};
}

std::optional<FileStamp> ReadStamp(const QJsonObject& object) {
    const std::optional<uint64_t> device = ReadNumber(object.value(QLatin1String("device")));
    const std::optional<uint64_t> inode = ReadNumber(object.value(QLatin1String("inode")));
    const std::optional<uint64_t> size = ReadNumber(object.value(QLatin1String("size")));
    const std::optional<uint64_t> modified = ReadNumber(object.value(QLatin1String("modified")));
    if (!device || !inode || !size || !modified || *size > uint64_t(INT64_MAX) ||
        *modified > uint64_t(INT64_MAX)) {
        return std::nullopt;
    }
    return FileStamp{*device, *inode, int64_t(*size), int64_t(*modified)};
}

// A plain name in the store's folder: "<identifier>.<extension>".
bool IsContentsName(const QString& name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0 || name.size() > 255 || name.contains(QLatin1Char('/'))) {
        return false;
    }
    const QString extension = name.mid(dot + 1);
    return KLRecoveryCopies::isIdentifier(name.left(dot)) && !extension.isEmpty() &&
           extension != QLatin1String(kInfoExtension) && !extension.contains(QLatin1Char('.'));
}

bool WriteBytes(const QString& path, const QByteArray& bytes, KLError* error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        if (error) {
            *error = KLError::fromErrno(errno != 0 ? errno : EIO);
        }
        return false;
    }
    return true;
}

// The file at the destination replaced safely, as a save replaces it: the
// new contents take the name only once whole, a copy replaced keeps its
// owner, group and mode, and a new one is private to the owner.
bool ReplaceSafely(const QString& destination, const KLRecoveryCopies::ContentsWriter& writeContents,
                   KLError* error) {
    return ReplaceFileContents(destination, writeContents, error);
}

std::optional<QByteArray> ReadSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLongestInfo) {
        return std::nullopt;
    }
    const QByteArray bytes = file.read(kLongestInfo + 1);
    if (bytes.size() > kLongestInfo) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<FileStamp> StampOfFile(const QString& path) {
    struct stat status = {};
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return FileStamp{uint64_t(status.st_dev), uint64_t(status.st_ino), int64_t(status.st_size),
                     int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

QByteArray EncodeRecoveryInfo(const RecoveryInfo& info) {
    QJsonObject object{{QStringLiteral("format"), kFormat},
                       {QStringLiteral("file"), info.filePath},
                       {QStringLiteral("name"), info.name},
                       {QStringLiteral("contents"), info.contentsName},
                       {QStringLiteral("written"), info.written.toUTC().toString(Qt::ISODateWithMs)}};
    if (info.base) {
        object.insert(QStringLiteral("base"), StampObject(*info.base));
    }
    return QJsonDocument(object).toJson();
}

std::optional<RecoveryInfo> DecodeRecoveryInfo(const QByteArray& bytes) {
    if (bytes.size() > kLongestInfo) {
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue format = object.value(QLatin1String("format"));
    const std::optional<QString> file = ReadText(object, "file");
    const std::optional<QString> name = ReadText(object, "name");
    const std::optional<QString> contents = ReadText(object, "contents");
    const std::optional<QString> written = ReadText(object, "written");
    if (!format.isDouble() || format.toDouble() != kFormat || !file || !name || !contents || !written ||
        !IsContentsName(*contents) || (!file->isEmpty() && !QDir::isAbsolutePath(*file))) {
        return std::nullopt;
    }
    RecoveryInfo info;
    info.filePath = *file;
    info.name = *name;
    info.contentsName = *contents;
    info.written = QDateTime::fromString(*written, Qt::ISODateWithMs);
    if (!info.written.isValid()) {
        return std::nullopt;
    }
    info.written = info.written.toUTC();
    if (object.contains(QLatin1String("base"))) {
        const QJsonValue base = object.value(QLatin1String("base"));
        info.base = base.isObject() ? ReadStamp(base.toObject()) : std::nullopt;
        if (!info.base) {
            return std::nullopt;
        }
    }
    return info;
}

QString KLRecoveryCopies::defaultFolder() {
    return linux_paths::RecoveryFolder();
}

KLRecoveryCopies::KLRecoveryCopies(QString folder) : folder_(std::move(folder)) {}

QString KLRecoveryCopies::setAsideFolder() const {
    return folder_ + QLatin1Char('/') + QLatin1String(kSetAsideName);
}

QString KLRecoveryCopies::newIdentifier() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

bool KLRecoveryCopies::isIdentifier(const QString& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

bool KLRecoveryCopies::makeFolder(const QString& path, KLError* error) const {
    if (!QDir().mkpath(path)) {
        if (error) {
            *error = KLError::fromErrno(errno != 0 ? errno : EACCES);
            error->failureReason = QStringLiteral("I can't make the folder \"%1\".").arg(path);
        }
        return false;
    }
    // The user's unsaved work is for the user alone.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

bool KLRecoveryCopies::write(const QString& identifier, const QString& extension, RecoveryInfo info,
                             const ContentsWriter& writeContents, KLError* error) {
    info.contentsName =
        identifier + QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("copy") : extension);
    if (!isIdentifier(identifier) || !IsContentsName(info.contentsName)) {
        if (error) {
            *error = KLError::fromErrno(EINVAL);
        }
        return false;
    }
    if (!makeFolder(folder_, error)) {
        return false;
    }
    const QString contentsPath = folder_ + QLatin1Char('/') + info.contentsName;
    const QByteArray infoBytes = EncodeRecoveryInfo(info);
    // The contents first: an info file always speaks of whole contents.
    return ReplaceSafely(contentsPath, writeContents, error) &&
           ReplaceSafely(
               folder_ + QLatin1Char('/') + InfoName(identifier),
               [&infoBytes](const QString& path, KLError* e) { return WriteBytes(path, infoBytes, e); },
               error);
}

QStringList KLRecoveryCopies::filesOf(const QString& identifier) const {
    const QDir dir(folder_);
    QStringList paths;
    for (const QString& name :
         dir.entryList({identifier + QStringLiteral(".*")}, QDir::Files | QDir::System)) {
        paths.append(dir.filePath(name));
    }
    return paths;
}

KLRecoveryCopies::Listing KLRecoveryCopies::list() const {
    Listing listing;
    const QDir dir(folder_);
    // Hidden names are the temporary files of a write that was cut short.
    const QStringList names = dir.entryList(QDir::Files | QDir::System, QDir::Name);
    QMap<QString, bool> identifiers;
    for (const QString& name : names) {
        identifiers.insert(name.section(QLatin1Char('.'), 0, 0), true);
    }
    for (auto it = identifiers.cbegin(); it != identifiers.cend(); ++it) {
        const QString& identifier = it.key();
        const std::optional<QByteArray> bytes = ReadSmallFile(dir.filePath(InfoName(identifier)));
        std::optional<RecoveryInfo> info = bytes ? DecodeRecoveryInfo(*bytes) : std::nullopt;
        const bool whole = info && isIdentifier(identifier) &&
                           info->contentsName.section(QLatin1Char('.'), 0, 0) == identifier &&
                           QFileInfo(dir.filePath(info->contentsName)).isFile();
        if (!whole) {
            listing.setAside.append(setAside(identifier));
            continue;
        }
        listing.copies.append({identifier, dir.filePath(info->contentsName), std::move(*info)});
    }
    std::stable_sort(
        listing.copies.begin(), listing.copies.end(),
        [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.info.written < b.info.written; });
    return listing;
}

QString KLRecoveryCopies::setAside(const QString& identifier) const {
    const QString aside = setAsideFolder();
    const QStringList files = filesOf(identifier);
    if (!makeFolder(aside, nullptr)) {
        return files.value(0, folder_);
    }
    QString place;
    for (const QString& path : files) {
        QString target = aside + QLatin1Char('/') + QFileInfo(path).fileName();
        // An older copy set aside under the name stays too.
        for (int n = 2; ItemExistsAtPath(target); ++n) {
            target = aside + QStringLiteral("/%1-%2").arg(n).arg(QFileInfo(path).fileName());
        }
        KLError ignored;
        const bool moved = RenameItem(path, target, &ignored);
        if (place.isEmpty() || !path.endsWith(QLatin1String(kInfoExtension))) {
            place = moved ? target : path;
        }
    }
    return place.isEmpty() ? aside : place;
}

void KLRecoveryCopies::remove(const QString& identifier) const {
    if (!isIdentifier(identifier)) {
        return;
    }
    // The info first: contents without it are never taken for a copy.
    const QString info = folder_ + QLatin1Char('/') + InfoName(identifier);
    QFile::remove(info);
    for (const QString& path : filesOf(identifier)) {
        QFile::remove(path);
    }
}
