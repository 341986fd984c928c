/*
 * Converts between QImage and HEIF bytes through libheif, passing pixels as interleaved 8-bit RGB,
 * or RGBA when there is alpha. Each libheif object goes into a smart pointer once the call
 * creating it has succeeded, so the early returns release what was made so far. Failures are
 * reported only as empty bytes or a null image, without the libheif error.
 */
#include "shell/images/heif_codec.h"

#include <libheif/heif.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The deleters pair each libheif type with its own release function; unique_ptr does not call them
// for a null pointer.
struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextDeleter>;
using EncoderPtr = std::unique_ptr<heif_encoder, EncoderDeleter>;
using HeifImagePtr = std::unique_ptr<heif_image, ImageDeleter>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleDeleter>;

// Receives the encoded file from heif_context_write, with userdata being the QByteArray that
// EncodeHeic passes. It appends, so output arriving in several pieces is joined in order.
heif_error AppendToByteArray(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Copies the pixels into a new interleaved RGB or RGBA heif image.
HeifImagePtr HeifImageFromQImage(const QImage& source) {
    const bool alpha = source.hasAlphaChannel();
    // Format_RGBA8888 holds straight alpha, so a premultiplied source is converted here as well as
    // reordered.
    const QImage pixels = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_image* raw = nullptr;
    const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    if (heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB, chroma, &raw).code !=
        heif_error_Ok) {
        return nullptr;
    }
    HeifImagePtr image(raw);
    if (heif_image_add_plane(raw, heif_channel_interleaved, pixels.width(), pixels.height(), 8).code !=
        heif_error_Ok) {
        return nullptr;
    }
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    const size_t rowBytes = static_cast<size_t>(pixels.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < pixels.height(); ++y) {
        // Rows are copied one by one because the strides may differ: 5 RGB pixels use 15 bytes,
        // but QImage pads the row to 16.
        std::memcpy(plane + static_cast<size_t>(y) * stride, pixels.constScanLine(y), rowBytes);
    }
    return image;
}

}  // namespace

QByteArray EncodeHeic(const QImage& image, double quality) {
    if (image.isNull()) {
        return {};
    }
    ContextPtr context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (!context ||
        heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code !=
            heif_error_Ok) {
        return {};
    }
    EncoderPtr encoder(rawEncoder);
    // Maps 0.8 to 80. The quality is not clamped here; SaveImageCore's path has already limited it
    // to 0 to 1.
    heif_encoder_set_lossy_quality(rawEncoder, static_cast<int>(std::lround(quality * 100)));
    HeifImagePtr heifImage = HeifImageFromQImage(image);
    if (!heifImage ||
        heif_context_encode_image(context.get(), heifImage.get(), rawEncoder, nullptr, nullptr).code !=
            heif_error_Ok) {
        return {};
    }
    QByteArray bytes;
    // The 1 is the version of the heif_writer structure.
    heif_writer writer{1, AppendToByteArray};
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok) {
        return {};
    }
    return bytes;
}

QImage DecodeHeif(const QByteArray& data) {
    if (!LooksLikeHeif(data)) {
        return {};
    }
    ContextPtr context(heif_context_alloc());
    // The context reads straight from the caller's buffer, so data must stay unchanged until the
    // context is freed, which happens when this function returns.
    if (!context || heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                               static_cast<size_t>(data.size()), nullptr)
                            .code != heif_error_Ok) {
        return {};
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return {};
    }
    HandlePtr handle(rawHandle);
    const bool alpha = heif_image_handle_has_alpha_channel(rawHandle) != 0;
    heif_image* rawImage = nullptr;
    const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    if (heif_decode_image(rawHandle, &rawImage, heif_colorspace_RGB, chroma, nullptr).code != heif_error_Ok) {
        return {};
    }
    HeifImagePtr image(rawImage);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(rawImage, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(rawImage, heif_channel_interleaved);
    const int height = heif_image_get_height(rawImage, heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0) {
        return {};
    }
    const QImage view(plane, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // The view only borrows libheif's plane, which is freed with the image on return; the deep
    // copy gives the result its own pixels.
    return view.copy();
}

bool LooksLikeHeif(const QByteArray& data) {
    // Bytes 4 to 7 hold the box type and 8 to 11 the major brand, hence the minimum of 12.
    // Compatible brands further on are not examined.
    if (data.size() < 12 || data.mid(4, 4) != "ftyp") {
        return false;
    }
    const QByteArray brand = data.mid(8, 4);
    return brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1" || brand == "heim" ||
           brand == "heis" || brand == "hevc" || brand == "hevx";
}
