/*
 * Shows a find's hit, decides where a find may stop, and clears highlighted hits. SelectFoundText
 * either posts the range for a help document, in the form FoundRangeFromInfo unpacks, or selects
 * it and then posts the flash. InvalidateFindResults works on the document's foundRanges, which
 * SelectFoundText does not touch.
 */
#include "text/view/found_text.h"

#include "foundation/collections/kl_array_cp.h"
#include "platform/base/notification_center.h"
#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/view/selection_core.h"

#include <QVariantList>

#include <cstring>

namespace {

const QString kRangeKey = QStringLiteral("range");

}  // namespace

QVariantMap FoundRangeInfo(int32_t start, int32_t length) {
    return QVariantMap{{kRangeKey, QVariantList{start, length}}};
}

bool FoundRangeFromInfo(const QVariantMap& info, int32_t* start, int32_t* length) {
    const QVariantList range = info.value(kRangeKey).toList();
    // A missing key gives an empty list, so both outputs stay untouched on false.
    if (range.size() != 2) {
        return false;
    }
    *start = range[0].toInt();
    *length = range[1].toInt();
    return true;
}

void SelectFoundText(const DocRange& range) {
    DocRecord* doc = range.doc;
    if (!doc || !doc->viewService) {
        return;
    }
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    if (doc->kind == kHelpDoc) {
        // The range goes out as start and length: 10 to 14 is sent as [10, 4].
        center.post(QString::fromLatin1(kHelpFoundNotification), doc->viewService,
                    FoundRangeInfo(range.start, range.end - range.start));
        return;
    }
    DocRange hit = range;
    DocRange link;
    if (CpIsWithinKnot(doc, hit.start, kKnotLink, &link)) {
        hit = link;
    }
    SelectCpsCore(doc, hit.start, hit.end, true);
    center.post(QString::fromLatin1(kFlashNotification), CurrentPane(doc)->view);
}

bool MaySearchAtCp(DocRecord* doc, int32_t cp) {
    const int32_t mode = CurrentPane(doc)->displayMode;
    if (mode != 2 && CpIsWithinKnot(doc, cp, kKnotNote)) {
        return false;
    }
    // Modes 0 and 3 accept chapter headings; mode 2 accepts notes but still refuses chapters.
    if (mode == 0 || mode == 3) {
        return true;
    }
    return !CpIsWithinKnot(doc, cp, kKnotChapter);
}

void InvalidateFindResults(DocRecord* doc) {
    KLArrayCP* found = doc->foundRanges;
    if (!found || found->count() == 0) {
        return;
    }
    for (int64_t i = found->count() - 1; i >= 0; --i) {
        int32_t length = 0;
        std::memcpy(&length, found->entryAtIndex(i), sizeof length);
        const int32_t cp = found->cpAtIndex(i);
        // A zero length still redraws one cp: a hit at 7 covers 7 to 8.
        const DocRange hit{doc, cp, cp + std::max(length, 1)};
        InvalText(&hit, false);
    }
    found->setCount(0, found->maxCp());
}
