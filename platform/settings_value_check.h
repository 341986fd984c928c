#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Damage in a settings file that Qt's own reader would pay for. A structured
// value stands in the INI file as "@Variant(<data stream>)", and Qt trusts
// every count in that stream: a few damaged bytes make it reserve gigabytes
// before it finds the stream too short. These checks walk such a stream
// first, for the kinds of values user defaults hold.
namespace settings_check {

// Whether a variant's data stream (as Qt writes it, version 4.0) holds only
// the kinds of values this program stores, with every count and length
// within the bytes that follow it. Trailing bytes are allowed, as Qt allows
// them.
bool IsSoundVariantStream(const QByteArray& stream);

// The text of an INI file without the entries whose structured values are
// not sound, and without any entry whose name Qt's lookup cannot reach (none
// at all, or one with a leading, trailing or doubled slash); the keys of
// those go to `dropped`. Text without such entries comes back unchanged; otherwise the
// rest comes back as Qt writes it.
QByteArray WithoutDamagedValues(const QByteArray& iniText, QStringList* dropped);

}  // namespace settings_check
