#pragma once

#include "tools/help_generator/help_source.h"

#include <QList>
#include <QString>

// The help's own source as the content tests read it: the shipped topics, and
// the places in them that a bookmark names.
namespace help_content {

// The topics of resources/help/, in order; a source that does not read is a
// test failure and gives no topics.
QList<HelpTopic> ShippedHelpTopics();

// The topic that holds the bookmark, or null.
const HelpTopic* TopicWithBookmark(const QList<HelpTopic>& topics, const QString& name);

// The blocks after the heading that holds the bookmark, up to the next heading.
QList<HelpBlock> SectionOfBookmark(const HelpTopic& topic, const QString& name);

// The bold (or italic) texts of a piece of text, adjacent pieces joined.
QStringList BoldTexts(const HelpInlines& pieces);
QStringList ItalicTexts(const HelpInlines& pieces);

}  // namespace help_content
