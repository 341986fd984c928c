/*
 * Saves solid-colour images through SaveImageCore and checks what comes back in the
 * ImageSaveRecord and on disk. A record carries the request in (path, format, quality, uniqueName)
 * and the outcome out (final path and format, clamped quality, bytes, media box, writeFailed), so
 * each case starts from a fresh one. With a path the result goes to a file in the fixture's
 * temporary folder; without one it is read from the record's data. Files are decoded again by Qt,
 * DecodeHeif or KLImage, or searched for a few telling bytes, rather than compared with stored
 * samples.
 */
#include "shell/images/image_saving.h"
#include "shell/images/heif_codec.h"
#include "shell/images/kl_image.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

std::unique_ptr<KLImage> SolidImage(int width, int height, bool alpha) {
    // The pixel format decides whether the image counts as having alpha, which is what automatic
    // format choice looks at. The opaque fill also gives the known colour (30, 120, 200) that the
    // HEIC test looks for after decoding.
    QImage bitmap(width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    bitmap.fill(alpha ? QColor(200, 30, 30, 128) : QColor(30, 120, 200));
    return KLImage::createWithBitmap(bitmap, QSizeF(width, height));
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a comparison with non-empty expected
    // content still fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_TRUE returns from this helper only; the test that called it is marked as failed but
    // carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The value of the compression tag (259) of a little-endian TIFF's first directory.
int TiffCompression(const QByteArray& tiff) {
    // "II" marks little-endian order and the asterisk is 42, the TIFF signature. Big-endian files
    // and other data give -1, which matches neither expected compression.
    if (!tiff.startsWith("II*")) {
        return -1;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(tiff.constData());
    // Bytes 4 to 7 hold the offset of the first directory. It starts with a two-byte entry count,
    // then entries of 12 bytes: tag at 0, type at 2, value count at 4, value at 8. Entry 2
    // therefore begins at directory + 2 + 24.
    const quint32 directory = qFromLittleEndian<quint32>(bytes + 4);
    const quint16 count = qFromLittleEndian<quint16>(bytes + directory);
    for (quint16 i = 0; i < count; ++i) {
        const uchar* entry = bytes + directory + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(entry) == 259) {
            return qFromLittleEndian<quint16>(entry + 8);
        }
    }
    // A directory without the tag means uncompressed, since 1 is the default TIFF gives it.
    return 1;
}

class ImageSaving : public testing::Test {
  protected:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }
    // Made anew for each test and removed with its contents afterwards, so file names can repeat
    // between tests.
    QTemporaryDir dir_;
};

TEST_F(ImageSaving, AutomaticFormatFollowsAlphaAndExtension) {
    // No format is set in the record here. A missing extension, or "bmp", is replaced according to
    // alpha: "pic.bmp" becomes "pic.tiff" with alpha and "pic.jpg" without. A "png" or "jpg"
    // extension wins over alpha, so "j.jpg" stays a JPEG even for a translucent image.
    const struct {
        bool alpha;
        const char* name;
        const char* written;
        uint32_t format;
    } cases[] = {
        {true, "out", "out.png", kImageSavePng},       {false, "out", "out.jpg", kImageSaveJpeg},
        {true, "pic.bmp", "pic.tiff", kImageSaveTiff}, {false, "pic.bmp", "pic.jpg", kImageSaveJpeg},
        {false, "p.png", "p.png", kImageSavePng},      {true, "j.jpg", "j.jpg", kImageSaveJpeg},
    };
    for (const auto& c : cases) {
        auto image = SolidImage(20, 10, c.alpha);
        ImageSaveRecord record;
        record.path = pathOf(QString::fromLatin1(c.name));
        record.quality = 1.0;
        // The source is 20 x 10, so asking for 30 x 15 makes the save redraw the image instead of
        // writing its bitmap as it is.
        ASSERT_TRUE(SaveImageCore(image.get(), &record, QSizeF(30, 15))) << c.name;
        EXPECT_EQ(record.path, pathOf(QString::fromLatin1(c.written)));
        EXPECT_EQ(record.format, c.format) << c.name;
        EXPECT_EQ(QImage(record.path).size(), QSize(30, 15)) << c.name;
    }
}

TEST_F(ImageSaving, ExtensionIsReplacedByTheFormats) {
    // An explicit format rules over the name: "a.jpeg" turns into "a.jpg", while "c.JPG" keeps its
    // capitals because it already matches apart from case. Format 9, which is none of the named
    // ones used here, ends up as TIFF.
    const struct {
        uint32_t format;
        const char* name;
        const char* written;
    } cases[] = {{kImageSaveJpeg, "a.jpeg", "a.jpg"},
                 {kImageSaveTiff, "b.tif", "b.tiff"},
                 {kImageSaveJpeg, "c.JPG", "c.JPG"},
                 {kImageSavePng, "d", "d.png"},
                 {9, "e.png", "e.tiff"}};
    for (const auto& c : cases) {
        auto image = SolidImage(4, 4, false);
        ImageSaveRecord record;
        record.path = pathOf(QString::fromLatin1(c.name));
        record.format = c.format;
        ASSERT_TRUE(SaveImageCore(image.get(), &record, QSizeF()));
        EXPECT_EQ(QFileInfo(record.path).fileName(), QString::fromLatin1(c.written));
    }
}

TEST_F(ImageSaving, UniqueNameAvoidsExistingFilesAndPlainNameReplacesThem) {
    // The content need not be a real PNG; it only has to be recognisable, to show later that the
    // unique save left it alone.
    WriteFile(pathOf(QStringLiteral("a.png")), "old");
    auto image = SolidImage(5, 5, true);
    ImageSaveRecord unique;
    unique.path = pathOf(QStringLiteral("a.png"));
    unique.format = kImageSavePng;
    unique.uniqueName = true;
    ASSERT_TRUE(SaveImageCore(image.get(), &unique, QSizeF()));
    EXPECT_EQ(unique.path, pathOf(QStringLiteral("a-1.png")));
    EXPECT_EQ(ReadFile(pathOf(QStringLiteral("a.png"))), QByteArray("old"));

    // With uniqueName left off, the same path now overwrites "old". Decoding the file to 5 x 5
    // proves that an image took its place.
    ImageSaveRecord replace;
    replace.path = pathOf(QStringLiteral("a.png"));
    replace.format = kImageSavePng;
    ASSERT_TRUE(SaveImageCore(image.get(), &replace, QSizeF()));
    EXPECT_EQ(QImage(pathOf(QStringLiteral("a.png"))).size(), QSize(5, 5));
    // The direct bitmap save also hands back the bytes it wrote.
    EXPECT_EQ(replace.data, ReadFile(replace.path));
}

TEST_F(ImageSaving, FailedEncodingLeavesTheExistingFile) {
    // JPEG keeps its width in 16 bits, so 70000 is past the limit of 65535 and the encoder must
    // refuse. The old bytes have to survive that refusal.
    WriteFile(pathOf(QStringLiteral("wide.jpg")), "keep me");
    // Wider than any JPEG can be.
    auto image = SolidImage(70000, 1, false);
    ImageSaveRecord record;
    record.path = pathOf(QStringLiteral("wide.jpg"));
    record.format = kImageSaveJpeg;
    EXPECT_FALSE(SaveImageCore(image.get(), &record, QSizeF()));
    EXPECT_EQ(ReadFile(pathOf(QStringLiteral("wide.jpg"))), QByteArray("keep me"));
    // Just the original file remains, so a failed save leaves no half-written or temporary file
    // beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ImageSaving, AFolderInTheWayIsNeverRemoved) {
    // mkpath makes "shot.png" itself a folder, with another one inside. The inner folder would be
    // lost if the save cleared its target path by force.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("shot.png/inside")));
    auto image = SolidImage(5, 5, true);
    ImageSaveRecord record;
    record.path = pathOf(QStringLiteral("shot.png"));
    record.format = kImageSavePng;
    EXPECT_FALSE(SaveImageCore(image.get(), &record, QSizeF()));
    EXPECT_TRUE(record.writeFailed);
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("shot.png/inside"))).isDir());
}

