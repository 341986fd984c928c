#pragma once

#include "platform/base/kl_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// A file as a document last read or wrote it: a change on disk since then
// (another program's save, a copy over it, its removal) gives another stamp.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at the path; nothing when there is none.
std::optional<FileStamp> StampOfFile(const QString& path);

// What a recovery copy says of the document it keeps.
struct RecoveryInfo {
    // The document's file; empty for an untitled document.
    QString filePath;
    // The document's name in its window ("Untitled" for an untitled one).
    QString name;
    // The file name of the copy's contents in the store's folder.
    QString contentsName;
    // When the copy was written.
    QDateTime written;
    // The file as it was when the unsaved changes began; nothing for an
    // untitled document or a file that was not there.
    std::optional<FileStamp> base;
    bool operator==(const RecoveryInfo&) const = default;
};

// The info file's text, and its reading. The reading takes any bytes (the
// file is outside input): anything it can't read in full gives nothing.
QByteArray EncodeRecoveryInfo(const RecoveryInfo& info);
std::optional<RecoveryInfo> DecodeRecoveryInfo(const QByteArray& bytes);

// One copy found in the store.
struct RecoveryCopy {
    QString identifier;
    QString contentsPath;
    RecoveryInfo info;
};

// The unsaved changes of documents, kept when the program is ended from
// outside so that the next launch can offer them again. Each copy is two
// files in a private folder, both written safely as a save writes: the
// document's contents under "<identifier>.<extension>", readable by the
// document's own reading, and what it belongs to under
// "<identifier>.recovery". A copy that can't be read is moved, whole, into
// the folder's "Unreadable" folder, never deleted.
class KLRecoveryCopies {
  public:
    // <state>/Harrowmint/Recovery
    static QString defaultFolder();
    explicit KLRecoveryCopies(QString folder = defaultFolder());

    const QString& folder() const { return folder_; }
    QString setAsideFolder() const;

    // A new identifier for a document's first copy.
    static QString newIdentifier();
    // YES when the text can name a copy (what newIdentifier gives).
    static bool isIdentifier(const QString& text);

    // Writes the copy of that identifier, replacing an earlier one:
    // `writeContents` writes the document to the path it is given. The
    // contents name of the info is set here. NO with the error, and an
    // earlier copy left as it was, when a step fails.
    using ContentsWriter = std::function<bool(const QString& path, KLError* error)>;
    bool write(const QString& identifier, const QString& extension, RecoveryInfo info,
               const ContentsWriter& writeContents, KLError* error);

    struct Listing {
        QList<RecoveryCopy> copies;
        // Where each copy that can't be read was set aside.
        QStringList setAside;
    };
    // The copies in the store, oldest first; those that can't be read are
    // set aside.
    Listing list() const;
    // Moves the copy's files into the "Unreadable" folder; the place they
    // went, or the folder they are still in when they can't be moved.
    QString setAside(const QString& identifier) const;
    // The copy's changes were saved or dropped.
    void remove(const QString& identifier) const;

  private:
    bool makeFolder(const QString& path, KLError* error) const;
    QStringList filesOf(const QString& identifier) const;

    QString folder_;
};
