#pragma once

#include <cstdint>

struct DocRecord;
struct PaneRecord;

// The engine's own rules for where words and sentences begin and end, for
// double clicks, word and sentence moves, the whole-word test of find and
// widening a range to whole words. Word limits read characters through a
// fetch callback, so that find can run them over its own buffer; sentence
// limits read the document text.

// The character at cp of the context; a knot mark comes back as the letter a
// with *isMark set.
using WordCharFetcher = char16_t (*)(int32_t cp, const void* context, bool* isMark);

// Reads the document (the context) at cp.
char16_t FetchWordChar(int32_t cp, const void* context, bool* isMark);

// The cp where the word holding cp begins; a negative cp gives cp + 1.
// The neighbours of a joining character (an apostrophe between letters, a
// full stop or comma between digits, a soft hyphen) are looked at only
// inside [low, high).
int32_t StartOfWord(int32_t cp, int32_t low, int32_t high, WordCharFetcher fetch, const void* context);
// The cp where the word starting at or holding cp ends, at most high; cp
// itself when cp >= high. withBlanks takes in the blanks after a word.
int32_t EndOfWord(int32_t cp, int32_t low, int32_t high, WordCharFetcher fetch, bool withBlanks,
                  const void* context);
// EndOfWord over the document within the pane's range.
int32_t WordLimit(DocRecord* doc, PaneRecord* pane, int32_t cp, bool withBlanks);
// StartOfWord over the document within the pane's range.
int32_t WordStart(DocRecord* doc, PaneRecord* pane, int32_t cp);

// The first cp of the sentence holding cp, within [low, high].
int32_t StartOfSentence(int32_t cp, int32_t low, int32_t high, DocRecord* doc);
// StartOfSentence within cp's paragraph.
int32_t SentenceStart(DocRecord* doc, int32_t cp);
// Where the sentence after the one holding cp starts: its end with the
// blanks after it, never past the paragraph's closing line feed.
int32_t SentenceLimit(DocRecord* doc, int32_t cp);
