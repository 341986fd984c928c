#pragma once

#include "text/model/doc_range.h"
#include "text/model/find_state.h"

#include <QString>

#include <cstdint>

struct DocRecord;
struct KnotRecord;
struct PaneRecord;

// Find's scan of a document's visible text, forward and backward, over the
// text pieces in place: one cached character and a pointer into the current
// piece, fetching anew only at a piece's end or after a jump back.

// The working record of one text scan.
struct FindScanRecord {
    DocRange hit;  // start == end: no hit yet
    uint32_t options;
    uint32_t findLength;
    char16_t findText[kMaxFindLength + 1];  // lower-cased when ignoring case
    const bool* stop;                       // a scan ends early once it is set; may be null
    // The reading state: the unit of lastCp and the piece around it.
    const char16_t* next;
    int32_t variablePosition;
    int32_t pieceStart;
    int32_t pieceEnd;
    char16_t lastChar;
    int32_t lastCp;  // kNoCp: nothing read
    // A variable's own text while it is searched: its length, the units.
    char16_t variableText[257];
};

// Stores the document and the options, clears the hit and the stop pointer
// and copies the find text (at most kMaxFindLength units, lower-cased with
// option kFindIgnoreCase).
void SetupTextScan(DocRecord* doc, const QString& findString, uint32_t options, FindScanRecord* record);

// The callback of FetchVisibleText: searches one visible piece; false once a
// hit is found or the stop flag is set.
bool FindInRange(DocRange* piece, PaneRecord* pane, KnotRecord* knot, void* record);

// Searches the range backward from its end, within the current pane's
// range; the last match goes into the record's hit, which stays unchanged
// when there is none.
void FetchVisibleTextBackward(DocRange* range, FindScanRecord* record);

// Whether a text character matches a find character (already lower-cased
// when ignoring case). With the engine's quote option straight and curly
// quotes match.
bool AreCharactersEqual(char16_t findChar, char16_t textChar, uint32_t options);

// The word-limit fetch over a UTF-16 buffer (the context): no marks.
char16_t StringFetcher(int32_t index, const void* buffer, bool* isMark);
