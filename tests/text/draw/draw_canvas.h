#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace draw_testing {

// The zooms and appearances every pixel test runs at.
inline const std::vector<double> kZooms = {1.0, 1.5, 2.0};

struct Appearance {
    const char* name;
    QColor background;
    QColor ink;  // what the test draws its lines in
};
const std::vector<Appearance>& Appearances();
bool IsDark(const Appearance& look);

// The engine's dark-appearance flag set for the life of the object.
class DarkMode {
  public:
    explicit DarkMode(bool dark);
    ~DarkMode();
    DarkMode(const DarkMode&) = delete;
    DarkMode& operator=(const DarkMode&) = delete;

  private:
    uint8_t saved_;
};

// An image of width x height points at the zoom, filled with the
// background, whose painter (scaled by the zoom) is the current painter
// while the canvas lives.
class Canvas {
  public:
    Canvas(double width, double height, double zoom, const QColor& background);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    double zoom() const { return zoom_; }
    const QImage& image();
    // How far the device pixel that holds the point has moved from the
    // background towards the colour: 0 untouched, 1 fully that colour.
    double coverage(double x, double y, const QColor& color);
    // The largest coverage of any device pixel inside the rectangle.
    double maxCoverage(const QRectF& rect, const QColor& color);
    QColor pixel(double x, double y);

  private:
    QImage image_;
    QPainter painter_;
    double zoom_;
    QColor background_;
};

}  // namespace draw_testing
