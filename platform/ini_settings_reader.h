#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <QVariantMap>

// Our reader of the INI text that Qt's IniFormat writes, so that no byte of
// a settings file ever reaches Qt's own reader. It promises that reading
// costs memory in proportion to the text and nothing more: a structured
// value ("@Variant(") is decoded only once a walk has found every count and
// length it declares in the bytes that follow (settings_value_check.h);
// an entry that fails is refused and the rest are kept.
//
// What it reads, as Qt reads it: "[section]" headers ("[General]" for the
// top level, "[%General]" for a group of that name), %XX and %UXXXX escapes
// and "\" for "/" in names, C escapes, quotes and ";" comments in values,
// comma-separated lists, and the forms @ByteArray(), @String(), @Invalid(),
// @Variant(), @Rect(), @Size(), @Point() and "@@" for a text that starts
// with "@". Values it does not take: a "@DateTime(" stream (this program
// stores none) and a "@Variant(" of a kind this program does not store.
namespace ini_settings {

struct IniReading {
    // Keys as lookups name them: groups joined by single slashes, none
    // leading or trailing, so every key read can be looked up again.
    QVariantMap values;
    // Keys of the entries refused, in the order met: damaged structured
    // values, and entries with no name at all.
    QStringList refused;
};

IniReading ReadIniText(QByteArrayView text);

}  // namespace ini_settings
