#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>

class KLImage;

// Codes of ImageSaveRecord::format; any code above 5 writes TIFF too.
enum ImageSaveFormat : uint32_t {
    kImageSaveAutomatic = 0,
    kImageSaveHeic = 1,
    kImageSaveJpeg = 2,
    kImageSavePdf = 3,
    kImageSavePng = 4,
    kImageSaveTiff = 5,
};

// The in/out record of one SaveImageCore call. The caller sets path (empty:
// encode into memory), format, quality and uniqueName, and reads the rest.
struct ImageSaveRecord {
    QString path;     // rewritten: the path actually written
    QByteArray data;  // the encoded bytes when there is no path (and of a direct bitmap save)
    uint32_t format = kImageSaveAutomatic;  // automatic is replaced by the chosen code
    QByteArray writerFormat;                // internal: the encoder's format name
    QString extension;                      // internal: the format's file extension
    QRectF mediaBox;                        // internal: (0, 0) and the output size
    double quality = 0;                     // 0 to 1, clamped
    bool uniqueName = false;                // pick a name not yet used in the folder
    bool writeFailed = false;               // the output could not be created or written
};

// Encodes image at size (the image's own when a dimension is 0) as the
// record asks, one pixel a point. A file is written through a temporary file
// renamed over the target once the bytes are ready, so a failed save leaves
// an existing file as it was. YES when the output exists.
bool SaveImageCore(const KLImage* image, ImageSaveRecord* record, QSizeF size);

// Fills the record's extension, encoder format and quality from its format
// and settles the file name: the format's extension, or a free name.
void SetImageFileInfo(ImageSaveRecord* record);
