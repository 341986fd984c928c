#pragma once

#include <QStringView>

class QTextBlock;
class QTextDocument;

// The news page's HTML as text: its paragraphs, headings, list items, table
// rows (their cells a tab apart) and line breaks as lines, and the emphasis
// of bold, italic, underline, struck-out, monospaced, raised and lowered
// text, headings larger, <pre> monospaced. Nothing else of the page comes
// through: no link, picture, style, script, form or colour, and nothing is
// loaded. The page is read as a browser reads it (HtmlTokenizer): every
// character reference HTML names, comments and end tags ended where a browser
// ends them. White space is folded as a browser folds it (kept inside
// <pre>), and empty lines in a row stand as one.
//
// What the view is given is bounded, whatever the page, for the view lays
// it all out at once: a run of text with no place to break it by Unicode's
// rules of line breaking gets an invisible one at least every 256 characters
// (between two characters as the user sees them, never inside one nor
// among the controls and format characters that line breaking reads as part
// of one), and a run of flags longer than that one between every two of its
// flags; more than 32 marks, controls or format characters in a row are not
// shown; past 10000 changes of emphasis the rest is plain; past 200000
// characters or 5000 lines the rest of the page is left out, and a last line
// says that the rest of the news is on the web site.
//
// Reads in one pass, in time and memory linear in the page's length however
// its tags are nested, closed or left open (Qt's own HTML reader takes time
// growing with the square of the page for deep nesting and for pictures).
// Appends to the document's end.
void AppendNewsHtml(QStringView html, QTextDocument* document);

// YES for the line that ends a page cut short.
bool IsNewsRestLine(const QTextBlock& block);
// Ends the document with that line.
void AppendNewsRestLine(QTextDocument* document);
