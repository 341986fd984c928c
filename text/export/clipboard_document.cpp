#include "text/export/clipboard_document.h"

#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/range_copy.h"

#include <QCoreApplication>

DocRecord* g_clipboardDoc = nullptr;
QMimeData* g_copyPasteboard = nullptr;

namespace {

// The last copy lives until the application goes, and goes with it while
// the images and fonts its records hold are still valid.
void DestroyClipboardDocument() {
    DestroyDocument(g_clipboardDoc);
    g_clipboardDoc = nullptr;
}

}  // namespace

bool NewGlobalClipDocument(DocRecord* source, DocRange* outRange) {
    DocRecord* doc = nullptr;
    if (source) {
        DocRange nothing{source, 0, 0};
        doc = NewDocWithRangeCopy(&nothing, kClipboardDoc);
    } else {
        doc = NewLumovexDoc(kClipboardDoc);
    }
    if (!doc) {
        return false;
    }
    doc->clipKind = 0;
    if (outRange) {
        *outRange = DocRange{doc, KnotLimitCp(doc, 0), doc->totalLength - 1};
    }
    if (doc->paneCount == 0 && !SetupPane(doc, nullptr)) {
        DestroyDocument(doc);
        return false;
    }
    static const bool destroyedAtQuit = (qAddPostRoutine(DestroyClipboardDocument), true);
    (void)destroyedAtQuit;
    DestroyDocument(g_clipboardDoc);
    g_clipboardDoc = doc;
    return true;
}
