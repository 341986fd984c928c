#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where the help's pictures come from: a PNG of that name in the help's own
// images folder, else one of the application's SVG images, drawn at its own
// size (the toolbar icons are 32 by 32).
class HelpPictureSource {
  public:
    HelpPictureSource(const QString& helpImagesFolder, const QString& applicationImagesFolder);

    // The file the picture is made from; empty when there is none.
    QString sourcePath(const QString& name) const;
    bool exists(const QString& name) const { return !sourcePath(name).isEmpty(); }
    // The width the picture is shown at, in points (a pixel is a point); 0
    // when there is no picture of that name or it cannot be read.
    double width(const QString& name) const;
    // The picture as PNG data; nullopt and the reason when it cannot be made.
    std::optional<QByteArray> png(const QString& name, QString* error) const;

  private:
    QString helpImagesFolder_;
    QString applicationImagesFolder_;
};
