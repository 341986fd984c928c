/*
 * Tests the rules that hold across a whole set of topics: their number, fixed subjects, levels,
 * bookmarks and pictures. Each refusal case changes one thing in a valid set, parses it and passes
 * it to CheckHelpTopics, which returns no error or one with file, line and message. No folder is
 * read here; "help" is just the name used for faults of the set as a whole.
 */
#include "tools/help_generator/help_rules.h"

#include "tests/help/generator/help_test_topics.h"

#include <gtest/gtest.h>

namespace {

// Answers for the picture lookup, so "Reconcile" is the one picture these topics may name.
bool OnlyReconcile(const QString& name) {
    return name == QLatin1String("Reconcile");
}

TEST(HelpRulesTest, AValidSourcePasses) {
    const std::optional<HelpSourceError> error = CheckHelpTopics(
        help_test::ParseTopics(help_test::ValidTopicTexts()), QStringLiteral("help"), OnlyReconcile);
    EXPECT_FALSE(error) << qPrintable(error->text());
}

struct RuleCase {
    const char* name;
    int topic;         // the topic replaced, or -1 to drop the last topic
    const char* text;  // its new text
    const char* file;  // the file named
    int line;
    const char* message;  // a part of the message
};

void PrintTo(const RuleCase& test, std::ostream* out) {
    *out << test.name;
}

class HelpRuleRefusalTest : public testing::TestWithParam<RuleCase> {};

TEST_P(HelpRuleRefusalTest, NamesFileAndLine) {
    const RuleCase& test = GetParam();
    QStringList texts = help_test::ValidTopicTexts();
    if (test.topic < 0) {
        texts.removeLast();
    } else {
        texts[test.topic] = QString::fromUtf8(test.text);
    }
    const std::optional<HelpSourceError> error =
        CheckHelpTopics(help_test::ParseTopics(texts), QStringLiteral("help"), OnlyReconcile);
    // Must stop the test, because the lines below read through the optional.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->file.toStdString(), test.file);
    EXPECT_EQ(error->line, test.line);
    EXPECT_TRUE(error->message.contains(QString::fromUtf8(test.message))) << qPrintable(error->text());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpRuleRefusalTest,
    testing::Values(
        RuleCase{"FewerThanNineteenTopics", -1, "", "help", 0, "at least 19 topics, the folder holds 18"},
        RuleCase{"FixedSubjectMissing", 16, "@topic Reconciling\n# Reconciling\n", "16.txt", 1,
                 "topic 16 must be \"Reconciling an account\""},
        RuleCase{"FixedSubjectsSwapped", 15, "@topic Transfers\n# Transfers\n", "15.txt", 1,
                 "must be \"Finding transactions\""},
        RuleCase{"LevelSkipped", 1, "@subsubtopic Deep\n# Deep\n", "01.txt", 1,
                 "a level-2 topic must follow a topic of level 1"},
        RuleCase{"FirstTopicNotLevelZero", 0, "@subtopic First\n# First {#start}\n", "00.txt", 1, "level-1"},
        RuleCase{"MissingBookmark", 5, "@topic Five\n# Five\n\nSee\n[[nowhere]].\n", "05.txt", 5,
                 "\"[[nowhere]]\" names no bookmark"},
        RuleCase{"BookmarkTwice", 6, "@topic Six\n# Six {#start}\n", "06.txt", 2,
                 "\"start\" is already set at 00.txt:6"},
        RuleCase{"BookmarkWithoutLabel", 8, "@topic Eight\n# Eight\n\n{#lonely}\n", "08.txt", 4,
                 "\"lonely\" needs a label"},
        RuleCase{"MissingPicture", 7, "@topic Seven\n# Seven\n\n{picture Nowhere}\n", "07.txt", 4,
                 "the picture \"Nowhere\" is missing"}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

}  // namespace
