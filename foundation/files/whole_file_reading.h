#pragma once

#include "platform/base/kl_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reading a whole file into memory and checking its text, the first thing an
// open does: a large file is read and checked in parts on several threads at
// once, all joined before the call returns. The bytes and answers are those
// of one plain pass.

// The largest file read whole: 4 GiB, many times the largest register a
// household keeps, and within what a desktop's memory holds beside its rows.
constexpr qsizetype kLargestWholeFile = qsizetype(4) << 30;

// The file's bytes as they are at the end of reading; false with the reading
// error (*error untouched on success). Only a regular file is read: a named
// pipe, a device or a socket is refused at once, its reason saying what it
// is, and a folder with EISDIR. A file larger than kLargestWholeFile, or one
// that grows past it while read, is refused with EFBIG, its reason saying so.
bool ReadWholeFile(const QString& path, QByteArray& bytes, KLError* error = nullptr);
// Whether the bytes are UTF-8, as QByteArrayView::isValidUtf8 tells.
bool IsValidUtf8(QByteArrayView bytes);

namespace whole_file_reading {
// The same with the number of parts given (at least 1) and the largest
// size, for tests.
bool ReadWholeFileInParts(const QString& path, QByteArray& bytes, KLError* error, int parts,
                          qsizetype largest = kLargestWholeFile);
bool IsValidUtf8InParts(QByteArrayView bytes, int parts);
}  // namespace whole_file_reading
