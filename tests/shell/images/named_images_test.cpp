/*
 * Looks up the shell's built-in images by name and checks their sizes, appearances and template
 * marks. ImageNamed hands out one shared image per name, so equal results mean the same object,
 * whereas LoadBundleImage builds a new image that the caller owns. A name that is not found gives
 * nothing from either, but ImagesFromNames fills the gap so that its result stays in step with the
 * list of names.
 */
#include "shell/images/named_images.h"
#include "shell/images/kl_image.h"

#include <gtest/gtest.h>

namespace {

TEST(NamedImages, ToolbarImagesExistInBothAppearances) {
    for (const char* name : {"FlexSpaceTool", "SpaceTool", "PrintTool", "MoreTool", "HighlightTool",
                             "Reconcile", "Everything", "Transfer"}) {
        const auto image = ImageNamed(QString::fromLatin1(name));
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->size(), QSizeF(32, 32)) << name;
        EXPECT_FALSE(image->isTemplate()) << name;
        const auto& reps = image->representations();
        // Both a dark and a light representation are needed, because drawing picks one by the
        // current appearance.
        EXPECT_TRUE(std::any_of(reps.begin(), reps.end(), [](const KLImageRep& r) { return r.dark; }))
            << name;
        EXPECT_TRUE(std::any_of(reps.begin(), reps.end(), [](const KLImageRep& r) { return !r.dark; }))
            << name;
    }
}

TEST(NamedImages, TemplatesAreMarkedAndDrawSomething) {
    for (const char* name : {"NSGoLeftTemplate", "NSGoRightTemplate", "NSStopProgressTemplate",
                             "NSLockLockedTemplate", "NSLockUnlockedTemplate", "MagnifierTemplate"}) {
        const auto image = ImageNamed(QString::fromLatin1(name));
        ASSERT_TRUE(image) << name;
        EXPECT_TRUE(image->isTemplate()) << name;
        const QImage drawn = image->rasterized(image->size().toSize());
        // Counting pixels with alpha above 128 catches a template that loads but draws blank.
        // Colour is ignored, and the low limit of 4 leaves room for thin shapes.
        int opaque = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                opaque += qAlpha(drawn.pixel(x, y)) > 128;
            }
        }
        EXPECT_GT(opaque, 4) << name;
    }
}

TEST(NamedImages, LoadedOnceAndMissingNamesGiveNothing) {
    EXPECT_EQ(ImageNamed(QStringLiteral("PrintTool")), ImageNamed(QStringLiteral("PrintTool")));
    EXPECT_FALSE(ImageNamed(QStringLiteral("NoSuchTool")));
    EXPECT_FALSE(ImageNamed(QString()));
}

TEST(NamedImages, ListStandsInTheStopImageForMissingNames) {
    const auto images =
        ImagesFromNames({QStringLiteral("MoreTool"), QStringLiteral("Nope"), QStringLiteral("Transfer")});
    // One entry per name, in order, even for "Nope"; a caller can thus match images to names by
    // index.
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0], ImageNamed(QStringLiteral("MoreTool")));
    EXPECT_EQ(images[1], ImageNamed(QStringLiteral("NSStopProgressTemplate")));
    EXPECT_EQ(images[2], ImageNamed(QStringLiteral("Transfer")));
}

TEST(NamedImages, BundleImagesLoadByNameAndTypeFromTheResourceFolderOnly) {
    // "Reconcile~dark" can be asked for as a file of its own. The same name with the type "png" is
    // not found, so the type has to match too, and a name that climbs out of the folder is
    // refused.
    const struct {
        const char* name;
        const char* type;
        bool found;
    } cases[] = {
        {"Reconcile", "svg", true},  {"Reconcile~dark", "svg", true},
        {"Reconcile", "png", false}, {"NoSuchImage", "svg", false},
        {"", "svg", false},          {"../desktop/com.harrowmint.pennyroll", "svg", false},  // no subfolder
    };
    for (const auto& c : cases) {
        const std::unique_ptr<KLImage> image =
            LoadBundleImage(QString::fromUtf8(c.name), QString::fromUtf8(c.type));
        EXPECT_EQ(image != nullptr, c.found) << c.name << "." << c.type;
        if (image) {
            EXPECT_FALSE(image->size().isEmpty()) << c.name;
        }
    }
    // Each call makes a new image, unlike the shared named images.
    EXPECT_NE(LoadBundleImage(QStringLiteral("Reconcile"), QStringLiteral("svg")).get(),
              LoadBundleImage(QStringLiteral("Reconcile"), QStringLiteral("svg")).get());
}

}  // namespace
