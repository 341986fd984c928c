#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

// Our writer of settings in the INI syntax of Qt's IniFormat, so that Qt's
// reader and ours (ini_settings_reader.h) read the file alike. A file written
// afresh is what Qt would write, byte for byte: the keys of the top level
// under "[General]" first, then each first-level group under its own header
// in name order, keys in name order, a blank line between sections. (Qt
// spells a group "general" of any case "[%General]"; this writer keeps the
// group's case, which Qt reads back.) A key no lookup finds, as the reader
// keeps an entry spelled so by hand ("s//k", "a/"), is written so that it
// reads back as the same key: "[s]" then "\k", "[a]" then "=".
namespace ini_settings {

// The text of `values`. An entry that the reader would refuse (a structured
// value of a kind this program does not store, a key longer than the
// reader's kMaxKeyLength) is left out, its key added to `leftOut`.
QByteArray WriteIniText(const QVariantMap& values, QStringList* leftOut);

}  // namespace ini_settings
