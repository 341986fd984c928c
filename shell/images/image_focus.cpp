/*
 * Lets callers paint on a KLImage through the current painter. LockImageFocus draws the image into
 * a bitmap and makes a painter on it current; UnlockImageFocus takes that painter away and makes
 * the bitmap the image's content. The open locks live in a per-thread stack, so both calls must
 * come from the same thread.
 */
#include "shell/images/image_focus.h"

#include "foundation/graphics/current_painter.h"
#include "foundation/logging/log_entry.h"
#include "shell/images/kl_image.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <vector>

namespace {

// Kept on the heap so that the painter and bitmap addresses stay valid while the stack grows. The
// image is not owned and must outlive its lock.
struct FocusEntry {
    KLImage* image = nullptr;
    QImage bitmap;
    QPainter painter;
};

std::vector<std::unique_ptr<FocusEntry>>& FocusStack() {
    thread_local std::vector<std::unique_ptr<FocusEntry>> stack;
    return stack;
}

QImage DrawnImage(const KLImage* image) {
    QImage bitmap = GraphicsContextForImage(image);
    if (bitmap.isNull()) {
        return bitmap;
    }
    QPainter painter(&bitmap);
    image->drawInRectNormally(painter, QRectF(QPointF(0, 0), QSizeF(bitmap.size())));
    return bitmap;
}

}  // namespace

QImage GraphicsContextForImage(const KLImage* image) {
    if (!image) {
        return {};
    }
    const QSizeF size = image->size();
    const QSize pixels(static_cast<int>(size.width()), static_cast<int>(size.height()));
    if (pixels.isEmpty()) {
        return {};
    }
    QImage bitmap(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!bitmap.isNull()) {
        bitmap.fill(Qt::transparent);
    }
    return bitmap;
}

bool LockImageFocus(KLImage* image) {
    auto entry = std::make_unique<FocusEntry>();
    entry->bitmap = DrawnImage(image);
    if (entry->bitmap.isNull()) {
        return false;
    }
    entry->image = image;
    if (!entry->painter.begin(&entry->bitmap)) {
        LogString(QStringLiteral("Image lock failed"));
        return false;
    }
    PushCurrentPainter(&entry->painter);
    // Reached only when everything has succeeded, so a failed lock leaves nothing to undo.
    FocusStack().push_back(std::move(entry));
    return true;
}

void UnlockImageFocus(KLImage* image) {
    auto& stack = FocusStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if ((*it)->image != image) {
            continue;
        }
        FocusEntry& entry = **it;
        PopCurrentPainter(&entry.painter);
        // Painting must be finished before the bitmap is handed to the image.
        entry.painter.end();
        image->setRepresentations({KLImageRep{entry.bitmap, nullptr, image->size(), false}});
        // A reverse iterator's base() lies one element further on, so the step with next() makes
        // erase hit this very entry; the entry reference is invalid afterwards.
        stack.erase(std::next(it).base());
        return;
    }
}

std::unique_ptr<KLImage> LockImageFocusCopy(const KLImage* image) {
    if (!image) {
        return nullptr;
    }
    auto copy = image->copy();
    return LockImageFocus(copy.get()) ? std::move(copy) : nullptr;
}

QByteArray TiffFromImage(const KLImage* image) {
    const QImage bitmap = DrawnImage(image);
    if (bitmap.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(bitmap)) {
        LogString(QStringLiteral("TIFFRepresentation failed"));
        return {};
    }
    return bytes;
}
