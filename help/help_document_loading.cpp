#include "help/help_document_loading.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/logging/log_entry.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/package_reader.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"
#include "text/view/lx_document.h"

namespace {

constexpr uint32_t kHelpPaperSize = 864;

// Knots of kind 0 mean nothing to the viewer: each goes, and its mark
// becomes a space so that no cp moves.
void BlankKindZeroKnots(DocRecord* doc) {
    KLArrayCP* knots = doc->knots;
    for (int64_t i = knots->count() - 1; i >= 0; --i) {
        KnotEntry entry;
        knots->getEntry(&entry, i);
        if (entry.knotType != kKnotNone) {
            continue;
        }
        const int32_t cp = knots->cpAtIndex(i);
        knots->deleteEntryAtIndex(i);
        // The text chunks belong to the record; the mark is overwritten in place.
        if (char16_t* mark = const_cast<char16_t*>(DocumentTextPtr(doc, cp)); mark && cp < doc->totalLength) {
            *mark = u' ';
        }
    }
}

void SetUpForHelp(DocRecord* doc, void* viewService) {
    if (doc->stateFlags[kStateTypeZeroKnots]) {
        BlankKindZeroKnots(doc);
    }
    doc->kind = kHelpDoc;
    doc->docProps.ignoreMargins = 1;
    doc->paperWidth = kHelpPaperSize;
    doc->paperHeight = kHelpPaperSize;
    doc->docProps.leftMargin = doc->docProps.rightMargin = 0;
    doc->docProps.topMargin = doc->docProps.bottomMargin = 0;
    doc->viewService = viewService;
    doc->stateFlags[kStateHelpLoaded] = 1;
    IdentifyBookmarks(doc);
    RebuildStyleList(doc);
}

}  // namespace

bool ReadHelpDocument(LXDocument& document, const QString& path, void* viewService,
                      std::optional<QString>* reason) {
    std::optional<QString> why;
    // Read into a record of its own: a failed read destroys it, and the
    // document's record stays untouched and empty.
    DocRecord* record = NewLumovexDoc(kObjectDoc);
    const bool ok = record && ReadLumovexDocument(record, path, &why);
    if (reason) {
        *reason = why;
    }
    if (!ok) {
        DestroyDocument(record);
        LogString(QStringLiteral("Can't read help file: %1").arg(why.value_or(QStringLiteral("(null)"))));
        return false;
    }
    SetUpForHelp(record, viewService);
    document.adoptRecord(record);
    document.setLocked(true);
    document.setBlockChanges(true);
    return true;
}
