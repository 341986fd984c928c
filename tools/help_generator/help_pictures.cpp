/*
 * Finds a picture by name and delivers it as PNG data, or tells the width to lay it out at. The
 * lookup in sourcePath decides the source for both width and png, and the suffix of the path it
 * returns tells them whether to read a PNG or draw an SVG. Nothing is cached, so each call goes to
 * the disk again.
 */
#include "tools/help_generator/help_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

HelpPictureSource::HelpPictureSource(const QString& helpImagesFolder, const QString& applicationImagesFolder)
    : helpImagesFolder_(helpImagesFolder), applicationImagesFolder_(applicationImagesFolder) {}

QString HelpPictureSource::sourcePath(const QString& name) const {
    const QString png = helpImagesFolder_ + QLatin1Char('/') + name + QStringLiteral(".png");
    // Only the file's existence counts: a damaged PNG here does not fall back to the SVG of the
    // same name, and png() reports it.
    if (QFileInfo(png).isFile()) {
        return png;
    }
    const QString svg = applicationImagesFolder_ + QLatin1Char('/') + name + QStringLiteral(".svg");
    return QFileInfo(svg).isFile() ? svg : QString();
}

double HelpPictureSource::width(const QString& name) const {
    const QString path = sourcePath(name);
    if (path.isEmpty()) {
        return 0.0;
    }
    if (path.endsWith(QLatin1String(".png"))) {
        // An unreadable picture has an invalid size of -1 by -1, which becomes 0.
        return std::max(QImageReader(path).size().width(), 0);
    }
    return std::max(QSvgRenderer(path).defaultSize().width(), 0);
}

std::optional<QByteArray> HelpPictureSource::png(const QString& name, QString* error) const {
    const QString path = sourcePath(name);
    if (path.isEmpty()) {
        *error = QStringLiteral("the picture \"%1\" is missing").arg(name);
        return std::nullopt;
    }
    if (path.endsWith(QLatin1String(".png"))) {
        QFile file(path);
        QImage check;
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return std::nullopt;
        }
        const QByteArray data = file.readAll();
        // Decoded only as a check; the file's own bytes are returned unchanged.
        if (!check.loadFromData(data, "PNG")) {
            *error = QStringLiteral("%1: not a PNG picture").arg(path);
            return std::nullopt;
        }
        return data;
    }
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || renderer.defaultSize().isEmpty()) {
        *error = QStringLiteral("%1: not an SVG picture that can be drawn").arg(path);
        return std::nullopt;
    }
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show wherever the SVG draws nothing.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter, so that drawing is finished before the image is saved.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        *error = QStringLiteral("%1: the PNG picture could not be made").arg(path);
        return std::nullopt;
    }
    return data;
}
