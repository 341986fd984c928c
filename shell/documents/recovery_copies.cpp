/*
 * Stores a document's unsaved changes as a contents file and a small JSON info file, and finds
 * them again at a later launch. write() makes the folder, takes the copy's lock and lets
 * placeCopy() write both files; list() locks the copies it can, reads them through readInfo(), and
 * hands what fails to moveAside(). The files belong together by name alone: the text before the
 * first dot is the identifier, which the lock is taken by too. The object remembers nothing about
 * a copy, so each call works from the folder as it finds it and asks for the lock before touching
 * a copy's files.
 */
#include "shell/documents/recovery_copies.h"

#include "foundation/logging/log_entry.h"
#include "platform/base/linux_paths.h"
#include "platform/files/replacement_file.h"
#include "platform/files/safe_file_replace.h"
#include "shell/documents/recovery_copy_locks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUuid>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// DecodeRecoveryInfo takes this number and no other, so raising it makes list() set aside the info
// files already written. A new key that may be missing can be read with OptionalText instead, with
// the number left alone.
constexpr int kFormat = 1;
// An info file is a few hundred bytes; anything much longer is not one.
constexpr qint64 kLongestInfo = 64 * 1024;
constexpr qsizetype kLongestText = 8 * 1024;
constexpr char kInfoExtension[] = "recovery";
constexpr char kSetAsideName[] = "Unreadable";
// A store holds a few copies; a folder filled by something else is read no
// further than this.
constexpr int kMostNames = 10000;

QString InfoName(const QString& identifier) {
    return identifier + QLatin1Char('.') + QLatin1String(kInfoExtension);
}

// 64-bit numbers as decimal text: JSON numbers are doubles.
QString NumberText(uint64_t number) {
    return QString::number(qulonglong(number));
}

// A missing key or a JSON number gives an empty string here and so no value. The digits are
// checked first because toULongLong would also take spaces around them. Twenty digits is the
// length of the largest value, 18446744073709551615; a larger one of the same length, such as
// 99999999999999999999, is caught by `ok`.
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

// A text that files written before it was known may lack: empty then.
std::optional<QString> OptionalText(const QJsonObject& object, const char* key) {
    return object.contains(QLatin1String(key)) ? ReadText(object, key) : std::optional<QString>(QString());
}

// ReadStamp needs all four keys under these same names, so the two functions change together.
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
    // Size and time are signed in FileStamp but read as unsigned, so anything above INT64_MAX is
    // refused before the casts below could turn it negative.
    if (!device || !inode || !size || !modified || *size > uint64_t(INT64_MAX) ||
        *modified > uint64_t(INT64_MAX)) {
        return std::nullopt;
    }
    return FileStamp{*device, *inode, int64_t(*size), int64_t(*modified)};
}

// A plain name in the store's folder: "<identifier>.<extension>".
bool IsContentsName(const QString& name) {
    // The name may come from an info file, so a slash is refused: joined to the folder's path, it
    // must stay a file directly inside it. The split is at the first dot and the extension may
    // hold no other, so "<identifier>.txt" passes and "<identifier>.tar.gz" does not. The info
    // file's own extension is refused too, or the contents and the info would share one file.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0 || name.size() > 255 || name.contains(QLatin1Char('/'))) {
        return false;
    }
    const QString extension = name.mid(dot + 1);
    return KLRecoveryCopies::isIdentifier(name.left(dot)) && !extension.isEmpty() &&
           extension != QLatin1String(kInfoExtension) && !extension.contains(QLatin1Char('.'));
}

// The contents' extension: the document's own, where it can name them.
QString ContentsName(const QString& identifier, const QString& extension) {
    // An empty extension, "tar.gz" or "recovery" ends as "<identifier>.copy"; "txt" is kept as it
    // is.
    const QString name = identifier + QLatin1Char('.') + extension;
    return IsContentsName(name) ? name : identifier + QStringLiteral(".copy");
}

// A name of the copy's files: "<identifier>." and more.
bool IsNameOfCopy(const QString& name, const QString& identifier) {
    // Wider than IsContentsName on purpose of use: "<identifier>.tar.gz" and the info file match
    // as well, so moving or removing a copy takes whatever carries its identifier. At least one
    // character must follow the dot.
    return name.size() > identifier.size() + 1 && name.startsWith(identifier) &&
           name.at(identifier.size()) == QLatin1Char('.');
}

