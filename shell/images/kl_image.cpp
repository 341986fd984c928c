/*
 * Turns encoded bytes, files, bitmaps or the clipboard into images made of representations, and
 * draws the representation that suits the target. newImageWithRequestedSize redraws an image whose
 * pixels differ from the size asked for. size() keeps the first usable size it finds in
 * cachedSize_, so later changes to the representations or the platform size do not alter what it
 * reports. draw() picks a representation at the moment of drawing, and rasterized() runs the same
 * drawing into a new bitmap.
 */
#include "shell/images/kl_image.h"

#include "shell/images/heif_codec.h"
#include "shell/images/image_saving.h"
#include "shell/look/appearance.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

// Looks at the first 512 bytes alone: after leading white space they must open with the svg tag,
// or with an XML declaration and have the tag further on. Other data goes to the bitmap readers.
bool LooksLikeSvg(const QByteArray& data) {
    const QByteArray head = data.left(512).trimmed();
    return head.startsWith("<svg") || (head.startsWith("<?xml") && head.contains("<svg"));
}

// The length a unit step in x has on the device, so rotation does not change it: a quarter turn at
// scale 2 has m11 0 and m12 2 or -2, which still gives 2.
double DeviceScale(const QPainter& painter) {
    const QTransform transform = painter.deviceTransform();
    const double scale = std::hypot(transform.m11(), transform.m12());
    return scale > 0 ? scale : 1.0;
}

std::unique_ptr<KLImage> ImageWithRep(KLImageRep rep) {
    if (!rep.isBitmap() && !rep.vector) {
        return nullptr;
    }
    auto image = std::make_unique<KLImage>(rep.size);
    image->addRepresentation(std::move(rep));
    // Called for its effect: it settles cachedSize_ from this representation, so adding others
    // later does not change the reported size.
    image->size();
    return image;
}

}  // namespace

KLImageRep ImageRepFromData(const QByteArray& data) {
    KLImageRep rep;
    if (LooksLikeSvg(data)) {
        auto renderer = std::make_shared<QSvgRenderer>(data);
        if (renderer->isValid()) {
            rep.size = renderer->defaultSize();
            rep.vector = std::move(renderer);
        }
        // Data taken for SVG is not offered to the bitmap readers when the renderer rejects it;
        // the caller gets the empty representation.
        return rep;
    }
    QImage bitmap;
    if (!bitmap.loadFromData(data)) {
        bitmap = DecodeHeif(data);
    }
    if (!bitmap.isNull()) {
        rep.size = bitmap.size();
        rep.bitmap = std::move(bitmap);
    }
    return rep;
}

std::unique_ptr<KLImage> KLImage::createWithContentsOfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    return createWithData(file.readAll());
}

std::unique_ptr<KLImage> KLImage::createWithContentsOfFile(const QString& path, QSizeF size) {
    auto image = createWithContentsOfFile(path);
    return image ? newImageWithRequestedSize(std::move(image), size) : nullptr;
}

std::unique_ptr<KLImage> KLImage::createWithData(const QByteArray& data) {
    return ImageWithRep(ImageRepFromData(data));
}

std::unique_ptr<KLImage> KLImage::createWithData(const QByteArray& data, QSizeF size) {
    auto image = createWithData(data);
    return image ? newImageWithRequestedSize(std::move(image), size) : nullptr;
}

std::unique_ptr<KLImage> KLImage::createWithSize(QSizeF size) {
    auto image = std::make_unique<KLImage>(size);
    image->cachedSize_ = size;
    return image;
}

std::unique_ptr<KLImage> KLImage::createWithBitmap(const QImage& bitmap, QSizeF size) {
    if (bitmap.isNull()) {
        return nullptr;
    }
    // Each side is filled in by itself, so a 200 by 100 bitmap asked for at 0 by 50 becomes 200 by
    // 50, with its proportions changed.
    if (size.width() <= 0) {
        size.setWidth(bitmap.width());
    }
    if (size.height() <= 0) {
        size.setHeight(bitmap.height());
    }
    auto image = std::make_unique<KLImage>(size);
    image->addRepresentation(KLImageRep{bitmap, nullptr, size, false});
    return newImageWithRequestedSize(std::move(image), size);
}

std::unique_ptr<KLImage> KLImage::createFromClipboard() {
    const QImage bitmap = QGuiApplication::clipboard()->image();
    if (bitmap.isNull()) {
        return nullptr;
    }
    auto image = std::make_unique<KLImage>(QSizeF(bitmap.size()));
    image->addRepresentation(KLImageRep{bitmap, nullptr, QSizeF(bitmap.size()), false});
    const QSizeF size = image->size();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    if (scale <= 1.0) {
        return image;
    }
    // At scale 2 a 400 by 200 pixel bitmap is redrawn at 200 by 100.
    return newImageWithRequestedSize(std::move(image), size / scale);
}

std::unique_ptr<KLImage> KLImage::createWithImage(const KLImage& image) {
    return createWithImage(image, QSizeF());
}

