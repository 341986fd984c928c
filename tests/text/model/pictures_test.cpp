/*
 * Exercises storing pictures in a document, reading an image from disk and painting it onto a
 * white canvas. The painting tests look at single pixels, both inside and outside the target
 * rectangle, so a picture that spills over its frame fails as surely as one that is missing.
 */
#include "text/model/pictures.h"
#include "foundation/collections/kl_array.h"
#include "shell/images/kl_image.h"
#include "tests/text/support/mini_document.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace text_testing;

TEST(Pictures, StoredPicturesGetAGuidWhenUnnamed) {
    DocPtr doc(NewLumovexDoc(kObjectDoc));
    const uint32_t first = StorePicture(doc.get(), nullptr, std::nullopt);
    const uint32_t second = StorePicture(doc.get(), nullptr, QStringLiteral("logo"));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    PictureEntry entry;
    doc->pictures->getEntry(&entry, 0);
    // A picture stored without a name still gets one, the 36 characters of a GUID written without
    // braces, while the named flag stays 0.
    EXPECT_EQ(entry.named, 0);
    EXPECT_EQ(entry.name->size(), 36);
    doc->pictures->getEntry(&entry, 1);
    EXPECT_EQ(entry.named, 1);
    EXPECT_EQ(*entry.name, QStringLiteral("logo"));
}

TEST(Pictures, ImagesAreReadAndDrawn) {
    const QString path = QDir(MiniPath()).filePath(QStringLiteral("Images/dot.png"));
    std::unique_ptr<KLImage> image(CreateImageFromFile(path, QStringLiteral("dot")));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSizeF(4, 4));
    EXPECT_EQ(CreateImageFromFile(QStringLiteral("/nonexistent/x.png"), QStringLiteral("x")), nullptr);
    EXPECT_EQ(CreateImageFromFile(std::nullopt, QStringLiteral("x")), nullptr);

    QImage canvas(20, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        // The block ends the painter before the canvas is read, so all painting has reached the
        // image by then.
        QPainter painter(&canvas);
        DrawPicture(painter, image.get(), QRectF(4, 4, 8, 8), 1.0);
    }
    // The 4 by 4 image is stretched over pixels 4 to 11 in each direction, so (8, 8) shows its
    // colour and (15, 15) stays white.
    EXPECT_EQ(canvas.pixelColor(8, 8), QColor(200, 30, 30));
    EXPECT_EQ(canvas.pixelColor(15, 15), QColor(Qt::white));
}

TEST(Pictures, APictureWithoutItsImageDrawsThePlaceholderInItsPlace) {
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        DrawPicture(painter, nullptr, QRectF(4, 4, 32, 32), 1.0);
    }
    int inked = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 4 && x < 36 && y >= 4 && y < 36;
            const bool white = canvas.pixelColor(x, y) == QColor(Qt::white);
            EXPECT_TRUE(inside || white) << x << "," << y;
            inked += inside && !white;
        }
    }
    EXPECT_GT(inked, 100);
}
