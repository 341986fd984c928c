#pragma once

#include <QRectF>

#include <functional>

struct DocRecord;

// The flash of a found or selected range: for 0.2 s a highlight swells
// around the selection's image and shrinks again, drawn on top of the text.
// The drawing is a function of the animation's progress alone, so that any
// frame can be drawn again.

inline constexpr double kFlashSeconds = 0.2;
// About one frame of the display.
inline constexpr int kFlashFrameMilliseconds = 16;

// How far the highlight has grown at a progress of 0 to 1: it swells during
// the first 17 % and shrinks during the last 17 %.
double FlashGrowFactor(double progress);

// The highlight's rectangle at the progress: the flash rectangle grown by
// 20 points each way horizontally and 6 (20 for a selection of table cells)
// vertically, times the grow factor, on whole device pixels at the zoom.
QRectF FlashFillRect(const QRectF& flashRect, double progress, bool cellSelection, double zoom);
// Everything a flash may paint: the fill rectangle fully grown.
QRectF FlashedArea(const QRectF& flashRect, bool cellSelection, double zoom);

// The rectangle to flash for the current pane's selection: its drag
// rectangle, a caret's 16 points wide around it; false when there is
// nothing to flash.
bool FlashRectForSelection(DocRecord* doc, QRectF* rect);

// One frame with the current painter: the highlight in the selected-text
// colour, then the selection's image inside the flash rectangle.
void DrawFlash(DocRecord* doc, const QRectF& flashRect, double progress, bool cellSelection, double zoom);

// Runs the animation to its end, blocking: step gets the eased progress
// about every frame, and 1 last.
void RunFlashAnimation(double seconds, const std::function<void(double progress)>& step);
