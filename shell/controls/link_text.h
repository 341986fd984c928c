#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextDocumentFragment>

class QTextBrowser;
class QWidget;

// A one-line clickable link: the title and one blank, underlined in the link
// colour, in the system font (its small size when small), clipped rather than
// wrapped, with the alignment given.
QTextDocumentFragment LinkText(const QString& url, const QString& title, Qt::Alignment alignment, bool small);

// The link's width and height as laid out on one line.
QSizeF LinkTextSize(const QTextDocumentFragment& link);

// The frame of the scroll view showing a link of that size: as wide as the
// link plus 4, rounded up, and as high, with its top edge kept; centred keeps
// its middle where it was.
QRectF LinkScrollFrame(const QRectF& frame, const QSizeF& linkSize, bool centre);

// Fits the scroll view that encloses the text view (the text view itself when
// it scrolls) around the link.
void AdjustScrollViewForLink(QWidget* textView, const QTextDocumentFragment& link, bool centre);

// Shows the link in a read-only, frameless view without scroll bars, 2 pixels
// in from each side, so that AdjustScrollViewForLink fits it exactly; a click
// opens the link in the browser.
void ShowLinkText(QTextBrowser* view, const QTextDocumentFragment& link);
