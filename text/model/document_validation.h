#pragma once

struct DocRecord;

// Whether a freshly read record holds what every look-up assumes: a text of
// at least two units ending in a paragraph mark, a first chapter knot at 0,
// kinks strictly ascending below the final mark, each on its type's mark,
// knots matched and nested with at most 101 kinks each, rows inside tables,
// runs from 0 ascending below the total length, a paragraph style 0 and no
// cycle in the styles' base chains.
bool IsSoundDocument(DocRecord* doc);
