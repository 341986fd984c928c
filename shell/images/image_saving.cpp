/*
 * Encodes an image in one of five formats and hands the bytes back in the record or writes them to
 * a file. SaveImageCore settles the output size, then takes the direct route, where a bitmap with
 * exactly the right pixels is encoded as it is, or the redrawn route, where the image is painted
 * into a new bitmap first. Both routes call SetImageFileInfo before encoding, since EncodeBitmap
 * and Deliver read the writer format, quality and path it settles in the shared record.
 */
#include "shell/images/image_saving.h"

#include "foundation/files/file_helpers.h"
#include "foundation/files/path_strings.h"
#include "foundation/strings/string_helpers.h"
#include "platform/files/replacement_file.h"
#include "shell/images/heif_codec.h"
#include "shell/images/kl_image.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace {

// Fractions are cut off, not rounded: 100.7 by 50.2 gives 100 by 50, and a side below 1 gives 0,
// which QSize::isEmpty reports as empty.
QSize WholePixels(QSizeF size) {
    return QSize(static_cast<int>(size.width()), static_cast<int>(size.height()));
}

// The extension decides first, so a jpg path gives JPEG even for an image with transparency.
// Otherwise an opaque image becomes JPEG, and one with alpha becomes PNG without an extension or
// TIFF with some other one, such as gif.
uint32_t AutomaticFormat(const QString& extension, bool hasAlpha) {
    if (isFuzzyEqualToString(extension, QStringLiteral("png"))) {
        return kImageSavePng;
    }
    if (isFuzzyEqualToString(extension, QStringLiteral("jpg"))) {
        return kImageSaveJpeg;
    }
    if (!hasAlpha) {
        return kImageSaveJpeg;
    }
    return extension.isEmpty() ? kImageSavePng : kImageSaveTiff;
}

// A bitmap of the image that already has exactly the pixels asked for.
QImage BitmapOfSize(const KLImage& image, QSizeF size) {
    const auto& reps = image.representations();
    // Searched from the back, so of two bitmaps with the same pixels the one added last is taken.
    for (auto it = reps.rbegin(); it != reps.rend(); ++it) {
        if (it->isBitmap() && QSizeF(it->pixelSize()) == size) {
            return it->bitmap;
        }
    }
    const QImage drawn = image.rasterized(WholePixels(image.size()));
    // A fractional size such as 10.5 by 10 is drawn at 10 by 10, does not match, and the null
    // result sends SaveImageCore on to SaveRedrawn.
    return QSizeF(drawn.size()) == size ? drawn : QImage();
}

QByteArray EncodeBitmap(const QImage& bitmap, const ImageSaveRecord& record) {
    if (record.format == kImageSaveHeic) {
        return EncodeHeic(bitmap, record.quality);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, record.writerFormat);
    if (record.format == kImageSaveJpeg) {
        // The record's 0 to 1 becomes the writer's 0 to 100, so 0.85 is passed as 85.
        writer.setQuality(static_cast<int>(std::lround(record.quality * 100)));
    } else if (record.format >= kImageSaveTiff && record.quality >= 1.0) {
        writer.setCompression(1);  // LZW
    }
    return writer.write(bitmap) ? bytes : QByteArray();
}

// One page of the media box's size with the bitmap drawn over it; false when
// no PDF painter can be made.
bool EncodePdf(const QImage& bitmap, const QRectF& mediaBox, QByteArray* bytes) {
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots an inch one painter unit is one point, so the media box serves both as page size
    // and as drawing coordinates.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(mediaBox.size(), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    painter.setClipRect(mediaBox);
    painter.drawImage(mediaBox, bitmap);
    return painter.end();
}

// Through the one way files are replaced: whole or not at all, and a file
// replaced keeps its owner, group and mode.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    ReplaceOptions options;
    options.newFilePermissions = PermissionsUnderUmask(0666);
    KLError error;
    return ReplaceFileBytes(path, bytes, &error, options);
}

