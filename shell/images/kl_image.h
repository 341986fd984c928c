#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <memory>
#include <vector>

class QSvgRenderer;

// One representation of an image: a bitmap or a vector drawing, with the
// size it covers in points and the appearance it belongs to.
struct KLImageRep {
    QImage bitmap;                         // null for a vector representation
    std::shared_ptr<QSvgRenderer> vector;  // null for a bitmap representation
    QSizeF size{0, 0};                     // points
    bool dark = false;                     // drawn only in dark appearance

    bool isBitmap() const { return !bitmap.isNull(); }
    // Pixels of a bitmap; (0, 0) for a vector drawing, which has none.
    QSize pixelSize() const { return isBitmap() ? bitmap.size() : QSize(); }
};

// An image made of representations, with the size it reports kept once
// found. Users take the size as points; when it comes from the
// representations it is the pixel count of the narrowest one.
class KLImage {
  public:
    KLImage() = default;
    explicit KLImage(QSizeF platformSize) : platformSize_(platformSize) {}

    static std::unique_ptr<KLImage> createWithContentsOfFile(const QString& path);
    static std::unique_ptr<KLImage> createWithContentsOfFile(const QString& path, QSizeF size);
    static std::unique_ptr<KLImage> createWithData(const QByteArray& data);
    static std::unique_ptr<KLImage> createWithData(const QByteArray& data, QSizeF size);
    // A blank image that reports the given size and has no representation.
    static std::unique_ptr<KLImage> createWithSize(QSizeF size);
    // An image of one bitmap; a zero width or height takes the bitmap's.
    static std::unique_ptr<KLImage> createWithBitmap(const QImage& bitmap, QSizeF size);
    // The clipboard's image; on a high-density screen its size is in points.
    static std::unique_ptr<KLImage> createFromClipboard();
    // A single-bitmap copy: JPEG-encoded when the source is opaque, PNG when
    // it has transparency, at the size given (the source's for a zero size).
    static std::unique_ptr<KLImage> createWithImage(const KLImage& image);
    static std::unique_ptr<KLImage> createWithImage(const KLImage& image, QSizeF size);
    // Consumes image and returns the one to use in its place: itself for a
    // zero size or when its narrowest representation already has the size,
    // else a new image redrawn at that size.
    static std::unique_ptr<KLImage> newImageWithRequestedSize(std::unique_ptr<KLImage> image, QSizeF size);
    // File extensions that images can be read from.
    static QStringList fileExtensions();

    QSizeF size() const;
    QSizeF sizeFromReps() const;
    QSizeF platformSize() const { return platformSize_; }
    void setPlatformSize(QSizeF size) { platformSize_ = size; }

    const std::vector<KLImageRep>& representations() const { return reps_; }
    void addRepresentation(KLImageRep rep) { reps_.push_back(std::move(rep)); }
    void setRepresentations(std::vector<KLImageRep> reps) { reps_ = std::move(reps); }

    // Template images are shapes in their alpha only; drawing code tints them.
    bool isTemplate() const { return template_; }
    void setTemplate(bool isTemplate) { template_ = isTemplate; }
    // YES unless every representation is an opaque bitmap.
    bool hasAlpha() const;

    std::unique_ptr<KLImage> copy() const { return std::make_unique<KLImage>(*this); }

    // Draws the whole image into target, choosing the representation of the
    // current appearance that best fits the target's device pixels.
    void draw(QPainter& painter, const QRectF& target, QPainter::CompositionMode mode, double opacity) const;
    void drawInRectNormally(QPainter& painter, const QRectF& target) const;
    // The image drawn into a new transparent bitmap of that many pixels.
    QImage rasterized(QSize pixels) const;

  private:
    const KLImageRep* repForDrawing(double devicePixelsWide) const;

    mutable QSizeF cachedSize_{0, 0};
    QSizeF platformSize_{0, 0};
    std::vector<KLImageRep> reps_;
    bool template_ = false;
};

// Reads a bitmap or vector representation from encoded bytes (any format
// the image readers know, SVG and HEIC included); nullopt-like empty rep
// (no bitmap, no vector) when the bytes are no image.
KLImageRep ImageRepFromData(const QByteArray& data);
