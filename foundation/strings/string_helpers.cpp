#include "foundation/strings/string_helpers.h"

#include "foundation/strings/char_types.h"
#include "platform/base/platform_types.h"

#include <QUuid>

#include <algorithm>

namespace {

constexpr int64_t kOldNotFound = 0xFFFFFFFF;

bool Usable(const std::optional<QString>& other) {
    return other.has_value() && !other->isEmpty();
}

// [from, end) of the string for a caller's range, clamped.
std::pair<qsizetype, qsizetype> ClampedRange(const QString& string, int64_t from, int64_t to) {
    const int64_t length = string.size();
    const int64_t end = (to == kNotFound || to == kOldNotFound) ? length : std::clamp<int64_t>(to, 0, length);
    const int64_t start = std::max<int64_t>(from, 0);
    return {qsizetype(start), qsizetype(std::max(start, end))};
}

bool IsLowerAt(const QString& string, qsizetype index) {
    return index < string.size() && TypeOfChar(string[index].unicode()) == CharType::LowerCase;
}

bool IsUpperAt(const QString& string, qsizetype index) {
    return TypeOfChar(string[index].unicode()) == CharType::UpperCase;
}

}  // namespace

bool isFuzzyEqualToString(const QString& string, const std::optional<QString>& other) {
    return other.has_value() && isFuzzyEqualToString(QStringView(string), QStringView(*other));
}

bool isFuzzyEqualToString(QStringView string, QStringView other) {
    return string.compare(other, Qt::CaseInsensitive) == 0;
}

bool hasFuzzyPrefix(const QString& string, const std::optional<QString>& prefix) {
    return Usable(prefix) && string.startsWith(*prefix, Qt::CaseInsensitive);
}

bool hasFuzzySuffix(const QString& string, const std::optional<QString>& suffix) {
    return Usable(suffix) && string.endsWith(*suffix, Qt::CaseInsensitive);
}

int64_t indexOfString(const QString& string, const std::optional<QString>& other, int64_t start) {
    if (!Usable(other) || start < 0 || start >= string.size()) {
        return kNotFound;
    }
    const qsizetype found = string.indexOf(*other, qsizetype(start), Qt::CaseInsensitive);
    return found < 0 ? kNotFound : found;
}

int64_t numberOfOccurrencesOfString(const QString& string, const QString& other) {
    if (string.isEmpty() || other.isEmpty()) {
        return 0;
    }
    int64_t count = 0;
    for (qsizetype at = string.indexOf(other); at >= 0; at = string.indexOf(other, at + other.size())) {
        ++count;
    }
    return count;
}

QString substringFrom(const QString& string, int64_t from, int64_t to) {
    const auto [start, end] = ClampedRange(string, from, to);
    return start >= string.size() ? QString() : string.mid(start, end - start);
}

void deleteCharactersFrom(QString& string, int64_t from, int64_t to) {
    if (from >= string.size() || (to != kNotFound && to != kOldNotFound && from > to)) {
        return;
    }
    const auto [start, end] = ClampedRange(string, from, to);
    string.remove(start, end - start);
}

int32_t typeOfChar(const QString& string, int64_t index) {
    if (index < 0 || index >= string.size()) {
        return static_cast<int32_t>(CharType::Other);
    }
    return static_cast<int32_t>(TypeOfChar(string[qsizetype(index)].unicode()));
}

int64_t nextNonSpace(const QString& string, int64_t index, char16_t* character) {
    for (int64_t at = std::max<int64_t>(index, 0); at < string.size(); ++at) {
        const char16_t unit = string[qsizetype(at)].unicode();
        if (!IsSpace(unit)) {
            *character = unit;
            return at;
        }
    }
    *character = u' ';
    return index >= string.size() ? index : string.size();
}

uint32_t validateFirstUnicodeCharacter(const QString& string) {
    return string.size() == 1 ? string[0].unicode() : 0;
}

bool removeCamelCase(QString& string, bool lowerCase, int64_t* firstSpace) {
    bool inserted = false;
    if (string.size() >= 2) {
        bool previousLower = false;  // the first character counts as upper case
        for (qsizetype at = 1; at < string.size(); ++at) {
            const bool upper = IsUpperAt(string, at);
            if (upper && previousLower) {
                if (lowerCase && IsLowerAt(string, at + 1)) {
                    string[at] = QChar(LowerCaseChar(string[at].unicode()));
                }
                string.insert(at, QLatin1Char(' '));
                inserted = true;
                ++at;
            }
            previousLower = IsLowerAt(string, at);
        }
    }
    if (firstSpace) {
        const auto space =
            std::find_if(string.cbegin(), string.cend(), [](QChar c) { return IsSpace(c.unicode()); });
        *firstSpace = space == string.cend() ? 0 : space - string.cbegin();
    }
    return inserted;
}

QString guidString() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString numberString(int32_t number) {
    return QString::number(number);
}

QString longNumberString(int64_t number) {
    return QString::number(static_cast<qlonglong>(number));
}
