#pragma once

#include "text/layout/line_layout.h"
#include "text/model/doc_range.h"
#include "text/model/property_records.h"

#include <QString>

#include <cstdint>

// The working record of one FormatLine call, shared by its helpers (line
// formatting, runs and tabs, knots). Not part of the engine's interface.

struct DocRecord;
struct PropsRecord;

inline constexpr int kRunTextLimit = 256;

struct LineState {
    int32_t cp;
    int32_t runStart;
    int32_t runLimit;
    int32_t nextMarkCp;
    int32_t markLimit;
    uint32_t position;
    float x;
    float trimmedX;
    float rightLimit;
    float ascent;
    float descent;
    bool keepRuns;
    bool showMarks;
    bool drawAllLines;
    bool noWrap;
    bool breakMarksAllowed;
    bool selectionHighlighted;
    int32_t openSegment;
    int32_t lineFirstCp;
    int32_t skipTarget;
    int32_t listLimit;
    uint32_t listType;
    int32_t paraFirstCp;
    DocRange paraRange;
    ParaProps* para;
    CharProps* chars;
    CharProps underlineRecord;
    bool hasUnderlineRecord;
    float leftBorder;
    bool segmentBreak;
    QString listMarker;
    bool hasListMarker;
    char16_t text[kRunTextLimit + 2];
    char16_t lastChar;
    float defaultTabInterval;
    float lastBarPosition;
    uint32_t nextTabIndex;
    int32_t pendingTabRun;
    int32_t pendingTabPosition;
    uint32_t pendingTabWord;
    float pendingTabX;
    int32_t decimalCp;
    bool stop;                // the character loop ends after this character
    PropsRecord* charRecord;  // FormatLine's working character record
};

// Line formatting.
LineRun* CurrentLineSegment(FormatLineContext* c, LineState* s, uint32_t order, int32_t startCp);
// False when the segment did not fit wholly (the line is then full).
bool FinishLineSegment(FormatLineContext* c, LineState* s);
void HandleLineBreak(FormatLineContext* c, LineState* s, uint32_t reason, char16_t character);
void EnsureLineHeightSet(FormatLineContext* c, LineState* s);
void UpdateLineHeight(LineState* s, const LineRun& segment);
LineRun* AddRun(FormatLineContext* c, const LineRun& run);
LineRun MakeRun(uint32_t kind, uint32_t order, int32_t startCp, int32_t endCp, float x, float width);
void RecordKinkInfo(FormatLineContext* c, int32_t cp, int32_t code);
// Whether the line has ended before content that did not fit.
bool LineIsFull(const FormatLineContext* c);

// Runs and tabs.
void StartRun(FormatLineContext* c, LineState* s, PropsRecord* record, bool noAdvance);
// The first boundary of the document's marked ranges at or after cp; the
// total length when there is none.
int32_t NextMarkBoundary(DocRecord* doc, int32_t cp);
// The entry of a boundary at exactly cp and its length; -1 when cp is none.
int64_t MarkBoundaryAt(DocRecord* doc, int32_t cp, uint32_t* length);
void EnforceCase(char16_t* text, int32_t count, int32_t mode, bool atWordStart);
void SkipBarTabs(FormatLineContext* c, LineState* s);
void MoveToTabStop(FormatLineContext* c, LineState* s, bool consume);
void AdjustTab(FormatLineContext* c, LineState* s);

// Knots met in the text; the cp is on a U+0000 or U+0001.
void HandleKink(FormatLineContext* c, LineState* s);
