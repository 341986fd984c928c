#pragma once

#include "platform/base/kl_error.h"

#include <QByteArray>
#include <QString>

#include <span>

// Writes the text as UTF-8 without a byte-order mark to the path, replacing
// what is there, in place (callers that need a safe replacement write to a
// temporary path first). NO with the system's error when any step fails; a
// file left half-written is removed.
bool WriteTextFile(const QString& path, const QString& text, KLError* error);
// The same for a text that is UTF-8 already.
bool WriteTextFile(const QString& path, const QByteArray& utf8, KLError* error);
// The same for UTF-8 text in pieces, written one after another.
bool WriteTextFile(const QString& path, std::span<const QByteArray> pieces, KLError* error);
