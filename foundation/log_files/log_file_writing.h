#pragma once

#include <QString>

#include <cstdint>

class KLFileReaderWriter;

// Appends the UTF-8 bytes of `text` at the file's known end, converted and
// written at most 256 bytes at a time (invalid UTF-16 becomes U+FFFD). An
// empty text writes nothing and succeeds; on a failure the pieces written
// before stay and the caller decides what to do with them.
bool AppendStringToLogFile(KLFileReaderWriter& file, const QString& text);

// Cuts a file of `currentSize` bytes to its second half in place: the kept
// part starts after the first line feed at or past the middle when one lies
// within 16,384 bytes of it, else exactly at the middle. Files below 8192
// bytes are not cut (false). Any read or write failure gives false.
bool ShortenLogFile(KLFileReaderWriter& file, uint64_t currentSize);
