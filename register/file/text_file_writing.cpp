/*
 * Writes a text file from pieces and reports failures as a KLError. The public functions differ
 * only in where the pieces come from; WritePieces opens the file, asks for one piece after another
 * until it gets an empty one, and closes it. When writing or closing fails, the path is removed
 * instead of keeping part of the text.
 */
#include "register/file/text_file_writing.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

bool Fail(KLError* error, int errorNumber) {
    // Callers that do not want the reason may pass null.
    if (error) {
        *error = KLError::fromErrno(errorNumber);
    }
    return false;
}

// Counted in UTF-16 units of the text, not bytes: 262,144 units become at most 786,432 bytes of
// UTF-8.
constexpr qsizetype kPieceLength = 1 << 18;

// 0 when every byte was written, else the error number.
int WriteAll(int descriptor, QByteArrayView bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(left));
        // A signal came before anything was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write of 0 bytes sets no error number and could repeat forever, so it counts as an
            // input/output error.
            return written < 0 ? errno : EIO;
        }
        // A write may take fewer bytes than asked; the loop goes on with the rest.
        data += written;
        left -= written;
    }
    return 0;
}

// Opens the path and writes the pieces into it, each piece a call of
// nextPiece until it gives an empty one.
template <typename NextPiece>
bool WritePieces(const QString& path, NextPiece nextPiece, KLError* error) {
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return Fail(error, errno);
    }
    // When the first piece is already empty, the file is still created, with no contents.
    for (QByteArrayView piece = nextPiece(); !piece.isEmpty(); piece = nextPiece()) {
        const int errorNumber = WriteAll(descriptor, piece);
        if (errorNumber != 0) {
            ::close(descriptor);
            ::unlink(name.constData());
            return Fail(error, errorNumber);
        }
    }
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (::close(descriptor) != 0) {
        // Kept before unlink, which may change errno.
        const int errorNumber = errno;
        ::unlink(name.constData());
        return Fail(error, errorNumber);
    }
    return true;
}

}  // namespace

bool WriteTextFile(const QString& path, const QString& text, KLError* error) {
    // Converted piece by piece, so that a long text needs no second copy of
    // itself in memory.
    qsizetype start = 0;
    // Lives outside the lambda because the returned view points into it; the next call replaces it
    // only after the piece has been written.
    QByteArray converted;
    return WritePieces(
        path,
        [&]() -> QByteArrayView {
            qsizetype length = std::min(kPieceLength, text.size() - start);
            // A surrogate pair cut in two would not convert to its character, so its first half
            // waits for the next piece. At the end of the text nothing follows to wait for, and
            // the size test also keeps an empty text from being indexed.
            if (start + length < text.size() && text[start + length - 1].isHighSurrogate()) {
                --length;
            }
            converted = QStringView(text).sliced(start, length).toUtf8();
            start += length;
            return converted;
        },
        error);
}

bool WriteTextFile(const QString& path, const QByteArray& utf8, KLError* error) {
    return WriteTextFile(path, std::span<const QByteArray>(&utf8, 1), error);
}

bool WriteTextFile(const QString& path, std::span<const QByteArray> pieces, KLError* error) {
    size_t next = 0;
    return WritePieces(
        path,
        [&]() -> QByteArrayView {
            // An empty array is skipped, because as a piece it would end the file before the
            // arrays after it.
            while (next < pieces.size() && pieces[next].isEmpty()) {
                ++next;
            }
            return next < pieces.size() ? QByteArrayView(pieces[next++]) : QByteArrayView();
        },
        error);
}
