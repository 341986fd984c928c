/*
 * Checks how KLImage settles its size, loads from files and data, copies itself and picks a
 * representation to draw. An image holds several representations, each with a bitmap, a size in
 * points and a dark flag. The tests give these different pixel sizes or colours, so the reported
 * size or a single drawn pixel tells which one was used. The drawing test also switches the
 * shell's dark mode, which is shared by the whole process.
 */
#include "shell/images/kl_image.h"
#include "shell/look/appearance.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

namespace {

QImage Filled(int width, int height, QColor color,
              QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QImage bitmap(width, height, format);
    bitmap.fill(color);
    return bitmap;
}

// The size in points is passed separately from the bitmap, so a test can give 64 pixels a size of
// 32 points. The representation starts as a light one.
KLImageRep BitmapRep(const QImage& bitmap, QSizeF points) {
    return KLImageRep{bitmap, nullptr, points, false};
}

TEST(KLImage, NarrowestRepresentationGivesTheSize) {
    // The point sizes are all the same, so only the pixel widths 128, 64, 64 and 256 can decide.
    // The heights 10 and 20 tell the two narrowest apart.
    KLImage image(QSizeF(32, 32));
    image.addRepresentation(BitmapRep(Filled(128, 128, Qt::red), QSizeF(32, 32)));
    image.addRepresentation(BitmapRep(Filled(64, 10, Qt::red), QSizeF(32, 32)));
    image.addRepresentation(BitmapRep(Filled(64, 20, Qt::red), QSizeF(32, 32)));
    image.addRepresentation(BitmapRep(Filled(256, 256, Qt::red), QSizeF(32, 32)));
    // Pixels, not points; of two equally narrow ones the first wins.
    EXPECT_EQ(image.sizeFromReps(), QSizeF(64, 10));
    EXPECT_EQ(image.size(), QSizeF(64, 10));
}

TEST(KLImage, SizeFallsBackToThePlatformSizeAndStaysOnceKnown) {
    KLImage image(QSizeF(20, 10));
    EXPECT_EQ(image.sizeFromReps(), QSizeF(0, 0));
    EXPECT_EQ(image.size(), QSizeF(20, 10));
    // The size was fixed by the call to size() above, so neither a new platform size nor a first
    // representation may change it.
    image.setPlatformSize(QSizeF(40, 40));
    image.addRepresentation(BitmapRep(Filled(8, 8, Qt::red), QSizeF(8, 8)));
    EXPECT_EQ(image.size(), QSizeF(20, 10));
}

TEST(KLImage, FileImageReportsItsPixelsEvenAtDoubleDensity) {
    QTemporaryDir dir;
    QImage bitmap = Filled(64, 64, Qt::blue);
    bitmap.setDotsPerMeterX(5669);  // 144 dpi: 32 x 32 points
    bitmap.setDotsPerMeterY(5669);
    const QString path = dir.filePath(QStringLiteral("retina.png"));
    ASSERT_TRUE(bitmap.save(path));
    auto image = KLImage::createWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // The density stored in the file would make this 32 x 32 points, yet without a requested size
    // the pixel count is reported.
    EXPECT_EQ(image->size(), QSizeF(64, 64));
    auto sized = KLImage::createWithContentsOfFile(path, QSizeF(32, 32));
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->size(), QSizeF(32, 32));
}

TEST(KLImage, UnreadableFilesGiveNoImage) {
    QTemporaryDir dir;
    EXPECT_FALSE(KLImage::createWithContentsOfFile(dir.filePath(QStringLiteral("absent.png"))));
    EXPECT_FALSE(KLImage::createWithData(QByteArray("not an image")));
}

