#pragma once

#include "text/layout/line_layout.h"
#include "text/layout/typesetter.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct CharProps;

// Text segments: the text of one or more character runs collected in one
// kind-6 run, typeset once when ended, and the fonts their records name.

// Which cps a stretch of a segment's text stands for: ordinary text one unit
// per cp; a variable's or link's text one piece (cp, cp + 1) however long,
// which makes it unbreakable; marker, prefix and suffix text (-1, -1).
struct SegmentPiece {
    uint32_t offset;
    int32_t firstCp;
    int32_t limitCp;
};

struct LineSegment {
    StyledText text;  // dropped once the segment is ended
    std::unique_ptr<TypesetLine> line;
    std::vector<SegmentPiece> pieces;
};

// Appends text in the record's attributes and records its piece; nothing
// for a null segment or no text. A segment without a cp takes the first cp
// when it is at least 1.
void AddRunToLineSegment(LineRun* segment, const char16_t* text, int32_t count, int32_t firstCp,
                         int32_t limitCp, const CharProps& props);
// Typesets the part of the segment that fits the width and keeps its line
// and metrics; true when all of it fitted. A segment that is the first thing
// on its line, or one forced there, always takes at least one unit or one
// whole piece.
bool EndLineSegment(LineRun* segment, int32_t lineFirstCp, float width, bool forceFirst = false);
void FreeLineSegment(LineRun* segment);
// x of a UTF-16 index in an ended segment.
float PositionOfLineSegmentIndex(const LineRun* segment, int32_t index);

// One character in the record's attributes (tab leaders, marks); none when
// it cannot be typeset.
std::unique_ptr<TypesetLine> CreateLineForSingleCharacter(char16_t character, const CharProps& props);
// The style a record's text is typeset in: font, letter spacing, colour (with
// the dark-text mark in the spare byte), outline.
TextStyle StyleForProperties(const CharProps& props);
// The record's font with bold and italic; an index past the font table gives
// the user font, an unknown family the default font.
EngineFont FontForProperties(const CharProps& props);
// Underline thickness of the record's font without bold; *offset the
// distance of the underline below the baseline.
float FontUnderlineMetrics(const CharProps& props, float* offset);

inline constexpr Kolor kLinkKolor = 0x64D92B27;
