#include "text/model/pictures.h"

#include "foundation/kl_array.h"
#include "foundation/log_entry.h"
#include "foundation/string_helpers.h"
#include "shell/images/image_focus.h"
#include "shell/images/kl_image.h"
#include "shell/images/named_images.h"
#include "text/model/doc_record.h"

#include <QFileInfo>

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
    if (QFileInfo(*path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0 &&
        LockImageFocus(image.get())) {
        UnlockImageFocus(image.get());
    }
    return image.release();
}

void DrawPicture(QPainter& painter, const KLImage* image, const QRectF& rect, double opacity) {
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
