#pragma once

#include <cstdint>

struct DocRecord;

// Finds of runs by their properties, after the selection or from the top:
// the character record (find type 3) or character style (type 9) of the
// find state's record, or the paragraph record (type 7), whose span is
// widened to whole paragraphs. The span of consecutive matching runs is
// selected without a flash. With the wrap option the find goes on once
// from the pane's start.
bool FindProperties(DocRecord* doc, bool fromStart, const bool* stop = nullptr);
