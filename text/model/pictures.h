#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

class KLImage;
struct DocRecord;

// The picture table of a document. A picture knot holds its picture's index.

// Appends a picture (the table takes the image); a null name gets a GUID
// string. kNoIndex on failure, the image then freed.
uint32_t StorePicture(DocRecord* doc, KLImage* image, const std::optional<QString>& name);
// Inserts a knot of the picture at the current pane's selection (replacing
// it), with the selection's character properties, and puts the caret after
// it. False for a table-cell selection or when the knot cannot be inserted.
bool InsertPictureWithIndex(DocRecord* doc, uint32_t pictureIndex);
// A new image read from the file, its bitmap prepared; null (logged) when it
// cannot be read.
KLImage* CreateImageFromFile(const std::optional<QString>& path, const QString& name);
// Whether the current pane's selection is exactly one picture; *index its
// picture index.
bool IsSelectionPicture(DocRecord* doc, uint32_t* index);
// Draws a picture, or the "MissingImage" image for a null one.
void DrawPicture(QPainter& painter, const KLImage* image, const QRectF& rect, double opacity);
