#include "text/export/clipboard_document.h"

#include "text/layout/panes.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/range_copy.h"

DocRecord* g_clipboardDoc = nullptr;
QMimeData* g_copyPasteboard = nullptr;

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
    DestroyDocument(g_clipboardDoc);
    g_clipboardDoc = doc;
    return true;
}
