#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The checks a downloaded file passes before it is kept.

// The length a "Content-Length" header declares: decimal digits only, up to
// the cap. Nothing for any other text ("-5", "1e3", a number over the cap).
std::optional<int64_t> DeclaredLength(const QByteArray& header, int64_t cap);

// The SHA-256 digest (32 bytes) published beside a file, as `sha256sum`
// writes it: 64 hexadecimal digits, optionally followed by white space and the
// file's name ("*" before it for binary mode), which must then be fileName.
// Nothing for any other text.
std::optional<QByteArray> PublishedDigest(const QByteArray& text, const QString& fileName);
