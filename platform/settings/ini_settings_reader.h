#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <QVariantMap>

// Our reader of the INI text that Qt's IniFormat writes, so that no byte of
// a settings file ever reaches Qt's own reader. It promises that reading
// costs memory in proportion to the text: at its peak the memory it holds
// (the text itself aside) stays below kMaxCostPerByte times the text's size
// plus kFixedCost bytes. So a structured value ("@Variant(") is decoded only
// once a walk has found every count and length it declares in the bytes that
// follow (settings_value_check.h), a list is built once at its length, a key
// (its section, "/" and its name) is at most kMaxKeyLength characters, and the
// distinct keys kept hold at most kMaxKeyCharacters characters together (a
// section's name repeats in each of its keys, so they could hold far more than
// the text). No real setting comes near these. A key met again is one key
// holding the value Qt's lookups find: the last entry of the section that
// names the most of the key ("[a]" then "b=" over "a\b=" at the top level).
// An entry spelled otherwise than lookups spell it ("[s]" then "\k", a
// doubled, leading or trailing slash) is kept as Qt keeps it, under its key
// as spelled ("s//k"), which no lookup finds and a rewrite writes back as it
// stands. An entry that fails is refused; a value of its key kept before it
// stays, and the entries after it are read. Entries past the keys' allowance
// are left out and counted apart from the refused ones.
//
// What it reads, as Qt reads it: "[section]" headers ("[General]" for the
// top level, "[%General]" for a group of that name), %XX and %UXXXX escapes
// and "\" for "/" in names, C escapes, quotes and ";" comments in values,
// comma-separated lists, and the forms @ByteArray(), @String(), @Invalid(),
// @Variant(), @Rect(), @Size(), @Point() and "@@" for a text that starts
// with "@". A "@Variant(" that holds any kind this program does not store (a
// font, an address, a colour in a map: what other programs may store in a
// shared domain) and a "@DateTime(" are kept as their text, a
// ForeignSettingsValue, when their stream holds what Qt's reader needs; only
// a stream Qt could not read is refused.
namespace ini_settings {

inline constexpr qsizetype kMaxKeyLength = 1024;
inline constexpr qsizetype kMaxKeyCharacters = 1024 * 1024;
inline constexpr size_t kMaxCostPerByte = 64;
// The keys' characters at two bytes each, and room for the reader's own needs.
inline constexpr size_t kFixedCost = 2 * size_t(kMaxKeyCharacters) + 2 * 1024 * 1024;

struct IniReading {
    // Keys as lookups name them: groups joined by single slashes, none
    // leading or trailing, so every such key read can be looked up again;
    // and the keys of entries spelled otherwise, as Qt spells them, which no
    // lookup finds (IsLookupKey says NO).
    QVariantMap values;
    // The entries refused: damaged structured values, entries with no name
    // at all or with too long a name. The first few are named, in the order
    // met, each cut to a length a log line can show.
    QStringList refused;
    qsizetype refusedCount = 0;
    // The entries left out once the keys kept held kMaxKeyCharacters
    // characters; the first few are named, as the refused ones are.
    QStringList leftOut;
    qsizetype leftOutCount = 0;
};

IniReading ReadIniText(QByteArrayView text);

// YES for a key spelled as lookups spell it: not empty, no slash leading,
// trailing or doubled.
bool IsLookupKey(QStringView key);

// The refused entries as a log names them: the first few, and how many more.
QString RefusedNames(const IniReading& reading);
// What the log says of the entries of the file at the path left out past the
// keys' allowance (written in the locale's digit groups, as the program
// writes every count): the first few, and how many more.
QString LeftOutMessage(const QString& path, const IniReading& reading);

}  // namespace ini_settings
