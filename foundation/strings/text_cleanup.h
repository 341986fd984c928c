#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// User text tidied: trimmed, runs of blanks made one space, control
// characters dropped, and so are U+FFFE, U+FFFF and unpaired surrogates, which
// no text (and no XML) can hold; line breaks become one "\n" each run (keepLineBreaks)
// or one space each; with stripPunctuation, punctuation is dropped too.
// Format characters (joiners, soft hyphens, bidi marks, tags) are kept, so
// emoji sequences and right-to-left text survive. nullopt when nothing is left.
std::optional<QString> cleanUp(const QString& string, bool keepLineBreaks = false,
                               bool stripPunctuation = false);

// An excerpt around a key found in the text: from the word before the key's
// word to the end of its line, at most maxLength (0 means 100) characters,
// tidied with line breaks made spaces.
QString extract(const QString& string, int64_t keyPosition = 0, int64_t keyLength = 0, int64_t maxLength = 0,
                bool stripPunctuation = false);
