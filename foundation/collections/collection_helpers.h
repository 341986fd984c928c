#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>

class KLUserDefaults;

// Lists of strings. Comparisons ignore case.

// Binary search of a list sorted case-insensitively. The index, when given,
// receives the match or the position that keeps the order.
bool isStringInSortedArray(const QStringList& array, const QString& string, int64_t* index = nullptr);
// The first element equal to the string ignoring case; kNotFound for an empty
// list or string.
int64_t indexOfString(const QStringList& array, const QString& string);
bool containsString(const QStringList& array, const QString& string);
// The element read leniently as an integer ("10" is 10); 0 outside the list.
int64_t integerAtIndex(const QStringList& array, int64_t index);
int64_t integerAtIndex(const QVariantList& array, int64_t index);

// Records read from settings, notifications and files; strings and numbers
// convert as stored settings do.
bool boolForKey(const QVariantMap& dictionary, const QString& key);
// YES when the key is absent.
bool defaultYesBoolForKey(const QVariantMap& dictionary, const QString& key);
int64_t integerForKey(const QVariantMap& dictionary, const QString& key);
// Read with 32-bit precision, as the stored tab positions were written.
double floatForKey(const QVariantMap& dictionary, const QString& key);

// Settings that are on until the user turns them off.
bool defaultYesBoolForKey(const KLUserDefaults& defaults, const QString& key);
