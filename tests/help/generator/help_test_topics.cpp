/*
 * Builds a small set of valid topic sources and hands it on in the form a test needs, as texts,
 * parsed topics or files in a folder. The list position ties these together: it picks a topic's
 * role when the text is made, and gives the two-digit file name when it is parsed or written.
 */
#include "tests/help/generator/help_test_topics.h"

#include "tools/help_generator/help_rules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace help_test {

QStringList ValidTopicTexts() {
    QStringList texts;
    const QList<QString> fixed = FixedHelpTopicTitles();
    for (int i = 0; i < kMinimumHelpTopics; ++i) {
        QString title = QStringLiteral("Topic %1").arg(i);
        QString kind = QStringLiteral("topic");
        // The size check keeps a position past the last fixed title an ordinary topic instead of
        // reading beyond the list.
        if (i >= kFirstFixedHelpTopic && i - kFirstFixedHelpTopic < fixed.size()) {
            title = fixed[i - kFirstFixedHelpTopic];
        } else if (i == 2) {
            kind = QStringLiteral("subtopic");
        } else if (i == 3) {
            kind = QStringLiteral("subsubtopic");
        }
        // The first arg call fills %1 and both %2 at once; the second fills the lowest place left,
        // %3.
        QString text = QStringLiteral("@%1 %2\n# %2\n\nText of topic %3.\n").arg(kind, title).arg(i);
        if (i == 0) {
            text += QStringLiteral("\n## Start {#start}\n\n{picture Reconcile} Reconcile.\n");
        } else if (i == kFirstFixedHelpTopic) {
            text += QStringLiteral("\nSee [[start]].\n");
        }
        texts.append(text);
    }
    return texts;
}

QList<HelpTopic> ParseTopics(const QStringList& texts) {
    QList<HelpTopic> topics;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        HelpSourceError error;
        const std::optional<HelpTopic> topic =
            ParseHelpTopic(QStringLiteral("%1.txt").arg(i, 2, 10, QLatin1Char('0')), texts[i], &error);
        EXPECT_TRUE(topic) << qPrintable(error.text());
        // A text that doesn't parse is left out, so the topics after it move down one index.
        if (topic) {
            topics.append(*topic);
        }
    }
    return topics;
}

void WriteTopicFolder(const QString& folder, const QStringList& texts) {
    // A failed assertion returns from this function only; the caller runs on.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QFile file(QStringLiteral("%1/%2.txt").arg(folder).arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(texts[i].toUtf8());
    }
}

}  // namespace help_test
