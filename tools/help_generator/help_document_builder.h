#pragma once

#include "tools/help_generator/help_document.h"
#include "tools/help_generator/help_source.h"
#include "tools/help_generator/help_table_widths.h"

#include <QList>

// Lays the topics out as one text-engine document, one chapter per topic:
//
// - a chapter knot of 8 kinks: U+0000, the name (one tab per outline level),
//   then U+0001 and five times LF U+0001, then LF U+0001;
// - paragraphs end with LF; a list is U+0000, its items each ending with LF,
//   then U+0001; a table is U+0000, its rows (U+0000, the cells separated by
//   U+0001, U+0001 after the last), then U+0001; a divider is one U+0001;
// - a web link is U+0000 address U+0000 text U+0000, a bookmark U+0000 name
//   U+0000 label U+0000; cross-references ("var" of type "link", naming the
//   bookmark by its index in document order) and pictures are one U+0000.
//
// The document ends with the LF of its last paragraph. The topics must have
// passed CheckHelpTopics. Tables' columns are sized by measuring their text
// (a QGuiApplication must exist) and their pictures, by pictureWidth (none:
// pictures take no room).
HelpDocument BuildHelpDocument(const QList<HelpTopic>& topics, const HelpPictureWidth& pictureWidth = {});

// The ordered bookmark names of the document (a cross-reference's "bookmark" value is the index here).
QStringList HelpBookmarkNames(const QList<HelpTopic>& topics);
