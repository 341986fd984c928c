/*
 * Tests the parser that turns one topic's text into a level, a title and a list of blocks. For
 * valid markup, Describe and PieceText write the parsed topic back as short text, so a case is a
 * pair of strings and a failure shows both. For broken markup the parser must return nothing and
 * fill the error with the file name it was given, the line and a message. Texts are passed in
 * directly, so no files are needed.
 */
#include "tools/help_generator/help_source.h"

#include <gtest/gtest.h>

namespace {

using Block = HelpBlock::Kind;
using Piece = HelpInline::Kind;

// A compact picture of a parsed topic: one line per block, "kind: parts",
// parts separated by " | ", inline pieces written back in a canonical form.
QString PieceText(const HelpInline& piece) {
    QString text;
    switch (piece.kind) {
        case Piece::Text:
            text = piece.text;
            break;
        case Piece::Link:
            text = QStringLiteral("<link %1 -> %2>").arg(piece.text, piece.target);
            break;
        case Piece::CrossReference:
            text = QStringLiteral("<ref %1>").arg(piece.name);
            break;
        case Piece::Bookmark:
            text = QStringLiteral("<mark %1 '%2'>").arg(piece.name, piece.label);
            break;
        case Piece::Picture:
            text = QStringLiteral("<pic %1>").arg(piece.name);
            break;
    }
    // Italic is applied before bold, so a piece with both flags reads B(_both_). The flags belong
    // to each piece, which is why nested markup shows up as neighbouring pieces and not as a tree.
    if (piece.italic) {
        text = QStringLiteral("_%1_").arg(text);
    }
    if (piece.bold) {
        text = QStringLiteral("B(%1)").arg(text);
    }
    return text;
}

QString Describe(const HelpTopic& topic) {
    // Indexed by the numeric value of the block's kind, so the names must stay in the order of
    // HelpBlock::Kind. A kind added in the middle needs its name at the same place.
    static const char* const kKinds[] = {"h1", "h2", "p", "bullets", "numbers", "table", "divider", "tip"};
    QStringList lines{QStringLiteral("topic %1 '%2'").arg(topic.level).arg(topic.title)};
    for (const HelpBlock& block : topic.blocks) {
        QStringList parts;
        for (const HelpInlines& part : block.parts) {
            QString text;
            for (const HelpInline& piece : part) {
                text += PieceText(piece);
            }
            parts.append(text);
        }
        QString line = QString::fromLatin1(kKinds[int(block.kind)]);
        // A table's parts are one flat list of cells, so the column count is needed to tell the
        // rows apart: "table/2" with six parts is three rows.
        if (block.kind == Block::Table) {
            line += QStringLiteral("/%1").arg(block.columns);
        }
        lines.append(line + QStringLiteral(": ") + parts.join(QStringLiteral(" | ")));
    }
    return lines.join(QLatin1Char('\n'));
}

struct MarkupCase {
    const char* name;
    const char* body;      // after "@topic T\n# T\n\n"
    const char* expected;  // the blocks after the heading
};

void PrintTo(const MarkupCase& test, std::ostream* out) {
    *out << test.name;
}

class MarkupTest : public testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, ParsesToItsStructure) {
    const MarkupCase& test = GetParam();
    const QString text = QStringLiteral("@topic T\n# T\n\n") + QString::fromUtf8(test.body);
    HelpSourceError error;
    const std::optional<HelpTopic> topic = ParseHelpTopic(QStringLiteral("t.txt"), text, &error);
    // Must stop the test, because the topic is dereferenced next; the parser's own message says
    // why it was refused.
    ASSERT_TRUE(topic) << qPrintable(error.text());
    EXPECT_EQ(Describe(*topic).toStdString(),
              (QStringLiteral("topic 0 'T'\nh1: T\n") + QString::fromUtf8(test.expected)).toStdString());
}

// Backslashes are doubled for C++, so "\\*" reaches the parser as an escaped star. In
// TableWithRuler the ruler row yields no cells, and the escaped bar stays inside its cell: the
// final "a | b | c" is two cells, "a | b" and "c". A divider has no text, so its expected line
// ends in a space after the colon.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTest,
    testing::Values(
        MarkupCase{"LinesJoinIntoOneParagraph", "One line\nand the next.\n\nSecond.",
                   "p: One line and the next.\np: Second."},
        MarkupCase{"BoldAndItalicNest", "A **bold *both* bold** and *italic*.",
                   "p: A B(bold )B(_both_)B( bold) and _italic_."},
        MarkupCase{"EscapesAreLiteral", "Marked \\* and \\[x\\] and \\{y\\} and a \\\\.",
                   "p: Marked * and [x] and {y} and a \\."},
        MarkupCase{"WebLink", "See [the site](https://www.example.com/a) now.",
                   "p: See <link the site -> https://www.example.com/a> now."},
        MarkupCase{"CrossReferenceAndBookmarks", "## Sub {#sub}\n\nGo to [[sub]] or {#other Other place}.",
                   "h2: Sub<mark sub ''>\np: Go to <ref sub> or <mark other 'Other place'>."},
        MarkupCase{"Picture", "{picture Reconcile} Reconcile", "p: <pic Reconcile> Reconcile"},
        MarkupCase{"BulletsWithContinuation", "- one\n  more\n- **two**", "bullets: one more | B(two)"},
        MarkupCase{"NumberedList", "1. first\n2. second\n10. third", "numbers: first | second | third"},
        MarkupCase{"ListsOfTwoKindsAreTwoBlocks", "- a\n1. b", "bullets: a\nnumbers: b"},
        MarkupCase{"TableWithRuler", "| Key | Does |\n|---|:--:|\n| Ctrl+S | *Save* |\n| a \\| b | c |",
                   "table/2: Key | Does | Ctrl+S | _Save_ | a | b | c"},
        MarkupCase{"DividerAndTip", "Before.\n---\n> **Tip:** keep\n> going.\n\nAfter.",
                   "p: Before.\ndivider: \ntip: B(Tip:) keep going.\np: After."},
        MarkupCase{"PlainLineAfterListStartsParagraph", "- item\nText.", "bullets: item\np: Text."}),
    [](const testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

// Covers what the cases above cannot, since their opening lines are fixed: the subtopic levels, a
// blank line before the topic line, and the spaces around a title.
TEST(MarkupTest, TopicLevelsComeFromTheFirstLine) {
    HelpSourceError error;
    const std::optional<HelpTopic> sub =
        ParseHelpTopic(QStringLiteral("a.txt"), QStringLiteral("\n@subtopic  Two words \n# H\n"), &error);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->level, 1);
    EXPECT_EQ(sub->title, QStringLiteral("Two words"));
    // The blank first line is skipped but still counted, so the topic line is number 2.
    EXPECT_EQ(sub->line, 2);
    const std::optional<HelpTopic> subsub =
        ParseHelpTopic(QStringLiteral("a.txt"), QStringLiteral("@subsubtopic X\n# H\n"), &error);
    ASSERT_TRUE(subsub);
    EXPECT_EQ(subsub->level, 2);
}

