/*
 * Adds text to the end of a log file and halves a log that has grown too large, both through the
 * caller's open KLFileReaderWriter. Shortening looks for a line start past the middle, moves the
 * rest to the front block by block and only then cuts the length. A failed read or write ends the
 * work with false, and KLLogger then takes back a half-written line.
 */
#include "foundation/log_files/log_file_writing.h"

#include "foundation/files/file_reader_writer.h"
#include "foundation/logging/log_entry.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// 85 units of at most 3 bytes make 255, so a full piece fits.
constexpr uint64_t kPieceBytes = 256;
// A UTF-16 unit takes at most 3 UTF-8 bytes (a surrogate pair 4 for 2).
constexpr qsizetype kUnitsPerPiece = 85;
constexpr uint64_t kSmallestCutSize = 8192;
constexpr int kLineFeedSearchBlocks = 4;

using Block = std::unique_ptr<uint8_t, decltype(&std::free)>;

// The position just past the first line feed in the blocks after `middle`,
// else `middle` itself.
bool FindCutPoint(KLFileReaderWriter& file, uint8_t* buffer, uint64_t middle, uint64_t size, uint64_t* cut) {
    *cut = middle;
    uint64_t position = middle;
    for (int block = 0; block < kLineFeedSearchBlocks && position < size; ++block) {
        const uint64_t count = std::min(KLFileReader::blockSize(), size - position);
        if (!file.readDataTo(buffer, count, position)) {
            return false;
        }
        // With the middle at 5000 and the line feed 10 bytes into that block, the cut is 5011, the
        // first byte after it.
        if (const void* lineFeed = std::memchr(buffer, '\n', count)) {
            *cut = position + static_cast<uint64_t>(static_cast<const uint8_t*>(lineFeed) - buffer) + 1;
            return true;
        }
        position += count;
    }
    // Finding no line feed is no failure: the cut stays at the middle, even inside a line.
    return true;
}

bool MoveTailToFront(KLFileReaderWriter& file, uint8_t* buffer, uint64_t from, uint64_t size) {
    for (uint64_t source = from; source < size;) {
        const uint64_t count = std::min(KLFileReader::blockSize(), size - source);
        // Each block lands lower than where it was read, so going front to back never overwrites
        // bytes still to be read.
        if (!file.readDataTo(buffer, count, source) || !file.writeData(buffer, count, source - from)) {
            return false;
        }
        source += count;
    }
    return true;
}

// The next piece of at most kUnitsPerPiece units, never ending between the
// two halves of a surrogate pair.
QStringView NextPiece(QStringView rest) {
    qsizetype count = std::min(rest.size(), kUnitsPerPiece);
    // Here 85 units become 84, and the pair goes whole into the next piece.
    if (count < rest.size() && rest[count - 1].isHighSurrogate() && rest[count].isLowSurrogate()) {
        --count;
    }
    return rest.first(count);
}

}  // namespace

bool AppendStringToLogFile(KLFileReaderWriter& file, const QString& text) {
    // Stateless: a lone surrogate becomes U+FFFD instead of failing.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char piece[kPieceBytes];
    for (QStringView rest(text); !rest.isEmpty();) {
        const QStringView units = NextPiece(rest);
        rest = rest.sliced(units.size());
        const char* end = encoder.appendToBuffer(piece, units);
        const auto count = static_cast<uint64_t>(end - piece);
        // The end is asked for anew for each piece, because each write moves it.
        if (count > 0 && !file.writeData(piece, count, file.fileSize())) {
            return false;
        }
    }
    return true;
}

bool ShortenLogFile(KLFileReaderWriter& file, uint64_t currentSize) {
    const Block buffer(static_cast<uint8_t*>(AllocateMemory(KLFileReader::blockSize())), &std::free);
    if (!buffer || currentSize < kSmallestCutSize) {
        return false;
    }
    uint64_t cut = 0;
    if (!FindCutPoint(file, buffer.get(), currentSize / 2, currentSize, &cut) ||
        !MoveTailToFront(file, buffer.get(), cut, currentSize)) {
        return false;
    }
    // Must come last, once the tail is in front. Of 10000 bytes cut at 5011, 4989 stay.
    return file.truncateToLength(currentSize - cut);
}
