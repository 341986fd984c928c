#pragma once

#include "text/model/property_records.h"

#include <QColor>
#include <QString>
#include <QTextDocument>
#include <QTextFormat>

#include <cstdint>
#include <memory>
#include <optional>

struct DocRecord;

// A range of an engine document as rich text: a QTextDocument with a block
// format per paragraph, character formats per run, links, tables as text
// tables and lists as text lists. The copy turns it into HTML; the
// dictionary look-up shows it with plain paragraphs at a scale of its own.

// Page attributes of the document, in points.
struct DocumentAttributes {
    double leftMargin = 0;
    double rightMargin = 0;
    double topMargin = 0;
    double bottomMargin = 0;
    double defaultTabInterval = 0;
    std::optional<QColor> backgroundColor;  // when the document has a visible one
};

// Never null; an empty range gives an empty document. With plain paragraphs
// alignment, indents, spacing and line heights are left out (tabs and lists
// stay). Font sizes are multiplied by the scale.
std::unique_ptr<QTextDocument> ExportAttributedText(DocRecord* doc, int32_t start, int32_t end,
                                                    bool plainParagraphs, DocumentAttributes* outAttributes,
                                                    double fontScale);

// The HTML of the range's attributed text, for the HTML flavour of a copy.
QString ExportHtml(DocRecord* doc, int32_t start, int32_t end);

// The marker of a list level as text-list marker text: "{disc}", "{circle}",
// the bullet itself, or a number's "{decimal}", "{upper-alpha}", ... between
// its prefix and suffix characters.
QString ListMarkerFormat(const ListMarker& marker);

// Text-format properties the writer sets where Qt has no field of its own.
enum AttributedTextProperty : int {
    kListMarkerFormatProperty = QTextFormat::UserProperty + 1,  // "{disc}", "(%C{decimal})"-like marker text
    kListShowsAllLevelsProperty = QTextFormat::UserProperty + 2,
    kTextShadowProperty = QTextFormat::UserProperty + 3,
};
