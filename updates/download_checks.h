#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The checks a downloaded file passes before it is kept.

// The length a "Content-Length" header declares: decimal digits only; nothing
// for any other text ("-5", "1e3", "5, 5"). A number too long to hold is the
// largest length, over any cap.
std::optional<int64_t> DeclaredLength(const QByteArray& header);

// The SHA-256 digest (32 bytes) published beside a file, as `sha256sum`
// writes it: 64 hexadecimal digits, optionally followed by white space and the
// file's name ("*" before it for binary mode), which must then be fileName.
// Nothing for any other text.
std::optional<QByteArray> PublishedDigest(const QByteArray& text, const QString& fileName);
