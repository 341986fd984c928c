#pragma once

#include <QString>

// Titles: the small words that title case leaves in lower case and that sort
// titles drop.

// YES when the string is one of the 48 stop words, ignoring case.
bool isOnStopList(const QString& string);

// Title case: each word (a run of letters and digits) lower-cased with its
// first letter raised, except contraction endings after an apostrophe and
// stop words other than the first word. The receiver when nothing changed.
QString titleCaseString(const QString& string);

// A lower-case sorting key without stop words and punctuation; the receiver
// when no word is kept.
QString sortTitleString(const QString& string);
