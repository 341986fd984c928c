#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

class KLImage;

// A new transparent bitmap of the image's size (truncated to whole pixels)
// to draw the image into; a null bitmap for a null image or an empty size.
QImage GraphicsContextForImage(const KLImage* image);

// Makes the image the calling thread's drawing destination: until its
// UnlockImageFocus, CurrentQuartzContext() paints over the image's content.
// Locks nest per thread; NO when no bitmap or painter can be made.
bool LockImageFocus(KLImage* image);
// Ends the innermost lock of this image on the calling thread (the image then
// holds what was drawn as its one bitmap); other images' locks stay. Does
// nothing when the image is not locked on this thread.
void UnlockImageFocus(KLImage* image);
// Locks focus on a copy of the image and hands the copy over (the caller
// unlocks it); null when the lock fails.
std::unique_ptr<KLImage> LockImageFocusCopy(const KLImage* image);

// The image's TIFF bytes at its size; empty when it cannot be drawn.
QByteArray TiffFromImage(const KLImage* image);