TEST_F(ImageSaving, UnwritableTargetsSetWriteFailed) {
    // Nothing creates "missing-folder", so the write cannot succeed. The formats differ in how
    // they are produced, and each has to report the failure through writeFailed as well as the
    // return value.
    for (const uint32_t format : {kImageSavePng, kImageSavePdf, kImageSaveHeic}) {
        auto image = SolidImage(5, 5, false);
        ImageSaveRecord record;
        record.path = pathOf(QStringLiteral("missing-folder/x"));
        record.format = format;
        record.quality = 0.5;
        EXPECT_FALSE(SaveImageCore(image.get(), &record, QSizeF(6, 6))) << format;
        EXPECT_TRUE(record.writeFailed) << format;
    }
}

TEST_F(ImageSaving, MemoryOutputKeepsThePathEmpty) {
    auto image = SolidImage(9, 7, false);
    ImageSaveRecord record;
    record.format = kImageSavePng;
    // A size with one zero side counts as no request: 100 x 0 leaves the image at its own 9 x 7,
    // in the pixels and in the media box alike.
    ASSERT_TRUE(SaveImageCore(image.get(), &record, QSizeF(100, 0)));
    EXPECT_TRUE(record.path.isEmpty());
    EXPECT_EQ(QImage::fromData(record.data).size(), QSize(9, 7));
    EXPECT_EQ(record.mediaBox, QRectF(0, 0, 9, 7));
    EXPECT_FALSE(SaveImageCore(nullptr, &record, QSizeF()));
}

