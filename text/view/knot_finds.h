#pragma once

#include <cstdint>

struct DocRecord;

// Finds of knots: pictures, dividers, links, checkboxes (knots and
// paragraphs that show one), broken references and references to a
// bookmark. Each selects (or announces) its hit and answers whether it found
// one. forward NO searches backward; fromStart searches forward from the
// top. With the wrap option a search that finds nothing before its end goes
// on from the other end up to where it began; a set stop flag ends it.

bool FindPicture(DocRecord* doc, bool forward, bool fromStart, const bool* stop = nullptr);
bool FindDivider(DocRecord* doc, bool forward, bool fromStart, const bool* stop = nullptr);
bool FindLink(DocRecord* doc, bool forward, bool fromStart, const bool* stop = nullptr);
bool FindCheckbox(DocRecord* doc, bool forward, bool fromStart, const bool* stop = nullptr);

// A variable that refers to a bookmark that no longer exists. Makes the
// find state look for broken references; beeps when there is none.
bool FindBrokenLink(DocRecord* doc, bool forward, bool fromStart);

// A variable that refers to bookmark 0, forward only, while the find
// state's knot index is 0.
bool FindBookmarkReference(DocRecord* doc, bool fromStart);