struct RefusalCase {
    const char* name;
    const char* text;
    // Counted from 1; the value 0 is used when no line can be blamed, as with the empty file.
    int line;
    const char* message;  // a part of the message
};

void PrintTo(const RefusalCase& test, std::ostream* out) {
    *out << test.name;
}

class MarkupRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(MarkupRefusalTest, NamesFileAndLine) {
    const RefusalCase& test = GetParam();
    HelpSourceError error;
    // An empty optional converts to false, so this expects a refusal. The checks below then read
    // what the parser wrote to the error.
    EXPECT_FALSE(ParseHelpTopic(QStringLiteral("bad.txt"), QString::fromUtf8(test.text), &error));
    EXPECT_EQ(error.file, QStringLiteral("bad.txt"));
    EXPECT_EQ(error.line, test.line);
    EXPECT_TRUE(error.message.contains(QString::fromUtf8(test.message))) << qPrintable(error.text());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupRefusalTest,
    testing::Values(
        RefusalCase{"NoTopicLine", "# Title\n", 1, "@topic Title"},
        RefusalCase{"EmptyFile", "\n\n", 0, "no topic"},
        RefusalCase{"NoHeadingFirst", "@topic T\n\nText first.\n", 3, "its own heading"},
        RefusalCase{"TopicWithoutBlocks", "@topic T\n", 1, "its own heading"},
        RefusalCase{"UnknownDirective", "@topic T\n# T\n@note hello\n", 3, "unknown markup \"@note\""},
        RefusalCase{"UnknownBraces", "@topic T\n# T\n\nA {date} here.\n", 4, "unknown markup \"{date}\""},
        RefusalCase{"ThirdLevelHeading", "@topic T\n# T\n### Deep\n", 3, "\"# Title\" or \"## Title\""},
        RefusalCase{"BoldNotClosed", "@topic T\n# T\n\nOne\n**two\nthree.\n", 5, "\"**\" is not closed"},
        RefusalCase{"ItalicNotClosed", "@topic T\n# T\n\n*open\n", 4, "\"*\" is not closed"},
        RefusalCase{"StrayBracket", "@topic T\n# T\n\nAn ] alone.\n", 4, "stands alone"},
        RefusalCase{"LinkWithoutAddress", "@topic T\n# T\n\n[text] here\n", 4, "followed by \"(https://"},
        RefusalCase{"PlainHttpLink", "@topic T\n# T\n\n[x](http://a.example)\n", 4, "https://"},
        RefusalCase{"BadBookmarkName", "@topic T\n# T {#Big Name}\n", 2, "not a bookmark name"},
        RefusalCase{"CrossReferenceNotClosed", "@topic T\n# T\n\nSee [[abc\n", 4, "not closed"},
        RefusalCase{"PictureWithoutName", "@topic T\n# T\n\n{picture}\n", 4, "needs a picture name"},
        RefusalCase{"RowOfOtherWidth", "@topic T\n# T\n| a | b |\n| c |\n", 4,
                    "1 cells, the table's first row 2"},
        RefusalCase{"TableOfOneRow", "@topic T\n# T\n| a | b |\n", 3, "at least one more row"},
        RefusalCase{"RowNotClosed", "@topic T\n# T\n| a | b\n", 3, "starts and ends with \"|\""},
        RefusalCase{"TabIndent", "@topic T\n# T\n\tText\n", 3, "not tabs"},
        RefusalCase{"IndentOutsideList", "@topic T\n# T\n\n  Text\n", 4, "continues only a list item"},
        RefusalCase{"TipWithoutSpace", "@topic T\n# T\n>tip\n", 3, "\"> \""},
        RefusalCase{"ControlCharacter", "@topic T\n# T\n\nA\x01 mark\n", 4, "control character U+0001"},
        RefusalCase{"TabInTitle", "@topic A\tB\n# T\n", 1, "no tabs"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
