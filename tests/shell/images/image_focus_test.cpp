/*
 * Draws into images through the painter that LockImageFocus makes current, and checks that
 * UnlockImageFocus turns the drawing into the image's bitmap. The tests cover locks that overlap,
 * fail, belong to another thread or work on a copy. The last one checks the TIFF data made from an
 * image.
 */
#include "shell/images/image_focus.h"
#include "foundation/graphics/current_painter.h"
#include "shell/images/kl_image.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <thread>

namespace {

// Reads the first representation, so the image must already have one; a new image has none until a
// drawing is unlocked.
QColor CentreOf(const KLImage& image) {
    const QImage& bitmap = image.representations().front().bitmap;
    return bitmap.pixelColor(bitmap.width() / 2, bitmap.height() / 2);
}

TEST(ImageFocus, DrawingWhileLockedBecomesTheImage) {
    auto image = KLImage::createWithSize(QSizeF(10, 6));
    ASSERT_TRUE(LockImageFocus(image.get()));
    ASSERT_TRUE(CurrentQuartzContext());
    CurrentQuartzContext()->fillRect(QRectF(0, 0, 10, 6), Qt::red);
    UnlockImageFocus(image.get());
    EXPECT_FALSE(CurrentQuartzContext());
    ASSERT_EQ(image->representations().size(), 1u);
    EXPECT_EQ(image->representations().front().pixelSize(), QSize(10, 6));
    EXPECT_EQ(CentreOf(*image), QColor(Qt::red));
    EXPECT_EQ(image->size(), QSizeF(10, 6));
}

// The locks end in the order they began, not the reverse: unlocking the outer image must leave the
// inner painter current, and unlocking the inner one must not bring the outer back.
TEST(ImageFocus, UnlockEndsOnlyItsOwnImage) {
    auto outer = KLImage::createWithSize(QSizeF(4, 4));
    auto inner = KLImage::createWithSize(QSizeF(4, 4));
    ASSERT_TRUE(LockImageFocus(outer.get()));
    QPainter* outerPainter = CurrentQuartzContext();
    ASSERT_TRUE(LockImageFocus(inner.get()));
    QPainter* innerPainter = CurrentQuartzContext();
    EXPECT_NE(outerPainter, innerPainter);

    // The outer painter is reached through the saved pointer, as the inner one is current, and is
    // used only before its image is unlocked.
    outerPainter->fillRect(QRectF(0, 0, 4, 4), Qt::blue);
    UnlockImageFocus(outer.get());
    EXPECT_EQ(CurrentQuartzContext(), innerPainter);
    EXPECT_EQ(CentreOf(*outer), QColor(Qt::blue));

    innerPainter->fillRect(QRectF(0, 0, 4, 4), Qt::green);
    UnlockImageFocus(inner.get());
    EXPECT_FALSE(CurrentQuartzContext());
    EXPECT_EQ(CentreOf(*inner), QColor(Qt::green));
}

TEST(ImageFocus, UnlockWithoutLockAndFailedLocksChangeNothing) {
    auto image = KLImage::createWithSize(QSizeF(4, 4));
    UnlockImageFocus(image.get());
    EXPECT_TRUE(image->representations().empty());

    // A width of 0 is enough to refuse the lock, even with a height of 3.
    auto empty = KLImage::createWithSize(QSizeF(0, 3));
    EXPECT_FALSE(LockImageFocus(empty.get()));
    EXPECT_FALSE(LockImageFocus(nullptr));
    EXPECT_FALSE(CurrentQuartzContext());
    UnlockImageFocus(empty.get());
    EXPECT_TRUE(empty->representations().empty());
}

TEST(ImageFocus, LocksBelongToTheirThread) {
    auto image = KLImage::createWithSize(QSizeF(4, 4));
    ASSERT_TRUE(LockImageFocus(image.get()));
    // Starts true, so the test passes only if the thread ran and found no painter.
    bool otherThreadSawPainter = true;
    std::thread other([&] {
        otherThreadSawPainter = CurrentQuartzContext() != nullptr;
        UnlockImageFocus(image.get());
    });
    // The flag may be read only after the join, which orders the thread's write before it.
    other.join();
    EXPECT_FALSE(otherThreadSawPainter);
    // The other thread's unlock of the same image has not ended the lock held here.
    EXPECT_TRUE(CurrentQuartzContext());
    UnlockImageFocus(image.get());
    EXPECT_FALSE(CurrentQuartzContext());
}

// The drawing goes to the copy, which is the image to unlock; the original doesn't even gain a
// representation.
TEST(ImageFocus, LockedCopyLeavesTheOriginalAlone) {
    auto image = KLImage::createWithSize(QSizeF(4, 4));
    auto copy = LockImageFocusCopy(image.get());
    ASSERT_TRUE(copy);
    CurrentQuartzContext()->fillRect(QRectF(0, 0, 4, 4), Qt::red);
    UnlockImageFocus(copy.get());
    EXPECT_TRUE(image->representations().empty());
    EXPECT_EQ(CentreOf(*copy), QColor(Qt::red));
}

TEST(ImageFocus, TiffDataDecodesToTheImageSize) {
    // The pixels are left uninitialized, so only the size is compared after decoding.
    auto image = KLImage::createWithBitmap(QImage(7, 5, QImage::Format_RGB32), QSizeF(7, 5));
    const QByteArray tiff = TiffFromImage(image.get());
    // TIFF data opens with its byte order, "II" for little-endian or "MM" for big-endian, and
    // either will do.
    ASSERT_TRUE(tiff.startsWith("II*") || tiff.startsWith("MM"));
    EXPECT_EQ(QImage::fromData(tiff).size(), QSize(7, 5));
    EXPECT_TRUE(TiffFromImage(nullptr).isEmpty());
}

}  // namespace
