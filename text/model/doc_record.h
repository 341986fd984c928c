#pragma once

#include "text/model/doc_range.h"
#include "text/model/knot_records.h"
#include "text/model/pane_record.h"
#include "text/model/property_records.h"

#include <cstddef>
#include <cstdint>

class KLArray;
class KLArrayCP;
class KLArrayString;
class KLImage;
class QString;

// A text-engine document: one plain record of 1024 bytes that owns its text
// store, run arrays, knots, styles, property table, pictures, bookmarks, two
// panes and the document properties. Made by NewLumovexDoc, freed by
// DestroyDocument; every raw pointer in it is owned by the record unless said.

// Document kinds.
enum DocKind : int32_t {
    kClipboardDoc = 0,
    kHelpDoc = 1,
    kPrefDoc = 3,
    kObjectDoc = 4,  // the record of an LXDocument
};

// Indexes into DocRecord::stateFlags of the flags something sets or reads.
enum DocStateFlag : int {
    kStateDrawing = 0,
    kStateRangeCopy = 1,
    kStatePropsCopy = 2,
    kStateReplacing = 3,
    kStatePlainStyleAtoms = 4,  // ApplyMoleculeToProps writes style atoms as plain values
    kStateExpandRange = 5,
    kStateSelectionDrawing = 6,
    kStateTypeZeroKnots = 8,  // the reader met knots of type 0
    kStateTooLong = 10,
    kStateReplaced = 11,
    kStateWholeDocScan = 12,  // GetPaneRange gives the whole text
    kStateHighlight = 13,
    kStateHelpLoaded = 17,
    kStateEmbeddedPictures = 18,
    kStateBypassCaches = 22,  // paragraph and table look-ups bypass their caches
    kStateFlagCount = 23,
};

// A bookmark guid table entry's payload is the bookmark's index.
struct StyleRecord {
    uint32_t bin;       // built-in style id 0-34; 254 a user style
    uint32_t type;      // property kind; 255 a free slot
    uint32_t base;      // 32767 none
    uint32_t next;      // 32767 none
    uint32_t copyMark;  // 32767 at rest
    uint32_t prop;      // property index of the style's own record
    uint32_t charProp;  // a paragraph style's character record; kNoIndex otherwise
};

inline constexpr uint32_t kNoStyle = 32767;
inline constexpr uint32_t kUserStyleBin = 254;
inline constexpr uint32_t kFreeStyleSlot = 255;

// Picture sources.
enum PictureSource : uint32_t { kEmbedPicture = 0, kResourcePicture = 1, kPathPicture = 2 };

struct PictureEntry {
    KLImage* image;  // null when loading failed
    QString* fileName;
    QString* name;  // the file name without extension, or a GUID string
    void* spareSlots[2];
    uint32_t source;
    uint8_t named;  // the caller of StorePicture gave the name
    uint8_t spare[11];
};

struct DocRecord {
    int32_t totalLength;    // including the final paragraph mark
    int32_t userLength;     // totalLength - 1
    KLArrayCP* textPieces;  // cp -> pointer to the unit of that cp in a chunk
    KLArray* chunks;        // every text chunk (char16_t*), newest last
    uint32_t newestChunkSize;
    uint32_t newestChunkFree;
    void* viewService;  // not owned; set while the document is shown in a view
    PaneRecord* paneOverride;
    uint32_t currentPane;
    uint32_t paneCount;
    PaneRecord panes[2];
    uint32_t drawState;
    int32_t scrollHint;
    uint8_t displayFlags[2];
    uint8_t spare0[6];
    KLArrayCP* knots;              // KnotEntry per kink
    KLArrayString* bookmarkGuids;  // guid text, bookmark index
    KLArray* pictures;             // PictureEntry
    KLArray* spareArrays[2];
    uint32_t variableTypesPresent;
    uint8_t spare1[4];
    KLArrayCP* bookmarkCps;
    KLArrayCP* chapterCps;
    KLArrayCP* listCps;
    KLArrayCP* tableCps;
    KLArrayString* styles;  // StyleRecord by style index; 0 is "Normal"
    KLArray* styleList;     // sorted style references
    KLArrayCP* charRuns;    // u32 property index from each cp
    KLArrayCP* paraRuns;
    KLArray* props;  // PropsRecord
    CharProps lastCharProps;
    uint32_t lastCharIndex;
    ParaProps lastParaProps;
    uint32_t lastParaIndex;
    void* spareObject;
    int32_t kind;
    uint8_t dirty;
    uint8_t unusedFlag;
    uint8_t active;
    uint8_t stateFlags[kStateFlagCount];
    uint8_t spare2[2];
    uint64_t owner;  // the LXDocument, not owned
    void* spareObject2;
    int32_t clipKind;
    uint8_t spare3[4];
    KLArrayCP* markRuns1;
    KLArrayCP* foundRanges;
    KLArrayCP* markRuns2;
    KLArrayCP* listNumberCache;
    DocProps docProps;
    uint8_t spare4[4];
    double spare5;
    uint32_t paperWidth;
    uint32_t paperHeight;
    int32_t variableDate;
    uint32_t variableTime;
    uint32_t normalListProps;
    uint32_t normalTableProps;
    uint32_t normalChapterProps;
    uint8_t spare6[4];
    void* selectionTracking;  // freed with free()
    int32_t spare7;
    uint8_t twoFlags[2];
    uint8_t spare8[2];
    KnotRecord* tableKnotCache;
    KnotRecord* rowKnotCache;
};

static_assert(sizeof(StyleRecord) == 28);
static_assert(sizeof(PictureEntry) == 56);
static_assert(offsetof(DocRecord, panes) == 56);
static_assert(offsetof(DocRecord, knots) == 408);
static_assert(offsetof(DocRecord, lastCharProps) == 528);
static_assert(offsetof(DocRecord, kind) == 792);
static_assert(offsetof(DocRecord, docProps) == 880);
static_assert(offsetof(DocRecord, tableKnotCache) == 1008);
static_assert(sizeof(DocRecord) == 1024);

// A new record of the kind, or null when memory runs out.
DocRecord* NewLumovexDoc(int32_t kind);
// Frees the record and everything it owns; null is ignored.
void DestroyDocument(DocRecord* record);

// The preference document made at launch: the source of built-in style
// definitions. Never destroyed.
extern DocRecord* g_prefDoc;

// The engine's 72-byte option block, zero at start.
struct LumovexConfig {
    uint8_t bytes[72];
};
extern LumovexConfig g_lumovexConfig;
