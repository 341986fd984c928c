#pragma once

#include "platform/base/kl_error.h"
#include "platform/files/file_stamp.h"
#include "platform/files/private_folder.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// What a recovery copy says of the document it keeps.
struct RecoveryInfo {
    // The document's file; empty for an untitled document.
    QString filePath;
    // The document's name in its window ("Untitled" for an untitled one).
    QString name;
    // The file name of the copy's contents in the store's folder; empty for
    // a copy that keeps only what was left out.
    QString contentsName;
    // When the copy was written.
    QDateTime written;
    // The file as it was when the unsaved changes began; nothing for an
    // untitled document or a file that was not there.
    std::optional<FileStamp> base;
    // What was being typed and could not go into the document when the copy
    // was written, for the user ("\"2/30/2026\" in the Date column (Invalid
    // date)"); empty for nothing.
    QString leftOut;
    // Why the changes themselves could not be kept (a full disk), for the
    // user; empty where they were, or had no need to be.
    QString unkept;
    bool operator==(const RecoveryInfo&) const = default;
};

// The info file's text, and its reading. The reading takes any bytes (the
// file is outside input): anything it can't read in full gives nothing.
QByteArray EncodeRecoveryInfo(const RecoveryInfo& info);
std::optional<RecoveryInfo> DecodeRecoveryInfo(const QByteArray& bytes);

// One copy found in the store.
struct RecoveryCopy {
    QString identifier;
    // Empty for a copy without contents (see RecoveryInfo::contentsName).
    QString contentsPath;
    RecoveryInfo info;
    // The store's folder.
    QString folder;
};

// The unsaved changes of documents, kept when the program is ended from
// outside so that the next launch can offer them again. Each copy is two
// files in a private folder, both written safely as a save writes: the
// document's contents under "<identifier>.<extension>", readable by the
// document's own reading, and what it belongs to under
// "<identifier>.recovery"; a lock file (recovery_copy_locks) makes it one
// running program's own. The folder is used only while it is the user's
// alone (private_folder), and its files only while they are regular files
// of the user's, read without following links or waiting on them. A copy
// that can't be read, and a file of another name, is moved, whole, into the
// folder's "Unreadable" folder (or a fresh one beside it), never deleted.
class KLRecoveryCopies {
  public:
    // <state>/Harrowmint/Recovery
    static QString defaultFolder();
    explicit KLRecoveryCopies(QString folder = defaultFolder(), OwnFilesOwner owner = OwnerOfOwnFiles());
    // The store new copies go into: the first folder of the user's alone
    // among defaultFolder() and the fresh ones beside it, made where none is
    // there; the folders passed over are logged.
    static KLRecoveryCopies forNewCopies();

    const QString& folder() const { return folder_; }
    QString setAsideFolder() const;

    // A new identifier for a document's first copy.
    static QString newIdentifier();
    // YES when the text can name a copy (what newIdentifier gives).
    static bool isIdentifier(const QString& text);

    // Writes the copy of that identifier, replacing an earlier one:
    // `writeContents` writes the document to the path it is given; without
    // it the copy keeps only the info (what was left out). The contents name
    // of the info is set here. NO with the error, and an earlier copy left as
    // it was, when a step fails. The copy is this process's until it is
    // removed or released.
    using ContentsWriter = std::function<bool(const QString& path, KLError* error)>;
    bool write(const QString& identifier, const QString& extension, RecoveryInfo info,
               const ContentsWriter& writeContents, KLError* error);

    struct Listing {
        QList<RecoveryCopy> copies;
        // Where each copy that can't be read was set aside.
        QStringList setAside;
        // The files of other names, set aside in `straysFolder` (left where
        // they are when they can't be moved).
        QStringList strays;
        QString straysFolder;
    };
    // The copies in the store, oldest first, each now this process's;
    // copies another running program holds are left out, those that can't
    // be read and files of other names are set aside.
    Listing list() const;
    // Moves the copy's files into the "Unreadable" folder; the place they
    // went, or the folder they are still in when they can't be moved.
    QString setAside(const QString& identifier) const;
    // The copy's changes were saved or dropped.
    void remove(const QString& identifier) const;
    // The copy's document has gone: another launch may take it.
    void release(const QString& identifier) const;

  private:
    QStringList namesOf(const OpenFolder& folder, const QString& identifier) const;
    QString moveAside(const OpenFolder& folder, const QStringList& names) const;
    bool isOwnFile(const OpenFolder& folder, const QString& name) const;
    bool placeCopy(const OpenFolder& folder, const QString& identifier, const RecoveryInfo& info,
                   const ContentsWriter& writeContents, KLError* error) const;
    std::optional<RecoveryInfo> readInfo(const OpenFolder& folder, const QString& identifier,
                                         QString* fault) const;

    QString folder_;
    OwnFilesOwner owner_;
};
