#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

// Qt's own IniFormat, as the measure our settings format is held to. Each
// call works on a file of its own: Qt keeps the files it has read by name,
// and a second reader of one name would be handed the first one's values.
// Never give these a file that is not sound: Qt's reader is what our format
// keeps such files from.
namespace qt_ini {

// What Qt's reader gives for every key it lists.
QVariantMap ReadByQt(const QByteArray& text);
// What Qt's lookups find: each key Qt lists as lookups spell it (groups
// joined by single slashes), where a lookup finds it.
QVariantMap LookedUpByQt(const QByteArray& text);
// The keys Qt lists, those no lookup finds among them.
QStringList ListedByQt(const QByteArray& text);
// The file Qt writes afresh for `values`.
QByteArray WrittenByQt(const QVariantMap& values);

}  // namespace qt_ini
