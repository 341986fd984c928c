#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class KLImage;

// The application's image of that name from its resources
// (":/images/NAME.svg", or ":/images/NAME.png" with "NAME@2x.png"; a
// "NAME~dark" file of either kind is drawn in dark appearance). Names ending
// in "Template" are template images. Loaded once per name for the life of
// the process; null when there is no such image.
std::shared_ptr<KLImage> ImageNamed(const QString& name);

// One image per name, in order; a name without an image gives the
// "NSStopProgressTemplate" image in its place.
std::vector<std::shared_ptr<KLImage>> ImagesFromNames(const QStringList& names);

// A new image from the file NAME.TYPE among the application's resource
// images (":/images/", no subfolder), its size read once; null when there is
// no such file or it holds no image.
std::unique_ptr<KLImage> LoadBundleImage(const QString& name, const QString& type);
