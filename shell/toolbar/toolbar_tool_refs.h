#pragma once

class KLImage;
class QWidget;

// Counted references to the objects that tool records share: copies of a
// view tool's record (in the toolbar, a drag, the palette) each hold one.
// The last release hides and deletes the view, or deletes the image.
void RetainToolView(QWidget* view);
void ReleaseToolView(QWidget* view);
void RetainToolImage(KLImage* image);
void ReleaseToolImage(KLImage* image);
int ToolViewReferenceCount(const QWidget* view);
