#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>

class SettingsFile;

// A user-defaults domain kept in an INI file below $XDG_CONFIG_HOME/Harrowmint,
// in the syntax of Qt's IniFormat but read and written by our own code
// (settings_file.h, ini_settings_format.h), so that a damaged file costs no
// more memory than its size. A change is saved on the next turn of the
// thread's event loop, at sync() and when the domain goes, whichever comes
// first. Values convert as the platform converts them: strings and numbers read as
// booleans and integers, and a missing key reads as NO, 0 or empty.
//
// Below the user's values lie the system-wide ones an administrator sets, in
// the domain's file in each folder of $XDG_CONFIG_DIRS (/etc/xdg by
// default; the first folder's value wins): read by our reader, never
// written. A value of the user's takes precedence, and removing it brings
// the system-wide one back.
//
// When something other than a file stands where the domain's file should (a
// folder, a named pipe, a device, a loop of links, a file it may not read),
// the domain is never opened: it starts empty, keeps its values in memory
// only, and the log says so once. A file it may read but not write, or one
// its owner may not read and write whoever runs the program, is read, never
// written, and told to the log once too. A file saved keeps its owner, group
// and mode: root saving a user's settings leaves them the user's, and a
// member of the group of another's file it may write writes into it. Where
// the folder refuses new files (a read-only home), nothing can be kept: the
// user is told once a launch (unkept_settings_notice.h).
class KLUserDefaults {
  public:
    // The application's own domain (com.harrowmint.pennyroll).
    static KLUserDefaults& standard();
    // The domain shared by the maker's applications (com.harrowmint.shared).
    static KLUserDefaults& shared();

    explicit KLUserDefaults(const QString& domain);
    ~KLUserDefaults();
    KLUserDefaults(const KLUserDefaults&) = delete;
    KLUserDefaults& operator=(const KLUserDefaults&) = delete;

    QString domain() const { return domain_; }
    QString filePath() const;

    // Every key that holds a value, groups joined by "/".
    QStringList allKeys() const;
    bool contains(const QString& key) const;
    // The user holds a value of the key, not only the administrator.
    bool containsOwn(const QString& key) const;
    QVariant object(const QString& key) const;
    QString string(const QString& key) const;
    // The administrator's value alone, for a caller that passes over a
    // value of the user's it can't use.
    QString systemString(const QString& key) const;
    QStringList stringList(const QString& key) const;
    QByteArray data(const QString& key) const;
    QVariantMap dictionary(const QString& key) const;
    QVariantList array(const QString& key) const;
    bool boolean(const QString& key) const;
    // YES when no value is stored under the key.
    bool defaultYesBool(const QString& key) const;
    int64_t integer(const QString& key) const;
    double doubleValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes pending changes to disk and rereads changes of other processes;
    // NO when they cannot be kept.
    bool sync();

  private:
    // Has the changes synced on the next turn of this thread's event loop.
    void syncSoon();
    // Where the file cannot be used: the values go to memory, the log is told.
    // `readable`: the values read so far stay.
    void keepInMemory(const QString& why, bool readable);
    // The same where the folder refuses new files, and the user is told.
    bool keepInMemoryWhereTheFolderRefuses();

    QString domain_;
    QString path_;
    std::shared_ptr<SettingsFile> file_;
    // What the sync soon is posted to: it goes with the domain.
    std::unique_ptr<QObject> syncContext_ = std::make_unique<QObject>();
    bool syncScheduled_ = false;
    // The values while the file cannot be used.
    QVariantMap unkept_;
    // The system-wide values, below the user's.
    QVariantMap system_;
};

// Conversions of stored values, shared with dictionaries read from files.
bool VariantToBool(const QVariant& value);
int64_t VariantToInteger(const QVariant& value);
double VariantToDouble(const QVariant& value);
