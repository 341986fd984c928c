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

// Whether a variant's data stream (version 4.0) holds a value Qt reads that
// is of another kind than IsSoundVariantStream's, or holds one (a font, an
// address, a size in fractions, a colour in a map, a point in a list, and
// the like, as other programs store them), with the bytes each kind takes.
// A kind whose bytes the walk does not follow (an image, a palette), and a
// value nested deeper than any this program stores, is taken as Qt reads it:
// such a stream is kept as its text and never decoded.
bool IsSoundForeignVariantStream(const QByteArray& stream);

// Whether the stream of a "@DateTime(" form (a variant of version 5.6) holds
// a date, a time, the kind of time and what that kind needs after it.
bool IsSoundDateTimeStream(const QByteArray& stream);

}  // namespace settings_check
