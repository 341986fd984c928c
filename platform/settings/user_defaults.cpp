#include "platform/settings/user_defaults.h"

#include "platform/base/bundle_info.h"
#include "platform/base/lenient_number.h"
#include "platform/base/linux_paths.h"
#include "platform/base/program_log.h"
#include "platform/settings/ini_settings_reader.h"
#include "platform/settings/settings_file.h"
#include "platform/settings/unkept_settings_notice.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// A stored number beyond the 64-bit range reads as the nearest end; not a
// number reads as 0.
int64_t DoubleToInteger(double number) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(number)) {
        return 0;
    }
    if (number >= kTwoTo63) {
        return std::numeric_limits<int64_t>::max();
    }
    if (number < -kTwoTo63) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(number);
}

QString DomainPath(const QString& domain) {
    return linux_paths::ConfigFolder() + QLatin1Char('/') + domain + QStringLiteral(".conf");
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

// Why the thing at the path can be neither read nor written as a settings
// file; nothing when it is a file or there is none. Asked before Qt opens it:
// opening a named pipe would wait for a writer for good.
std::optional<QString> UnusableFileReason(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (stat(name.constData(), &status) != 0) {
        const int error = errno;
        // A link that leads nowhere is no file yet, and saving makes one;
        // a loop of links or a folder that can't be searched is not.
        if (error == ENOENT) {
            return std::nullopt;
        }
        return error == ELOOP ? QStringLiteral("its symbolic links lead round in a loop")
                              : QStringLiteral("it can't be reached (%1)").arg(ErrorText(error));
    }
    if (S_ISDIR(status.st_mode)) {
        return QStringLiteral("it is a folder, not a file");
    }
    if (S_ISFIFO(status.st_mode)) {
        return QStringLiteral("it is a named pipe, not a file");
    }
    if (!S_ISREG(status.st_mode)) {
        return QStringLiteral("it is not a plain file");
    }
    // As the process's own rights allow, not its real user's. Said without
    // "can't be read", which the messages that give the reason say already.
    if (faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0) {
        return QStringLiteral("this user may not read it (%1)").arg(ErrorText(errno));
    }
    return std::nullopt;
}

// Why a readable settings file can't be written in place; saving would
// otherwise put a new file in its place. A file its owner may not read and
// write is meant to stay as it is, whoever runs the program: the mode is
// asked, as rights that pass over it (root's) would let it be replaced, and
// the new file would take the owner's rights.
std::optional<QString> UnwritableFileReason(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (stat(name.constData(), &status) != 0) {
        return std::nullopt;
    }
    constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;
    if ((status.st_mode & kOwnerReadWrite) != kOwnerReadWrite) {
        return QStringLiteral("it can't be written (its mode %1 lacks the owner's %2 permission)")
            .arg(QString::number(status.st_mode & 07777, 8).rightJustified(4, u'0'),
                 (status.st_mode & S_IWUSR) ? QStringLiteral("read") : QStringLiteral("write"));
    }
    // Another's file that may be written (by its group) takes the new
    // settings in place, where a new file could not be given its owner.
    if (faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
        return QStringLiteral("it can't be written (%1)").arg(ErrorText(errno));
    }
    return std::nullopt;
}

// The error that keeps new files out of the folder, or out of the folder
// that would hold it once made; nothing when they may be made. Saving writes
// a new file in the folder and renames it over the old one, so a folder that
// refuses them keeps nothing. The nearest folder that exists is asked.
std::optional<int> FolderRefusal(const QString& folder) {
    QString path = folder;
    while (true) {
        const QByteArray name = QFile::encodeName(path);
        struct stat status {};
        if (stat(name.constData(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) {
                return ENOTDIR;
            }
            if (faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
                return errno;
            }
            return std::nullopt;
        }
        if (errno != ENOENT) {
            return errno;
        }
        const QString parent = QFileInfo(path).path();
        if (parent == path) {
            return std::nullopt;
        }
        path = parent;
    }
}

// The folders a save writes in: the lock is a file beside the name
// (settings_file.h), and the new file is written beside the file a link
// leads to.
QStringList SavingFolders(const QString& path) {
    const QString folder = QFileInfo(path).path();
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString targetFolder = target.isEmpty() ? folder : QFileInfo(target).path();
    return targetFolder == folder ? QStringList{folder} : QStringList{folder, targetFolder};
}

// The values of the system-wide settings of the domain, those of the folder
// that takes precedence winning; read by our reader, never written.
QVariantMap SystemValues(const QString& domain) {
    QVariantMap values;
    const QStringList folders = linux_paths::SystemConfigFolders();
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        const QString path = *folder + QLatin1Char('/') + domain + QStringLiteral(".conf");
        // Whatever stands there, a loop of links too (at the file or at a
        // folder on the way), is told if it can't be read; only a folder
        // without the file, or no folder, is passed over.
        struct stat status {};
        if (lstat(QFile::encodeName(path).constData(), &status) != 0 &&
            (errno == ENOENT || errno == ENOTDIR)) {
            continue;
        }
        if (const std::optional<QString> why = UnusableFileReason(path)) {
            WriteToProgramLog(
                QStringLiteral("The system-wide settings in %1 can't be read: %2.").arg(path, *why));
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        ini_settings::IniReading reading = ini_settings::ReadIniText(file.readAll());
        if (reading.refusedCount > 0) {
            WriteToProgramLog(QStringLiteral("Damaged system-wide settings ignored in %1: %2")
                                  .arg(path, ini_settings::RefusedNames(reading)));
        }
        if (reading.leftOutCount > 0) {
            WriteToProgramLog(ini_settings::LeftOutMessage(path, reading));
        }
        values.insert(reading.values);
    }
    return values;
}

}  // namespace

KLUserDefaults& KLUserDefaults::standard() {
    static KLUserDefaults* defaults = new KLUserDefaults(QString::fromLatin1(bundle::kIdentifier));
    return *defaults;
}

KLUserDefaults& KLUserDefaults::shared() {
    static KLUserDefaults* defaults = new KLUserDefaults(QString::fromLatin1(bundle::kSharedDomain));
    return *defaults;
}

KLUserDefaults::KLUserDefaults(const QString& domain)
    : domain_(domain), path_(DomainPath(domain)), system_(SystemValues(domain)) {
    const std::optional<QString> unusable = UnusableFileReason(path_);
    if (!unusable) {
        file_ = SettingsFile::shared(path_);
    }
    if (keepInMemoryWhereTheFolderRefuses()) {
        return;
    }
    if (unusable) {
        keepInMemory(*unusable, false);
    } else if (const std::optional<QString> why = UnwritableFileReason(path_)) {
        keepInMemory(*why, true);
    }
}

KLUserDefaults::~KLUserDefaults() {
    if (file_ && file_->hasChanges()) {
        sync();
    }
}

bool KLUserDefaults::keepInMemoryWhereTheFolderRefuses() {
    for (const QString& folder : SavingFolders(path_)) {
        if (const std::optional<int> refusal = FolderRefusal(folder)) {
            keepInMemory(
                QStringLiteral("the folder %1 can't be written (%2)").arg(folder, ErrorText(*refusal)),
                file_ != nullptr);
            TellUnkeptSettings({folder, ErrorText(*refusal)});
            return true;
        }
    }
    return false;
}

void KLUserDefaults::keepInMemory(const QString& why, bool readable) {
    if (file_) {
        for (const QString& key : allKeys()) {
            if (containsOwn(key)) {
                unkept_.insert(key, file_->value(key));
            }
        }
        file_.reset();
    }
    if (readable) {
        WriteToProgramLog(QStringLiteral("The settings in %1 can't be kept: %2. The program uses the values "
                                         "read and forgets changes when it quits.")
                              .arg(path_, why));
        return;
    }
    WriteToProgramLog(QStringLiteral("The settings in %1 can't be read or kept: %2. Until they can be, the "
                                     "program uses its defaults and forgets changes when it quits.")
                          .arg(path_, why));
}

QString KLUserDefaults::filePath() const {
    return path_;
}

QStringList KLUserDefaults::allKeys() const {
    QStringList keys = file_ ? file_->keys() : unkept_.keys();
    // Entries a hand spelled otherwise than lookups spell them are kept in
    // the file as they stand, and found by no lookup.
    keys.removeIf([](const QString& key) { return !ini_settings::IsLookupKey(key); });
    if (!system_.isEmpty()) {
        keys += system_.keys();
        keys.sort();
        keys.removeDuplicates();
    }
    return keys;
}

bool KLUserDefaults::containsOwn(const QString& key) const {
    return file_ ? file_->contains(key) : unkept_.contains(key);
}

bool KLUserDefaults::contains(const QString& key) const {
    return containsOwn(key) || system_.contains(key);
}

QVariant KLUserDefaults::object(const QString& key) const {
    if (!containsOwn(key)) {
        return system_.value(key);
    }
    return file_ ? file_->value(key) : unkept_.value(key);
}

QString KLUserDefaults::string(const QString& key) const {
    const QVariant value = object(key);
    return value.canConvert<QString>() ? value.toString() : QString();
}

QString KLUserDefaults::systemString(const QString& key) const {
    const QVariant value = system_.value(key);
    return value.canConvert<QString>() ? value.toString() : QString();
}

QStringList KLUserDefaults::stringList(const QString& key) const {
    const QVariant value = object(key);
    if (!value.isValid()) {
        return {};
    }
    // An INI list of one element reads back as a plain string.
    if (value.typeId() == QMetaType::QString) {
        return {value.toString()};
    }
    return value.toStringList();
}

QByteArray KLUserDefaults::data(const QString& key) const {
    return object(key).toByteArray();
}

QVariantMap KLUserDefaults::dictionary(const QString& key) const {
    return object(key).toMap();
}

QVariantList KLUserDefaults::array(const QString& key) const {
    const QVariant value = object(key);
    if (!value.isValid()) {
        return {};
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        return value.toList();
    }
    return {value};
}

bool KLUserDefaults::boolean(const QString& key) const {
    return VariantToBool(object(key));
}

bool KLUserDefaults::defaultYesBool(const QString& key) const {
    return contains(key) ? boolean(key) : true;
}

int64_t KLUserDefaults::integer(const QString& key) const {
    return VariantToInteger(object(key));
}

double KLUserDefaults::doubleValue(const QString& key) const {
    return VariantToDouble(object(key));
}

void KLUserDefaults::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    if (file_) {
        file_->setValue(key, value);
        syncSoon();
    } else {
        unkept_.insert(key, value);
    }
}

