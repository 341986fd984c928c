#pragma once

#include "platform/base/kl_error.h"
#include "platform/files/file_stamp.h"
#include "platform/files/own_files.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

struct stat;

// One settings file as this process sees it: the values last read from it,
// with this process's own changes over them. Saving takes the lock beside
// the file's name that Qt's saving takes too (the name and ".lock"), reads
// the file again, so that what another process saved meanwhile stays beside
// this one's changes, and puts the whole in place through the one way the
// program replaces a file (ReplacementFile): a link at the name is followed,
// and the file keeps its owner, group and mode. Keys are looked up as
// QSettings looks them up: groups joined by single slashes, none leading or
// trailing. As QSettings shares one file's values among all its objects in a
// process, every domain object of one file shares one SettingsFile (shared);
// its calls may come from any thread.
class SettingsFile {
  public:
    // Reads the file; what is no regular file reads as none, unopened.
    explicit SettingsFile(const QString& path);
    // The SettingsFile of the path that this process's users of it share
    // while any of them lives; read when the first asks for it.
    static std::shared_ptr<SettingsFile> shared(const QString& path);

    // Every key held, in order, among them those of entries no lookup finds.
    QStringList keys() const;
    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    // The key and every key of the group it names.
    void remove(const QString& key);
    bool hasChanges() const;
    // Puts the changes in the file, or reads it again where another process
    // replaced it and there are none. NO with the reason when the file could
    // not be replaced; the changes stay for the next save.
    bool save(KLError* error);

  private:
    // The values in the file now, and its stamp.
    QVariantMap readFile();
    std::optional<FileStamp> stampNow() const;
    bool write(const QVariantMap& values, const OwnFilesOwner& owner, KLError* error);

    mutable QMutex mutex_;
    QString path_;
    QVariantMap values_;
    // Since the last save, by key: the value set, or nothing where removed.
    QMap<QString, std::optional<QVariant>> changes_;
    std::optional<FileStamp> stamp_;
};
