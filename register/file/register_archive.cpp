/*
 * Adds up an archive's pieces and copies them in order into one byte array; a single piece is
 * returned as it is, without a buffer being filled.
 */
#include "register/file/register_archive.h"

#include <cstring>

qsizetype RegisterArchive::size() const {
    qsizetype size = 0;
    for (const QByteArray& piece : pieces_) {
        size += piece.size();
    }
    return size;
}

QByteArray RegisterArchive::joined() const {
    if (pieces_.size() == 1) {
        return pieces_.front();
    }
    QByteArray bytes(size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QByteArray& piece : pieces_) {
        std::memcpy(out, piece.constData(), size_t(piece.size()));
        out += piece.size();
    }
    return bytes;
}
