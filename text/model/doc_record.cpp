/*
 * Builds a document record in a fixed order of steps and takes it apart again. NewLumovexDoc
 * clears the memory, sets the kind and runs BuildDocument, which makes the arrays, the first text
 * chunk, the opening chapter, the Normal style and the default properties, with later steps using
 * indexes and arrays left by earlier ones. The steps report failure as false, and a failed build
 * goes straight to DestroyDocument. That works on a half-built record because the memory starts
 * zeroed, so what was not reached is still null.
 */
#include "text/model/doc_record.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "foundation/logging/log_entry.h"
#include "shell/images/kl_image.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/styles.h"

#include <QString>

#include <cstdlib>
#include <cstring>

DocRecord* g_prefDoc = nullptr;
LumovexConfig g_lumovexConfig = {};

namespace {

// The units AddInitialText writes: one chapter mark, seven pairs of kParaMark and a line feed, and
// the final mark, 1 + 14 + 1 = 16. MakeCpArray starts its arrays at this length, so a change here
// must match that text.
constexpr int32_t kInitialMaxCp = 16;
constexpr uint32_t kFirstChunkUnits = 4096;

// Moves ownership from the unique_ptr to a raw field of the record. The false for a null result
// stops the && chain in MakeArrays, and DestroyDocument frees the fields filled so far.
template <class T>
bool Take(std::unique_ptr<T> made, T** field) {
    *field = made.release();
    return *field != nullptr;
}

bool MakeCpArray(KLArrayCP** field, uint64_t payload, uint64_t initial,
                 uint64_t options = KLArrayCP::kShiftEntriesAtEditPoint) {
    return Take(KLArrayCP::create(payload, initial, kInitialMaxCp, options), field);
}

bool MakeArrays(DocRecord* doc) {
    return Take(KLArray::create(8, 4), &doc->chunks) && Take(KLArray::create(4, 20), &doc->styleList) &&
           Take(KLArray::create(sizeof(PictureEntry), 1), &doc->pictures) &&
           Take(KLArray::create(sizeof(PropsRecord), 100), &doc->props) &&
           MakeCpArray(&doc->charRuns, 4, 20) && MakeCpArray(&doc->paraRuns, 4, 20) &&
           MakeCpArray(&doc->bookmarkCps, 0, 1) && MakeCpArray(&doc->chapterCps, 0, 1) &&
           MakeCpArray(&doc->knots, sizeof(KnotEntry), 10) && MakeCpArray(&doc->textPieces, 8, 50) &&
           MakeCpArray(&doc->markRuns1, 2, 20, 0) && MakeCpArray(&doc->foundRanges, 4, 20) &&
           MakeCpArray(&doc->markRuns2, 4, 20) && MakeCpArray(&doc->tableCps, 0, 1) &&
           MakeCpArray(&doc->listCps, 0, 1) && MakeCpArray(&doc->listNumberCache, 4, 20) &&
           Take(KLArrayString::create(sizeof(StyleRecord), 20), &doc->styles) &&
           Take(KLArrayString::create(4, 1), &doc->bookmarkGuids);
}

KnotRecord* NewEmptyKnotCache() {
    auto* cache = static_cast<KnotRecord*>(AllocateAndClearMemory(sizeof(KnotRecord)));
    if (cache) {
        // Zeros would read as knot entry 0 at cp 0, which is the first chapter's real knot, so an
        // empty cache needs -1 in these fields.
        cache->range.start = kNoCp;
        cache->range.end = kNoCp;
        cache->entryIndex = -1;
    }
    return cache;
}

bool AddFirstChunk(DocRecord* doc) {
    auto* chunk = static_cast<char16_t*>(AllocateMemory(kFirstChunkUnits * sizeof(char16_t)));
    if (!chunk) {
        return false;
    }
    if (doc->chunks->addEntry(&chunk) == kNotFound) {
        std::free(chunk);
        return false;
    }
    if (!doc->textPieces->insertEntry(&chunk, 0, 0)) {
        // The array already lists the chunk. Without emptying it first, FreeChunks would free the
        // same memory again when the failed document is destroyed.
        doc->chunks->deleteAllEntries();
        std::free(chunk);
        return false;
    }
    doc->newestChunkSize = kFirstChunkUnits;
    doc->newestChunkFree = kFirstChunkUnits - kInitialMaxCp;
    doc->totalLength = kInitialMaxCp;
    doc->userLength = kInitialMaxCp - 1;
    return true;
}

uint32_t AppendProps(DocRecord* doc, PropsRecord* record) {
    record->ownIndex = uint32_t(doc->props->count());
    if (doc->props->addEntry(record) == kNotFound) {
        record->ownIndex = kNoIndex;
    }
    return record->ownIndex;
}

bool AddDefaultChapterProps(DocRecord* doc) {
    PropsRecord chapter = DefaultChapterProps();
    doc->normalChapterProps = AppendProps(doc, &chapter);
    return doc->normalChapterProps != kNoIndex;
}

// The empty chapter: a name, six empty header and footer parts, the body's
// empty paragraph and the final paragraph mark.
bool AddInitialText(DocRecord* doc) {
    char16_t* text = nullptr;
    std::memcpy(&text, doc->textPieces->entryAtIndex(0), sizeof text);
    // Units 1, 3 to 13 hold kParaMark and 2, 4 to 14 the line feeds; 14 is the body's empty
    // paragraph and 15 the final mark. The knot entries below sit on the marks: begin at 0,
    // middles at 1 to 11, end at 13.
    text[0] = kBeginMark;
    for (int i = 0; i < 7; ++i) {
        text[1 + 2 * i] = kParaMark;
        text[2 + 2 * i] = u'\n';
    }
    text[15] = u'\n';
    if (doc->knots->count() != 0) {
        return true;
    }
    KnotEntry entry{};
    entry.knotType = kKnotChapter;
    entry.kinkType = kKinkBegin;
    entry.propsIndex = doc->normalChapterProps;
    if (!doc->knots->insertEntry(&entry, 0, 0)) {
        return false;
    }
    entry.propsIndex = kNoIndex;
    entry.kinkType = kKinkMiddle;
    for (int i = 0; i < 6; ++i) {
        if (!doc->knots->insertEntry(&entry, 1 + i, 1 + 2 * i)) {
            return false;
        }
    }
    entry.kinkType = kKinkEnd;
    return doc->knots->insertEntry(&entry, 7, 13) && doc->chapterCps->insertEntry(nullptr, 0, 0);
}

bool AddNormalStyle(DocRecord* doc) {
    StyleRecord style;
    PropsRecord para;
    PropsRecord character;
    GetBuiltinStyleDef(doc, kParaKind, 0, &style, &para, &character);
    // The style refers to its properties by index, so both records must be in the table before the
    // style is stored. The runs at cp 0 then give the whole text these two records.
    style.prop = AppendProps(doc, &para);
    style.charProp = AppendProps(doc, &character);
    if (style.prop == kNoIndex || style.charProp == kNoIndex ||
        doc->styles->addEntry(&style, QStringLiteral("Normal")) == kNotFound || !SetNormalStyleIndexes(doc)) {
        return false;
    }
    return doc->charRuns->insertEntry(&style.charProp, 0, 0) && doc->paraRuns->insertEntry(&style.prop, 0, 0);
}

bool AddDefaultTableProps(DocRecord* doc) {
    PropsRecord table = DefaultTableProps();
    doc->normalTableProps = AppendProps(doc, &table);
    return doc->normalTableProps != kNoIndex;
}

bool BuildDocument(DocRecord* doc) {
    // Order matters: the chapter's begin kink stores normalChapterProps, and its text goes into
    // the first chunk, so both come before AddInitialText.
    if (!MakeArrays(doc) || !(doc->tableKnotCache = NewEmptyKnotCache()) ||
        !(doc->rowKnotCache = NewEmptyKnotCache()) || !AddFirstChunk(doc) || !AddDefaultChapterProps(doc) ||
        !AddInitialText(doc) || !doc->markRuns1->insertEntry(nullptr, 0, 0) || !AddNormalStyle(doc)) {
        return false;
    }
    // Index 0 is a real property record, so a zeroed field would pass for a filled cache.
    doc->lastCharIndex = kNoIndex;
    doc->lastParaIndex = kNoIndex;
    if (!AddDefaultTableProps(doc) || !SetNormalListProps(doc)) {
        return false;
    }
    if (doc->kind == kObjectDoc && !RebuildStyleList(doc)) {
        return false;
    }
    PropsRecord defaults;
    SetDefaultProperties(doc, kDocKind, &defaults);
    doc->docProps = defaults.doc;
    if (doc->kind == kObjectDoc) {
        return true;
    }
    // The pane stays as set-up made it: clearing it would leak its lines
    // cache and zero the zoom that layout divides by.
    PaneRecord* pane = CurrentPane(doc);
    if (!pane || doc->paneCount == 0) {
        return false;
    }
    pane->displayMode = 4;
    pane->selection.cellAnchor = kNoIndex;
    PropsRecord normal;
    SetDefaultProperties(doc, kCharKind, &normal);
    pane->selection.insertionProps = normal.character;
    return true;
}

template <class T>
void Release(T*& field) {
    // Deleting null does nothing, so fields a failed build never reached need no test.
    delete field;
    field = nullptr;
}

void ReleasePictures(DocRecord* doc) {
    if (!doc->pictures) {
        return;
    }
    for (int64_t i = doc->pictures->count() - 1; i >= 0; --i) {
        // The array holds plain bytes and knows nothing of the objects they point to; these go
        // first, while the entries can still be read.
        PictureEntry entry;
        doc->pictures->getEntry(&entry, i);
        delete entry.image;
        delete entry.fileName;
        delete entry.name;
    }
    Release(doc->pictures);
}

void FreeChunks(DocRecord* doc) {
    if (!doc->chunks) {
        return;
    }
    for (int64_t i = doc->chunks->count() - 1; i >= 0; --i) {
        char16_t* chunk = nullptr;
        std::memcpy(&chunk, doc->chunks->entryAtIndex(i), sizeof chunk);
        std::free(chunk);
    }
    Release(doc->chunks);
}

}  // namespace

