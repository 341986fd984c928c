#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Shared text operations, the receiver first. Comparisons ignore case and
// answer NO for a missing (nullopt) argument.

bool isFuzzyEqualToString(const QString& string, const std::optional<QString>& other);
// The same for two texts that are both there, without making strings of them.
bool isFuzzyEqualToString(QStringView string, QStringView other);
// An empty prefix or suffix is never found, as with the platform's search.
bool hasFuzzyPrefix(const QString& string, const std::optional<QString>& prefix);
bool hasFuzzySuffix(const QString& string, const std::optional<QString>& suffix);
// The first case-insensitive occurrence at or after the index, or kNotFound.
int64_t indexOfString(const QString& string, const std::optional<QString>& other, int64_t start);
// Non-overlapping, case-sensitive occurrences from the start.
int64_t numberOfOccurrencesOfString(const QString& string, const QString& other);

// The characters from `from` up to the smaller of `to` and the length; a `to`
// of kNotFound or 0xFFFFFFFF means the end.
QString substringFrom(const QString& string, int64_t from, int64_t to);
// Deletes the same range in place; nothing when from is past the end or past to.
void deleteCharactersFrom(QString& string, int64_t from, int64_t to);

// The character class (0 other ... 6 control) of the unit at the index.
int32_t typeOfChar(const QString& string, int64_t index);
// The first index at or after `index` that is not white space, with its unit
// stored; the length (or the index when past the end) and a space otherwise.
int64_t nextNonSpace(const QString& string, int64_t index, char16_t* character);
// For a one-unit string, that unit's code; otherwise 0.
uint32_t validateFirstUnicodeCharacter(const QString& string);

// Inserts a space before each upper-case letter that follows a lower-case one
// (from the second character); with lowerCase such a letter becomes lower case
// when a lower-case letter follows it. firstSpace receives the index of the
// first white space of the result (0 for none). YES when a space was inserted.
bool removeCamelCase(QString& string, bool lowerCase, int64_t* firstSpace);

// A new UUID as 36 upper-case characters in groups 8-4-4-4-12.
QString guidString();

// "%d" and "%qd".
QString numberString(int32_t number);
QString longNumberString(int64_t number);
inline QString initWithNumber(int32_t number) {
    return numberString(number);
}