void KLUserDefaults::remove(const QString& key) {
    if (file_) {
        file_->remove(key);
        syncSoon();
        return;
    }
    // As QSettings removes a key: with every key of the group it names.
    const QString group = key + u'/';
    unkept_.removeIf([&](const auto& entry) { return entry.key() == key || entry.key().startsWith(group); });
}

void KLUserDefaults::syncSoon() {
    if (syncScheduled_ || !QCoreApplication::instance()) {
        return;
    }
    syncScheduled_ = true;
    QMetaObject::invokeMethod(
        syncContext_.get(),
        [this] {
            syncScheduled_ = false;
            sync();
        },
        Qt::QueuedConnection);
}

bool KLUserDefaults::sync() {
    if (!file_) {
        return false;
    }
    if (keepInMemoryWhereTheFolderRefuses()) {
        return false;
    }
    // Syncing reads the file again when it changed: it must still be one.
    if (const std::optional<QString> why = UnusableFileReason(path_)) {
        keepInMemory(*why, false);
        return false;
    }
    if (const std::optional<QString> why = UnwritableFileReason(path_)) {
        keepInMemory(*why, true);
        return false;
    }
    KLError error;
    if (file_->save(&error)) {
        return true;
    }
    WriteToProgramLog(
        QStringLiteral("The settings in %1 were not saved: %2").arg(path_, error.failureReason));
    // A full disk forgets the changes at the quit as surely as a folder that
    // refuses new files; the changes stay here for the next sync to try.
    TellUnkeptSettings({QFileInfo(path_).path(), error.failureReason});
    return false;
}

bool VariantToBool(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return false;
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::QString:
            return LenientBool(value.toString());
        case QMetaType::QByteArray:
            return LenientBool(QString::fromUtf8(value.toByteArray()));
        default:
            return value.toDouble() != 0.0;
    }
}

int64_t VariantToInteger(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return 0;
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        case QMetaType::QString:
            return LenientInteger(value.toString());
        case QMetaType::QByteArray:
            return LenientInteger(QString::fromUtf8(value.toByteArray()));
        case QMetaType::Double:
        case QMetaType::Float:
            return DoubleToInteger(value.toDouble());
        default:
            return value.toLongLong();
    }
}

double VariantToDouble(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return 0.0;
        case QMetaType::Bool:
            return value.toBool() ? 1.0 : 0.0;
        case QMetaType::QString:
            return LenientDouble(value.toString());
        case QMetaType::QByteArray:
            return LenientDouble(QString::fromUtf8(value.toByteArray()));
        default:
            return value.toDouble();
    }
}
