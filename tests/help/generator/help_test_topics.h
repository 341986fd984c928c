#pragma once

#include "tools/help_generator/help_source.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace help_test {

// The texts of a small source that keeps every rule: 19 topics, the fixed
// subjects at 14 to 18, a subtopic and a sub-subtopic, a bookmark in topic 0
// that topic 14 refers to, and one picture of the application's images.
QStringList ValidTopicTexts();

// The texts parsed, in order; fails the test on an error.
QList<HelpTopic> ParseTopics(const QStringList& texts);

// Writes the texts as 00.txt, 01.txt, ... into the folder.
void WriteTopicFolder(const QString& folder, const QStringList& texts);

}  // namespace help_test
