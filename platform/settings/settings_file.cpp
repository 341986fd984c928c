#include "platform/settings/settings_file.h"

#include "platform/files/replacement_file.h"
#include "platform/settings/ini_settings_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>

#include <cerrno>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a save waits for another process's save of the file to end.
constexpr int kLockPatienceMs = 5000;

// A key as QSettings spells the one it looks up: no slash leading, trailing
// or doubled.
QString LookupKey(const QString& key) {
    QString spelled;
    spelled.reserve(key.size());
    for (const QChar c : key) {
        if (c != u'/' || (!spelled.isEmpty() && !spelled.endsWith(u'/'))) {
            spelled.append(c);
        }
    }
    if (spelled.endsWith(u'/')) {
        spelled.chop(1);
    }
    return spelled;
}

// The lock tells no cause when its file could not be written: a full disk
// or a quota. A file as small, written beside it, shows which.
KLError LockFileFailure(const QString& lockPath) {
    QByteArray name = QFile::encodeName(lockPath) + ".XXXXXX";
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
        return KLError::fromErrno(errno);
    }
    const QByteArray text = QByteArray::number(qint64(getpid())) + '\n';
    const bool written = write(descriptor, text.constData(), size_t(text.size())) == text.size();
    const int cause = written ? EIO : errno;
    close(descriptor);
    unlink(name.constData());
    return KLError::fromErrno(cause);
}

KLError LockRefusal(const QLockFile& lock, const QString& lockPath) {
    switch (lock.error()) {
        case QLockFile::PermissionError:
            return KLError::fromErrno(EACCES);
        case QLockFile::LockFailedError: {
            KLError error = KLError::fromErrno(EAGAIN);
            error.failureReason = QStringLiteral("Another program kept them locked while it saved them");
            return error;
        }
        default:
            return LockFileFailure(lockPath);
    }
}

}  // namespace

// Read once every member is made: reading sets the stamp.
SettingsFile::SettingsFile(const QString& path) : path_(path) {
    values_ = readFile();
}

std::shared_ptr<SettingsFile> SettingsFile::shared(const QString& path) {
    static QMutex mutex;
    static QHash<QString, std::weak_ptr<SettingsFile>> files;
    const QMutexLocker locker(&mutex);
    std::shared_ptr<SettingsFile> file = files.value(path).lock();
    if (!file) {
        // Files no one uses any more are forgotten, so that many domains
        // opened one after another cost nothing.
        files.removeIf([](const auto& entry) { return entry.value().expired(); });
        file = std::shared_ptr<SettingsFile>(new SettingsFile(path));
        files.insert(path, file);
    }
    return file;
}

QStringList SettingsFile::keys() const {
    const QMutexLocker locker(&mutex_);
    return values_.keys();
}

bool SettingsFile::contains(const QString& key) const {
    const QMutexLocker locker(&mutex_);
    return values_.contains(LookupKey(key));
}

QVariant SettingsFile::value(const QString& key) const {
    const QMutexLocker locker(&mutex_);
    return values_.value(LookupKey(key));
}

bool SettingsFile::hasChanges() const {
    const QMutexLocker locker(&mutex_);
    return !changes_.isEmpty();
}

void SettingsFile::setValue(const QString& key, const QVariant& value) {
    const QMutexLocker locker(&mutex_);
    const QString spelled = LookupKey(key);
    values_.insert(spelled, value);
    changes_.insert(spelled, value);
}

void SettingsFile::remove(const QString& key) {
    const QMutexLocker locker(&mutex_);
    const QString group = LookupKey(key);
    const auto removeFrom = [this](QVariantMap::iterator it) {
        changes_.insert(it.key(), std::nullopt);
        return values_.erase(it);
    };
    if (group.isEmpty()) {
        for (auto it = values_.begin(); it != values_.end();) {
            it = removeFrom(it);
        }
        return;
    }
    if (const auto exact = values_.find(group); exact != values_.end()) {
        removeFrom(exact);
    }
    const QString prefix = group + u'/';
    for (auto it = values_.lowerBound(prefix); it != values_.end() && it.key().startsWith(prefix);) {
        it = removeFrom(it);
    }
}

bool SettingsFile::save(KLError* error) {
    const QMutexLocker locker(&mutex_);
    if (changes_.isEmpty()) {
        if (stampNow() != stamp_) {
            values_ = readFile();
        }
        return true;
    }
    // As Qt's saving does, the folder is made where there is none; in
    // another user's home, it is theirs, as is a new file.
    const QString folder = QFileInfo(path_).path();
    const OwnFilesOwner owner = OwnerOfOwnFiles(folder);
    QString failure;
    MakeOwnFolders(folder, owner, PermissionsUnderUmask(0777), &failure);
    const QString lockPath = path_ + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!lock.tryLock(kLockPatienceMs)) {
        if (error) {
            *error = LockRefusal(lock, lockPath);
        }
        return false;
    }
    QVariantMap merged = readFile();
    for (auto it = changes_.cbegin(); it != changes_.cend(); ++it) {
        if (it.value()) {
            merged.insert(it.key(), *it.value());
        } else {
            merged.remove(it.key());
        }
    }
    values_ = merged;
    if (!write(merged, owner, error)) {
        return false;
    }
    changes_.clear();
    stamp_ = stampNow();
    return true;
}

QVariantMap SettingsFile::readFile() {
    stamp_.reset();
    const int descriptor = open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return {};
    }
    struct stat status = {};
    QFile file;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(descriptor);
        return {};
    }
    stamp_ = StampOfStatus(status);
    return ini_settings::ReadSettingsText(file.readAll(), path_);
}

std::optional<FileStamp> SettingsFile::stampNow() const {
    struct stat status = {};
    if (stat(QFile::encodeName(path_).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return StampOfStatus(status);
}

bool SettingsFile::write(const QVariantMap& values, const OwnFilesOwner& owner, KLError* error) {
    // A new file is made as Qt's saving makes one.
    ReplaceOptions options;
    options.newFilePermissions = PermissionsUnderUmask(0666);
    options.newFileOwner = owner;
    return ReplaceFileBytes(path_, ini_settings::SettingsText(values, path_), error, options);
}
