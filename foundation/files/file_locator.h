#pragma once

#include "platform/base/kl_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>

// How the file of a locator is stored.
enum class LocatorMethod : int32_t {
    Nil = 0,
    Alias = 1,
    Local = 2,
    Cloud = 3,
    Dropbox = 4,
    GoogleDrive = 5,
    Wuala = 6,
    OneDrive = 7,
    Unknown = 8,  // a method name that is not in the table
};

// A persistent reference to a file: its path, how it is stored, and bookmark
// data that finds it again after a rename. Its text form, kept in the user
// defaults for the reopen list, is six fields joined by ".": method name,
// escaped path with the home folder written "~", "sb" for the sandbox mark,
// two empty fields, and the escaped Base64 bookmark (a line feed after every
// 76 characters).
class KLFileLocator {
  public:
    // The method is guessed from the path for Nil; bookmark data is asked
    // for, and a locator without it is still made.
    explicit KLFileLocator(const QString& path, LocatorMethod method = LocatorMethod::Nil);

    // A string read as the text form; anything else gives null.
    static std::unique_ptr<KLFileLocator> createWithObject(const QVariant& object);
    // Null when the text is refused (a malformed one is logged).
    static std::unique_ptr<KLFileLocator> createWithArchive(const QString& archive);
    // Null when byte 0 is not 0 or the data is shorter than its header and path say.
    static std::unique_ptr<KLFileLocator> createWithBinaryArchive(const QByteArray& data);

    // The text form; line feeds of the Base64 text stay raw unless escapeReturns.
    QString archive(bool escapeReturns) const;
    // 0, method, sandboxed, 0, the path's length in bytes as unsigned 64-bit
    // little-endian, four zero bytes, the path in UTF-8, then the bookmark.
    QByteArray createBinaryArchive() const;
    // Appends the escaped string, or "" for an empty one.
    static void addEscapedString(const QString& string, QStringList& components, bool escapeReturns);

    // YES when the file is at the path or was found through the bookmark;
    // then the path, method and folder flag follow the file. renewed is set
    // when the bookmark was made again or reported stale, so a stored text
    // form is out of date. Nothing is ever mounted here.
    bool verify(bool* renewed, bool allowVolumeMount, KLError* error);
    bool verify(bool* renewed = nullptr);
    // YES when the path lies below the user's Trash folder.
    bool isInTrash() const;
    // YES and the bookmark replaced when the file at the path gave one.
    bool setBookmarkFromPath();

    bool isEqual(const KLFileLocator& other) const { return isEqualToPath(other.path_); }
    bool operator==(const KLFileLocator& other) const { return isEqual(other); }
    bool isEqualToPath(const QString& path) const;
    // The path without a leading "/Volumes/".
    QString displayText() const;
    QString filePath() const { return path_; }

    bool isCloudBased() const { return isMethodCloudBased(method_); }
    bool isServiceRunning() const;
    bool runService() const;

    static bool isMethodCloudBased(LocatorMethod method);
    static bool isPathCloudBased(const QString& path);
    static QString methodName(LocatorMethod method);
    // Null for the methods that are no service.
    static QString methodDisplayName(LocatorMethod method);
    static LocatorMethod methodFromName(const QString& name);
    // The last folder named like a service (ignoring case), else Local.
    static LocatorMethod methodFromPath(const QString& path);
    // The executable of the service's client, a setting under
    // "kl.cloudClient.<name>" (dropbox, google, wuala, 1drive); empty for none.
    static QString serviceClient(LocatorMethod method);

    LocatorMethod method() const { return method_; }
    void setMethod(LocatorMethod method) { method_ = method; }
    // Empty when the locator has no path.
    QString path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }
    // Empty when there is none.
    QByteArray bookmark() const { return bookmark_; }
    void setBookmark(const QByteArray& bookmark) { bookmark_ = bookmark; }
    bool isFolder() const { return folder_; }
    void setFolder(bool folder) { folder_ = folder; }
    bool isSandboxed() const { return sandboxed_; }
    void setSandboxed(bool sandboxed) { sandboxed_ = sandboxed; }

  private:
    KLFileLocator() = default;

    LocatorMethod method_ = LocatorMethod::Nil;
    QString path_;
    QByteArray bookmark_;
    bool folder_ = false;
    bool sandboxed_ = false;
};
