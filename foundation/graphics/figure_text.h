#pragma once

#include <QFontMetricsF>
#include <QString>

// Figures are shown whole or not at all: a number cut short reads as another
// number, so one that does not fit its width shows as a row of "#" instead,
// as spreadsheets show it.

// The width of the text with each of its digits the font's widest: what any
// number written in the same form and length takes at most.
double WidestFiguresWidth(const QString& text, const QFontMetricsF& metrics);

// The text when it fits the width; else as many "#" as fit, at least one.
QString FiguresOrMarker(const QString& text, const QFontMetricsF& metrics, double width);