TEST_F(ImageSaving, QualityIsClampedForLossyFormats) {
    // Quality is held to the range 0 to 1 and the clamped value is written back to the record: -5
    // becomes 0, 7 becomes 1 and 0.4 stays. The save itself must still succeed.
    const struct {
        uint32_t format;
        double quality;
        double stored;
    } cases[] = {{kImageSaveJpeg, -1, 0}, {kImageSaveJpeg, 3, 1}, {kImageSaveHeic, 0, 0},
                 {kImageSaveHeic, -5, 0}, {kImageSaveHeic, 7, 1}, {kImageSaveHeic, 0.4, 0.4}};
    for (const auto& c : cases) {
        auto image = SolidImage(16, 16, false);
        ImageSaveRecord record;
        record.format = c.format;
        record.quality = c.quality;
        ASSERT_TRUE(SaveImageCore(image.get(), &record, QSizeF(24, 20))) << c.format << " " << c.quality;
        EXPECT_DOUBLE_EQ(record.quality, c.stored);
    }
}

TEST_F(ImageSaving, HeicDecodesBackAtTheRequestedSize) {
    auto image = SolidImage(16, 16, false);
    ImageSaveRecord record;
    record.path = pathOf(QStringLiteral("photo.png"));
    record.format = kImageSaveHeic;
    record.quality = 0.8;
    ASSERT_TRUE(SaveImageCore(image.get(), &record, QSizeF(40, 30)));
    EXPECT_EQ(record.path, pathOf(QStringLiteral("photo.heic")));
    const QImage decoded = DecodeHeif(ReadFile(record.path));
    EXPECT_EQ(decoded.size(), QSize(40, 30));
    // The middle pixel is far from the edges, where scaling and compression disturb colours most.
    // The tolerance of 12 allows for lossy coding of the original blue 200 and red 30.
    const QColor centre = decoded.pixelColor(20, 15);
    EXPECT_NEAR(centre.blue(), 200, 12);
    EXPECT_NEAR(centre.red(), 30, 12);
    auto reread = KLImage::createWithContentsOfFile(record.path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->size(), QSizeF(40, 30));
}

TEST_F(ImageSaving, PdfIsOnePageOfTheRequestedSize) {
    auto image = SolidImage(10, 10, false);
    ImageSaveRecord record;
    record.format = kImageSavePdf;
    ASSERT_TRUE(SaveImageCore(image.get(), &record, QSizeF(120, 80)));
    // Latin-1 turns each byte into one character, so binary streams inside the PDF cannot upset
    // the text search.
    const QString pdf = QString::fromLatin1(record.data);
    ASSERT_TRUE(pdf.startsWith(QStringLiteral("%PDF")));
    // The word boundary keeps "/Type /Pages", the page tree node, from being counted as a page.
    EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 1);
    EXPECT_TRUE(
        pdf.contains(QRegularExpression(QStringLiteral("/MediaBox\\s*\\[0 0 120(\\.0*)? 80(\\.0*)?\\]"))))
        << qPrintable(pdf.left(2000));
}

TEST_F(ImageSaving, TiffIsLzwCompressedOnlyAtFullQuality) {
    // Compression 5 is LZW and 1 is none, so quality 1.0 must give 5 and 0.5 must give 1.
    for (const double quality : {1.0, 0.5}) {
        auto image = SolidImage(8, 8, true);
        ImageSaveRecord record;
        record.format = kImageSaveTiff;
        record.quality = quality;
        ASSERT_TRUE(SaveImageCore(image.get(), &record, QSizeF()));
        EXPECT_EQ(TiffCompression(record.data), quality >= 1.0 ? 5 : 1) << quality;
    }
}

TEST_F(ImageSaving, DirectBitmapSaveKeepsThePixels) {
    QImage bitmap(3, 2, QImage::Format_ARGB32);
    // Full, half and zero alpha are mixed because a detour through premultiplied colours could
    // round the translucent values. Index 4 lands at column 1, row 1.
    const QRgb pixels[] = {0xff102030, 0x80405060, 0x00000000, 0xffffffff, 0xff00ff00, 0x7f7f0000};
    for (int i = 0; i < 6; ++i) {
        bitmap.setPixel(i % 3, i / 3, pixels[i]);
    }
    auto image = KLImage::createWithBitmap(bitmap, QSizeF());
    ImageSaveRecord record;
    record.format = kImageSavePng;
    ASSERT_TRUE(SaveImageCore(image.get(), &record, QSizeF()));
    // PNG may decode to another pixel layout; converting to the source's format makes the values
    // comparable one by one.
    const QImage decoded = QImage::fromData(record.data).convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(decoded.pixel(i % 3, i / 3), pixels[i]) << i;
    }
}

}  // namespace
