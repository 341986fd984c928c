/*
 * Gives pixel tests a painter to draw through and a way to measure the result. A Canvas installs
 * its scaled painter as the current one, so engine code called while it lives draws into its
 * image. Points are then mapped back to device pixels by the same zoom, and coverage compares
 * those with the background colour the image was filled with. The current painter and the dark
 * flag are global and are put back by destructors, so these objects must be nested.
 */
#include "tests/text/draw/draw_canvas.h"

#include "foundation/environment/kernel.h"
#include "foundation/graphics/current_painter.h"

#include <algorithm>
#include <cmath>

namespace draw_testing {

const std::vector<Appearance>& Appearances() {
    static const std::vector<Appearance> appearances = {
        {"light", QColor(255, 255, 255), QColor(0, 0, 0)},
        {"dark", QColor(30, 30, 30), QColor(230, 230, 230)},
    };
    return appearances;
}

bool IsDark(const Appearance& look) {
    return look.background.lightness() < 128;
}

DarkMode::DarkMode(bool dark) : saved_(g_darkMode) {
    g_darkMode = dark;
}

DarkMode::~DarkMode() {
    g_darkMode = saved_;
}

// Rounding up keeps a partly covered last pixel: 25 points at zoom 1.5 are 37.5 and become 38
// pixels.
Canvas::Canvas(double width, double height, double zoom, const QColor& background)
    : image_(int(std::ceil(width * zoom)), int(std::ceil(height * zoom)),
             QImage::Format_ARGB32_Premultiplied),
      zoom_(zoom),
      background_(background) {
    image_.fill(background);
    painter_.begin(&image_);
    painter_.scale(zoom, zoom);
    PushCurrentPainter(&painter_);
}

Canvas::~Canvas() {
    // The painter leaves the current slot before it ends, so drawing code cannot pick up an
    // inactive one.
    PopCurrentPainter(&painter_);
    painter_.end();
}

const QImage& Canvas::image() {
    // The raster painter writes straight into the image.
    return image_;
}

QColor Canvas::pixel(double x, double y) {
    const QImage& img = image();
    // Floor instead of a plain cast, which would turn -0.4 into 0 and read a pixel inside the
    // image. Outside points answer the background and so have coverage 0.
    const int px = int(std::floor(x * zoom_));
    const int py = int(std::floor(y * zoom_));
    if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) {
        return background_;
    }
    return img.pixelColor(px, py);
}

namespace {

double CoverageOf(const QColor& pixel, const QColor& background, const QColor& color) {
    // The channel with the most contrast tells best.
    const int channels[3][3] = {{pixel.red(), background.red(), color.red()},
                                {pixel.green(), background.green(), color.green()},
                                {pixel.blue(), background.blue(), color.blue()}};
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::abs(channels[i][2] - channels[i][1]) > std::abs(channels[best][2] - channels[best][1])) {
            best = i;
        }
    }
    // The sign is kept on purpose: black on white has range -255, and a grey of 128 gives (128 -
    // 255) / -255, about 0.5. A colour equal to the background has range 0 and would divide by
    // zero.
    const double range = channels[best][2] - channels[best][1];
    return range == 0 ? 0.0 : std::clamp((channels[best][0] - channels[best][1]) / range, 0.0, 1.0);
}

}  // namespace

double Canvas::coverage(double x, double y, const QColor& color) {
    return CoverageOf(pixel(x, y), background_, color);
}

double Canvas::maxCoverage(const QRectF& rect, const QColor& color) {
    const QImage& img = image();
    // The edges round outwards, so partly touched pixels count, and are clipped to the image. A
    // rectangle wholly outside leaves the loops empty and gives 0.
    const int left = std::max(0, int(std::floor(rect.left() * zoom_)));
    const int top = std::max(0, int(std::floor(rect.top() * zoom_)));
    const int right = std::min(img.width(), int(std::ceil(rect.right() * zoom_)));
    const int bottom = std::min(img.height(), int(std::ceil(rect.bottom() * zoom_)));
    double best = 0.0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            best = std::max(best, CoverageOf(img.pixelColor(x, y), background_, color));
        }
    }
    return best;
}

}  // namespace draw_testing