TEST(KLImage, RequestedSizeKeepsOrReplacesTheImage) {
    auto make = [] {
        auto image = std::make_unique<KLImage>(QSizeF(10, 10));
        image->addRepresentation(BitmapRep(Filled(10, 10, Qt::red), QSizeF(10, 10)));
        image->addRepresentation(BitmapRep(Filled(20, 20, Qt::red), QSizeF(10, 10)));
        return image;
    };
    auto zero = make();
    const KLImage* zeroAddress = zero.get();
    // The image is handed over and given back. A zero width means no usable request, so the same
    // object returns with its own size, and the address proves that no copy was made.
    zero = KLImage::newImageWithRequestedSize(std::move(zero), QSizeF(0, 20));
    EXPECT_EQ(zero.get(), zeroAddress);
    EXPECT_EQ(zero->size(), QSizeF(10, 10));

    auto same = make();
    const KLImage* sameAddress = same.get();
    same = KLImage::newImageWithRequestedSize(std::move(same), QSizeF(10, 10));
    EXPECT_EQ(same.get(), sameAddress);

    // A different size replaces the two bitmaps of 10 and 20 pixels with a single one redrawn at
    // 30 x 15 pixels.
    auto other = KLImage::newImageWithRequestedSize(make(), QSizeF(30, 15));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->size(), QSizeF(30, 15));
    ASSERT_EQ(other->representations().size(), 1u);
    EXPECT_EQ(other->representations().front().pixelSize(), QSize(30, 15));
}

TEST(KLImage, CopyIsOneBitmapJpegWhenOpaquePngWithAlpha) {
    KLImage opaque;
    opaque.addRepresentation(BitmapRep(Filled(12, 8, Qt::green, QImage::Format_RGB32), QSizeF(12, 8)));
    KLImage transparent;
    transparent.addRepresentation(BitmapRep(Filled(12, 8, QColor(0, 0, 255, 100)), QSizeF(12, 8)));

    // A copy passes through an encoded form: JPEG drops the alpha channel, PNG keeps it. The
    // channel of the copy therefore shows which route was taken.
    auto opaqueCopy = KLImage::createWithImage(opaque);
    auto transparentCopy = KLImage::createWithImage(transparent, QSizeF(6, 4));
    ASSERT_TRUE(opaqueCopy && transparentCopy);
    ASSERT_EQ(opaqueCopy->representations().size(), 1u);
    EXPECT_FALSE(opaqueCopy->representations().front().bitmap.hasAlphaChannel());
    EXPECT_EQ(opaqueCopy->size(), QSizeF(12, 8));
    ASSERT_EQ(transparentCopy->representations().size(), 1u);
    EXPECT_TRUE(transparentCopy->representations().front().bitmap.hasAlphaChannel());
    EXPECT_EQ(transparentCopy->size(), QSizeF(6, 4));
}

TEST(KLImage, BitmapImageTakesMissingDimensionsFromTheBitmap) {
    auto image = KLImage::createWithBitmap(Filled(40, 30, Qt::red), QSizeF(0, 0));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSizeF(40, 30));
}

TEST(KLImage, DrawingChoosesTheRepresentationForTheDeviceAndAppearance) {
    KLImage image(QSizeF(16, 16));
    image.addRepresentation(BitmapRep(Filled(16, 16, Qt::red), QSizeF(16, 16)));
    image.addRepresentation(BitmapRep(Filled(32, 32, Qt::green), QSizeF(16, 16)));
    KLImageRep dark = BitmapRep(Filled(16, 16, Qt::blue), QSizeF(16, 16));
    dark.dark = true;
    image.addRepresentation(dark);

    // At scale 2 the 16-point square covers 32 device pixels, so the 32-pixel bitmap fits; at
    // scale 1 it covers 16. Pixel (4, 4) lies inside the drawn square both times.
    const auto drawnColor = [&](double scale) {
        QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.scale(scale, scale);
        image.drawInRectNormally(painter, QRectF(0, 0, 16, 16));
        painter.end();
        return target.pixelColor(4, 4);
    };
    SetShellDarkMode(false);
    EXPECT_EQ(drawnColor(1), QColor(Qt::red));
    EXPECT_EQ(drawnColor(2), QColor(Qt::green));
    SetShellDarkMode(true);
    EXPECT_EQ(drawnColor(1), QColor(Qt::blue));
    // Dark mode outlives the test, so it is switched back to keep later tests in the light
    // appearance.
    SetShellDarkMode(false);
}

}  // namespace