DocRecord* NewLumovexDoc(int32_t kind) {
    auto* doc = static_cast<DocRecord*>(AllocateAndClearMemory(sizeof(DocRecord)));
    if (!doc) {
        return nullptr;
    }
    doc->scrollHint = 0;
    doc->kind = kind;
    if (!BuildDocument(doc)) {
        DestroyDocument(doc);
        return nullptr;
    }
    return doc;
}

// The record is freed with free() and no destructor runs for its fields, so an owned pointer added
// to DocRecord needs its own line here. viewService and owner belong to others and are left alone.
void DestroyDocument(DocRecord* doc) {
    if (!doc) {
        return;
    }
    FreeChunks(doc);
    Release(doc->styleList);
    Release(doc->props);
    Release(doc->bookmarkCps);
    Release(doc->chapterCps);
    Release(doc->charRuns);
    Release(doc->paraRuns);
    Release(doc->knots);
    Release(doc->textPieces);
    Release(doc->tableCps);
    Release(doc->listCps);
    Release(doc->listNumberCache);
    Release(doc->markRuns1);
    Release(doc->foundRanges);
    Release(doc->markRuns2);
    for (KLArray*& spare : doc->spareArrays) {
        Release(spare);
    }
    Release(doc->bookmarkGuids);
    Release(doc->styles);
    std::free(doc->selectionTracking);
    std::free(doc->tableKnotCache);
    std::free(doc->rowKnotCache);
    FreeAllPanes(doc);
    ReleasePictures(doc);
    std::free(doc);
}
