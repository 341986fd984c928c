/*
 * Reads the help source folder into topics and finds places and marked texts in them for the
 * content tests. A test first calls ShippedHelpTopics, picks a topic from that list by bookmark,
 * and then takes a heading's section or the marked texts of one part. The topic pointer points
 * into the caller's list, so the list must outlive it.
 */
#include "tests/help/content/help_source_reading.h"

#include "tools/help_generator/help_generator.h"

#include <gtest/gtest.h>

#include <optional>

namespace help_content {
namespace {

bool HoldsBookmark(const HelpInlines& pieces, const QString& name) {
    for (const HelpInline& piece : pieces) {
        if (piece.kind == HelpInline::Kind::Bookmark && piece.name == name) {
            return true;
        }
    }
    return false;
}

bool IsHeading(const HelpBlock& block) {
    return block.kind == HelpBlock::Kind::Heading1 || block.kind == HelpBlock::Kind::Heading2;
}

// Joins neighbouring marked pieces: bold "New ", bold "Tab", plain " or ", bold "Open" gives "New
// Tab" and "Open". A piece of another kind, such as a bookmark, ends a run too.
QStringList MarkedTexts(const HelpInlines& pieces, bool HelpInline::*mark) {
    QStringList texts;
    bool inRun = false;
    for (const HelpInline& piece : pieces) {
        const bool marked = piece.kind == HelpInline::Kind::Text && piece.*mark;
        if (marked && inRun) {
            texts.back() += piece.text;
        } else if (marked) {
            texts.append(piece.text);
        }
        inRun = marked;
    }
    // Spaces are tidied only after joining, or the space at a seam would be lost.
    for (QString& text : texts) {
        text = text.simplified();
    }
    return texts;
}

}  // namespace

QList<HelpTopic> ShippedHelpTopics() {
    HelpSourceError error;
    const std::optional<QList<HelpTopic>> topics =
        ReadHelpSourceFolder(QStringLiteral(PR_HELP_SOURCE_DIR), &error);
    EXPECT_TRUE(topics.has_value()) << error.text().toStdString();
    return topics.value_or(QList<HelpTopic>());
}

const HelpTopic* TopicWithBookmark(const QList<HelpTopic>& topics, const QString& name) {
    for (const HelpTopic& topic : topics) {
        for (const HelpBlock& block : topic.blocks) {
            for (const HelpInlines& part : block.parts) {
                if (HoldsBookmark(part, name)) {
                    return &topic;
                }
            }
        }
    }
    return nullptr;
}

QList<HelpBlock> SectionOfBookmark(const HelpTopic& topic, const QString& name) {
    QList<HelpBlock> section;
    bool inSection = false;
    for (const HelpBlock& block : topic.blocks) {
        if (IsHeading(block)) {
            if (inSection) {
                break;
            }
            // Only the heading's first part is searched, so a bookmark that stands in body text
            // alone gives an empty section.
            inSection = !block.parts.isEmpty() && HoldsBookmark(block.parts.front(), name);
        } else if (inSection) {
            section.append(block);
        }
    }
    return section;
}

QStringList BoldTexts(const HelpInlines& pieces) {
    return MarkedTexts(pieces, &HelpInline::bold);
}

QStringList ItalicTexts(const HelpInlines& pieces) {
    return MarkedTexts(pieces, &HelpInline::italic);
}

}  // namespace help_content
