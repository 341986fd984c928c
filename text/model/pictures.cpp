/*
 * Loads images, keeps them in the document's picture table, places them in the text as picture
 * knots and draws them. An image read from a file is handed over as a raw pointer; storing it
 * yields the index that an inserted knot then carries, so storing comes before inserting.
 * Inserting and testing both work on the current pane's selection and refuse one made of table
 * cells.
 */
#include "text/model/pictures.h"

#include "foundation/collections/kl_array.h"
#include "foundation/logging/log_entry.h"
#include "foundation/strings/string_helpers.h"
#include "shell/images/image_focus.h"
#include "shell/images/kl_image.h"
#include "shell/images/named_images.h"
#include "text/model/doc_record.h"
#include "text/model/document_changes.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_replacement.h"

#include <QFileInfo>

namespace {

constexpr uint32_t kFullVerticalAlign = 3;  // "vafull"
constexpr uint16_t kPlainZoom = 1000;
constexpr uint16_t kFitZoom = 16383;

}  // namespace

// The entry holds the image and the name as raw pointers, so when the table cannot grow both are
// deleted here, and the caller must not touch the image after kNoIndex.
uint32_t StorePicture(DocRecord* doc, KLImage* image, const std::optional<QString>& name) {
    PictureEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.image = image;
    entry.named = name.has_value() ? 1 : 0;
    entry.name = new QString(name.value_or(guidString()));
    const int64_t index = doc->pictures->addEntry(&entry);
    if (index == kNotFound) {
        delete entry.image;
        delete entry.name;
        return kNoIndex;
    }
    return uint32_t(index);
}

KLImage* CreateImageFromFile(const std::optional<QString>& path, const QString& name) {
    std::unique_ptr<KLImage> image = path ? KLImage::createWithContentsOfFile(*path) : nullptr;
    if (!image) {
        LogString(QStringLiteral("Failed to load image %1 at \"%2\"").arg(name, path.value_or(QString())));
        return nullptr;
    }
    image->setPlatformSize(image->size());
    // Taking and releasing the focus once prepares the bitmap of a file that is not a pdf; the
    // suffix is compared without regard to case. A failed lock still returns the image.
    if (QFileInfo(*path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0 &&
        LockImageFocus(image.get())) {
        UnlockImageFocus(image.get());
    }
    return image.release();
}

void DrawPicture(QPainter& painter, const KLImage* image, const QRectF& rect, double opacity) {
    // Keeps the replacement image alive until drawing ends, as image is then only a bare pointer
    // to it.
    std::shared_ptr<KLImage> missing;
    if (!image) {
        missing = ImageNamed(QStringLiteral("MissingImage"));
        image = missing.get();
    }
    if (!image) {
        return;
    }
    painter.save();
    image->draw(painter, rect, QPainter::CompositionMode_SourceOver, opacity);
    painter.restore();
}

bool InsertPictureWithIndex(DocRecord* doc, uint32_t pictureIndex) {
    KnotValues values{pictureIndex, kFullVerticalAlign, g_lumovexConfig.bytes[1] ? kPlainZoom : kFitZoom, 0};
    CharProps selectionProps;
    // Read before the insertion replaces the selected text that these properties come from.
    FetchCharPropsFromSelection(doc, &selectionProps);
    PaneRecord* pane = CurrentPane(doc);
    if (pane->selection.cellAnchor != kNoIndex) {
        return false;  // a selection of table cells holds no picture
    }
    DocRange range{doc, pane->selection.start, pane->selection.end};
    if (range.end == range.start + 1) {
        KnotRecord selected;
        FetchKnot(doc, range.start, &selected, kKnotPicture);
        if (selected.entryIndex >= 0 && selected.range.start == range.start) {
            // A picture replaced by another keeps its alignment, zoom and opacity.
            values.value2 = selected.entry.value2;
            values.shortValue1 = selected.entry.shortValue1;
            values.shortValue2 = selected.entry.shortValue2;
        }
    }
    if (!InsertKnotCore(&range, kKnotPicture, 0, 0, nullptr, 1, &values, 0)) {
        return false;
    }
    // The new picture takes up one cp, which gets the properties saved above: with the picture at
    // 40, the range is 40 to 41 and the caret goes to 41.
    PropsRecord props = EmptyPropsRecord(kCharKind);
    props.character = selectionProps;
    DocRange mark{doc, range.start, range.start + 1};
    ApplyPropsToRange(&mark, &props);
    NotifySelectionPlaced(doc, range.start + 1, range.start + 1);
    return true;
}

// The selection must span one cp, and the knot found there must itself be a picture; index may be
// null when only the answer matters.
bool IsSelectionPicture(DocRecord* doc, uint32_t* index) {
    PaneRecord* pane = CurrentPane(doc);
    if (!pane) {
        return false;
    }
    const SelectionRecord& s = pane->selection;
    if (s.cellAnchor != kNoIndex || s.end - s.start != 1) {
        return false;
    }
    KnotRecord knot;
    FetchKnot(doc, s.start, &knot);
    if (knot.entryIndex < 0 || knot.entry.knotType != kKnotPicture) {
        return false;
    }
    if (index) {
        *index = knot.entry.value;
    }
    return true;
}
