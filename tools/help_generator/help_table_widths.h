#pragma once

#include "tools/help_generator/help_source.h"

#include <QList>
#include <QString>

#include <functional>

// Sizing the columns of a help table: how wide the widest unbreakable piece
// of a cell's text is in the help's body font, and the column widths in
// whole percent that share the table by the columns' weights while every
// column keeps the least share its words need.

// The width of a picture by its name, in points.
using HelpPictureWidth = std::function<double(const QString& name)>;

// The width in points of the widest piece of the cell's text that a line
// may not break inside: a word with the punctuation that clings to it, up to
// white space or to the start of a word after punctuation (where the engine
// cuts a word longer than the line), or a picture. The text is measured in
// the help's font at the size, bold throughout when asked; a cross-reference
// shows a title that no column need hold and is not measured. Needs a
// QGuiApplication.
double WidestUnbreakablePiece(const HelpInlines& cell, double points, bool bold,
                              const HelpPictureWidth& pictureWidth);

// Whole percents, one per column, that sum to 100: in proportion to the
// weights, but none below the least share (a fraction of the table) asked
// for it; when the least shares ask for more than the whole table, in
// proportion to them.
QList<int> ColumnPercents(const QList<double>& weights, const QList<double>& leastShares);
