/*
 * Finds the application's images in its compiled-in resources by name. ImageNamed loads an image
 * through LoadNamedImage and AddRep the first time, then gives every caller the same shared object
 * from a cache; LoadBundleImage skips the cache and returns a new image for each call. Both make
 * sure the resources are registered before they look for a file.
 */
#include "shell/images/named_images.h"

#include "shell/images/kl_image.h"

#include <QFile>
#include <QHash>

// Outside any namespace: the resource initialiser is declared where it is used.
static void InitImageResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)done;
}

namespace {

bool AddRep(KLImage& image, const QString& path, bool dark, double scale) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    KLImageRep rep = ImageRepFromData(file.readAll());
    if (!rep.isBitmap() && !rep.vector) {
        return false;
    }
    // A 64 pixel wide @2x file covers 32 points, while its bitmap keeps the 64 pixels.
    rep.size /= scale;
    rep.dark = dark;
    image.addRepresentation(std::move(rep));
    return true;
}

std::shared_ptr<KLImage> LoadNamedImage(const QString& name) {
    InitImageResources();
    auto image = std::make_shared<KLImage>();
    const QString base = QStringLiteral(":/images/") + name;
    for (const bool dark : {false, true}) {
        const QString stem = dark ? base + QStringLiteral("~dark") : base;
        // The PNG pair is tried when no SVG could be read, separately for light and dark, so a
        // light SVG can stand beside dark PNGs.
        if (!AddRep(*image, stem + QStringLiteral(".svg"), dark, 1.0)) {
            AddRep(*image, stem + QStringLiteral(".png"), dark, 1.0);
            AddRep(*image, stem + QStringLiteral("@2x.png"), dark, 2.0);
        }
    }
    if (image->representations().empty()) {
        return nullptr;
    }
    image->setPlatformSize(image->representations().front().size);
    image->setTemplate(name.endsWith(QStringLiteral("Template")));
    return image;
}

}  // namespace

std::shared_ptr<KLImage> ImageNamed(const QString& name) {
    static QHash<QString, std::shared_ptr<KLImage>> cache;
    if (name.isEmpty()) {
        return nullptr;
    }
    const auto found = cache.constFind(name);
    if (found != cache.constEnd()) {
        return found.value();
    }
    auto image = LoadNamedImage(name);
    // A name without an image is not stored, so the next request looks for its files again.
    if (image) {
        cache.insert(name, image);
    }
    return image;
}

std::vector<std::shared_ptr<KLImage>> ImagesFromNames(const QStringList& names) {
    std::vector<std::shared_ptr<KLImage>> images;
    images.reserve(names.size());
    for (const QString& name : names) {
        auto image = ImageNamed(name);
        // Keeps the result as long as names; an entry is null if the placeholder image is missing
        // too.
        images.push_back(image ? image : ImageNamed(QStringLiteral("NSStopProgressTemplate")));
    }
    return images;
}

std::unique_ptr<KLImage> LoadBundleImage(const QString& name, const QString& type) {
    InitImageResources();
    // A slash in either part is refused, so no subfolder can be named.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || type.contains(QLatin1Char('/'))) {
        return nullptr;
    }
    const QString path =
        QStringLiteral(":/images/") + name + (type.isEmpty() ? QString() : QStringLiteral(".") + type);
    if (!QFile::exists(path)) {
        return nullptr;
    }
    std::unique_ptr<KLImage> image = KLImage::createWithContentsOfFile(path);
    if (image) {
        // Asked once, so the image settles its size from its file now.
        (void)image->size();
    }
    return image;
}
