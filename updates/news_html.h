#pragma once

#include <QStringView>

class QTextDocument;

// The news page's HTML as text: its paragraphs, headings, list items, table
// rows and line breaks as lines, and the emphasis of bold, italic, underline,
// struck-out, monospaced, raised and lowered text, headings larger, <pre>
// monospaced. Nothing
// else of the page comes through: no link, picture, style, script, form or
// colour, and nothing is loaded. HTML's character references are read, white
// space is folded as a browser folds it (kept inside <pre>). A run of text
// with nowhere to break it gets an invisible place to break every 256
// characters, and past 10000 changes of emphasis the rest is plain, so that
// no page costs the view more than time in proportion to its length.
//
// Reads in one pass, in time and memory linear in the page's length however
// its tags are nested, closed or left open (Qt's own HTML reader takes time
// growing with the square of the page for deep nesting and for pictures).
// Appends to the document's end.
void AppendNewsHtml(QStringView html, QTextDocument* document);
