#pragma once

#include <QString>

// The letters that choose a transaction type when typed into the # cell:
// the first letter of each named slot 0 to 10 of g_typeNames, listed once in
// sorted order and followed by "*" when two or more names begin with it,
// joined by single blanks ("a b c d m t v" with no custom names).
QString TypeTriggerText();
