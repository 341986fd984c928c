#pragma once

#include <QString>

// Straight quotes made typographic, with the quote characters of the user's
// language (read once per process; “ ” ‘ ’ by default).

// The character to use for `current`: an opening or closing quote of its kind
// for a straight double quote or apostrophe, else `current` itself.
char16_t quoteForCurrentChar(char16_t current, char16_t previous, char16_t next);

// Each straight quote replaced; `preceding` is the character before the
// string. The receiver when nothing changed.
QString stringBySubstitutingQuotes(const QString& string, char16_t preceding);
