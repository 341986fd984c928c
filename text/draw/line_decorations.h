#pragma once

#include <cstddef>

struct FormatLineContext;
struct LineRun;

// The lines and characters a formatted line draws beside its text: the
// underline and strike-through of an underline run, measured from the text
// segment it lies under, and the leader of a tab run. lineX and lineTop are
// the line rectangle's left edge and top; zoom is device pixels per point.

// The underline run at the index of the context's runs; nothing when no
// text segment before it holds it.
void DrawUnderlineRun(const FormatLineContext& context, size_t index, double lineX, double lineTop,
                      double zoom);
// Dots, hyphens or equals signs on a grid that starts at the line's left
// edge, or a rule across the tab.
void DrawTabLeader(const FormatLineContext& context, const LineRun& run, double lineX, double lineTop);
