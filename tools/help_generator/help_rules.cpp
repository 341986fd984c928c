/*
 * Checks the parsed topics as one document and reports the first rule they break. The outline
 * comes first, by count, fixed titles and levels; then one walk over the inline pieces collects
 * the bookmarks and a second one checks cross-references and pictures. Two walks are needed
 * because a cross-reference may name a bookmark set further on. Pictures are asked for through a
 * callback, so this code needs no knowledge of folders.
 */
#include "tools/help_generator/help_rules.h"

#include <QHash>

namespace {

// Calls visit(piece, part) for every inline piece of the topic, in order.
template <class Visit>
void ForEachInline(const HelpTopic& topic, Visit&& visit) {
    for (const HelpBlock& block : topic.blocks) {
        for (const HelpInlines& part : block.parts) {
            for (const HelpInline& piece : part) {
                visit(piece, part);
            }
        }
    }
}

HelpSourceError At(const HelpTopic& topic, int line, const QString& message) {
    return HelpSourceError{topic.file, line, message};
}

std::optional<HelpSourceError> CheckOutline(const QList<HelpTopic>& topics, const QString& folder) {
    // This has to come before the fixed titles are compared: they take the indexes 14 to 18, which
    // exist only once there are 19 topics.
    if (topics.size() < kMinimumHelpTopics) {
        return HelpSourceError{folder, 0,
                               QStringLiteral("the help needs at least %1 topics, the folder holds %2")
                                   .arg(kMinimumHelpTopics)
                                   .arg(topics.size())};
    }
    const QList<QString> fixed = FixedHelpTopicTitles();
    for (qsizetype i = 0; i < fixed.size(); ++i) {
        const HelpTopic& topic = topics[kFirstFixedHelpTopic + i];
        if (topic.title != fixed[i]) {
            return At(
                topic, topic.line,
                QStringLiteral("topic %1 must be \"%2\" (the register's dialogs open it by number), not "
                               "\"%3\"")
                    .arg(kFirstFixedHelpTopic + i)
                    .arg(fixed[i], topic.title));
        }
    }
    // Starting at -1 forces the first topic to level 0. A level may rise by one at most but drop
    // by any amount: 0, 1, 2, 0 passes, while 0, 2 fails because 2 is more than 0 + 1.
    int previous = -1;
    for (const HelpTopic& topic : topics) {
        if (topic.level > previous + 1) {
            return At(topic, topic.line,
                      QStringLiteral("a level-%1 topic must follow a topic of level %2 or deeper")
                          .arg(topic.level)
                          .arg(topic.level - 1));
        }
        previous = topic.level;
    }
    return std::nullopt;
}

}  // namespace

// The order counts: the first title belongs to topic 14 and the last to topic 18, counted from 0.
// A longer list needs a larger kMinimumHelpTopics, or CheckOutline would index past the topics.
QList<QString> FixedHelpTopicTitles() {
    return {QStringLiteral("Balances"), QStringLiteral("Finding transactions"),
            QStringLiteral("Reconciling an account"), QStringLiteral("Renaming transactions"),
            QStringLiteral("Transfers")};
}

std::optional<HelpSourceError> CheckHelpTopics(const QList<HelpTopic>& topics, const QString& folder,
                                               const HelpPictureExists& pictureExists) {
    if (std::optional<HelpSourceError> error = CheckOutline(topics, folder)) {
        return error;
    }
    QHash<QString, QString> bookmarks;  // name -> where it is set
    std::optional<HelpSourceError> error;
    for (const HelpTopic& topic : topics) {
        ForEachInline(topic, [&](const HelpInline& piece, const HelpInlines& part) {
            // The walk cannot be stopped from inside, so once an error is set the remaining pieces
            // are skipped and the first error stands.
            if (error || piece.kind != HelpInline::Kind::Bookmark) {
                return;
            }
            const QString where = QStringLiteral("%1:%2").arg(topic.file).arg(piece.line);
            // A repeated name is an error even across files. A bookmark without a label passes if
            // the paragraph, heading, item or cell it stands in has text of its own; pictures and
            // cross-references do not count as text.
            if (bookmarks.contains(piece.name)) {
                error = At(topic, piece.line,
                           QStringLiteral("the bookmark \"%1\" is already set at %2")
                               .arg(piece.name, bookmarks.value(piece.name)));
            } else if (piece.label.isEmpty() && PlainText(part).isEmpty()) {
                // Cross-references show the label; an empty one would show as "???".
                error = At(topic, piece.line,
                           QStringLiteral("the bookmark \"%1\" needs a label: {#%1 Label}").arg(piece.name));
            }
            bookmarks.insert(piece.name, where);
        });
    }
    for (const HelpTopic& topic : topics) {
        ForEachInline(topic, [&](const HelpInline& piece, const HelpInlines&) {
            if (error) {
                return;
            }
            if (piece.kind == HelpInline::Kind::CrossReference && !bookmarks.contains(piece.name)) {
                error =
                    At(topic, piece.line,
                       QStringLiteral("the cross-reference \"[[%1]]\" names no bookmark").arg(piece.name));
            } else if (piece.kind == HelpInline::Kind::Picture && !pictureExists(piece.name)) {
                error =
                    At(topic, piece.line, QStringLiteral("the picture \"%1\" is missing").arg(piece.name));
            }
        });
    }
    return error;
}