// Gives false in every case, so a caller can return its result directly; `error` may be null. The
// reason replaces the text that came with the errno code.
bool Fail(KLError* error, int code, const QString& reason) {
    if (error) {
        *error = KLError::fromErrno(code);
        error->failureReason = reason;
    }
    return false;
}

struct FolderEntry {
    QString name;
    bool isFolder;
};

// The names in the folder, hidden ones (the temporary files of a write, the
// lock files) left out.
QList<FolderEntry> EntriesOf(const OpenFolder& folder) {
    QList<FolderEntry> entries;
    // Opening "." gives the listing a descriptor with its own read position, so each call starts
    // at the first name, and closedir() below doesn't close the caller's folder. Once fdopendir()
    // succeeds the descriptor belongs to the listing; only when it fails is it closed by hand. A
    // folder that can't be listed looks the same to callers as an empty one.
    const int descriptor = openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = descriptor >= 0 ? fdopendir(descriptor) : nullptr;
    if (!listing) {
        if (descriptor >= 0) {
            close(descriptor);
        }
        return entries;
    }
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        if (entries.size() >= kMostNames) {
            LogString(QStringLiteral("The recovery folder holds more than %1 names; the rest are left alone.")
                          .arg(kMostNames));
            break;
        }
        struct stat status = {};
        // Some file systems give no type in the listing, and only then is the entry looked up. A
        // link to a folder is not followed and so doesn't count as a folder.
        const bool isFolder = entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN &&
                                                          fstatat(folder.descriptor(), entry->d_name, &status,
                                                                  AT_SYMLINK_NOFOLLOW) == 0 &&
                                                          S_ISDIR(status.st_mode));
        entries.append({QFile::decodeName(entry->d_name), isFolder});
    }
    closedir(listing);
    return entries;
}

bool NameIsFree(const OpenFolder& folder, const QString& name) {
    // Only ENOENT means free. A lookup that fails for another reason counts as taken, and so does
    // a link that points nowhere, since the link itself holds the name.
    struct stat status = {};
    return fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) !=
               0 &&
           errno == ENOENT;
}