// Hands the bytes to the record: into memory, or into its file.
bool Deliver(ImageSaveRecord* record, const QByteArray& bytes, bool keepBytesWithFile) {
    if (record->path.isEmpty()) {
        record->data = bytes;
        return true;
    }
    if (keepBytesWithFile) {
        // Set before the write, so a direct save leaves its bytes in the record even when the file
        // cannot be written.
        record->data = bytes;
    }
    if (!WriteFileAtomically(record->path, bytes)) {
        record->writeFailed = true;
        return false;
    }
    return QFileInfo::exists(record->path);
}

bool SaveDirectBitmap(const QImage& bitmap, ImageSaveRecord* record) {
    SetImageFileInfo(record);
    const QByteArray bytes = EncodeBitmap(bitmap, *record);
    if (bytes.isEmpty()) {
        return false;
    }
    return Deliver(record, bytes, true);
}

bool SaveRedrawn(const KLImage& image, ImageSaveRecord* record, const QString& originalExtension) {
    if (WholePixels(image.size()).isEmpty()) {
        return false;
    }
    const QImage bitmap = image.rasterized(WholePixels(record->mediaBox.size()));
    if (bitmap.isNull()) {
        return false;
    }
    if (record->format == kImageSaveAutomatic) {
        // Must be settled before SetImageFileInfo, whose default branch would turn the automatic
        // code into TIFF.
        record->format = AutomaticFormat(originalExtension, image.hasAlpha());
    }
    SetImageFileInfo(record);
    QByteArray bytes;
    if (record->format == kImageSavePdf) {
        if (!EncodePdf(bitmap, record->mediaBox, &bytes)) {
            record->writeFailed = true;
            return false;
        }
    } else {
        bytes = EncodeBitmap(bitmap, *record);
        if (bytes.isEmpty()) {
            return false;
        }
    }
    return Deliver(record, bytes, false);
}

}  // namespace

void SetImageFileInfo(ImageSaveRecord* record) {
    record->quality = std::clamp(record->quality, 0.0, 1.0);
    switch (record->format) {
        case kImageSaveHeic:
            record->extension = QStringLiteral("heic");
            record->writerFormat = "heic";
            break;
        case kImageSaveJpeg:
            record->extension = QStringLiteral("jpg");
            record->writerFormat = "jpeg";
            break;
        case kImageSavePdf:
            record->extension = QStringLiteral("pdf");
            record->writerFormat = "pdf";
            break;
        case kImageSavePng:
            record->extension = QStringLiteral("png");
            record->writerFormat = "png";
            break;
        default:
            record->extension = QStringLiteral("tiff");
            record->writerFormat = "tiff";
            break;
    }
    if (record->path.isEmpty()) {
        return;
    }
    // The extension is put right before a free name is looked for, so UniqueName gets the final
    // one: photo.png saved as JPEG becomes photo.jpg first.
    if (!isFuzzyEqualToString(pathExtension(record->path), record->extension)) {
        record->path = stringByReplacingExtension(record->path, record->extension);
    }
    if (record->uniqueName) {
        UniqueNameRecord unique;
        unique.folderPath = stringByDeletingLastPathComponent(record->path);
        UniqueName(fileNameMinusExtension(record->path), record->extension, &unique);
        record->path = unique.path;
    }
}

bool SaveImageCore(const KLImage* image, ImageSaveRecord* record, QSizeF size) {
    if (!image || !record) {
        return false;
    }
    const QString originalExtension = record->path.isEmpty() ? QString() : pathExtension(record->path);
    // One missing side replaces both: 300 by 0 gives the image's own size, not a width of 300. A
    // default QSizeF, which is -1 by -1, does the same.
    if (size.width() <= 0 || size.height() <= 0) {
        size = image->size();
    }
    record->mediaBox = QRectF(QPointF(0, 0), size);
    // HEIC, PDF and automatic do not count here and go through SaveRedrawn even at the image's own
    // size; codes above 5 count, as they are written as TIFF.
    const bool bitmapFormat = record->format == kImageSaveJpeg || record->format >= kImageSavePng;
    if (bitmapFormat && size == image->size()) {
        const QImage bitmap = BitmapOfSize(*image, size);
        if (!bitmap.isNull()) {
            return SaveDirectBitmap(bitmap, record);
        }
    }
    return SaveRedrawn(*image, record, originalExtension);
}
