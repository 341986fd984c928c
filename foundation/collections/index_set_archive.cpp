/*
 * Converts index sets to compact text and back. Writing visits the stored ranges in order; reading
 * is a single forward pass in which ReadIndex advances a shared position, and the first malformed
 * piece abandons the whole set.
 */
#include "foundation/collections/index_set_archive.h"

#include <QStringList>

#include <cstdint>
#include <limits>

namespace {

// Reads the digits at the position; false when there are none or the number
// does not fit a signed 32-bit index.
bool ReadIndex(const QString& text, qsizetype* position, int32_t* index) {
    const qsizetype start = *position;
    int64_t value = 0;
    while (*position < text.size() && text[*position] >= QLatin1Char('0') &&
           text[*position] <= QLatin1Char('9')) {
        value = value * 10 + (text[*position].unicode() - u'0');
        // Testing after each digit keeps value small enough that the next multiplication by ten
        // cannot overflow 64 bits.
        if (value > std::numeric_limits<int32_t>::max()) {
            return false;
        }
        ++*position;
    }
    *index = static_cast<int32_t>(value);
    // An unmoved position means that no digit was read.
    return *position > start;
}

}  // namespace

QString archive(const KLIndexSet& set) {
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(set.ranges().size()));
    for (const KLIndexSet::Range& range : set.ranges()) {
        parts.append(range.first == range.last ? QString::number(range.first)
                                               : QStringLiteral("%1-%2").arg(range.first).arg(range.last));
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<KLIndexSet> initWithArchive(const QString& text) {
    KLIndexSet set;
    qsizetype position = 0;
    while (position < text.size()) {
        int32_t first = 0;
        if (!ReadIndex(text, &position, &first)) {
            return std::nullopt;
        }
        int32_t last = first;
        if (position < text.size() && text[position] == QLatin1Char('-')) {
            ++position;
            if (!ReadIndex(text, &position, &last) || !set.addIndexesInRange(first, last)) {
                return std::nullopt;
            }
        } else {
            set.addIndex(first);
        }
        // The increment consumes the separator. After "1 " the loop simply ends, while in "1  2"
        // the next ReadIndex meets the second space, finds no digit and fails.
        if (position < text.size() && text[position++] != QLatin1Char(' ')) {
            return std::nullopt;
        }
    }
    return set;
}
