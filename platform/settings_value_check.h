#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

// A structured settings value stands in the INI text as "@Variant(<data
// stream>)", and Qt's data stream trusts every count in it: a few damaged
// bytes would make it reserve gigabytes before it finds the stream too short.
// So a stream is walked first, for the kinds of values user defaults hold,
// and handed to Qt only once every count and length it declares has been
// found in the bytes that follow.
namespace settings_check {

// Whether a variant's data stream (as Qt writes it, version 4.0) holds only
// the kinds of values this program stores, with every count and length
// within the bytes that follow it. Trailing bytes are allowed, as Qt allows
// them.
bool IsSoundVariantStream(const QByteArray& stream);

// The value of a sound stream, as Qt's data stream reads it; nothing for a
// stream that is not sound.
std::optional<QVariant> DecodedVariantStream(const QByteArray& stream);

// Whether a variant's data stream (version 4.0) holds a colour, a date, a
// time or a date and time, kinds other programs store and this one does not,
// with the bytes its kind takes.
bool IsSoundForeignVariantStream(const QByteArray& stream);

// Whether the stream of a "@DateTime(" form (a variant of version 5.6) holds
// a date, a time, the kind of time and what that kind needs after it.
bool IsSoundDateTimeStream(const QByteArray& stream);

}  // namespace settings_check