// Reads a small regular file of the owner's without following a link or
// waiting on a pipe; nothing, with why, otherwise.
std::optional<QByteArray> ReadSmallFile(const OpenFolder& folder, const QString& name,
                                        const OwnFilesOwner& owner, QString* fault) {
    fault->clear();
    const int descriptor = openat(folder.descriptor(), QFile::encodeName(name).constData(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        *fault = errno == ELOOP    ? QStringLiteral("\"%1\" is a link").arg(name)
                 : errno == ENOENT ? QStringLiteral("\"%1\" is missing").arg(name)
                                   : QStringLiteral("\"%1\" can't be opened (%2)")
                                         .arg(name, KLError::fromErrno(errno).failureReason);
        return std::nullopt;
    }
    struct stat status = {};
    QByteArray bytes;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        *fault = QStringLiteral("\"%1\" is not a file").arg(name);
    } else if (status.st_uid != owner.user) {
        *fault = QStringLiteral("\"%1\" belongs to %2").arg(name, UserName(status.st_uid));
    } else if (status.st_size > kLongestInfo) {
        *fault = QStringLiteral("\"%1\" is too long").arg(name);
    } else {
        // One byte more than the size just seen: a file of exactly 65536 bytes that has grown
        // since then fills 65537 and is refused after the loop. For a file that hasn't changed,
        // the spare byte makes the last read return 0, which ends the loop.
        bytes.resize(qsizetype(status.st_size) + 1);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(descriptor, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += n;
        }
        bytes.truncate(got);
        if (got > kLongestInfo) {
            *fault = QStringLiteral("\"%1\" is too long").arg(name);
        }
    }
    close(descriptor);
    if (!fault->isEmpty()) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

// The keys "format", "file", "name", "contents" and "written" are put in even when their text is
// empty, because the decoder refuses an object that lacks one. "base", "leftOut" and "unkept" may
// be absent. The time is written in UTC, so a change of time zone between launches doesn't alter
// the moment it names.
QByteArray EncodeRecoveryInfo(const RecoveryInfo& info) {
    QJsonObject object{{QStringLiteral("format"), kFormat},
                       {QStringLiteral("file"), info.filePath},
                       {QStringLiteral("name"), info.name},
                       {QStringLiteral("contents"), info.contentsName},
                       {QStringLiteral("written"), info.written.toUTC().toString(Qt::ISODateWithMs)}};
    if (info.base) {
        object.insert(QStringLiteral("base"), StampObject(*info.base));
    }
    // Only where there is any: readers before it take the rest as they did.
    if (!info.leftOut.isEmpty()) {
        object.insert(QStringLiteral("leftOut"), info.leftOut);
    }
    if (!info.unkept.isEmpty()) {
        object.insert(QStringLiteral("unkept"), info.unkept);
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
    const std::optional<QString> leftOut = OptionalText(object, "leftOut");
    const std::optional<QString> unkept = OptionalText(object, "unkept");
    // Empty contents are accepted only when "leftOut" or "unkept" has something to tell the user;
    // otherwise the copy would keep nothing. Contents that are named must pass IsContentsName. An
    // empty file path is an untitled document, but a relative path is refused, since it would
    // depend on the folder the program was started in.
    if (!format.isDouble() || format.toDouble() != kFormat || !file || !name || !contents || !written ||
        !leftOut || !unkept ||
        (contents->isEmpty() ? leftOut->isEmpty() && unkept->isEmpty() : !IsContentsName(*contents)) ||
        (!file->isEmpty() && !QDir::isAbsolutePath(*file))) {
        return std::nullopt;
    }
    RecoveryInfo info;
    info.filePath = *file;
    info.name = *name;
    info.contentsName = *contents;
    info.leftOut = *leftOut;
    info.unkept = *unkept;
    info.written = QDateTime::fromString(*written, Qt::ISODateWithMs);
    if (!info.written.isValid()) {
        return std::nullopt;
    }
    info.written = info.written.toUTC();
    if (object.contains(QLatin1String("base"))) {
        // A stamp that is there but can't be read fails the whole info. Dropping it instead would
        // make the copy look like one whose file did not exist when the changes began.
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

// Nothing is opened or checked here. write() makes the folder, and list(), setAside() and remove()
// open it anew on each call.
KLRecoveryCopies::KLRecoveryCopies(QString folder, OwnFilesOwner owner)
    : folder_(std::move(folder)), owner_(owner) {}

KLRecoveryCopies KLRecoveryCopies::forNewCopies() {
    const OwnFilesOwner owner = OwnerOfOwnFiles();
    // Made only once a copy is written.
    const PrivateFolderChoice choice = ChoosePrivateFolder(defaultFolder(), owner, false);
    for (const QString& passed : choice.passedOver) {
        LogString(QStringLiteral("Unsaved changes are not kept in %1.").arg(passed));
    }
    if (choice.path.isEmpty()) {
        LogString(QStringLiteral("No folder for unsaved changes can be used: %1.").arg(choice.failure));
    }
    // With no usable folder the default one is still taken, so the caller gets a store in any case
    // and a later write() tries that folder again and reports its own error.
    return KLRecoveryCopies(choice.path.isEmpty() ? defaultFolder() : choice.path, owner);
}

// Asks for the folder without making it, from the same first name moveAside() uses, and falls back
// to that name when none can be chosen.
QString KLRecoveryCopies::setAsideFolder() const {
    const QString first = folder_ + QLatin1Char('/') + QLatin1String(kSetAsideName);
    const PrivateFolderChoice choice = ChoosePrivateFolder(first, owner_, false);
    return choice.path.isEmpty() ? first : choice.path;
}

QString KLRecoveryCopies::newIdentifier() {
    // Id128 is 32 lowercase hexadecimal digits without braces or hyphens, exactly what
    // isIdentifier() accepts. There is no dot or slash in it, so the first dot of a file name ends
    // the identifier.
    return QUuid::createUuid().toString(QUuid::Id128);
}

bool KLRecoveryCopies::isIdentifier(const QString& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

bool KLRecoveryCopies::isOwnFile(const OpenFolder& folder, const QString& name) const {
    struct stat status = {};
    return fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           S_ISREG(status.st_mode) && status.st_uid == owner_.user;
}

bool KLRecoveryCopies::write(const QString& identifier, const QString& extension, RecoveryInfo info,
                             const ContentsWriter& writeContents, KLError* error) {
    // Whatever name the caller put in the info is overwritten, so the info can't speak of a file
    // other than the one written here. Without a writer the name is empty, and the check below
    // then asks for a text in `leftOut` or `unkept`.
    info.contentsName = writeContents ? ContentsName(identifier, extension) : QString();
    if (!isIdentifier(identifier) || (!writeContents && info.leftOut.isEmpty() && info.unkept.isEmpty())) {
        return Fail(error, EINVAL, QStringLiteral("There is nothing to keep."));
    }
    QString failure;
    const OpenFolder folder = MakePrivateFolder(folder_, owner_, &failure);
    if (!folder.isOpen()) {
        return Fail(error, EACCES, failure);
    }
    // The lock comes before any look at the copy's files, so another running program can't read or
    // move them halfway through. After success it is kept, and the next write of the same copy
    // asks for it again.
    switch (LockRecoveryCopy(folder, folder_, identifier, owner_)) {
        case CopyLock::Held:
            if (placeCopy(folder, identifier, info, writeContents, error)) {
                return true;
            }
            // A lock of no copy would stay in the folder for good.
            if (namesOf(folder, identifier).isEmpty()) {
                RemoveRecoveryCopyLock(folder, folder_, identifier);
            }
            return false;
        case CopyLock::Busy:
            return Fail(error, EBUSY, QStringLiteral("Another running copy of the program holds the copy."));
        case CopyLock::NotOurs:
            return Fail(error, EEXIST, QStringLiteral("The copy's lock file is not a file of yours."));
        case CopyLock::Failed:
            break;
    }
    // The code is the one left by the failed attempt to lock; EIO stands in when there is none, so
    // the caller doesn't get an error that says success.
    return Fail(error, errno != 0 ? errno : EIO, QStringLiteral("The copy can't be locked."));
}

bool KLRecoveryCopies::placeCopy(const OpenFolder& folder, const QString& identifier,
                                 const RecoveryInfo& info, const ContentsWriter& writeContents,
                                 KLError* error) const {
    const QString infoName = InfoName(identifier);
    // Both names are checked before either file is written, so a link, a folder or another user's
    // file under the info's name stops the write while the contents are still untouched. An empty
    // name means a copy without contents and is passed over.
    for (const QString& name : {info.contentsName, infoName}) {
        if (!name.isEmpty() && !NameIsFree(folder, name) && !isOwnFile(folder, name)) {
            return Fail(error, EEXIST, QStringLiteral("\"%1\" is not a file of yours.").arg(name));
        }
    }
    // Both replaced as a save replaces a file: the new contents take the name
    // only once whole, a copy replaced keeps its owner, group and mode, and a
    // new one is the owner's (the home's, for root in another user's home).
    ReplaceOptions options;
    options.newFileOwner = owner_;
    // The contents first: an info file always speaks of whole contents.
    return (!writeContents || ReplaceFileContents(folder_ + QLatin1Char('/') + info.contentsName,
                                                  writeContents, error, options)) &&
           ReplaceFileBytes(folder_ + QLatin1Char('/') + infoName, EncodeRecoveryInfo(info), error, options);
}

QStringList KLRecoveryCopies::namesOf(const OpenFolder& folder, const QString& identifier) const {
    QStringList names;
    for (const FolderEntry& entry : EntriesOf(folder)) {
        if (IsNameOfCopy(entry.name, identifier)) {
            names.append(entry.name);
        }
    }
    return names;
}

std::optional<RecoveryInfo> KLRecoveryCopies::readInfo(const OpenFolder& folder, const QString& identifier,
                                                       QString* fault) const {
    const std::optional<QByteArray> bytes = ReadSmallFile(folder, InfoName(identifier), owner_, fault);
    if (!bytes) {
        return std::nullopt;
    }
    std::optional<RecoveryInfo> info = DecodeRecoveryInfo(*bytes);
    // The contents must carry this copy's identifier. Otherwise one info file could claim the
    // contents of another copy, whose lock this process may not hold.
    if (!info || (!info->contentsName.isEmpty() && !IsNameOfCopy(info->contentsName, identifier))) {
        *fault = QStringLiteral("\"%1\" can't be read").arg(InfoName(identifier));
        return std::nullopt;
    }
    // Looked at without opening: the contents must be a regular file of the owner's under that
    // very name. The second lookup only chooses between two messages.
    if (!info->contentsName.isEmpty() && !isOwnFile(folder, info->contentsName)) {
        *fault = NameIsFree(folder, info->contentsName)
                     ? QStringLiteral("\"%1\" is missing").arg(info->contentsName)
                     : QStringLiteral("\"%1\" is not a file of yours").arg(info->contentsName);
        return std::nullopt;
    }
    return info;
}

KLRecoveryCopies::Listing KLRecoveryCopies::list() const {
    Listing listing;
    QString fault;
    const OpenFolder folder = OpenPrivateFolder(folder_, owner_, &fault);
    if (!folder.isOpen()) {
        if (!fault.isEmpty()) {
            LogString(QStringLiteral("The recovery copies in \"%1\" are not read: %2.").arg(folder_, fault));
        }
        return listing;
    }
    QMap<QString, QStringList> copies;
    QStringList others;
    for (const FolderEntry& entry : EntriesOf(folder)) {
        // A name without a dot comes back whole. So a file named by a bare identifier passes
        // isIdentifier() but fails IsNameOfCopy() and counts as a stray, while "<identifier>.txt"
        // and "<identifier>.recovery" are gathered under one key. Other folders are passed by,
        // which keeps the "Unreadable" folder from being moved into itself.
        const QString identifier = entry.name.section(QLatin1Char('.'), 0, 0);
        if (isIdentifier(identifier) && IsNameOfCopy(entry.name, identifier)) {
            copies[identifier].append(entry.name);
        } else if (!entry.isFolder) {
            others.append(entry.name);
        }
    }
    for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
        const QString& identifier = it.key();
        const CopyLock lock = LockRecoveryCopy(folder, folder_, identifier, owner_);
        // Written, held or being removed by another running copy of the
        // program: its copy, not this one's.
        if (lock == CopyLock::Busy || lock == CopyLock::Failed) {
            continue;
        }
        // The info is read only under a held lock. With a lock file that is not the owner's there
        // is no info, and the copy goes on to be set aside.
        std::optional<RecoveryInfo> info =
            lock == CopyLock::Held ? readInfo(folder, identifier, &fault) : std::nullopt;
        if (info) {
            const QString contentsPath =
                info->contentsName.isEmpty() ? QString() : folder_ + QLatin1Char('/') + info->contentsName;
            // The lock is not given back here: the copy stays this process's until remove(),
            // release() or setAside(). The path was built above because the info is moved out in
            // this line.
            listing.copies.append({identifier, contentsPath, std::move(*info), folder_});
            continue;
        }
        // The names are read again because those in `copies` were gathered before the lock was
        // taken, and another program may have changed or removed the files since.
        const QStringList names = namesOf(folder, identifier);
        if (names.isEmpty()) {
            // Removed while the lock was being taken.
            RemoveRecoveryCopyLock(folder, folder_, identifier);
            continue;
        }
        LogString(QStringLiteral("The recovery copy \"%1\" can't be read: %2.")
                      .arg(folder_ + QLatin1Char('/') + identifier,
                           lock == CopyLock::NotOurs ? QStringLiteral("its lock file is not a file of yours")
                                                     : fault));
        listing.setAside.append(moveAside(folder, names));
        RemoveRecoveryCopyLock(folder, folder_, identifier);
    }
    for (const QString& name : others) {
        LogString(QStringLiteral("\"%1\" in the recovery folder is not a recovery copy.").arg(name));
    }
    if (!others.isEmpty()) {
        // In the order of their names, not of the folder's listing.
        std::sort(others.begin(), others.end());
        listing.strays = others;
        // moveAside() gives the place of one file, and path() cuts off its name. When nothing
        // could be moved that place is still in the store, so the result is the store's folder.
        listing.straysFolder = QFileInfo(moveAside(folder, others)).path();
    }
    // Copies with the same time keep the order of the map, which is by identifier, so the result
    // doesn't depend on how the folder happens to be listed.
    std::stable_sort(
        listing.copies.begin(), listing.copies.end(),
        [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.info.written < b.info.written; });
    return listing;
}

QString KLRecoveryCopies::moveAside(const OpenFolder& folder, const QStringList& names) const {
    QString failure;
    const PrivateFolderChoice choice =
        ChoosePrivateFolder(folder_ + QLatin1Char('/') + QLatin1String(kSetAsideName), owner_, true);
    const OpenFolder aside =
        choice.path.isEmpty() ? OpenFolder() : MakePrivateFolder(choice.path, owner_, &failure);
    // Without a folder to move to, every file stays where it is, and the first one's path tells
    // the caller so.
    if (!aside.isOpen()) {
        LogString(
            QStringLiteral("Nothing can be set aside in \"%1\": %2.").arg(folder_, choice.failure + failure));
        return folder_ + QLatin1Char('/') + names.value(0);
    }
    QString place;
    for (const QString& name : names) {
        QString target = name;
        // An older copy set aside under the name stays too.
        for (int n = 2; !NameIsFree(aside, target); ++n) {
            // Built from `name` each time, so a second "notes.txt" becomes "2-notes.txt" and a
            // third "3-notes.txt". With the number in front, the extension stays at the end.
            target = QStringLiteral("%1-%2").arg(n).arg(name);
        }
        const bool moved = renameat(folder.descriptor(), QFile::encodeName(name).constData(),
                                    aside.descriptor(), QFile::encodeName(target).constData()) == 0;
        // One place is reported for several files, and the contents win over the info. For
        // "<identifier>.recovery" then "<identifier>.txt" the second replaces the first; in the
        // other order the info file doesn't replace it. A file that couldn't be moved reports its
        // old path, and the rest are still tried.
        if (place.isEmpty() || !name.endsWith(QLatin1String(kInfoExtension))) {
            place = moved ? choice.path + QLatin1Char('/') + target : folder_ + QLatin1Char('/') + name;
        }
    }
    return place.isEmpty() ? choice.path : place;
}

QString KLRecoveryCopies::setAside(const QString& identifier) const {
    QString fault;
    const OpenFolder folder = OpenPrivateFolder(folder_, owner_, &fault);
    if (!folder.isOpen() || !isIdentifier(identifier)) {
        return folder_;
    }
    const CopyLock lock = LockRecoveryCopy(folder, folder_, identifier, owner_);
    if (lock == CopyLock::Busy || lock == CopyLock::Failed) {
        return folder_;
    }
    const QStringList names = namesOf(folder, identifier);
    // A copy with no files left gives the folder where copies are set aside, so the caller has a
    // place to name even then.
    const QString place = names.isEmpty() ? setAsideFolder() : moveAside(folder, names);
    RemoveRecoveryCopyLock(folder, folder_, identifier);
    return place;
}

void KLRecoveryCopies::remove(const QString& identifier) const {
    QString fault;
    const OpenFolder folder = OpenPrivateFolder(folder_, owner_, &fault);
    // Nothing is removed from a folder that is not the user's alone, nor a
    // copy another running program holds.
    if (!folder.isOpen() || !isIdentifier(identifier) ||
        LockRecoveryCopy(folder, folder_, identifier, owner_) != CopyLock::Held) {
        return;
    }
    // The info first: contents without it are never taken for a copy.
    unlinkat(folder.descriptor(), QFile::encodeName(InfoName(identifier)).constData(), 0);
    // Goes by what is in the folder rather than by the info, so contents left from an earlier
    // write under another extension are removed too.
    for (const QString& name : namesOf(folder, identifier)) {
        unlinkat(folder.descriptor(), QFile::encodeName(name).constData(), 0);
    }
    // The lock goes last: given up sooner, it would let another program take the identifier while
    // its files were still being deleted.
    RemoveRecoveryCopyLock(folder, folder_, identifier);
}

// Goes by the folder's path alone, without opening or checking the folder as remove() does. For a
// document that is closed while its copy should stay; remove() is for changes that are no longer
// needed.
void KLRecoveryCopies::release(const QString& identifier) const {
    ReleaseRecoveryCopy(folder_, identifier);
}
