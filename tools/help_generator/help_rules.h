#pragma once

#include "tools/help_generator/help_source.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The rules that bind the topics into one help document: the viewer finds
// topics by number and follows cross-references by bookmark, so a source that
// breaks them must never become a package.

inline constexpr int kMinimumHelpTopics = 19;

// The subjects the register's dialogs open by topic number, from topic 14 on.
QList<QString> FixedHelpTopicTitles();
inline constexpr int kFirstFixedHelpTopic = 14;

// Answers whether a picture of that name can be found.
using HelpPictureExists = std::function<bool(const QString& name)>;

// The first broken rule, or nullopt: at least kMinimumHelpTopics topics; the
// fixed subjects at their numbers; outline levels that step down one at a
// time; bookmark names used once; every cross-reference naming a bookmark;
// every picture found. folder names the source folder in messages about the
// whole document.
std::optional<HelpSourceError> CheckHelpTopics(const QList<HelpTopic>& topics, const QString& folder,
                                               const HelpPictureExists& pictureExists);