std::unique_ptr<KLImage> KLImage::createWithImage(const KLImage& image, QSizeF size) {
    // With no path and the automatic format the copy is encoded in memory through SaveRedrawn, so
    // several representations or a vector come back as one bitmap.
    ImageSaveRecord record;
    record.quality = 1.0;
    if (!SaveImageCore(&image, &record, size) || record.data.isEmpty()) {
        return nullptr;
    }
    return createWithData(record.data);
}

std::unique_ptr<KLImage> KLImage::newImageWithRequestedSize(std::unique_ptr<KLImage> image, QSizeF size) {
    if (!image || size.width() <= 0 || size.height() <= 0) {
        return image;
    }
    // Set before the comparison, so the image reports the requested size even when it is handed
    // back because its pixels already match or the redraw fails.
    image->cachedSize_ = size;
    if (image->sizeFromReps() == size) {
        return image;
    }
    auto redrawn = createWithSize(size);
    const QSize pixels(static_cast<int>(size.width()), static_cast<int>(size.height()));
    const QImage bitmap = image->rasterized(pixels);
    if (bitmap.isNull()) {
        return image;
    }
    redrawn->addRepresentation(KLImageRep{bitmap, nullptr, size, false});
    return redrawn;
}

QStringList KLImage::fileExtensions() {
    QStringList extensions;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        extensions << QString::fromLatin1(format).toLower();
    }
    extensions << QStringLiteral("heic") << QStringLiteral("heif");
    extensions.removeDuplicates();
    return extensions;
}

QSizeF KLImage::size() const {
    if (cachedSize_.width() > 0 && cachedSize_.height() > 0) {
        return cachedSize_;
    }
    cachedSize_ = sizeFromReps();
    if (cachedSize_.width() <= 0 || cachedSize_.height() <= 0) {
        cachedSize_ = platformSize_;
    }
    return cachedSize_;
}

QSizeF KLImage::sizeFromReps() const {
    QSizeF narrowest(0, 0);
    bool first = true;
    for (const KLImageRep& rep : reps_) {
        const QSizeF repSize = rep.pixelSize().width() != 0 ? QSizeF(rep.pixelSize()) : rep.size;
        // Width alone decides and height comes along: 100 by 80 beside 200 by 160 gives 100 by 80.
        // On equal widths the first one added stays.
        if (first || repSize.width() < narrowest.width()) {
            narrowest = repSize;
            first = false;
        }
    }
    return narrowest;
}

bool KLImage::hasAlpha() const {
    if (reps_.empty()) {
        // With nothing to draw the image is wholly transparent, so it counts as having alpha.
        return true;
    }
    for (const KLImageRep& rep : reps_) {
        if (!rep.isBitmap() || rep.bitmap.hasAlphaChannel()) {
            return true;
        }
    }
    return false;
}

const KLImageRep* KLImage::repForDrawing(double devicePixelsWide) const {
    // Without a representation for the current appearance the filter is dropped and those of the
    // other one are used, so an image with light files alone still draws in dark mode.
    const bool dark = ShellDarkMode();
    const bool appearanceHasReps =
        std::any_of(reps_.begin(), reps_.end(), [dark](const KLImageRep& rep) { return rep.dark == dark; });
    // The smallest bitmap that covers the device pixels, else the widest one.
    const KLImageRep* smallestCovering = nullptr;
    const KLImageRep* widest = nullptr;
    for (const KLImageRep& rep : reps_) {
        if (appearanceHasReps && rep.dark != dark) {
            continue;
        }
        if (rep.vector) {
            return &rep;
        }
        const int width = rep.pixelSize().width();
        // For 16, 32 and 64 pixels wide, a target of 20 picks 32, and one of 100 finds none wide
        // enough and falls to 64.
        if (width >= devicePixelsWide &&
            (!smallestCovering || width < smallestCovering->pixelSize().width())) {
            smallestCovering = &rep;
        }
        if (!widest || width > widest->pixelSize().width()) {
            widest = &rep;
        }
    }
    return smallestCovering ? smallestCovering : widest;
}

void KLImage::draw(QPainter& painter, const QRectF& target, QPainter::CompositionMode mode,
                   double opacity) const {
    // The width is in the painter's units: 16 units on a painter scaled by 2 ask for 32 pixels.
    const KLImageRep* rep = repForDrawing(target.width() * DeviceScale(painter));
    if (!rep || target.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(mode);
    painter.setOpacity(painter.opacity() * opacity);
    if (rep->vector) {
        rep->vector->render(&painter, target);
    } else {
        painter.drawImage(target, rep->bitmap);
    }
    painter.restore();
}

void KLImage::drawInRectNormally(QPainter& painter, const QRectF& target) const {
    draw(painter, target, QPainter::CompositionMode_SourceOver, 1.0);
}

QImage KLImage::rasterized(QSize pixels) const {
    if (pixels.isEmpty()) {
        return {};
    }
    QImage bitmap(pixels, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        return {};
    }
    // A new QImage holds undefined pixels, and source-over drawing would blend with them.
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    drawInRectNormally(painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.end();
    return bitmap;
}
