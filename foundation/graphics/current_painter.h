#pragma once

class QPainter;

// The painter that drawing code without one of its own draws with on the
// calling thread: the innermost one pushed (an image being drawn into), or
// null when none is.
QPainter* CurrentQuartzContext();

void PushCurrentPainter(QPainter* painter);
// Removes the innermost entry of painter, leaving the others in place.
void PopCurrentPainter(QPainter* painter);
