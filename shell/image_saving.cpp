/*
 * Encodes a KLImage in the format its ImageSaveRecord asks for and delivers the bytes to memory or
 * to a file. SaveImageCore chooses the route: a bitmap that already has the wanted pixels is
 * encoded directly, otherwise the image is drawn anew at the size of the media box. Both routes
 * call SetImageFileInfo before encoding, since it settles the quality, writer format and path that
 * the later steps read. The record carries results back too: its format, path, data and
 * writeFailed can change during a save.
 */
#include "shell/image_saving.h"

#include "shell/heif_codec.h"
#include "shell/kl_image.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

namespace {

// Fractions are cut off, not rounded: 10.9 x 0.5 becomes 10 x 0, which isEmpty() then reports as
// empty.
QSize WholePixels(QSizeF size) {
    return QSize(static_cast<int>(size.width()), static_cast<int>(size.height()));
}

QString ReplacedExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // The extra 1 removes the dot: "a/b.jpeg" has 8 characters and a suffix of 4, so the first 3,
    // "a/b", stay.
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return stem + QLatin1Char('.') + extension;
}

// A file name in folder that nothing uses yet: the name itself, then
// "name-1" to "name-99", then a GUID.
QString UniquePath(const QString& folder, const QString& name, const QString& extension) {
    const QDir dir(folder);
    const auto candidate = [&](const QString& fileName) {
        return dir.filePath(fileName + QLatin1Char('.') + extension);
    };
    if (!QFileInfo::exists(candidate(name))) {
        return candidate(name);
    }
    for (int i = 1; i <= 99; ++i) {
        const QString numbered = candidate(name + QLatin1Char('-') + QString::number(i));
        if (!QFileInfo::exists(numbered)) {
            return numbered;
        }
    }
    return candidate(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// The extensions "png" and "jpg" decide by themselves, even with alpha. Otherwise an opaque image
// becomes JPEG, and one with alpha becomes PNG without an extension or TIFF with another one, such
// as "gif".
uint32_t AutomaticFormat(const QString& extension, bool hasAlpha) {
    const QString lower = extension.toLower();
    if (lower == QLatin1String("png")) {
        return kImageSavePng;
    }
    if (lower == QLatin1String("jpg")) {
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
    // Searches from the back, so the last of several matching representations wins.
    for (auto it = reps.rbegin(); it != reps.rend(); ++it) {
        if (it->isBitmap() && QSizeF(it->pixelSize()) == size) {
            return it->bitmap;
        }
    }
    // A fractional size cannot match here: 10.5 x 20 is drawn as 10 x 20, the comparison fails,
    // and the null result sends SaveImageCore to the redrawing route.
    const QImage drawn = image.rasterized(WholePixels(image.size()));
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
        writer.setQuality(static_cast<int>(std::lround(record.quality * 100)));
    } else if (record.format >= kImageSaveTiff && record.quality >= 1.0) {
        writer.setCompression(1);  // LZW
    }
    // Bytes left by a failed write are dropped, because callers recognise failure by an empty
    // array.
    return writer.write(bitmap) ? bytes : QByteArray();
}

// One page of the media box's size with the bitmap drawn over it; false when
// no PDF painter can be made.
bool EncodePdf(const QImage& bitmap, const QRectF& mediaBox, QByteArray* bytes) {
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one PDF point, so the media box serves unscaled as
    // page size and drawing rectangle.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(mediaBox.size(), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    painter.setClipRect(mediaBox);
    painter.drawImage(mediaBox, bitmap);
    // The document is completed when the painter ends, so the bytes are usable only after this
    // call.
    return painter.end();
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit(); a failed open or a short write stops before
    // that and leaves an existing file as it was.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Hands the bytes to the record: into memory, or into its file.
bool Deliver(ImageSaveRecord* record, const QByteArray& bytes, bool keepBytesWithFile) {
    if (record->path.isEmpty()) {
        record->data = bytes;
        return true;
    }
    if (keepBytesWithFile) {
        record->data = bytes;
    }
    if (!WriteFileAtomically(record->path, bytes)) {
        // Tells a failed file write apart from a failed bitmap encoding, which returns false
        // without setting this flag.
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
    // Has to be settled before SetImageFileInfo, whose default case would turn the automatic
    // format into TIFF.
    if (record->format == kImageSaveAutomatic) {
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
    // Keeps the encoders' quality * 100 within 0 to 100.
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
    const QFileInfo info(record->path);
    // Ignoring case lets "photo.JPG" keep its spelling for JPEG, while "photo.png" becomes
    // "photo.jpg".
    if (info.suffix().compare(record->extension, Qt::CaseInsensitive) != 0) {
        record->path = ReplacedExtension(record->path, record->extension);
    }
    // Runs after the extension is final, since that is the name that must be free. The result
    // depends on the files present now, so another call after saving would pick a further name.
    if (record->uniqueName) {
        const QFileInfo target(record->path);
        record->path = UniquePath(target.path(), target.completeBaseName(), record->extension);
    }
}

bool SaveImageCore(const KLImage* image, ImageSaveRecord* record, QSizeF size) {
    if (!image || !record) {
        return false;
    }
    const QString originalExtension = record->path.isEmpty() ? QString() : QFileInfo(record->path).suffix();
    // One dimension of zero or less discards both: 200 x 0 means the image's own size, not a
    // proportional height.
    if (size.width() <= 0 || size.height() <= 0) {
        size = image->size();
    }
    record->mediaBox = QRectF(QPointF(0, 0), size);
    // Relies on the numeric order of the format constants: JPEG and everything from kImageSavePng
    // upward count as bitmap formats.
    const bool bitmapFormat = record->format == kImageSaveJpeg || record->format >= kImageSavePng;
    if (bitmapFormat && size == image->size()) {
        const QImage bitmap = BitmapOfSize(*image, size);
        if (!bitmap.isNull()) {
            return SaveDirectBitmap(bitmap, record);
        }
    }
    return SaveRedrawn(*image, record, originalExtension);
}
