/*
 * Packs a file's device and inode numbers with its absolute path into a byte record, and later
 * turns that record back into a path. Resolving keeps the stored path while it still leads to the
 * same device and inode, then searches that path's folder for an entry with this identity, and
 * last accepts a different file now standing at the path. The flag returned with the path is false
 * in the first case and true in the other two. A file moved to another folder is not searched for
 * there.
 */
#include "platform/files/file_bookmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstdint>

#include <sys/stat.h>

namespace {

constexpr char kMagic[] = "HMBK";
constexpr char kVersion = 1;
// 4 bytes of magic, 1 of version, 3 zeros and three 8-byte numbers make 32; the path's UTF-8 bytes
// follow. The offsets ParseBookmark reads must match the order CreateFileBookmark appends in.
constexpr qsizetype kHeaderSize = 32;

// NSFileReadCorruptFileError and NSFileNoSuchFileError, as callers expect.
constexpr int64_t kCorruptFileCode = 259;
constexpr int64_t kNoSuchFileCode = 4;

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};

std::optional<FileIdentity> IdentityOf(const QString& path) {
    struct stat status = {};
    // stat follows symbolic links, so a link has its target's identity and a dangling one has
    // none.
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{uint64_t(status.st_dev), uint64_t(status.st_ino)};
}

bool SameFile(const std::optional<FileIdentity>& a, const FileIdentity& b) {
    return a && a->device == b.device && a->inode == b.inode;
}

void AppendNumber(QByteArray& data, uint64_t value) {
    char bytes[8];
    qToLittleEndian(value, bytes);
    data.append(bytes, 8);
}

uint64_t NumberAt(const QByteArray& data, qsizetype offset) {
    return qFromLittleEndian<uint64_t>(data.constData() + offset);
}

struct Bookmark {
    FileIdentity identity;
    QString path;
};

std::optional<Bookmark> ParseBookmark(const QByteArray& data) {
    // The size test comes first, as it keeps data[4] and the reads at offsets 8, 16 and 24 inside
    // the data.
    if (data.size() < kHeaderSize || !data.startsWith(kMagic) || data[4] != kVersion) {
        return std::nullopt;
    }
    const uint64_t pathLength = NumberAt(data, 24);
    // The length must fit exactly: a 42-byte record has to state 10, so cut or extended data is
    // refused.
    if (pathLength == 0 || pathLength != uint64_t(data.size() - kHeaderSize)) {
        return std::nullopt;
    }
    return Bookmark{{NumberAt(data, 8), NumberAt(data, 16)}, QString::fromUtf8(data.mid(kHeaderSize))};
}

// The entry of the folder that is the same file, after a rename.
QString FindInFolder(const QString& folder, const FileIdentity& identity) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString candidate = dir.filePath(name);
        if (SameFile(IdentityOf(candidate), identity)) {
            return candidate;
        }
    }
    return {};
}

void Fail(KLError* error, int64_t code, const QString& description) {
    if (error) {
        *error = KLError{QString::fromLatin1(kCocoaErrorDomain), code, {}, description};
    }
}

}  // namespace

QByteArray CreateFileBookmark(const QString& path) {
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    const std::optional<FileIdentity> identity = IdentityOf(absolute);
    if (!identity) {
        return {};
    }
    const QByteArray utf8 = absolute.toUtf8();
    QByteArray data(kMagic, 4);
    data.append(kVersion);
    data.append(3, '\0');
    AppendNumber(data, identity->device);
    AppendNumber(data, identity->inode);
    AppendNumber(data, uint64_t(utf8.size()));
    return data + utf8;
}

std::optional<ResolvedBookmark> ResolveFileBookmark(const QByteArray& bookmark, KLError* error) {
    const std::optional<Bookmark> parsed = ParseBookmark(bookmark);
    if (!parsed) {
        Fail(error, kCorruptFileCode, QStringLiteral("The bookmark data is damaged."));
        return std::nullopt;
    }
    const std::optional<FileIdentity> atPath = IdentityOf(parsed->path);
    if (SameFile(atPath, parsed->identity)) {
        return ResolvedBookmark{parsed->path, false};
    }
    // Searched before a newcomer at the old path is accepted: if a.txt became b.txt and a new
    // a.txt exists, b.txt is returned.
    const QString renamed = FindInFolder(QFileInfo(parsed->path).absolutePath(), parsed->identity);
    if (!renamed.isEmpty()) {
        return ResolvedBookmark{renamed, true};
    }
    if (atPath) {
        // Another file took its place, as a safe save does.
        return ResolvedBookmark{parsed->path, true};
    }
    Fail(error, kNoSuchFileCode, QStringLiteral("The file \"%1\" doesn't exist.").arg(parsed->path));
    return std::nullopt;
}
