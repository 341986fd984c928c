#pragma once

#include <cstdint>

struct RtfWriterState;

// What the body writer is writing.
enum RtfBodyMode : int {
    kBodyTopLevel = 1,
    kBodySectionHead = 3,
    kBodyCell = 4,
};

// The body of the state's range: sections, paragraphs, runs and knots.
// With a destination word (headers and footers) the text goes in a group of
// that destination.
void EmitBodyText(RtfWriterState& state, uint32_t destination, int mode);
// Plain characters of [start, end) with the RTF escapes.
void EmitDocText(RtfWriterState& state, int32_t start, int32_t end);
