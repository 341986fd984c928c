// The types topic's table of what to type for each type, and its examples of
// types of one's own, held to what typing into the # cell does: every spelling
// the help gives is typed into a row, which must get the type the help names.

#include "register/model/register_types.h"
#include "register/model/transaction.h"
#include "tests/help/content/help_source_reading.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using help_content::ItalicTexts;
using help_content::SectionOfBookmark;
using help_content::ShippedHelpTopics;
using help_content::TopicWithBookmark;
using register_testing::MakeRow;

// One row of the table: the type and what the help says to type for it (no
// spelling: leave the cell empty).
struct TypeRow {
    QString type;
    QStringList spellings;
    int line = 0;
};

// The rows of the topic's table whose titles hold "Type" and "You type".
QList<TypeRow> TypeTable(const HelpTopic& topic) {
    for (const HelpBlock& block : topic.blocks) {
        if (block.kind != HelpBlock::Kind::Table || block.columns == 0) {
            continue;
        }
        QStringList titles;
        for (int column = 0; column < block.columns; ++column) {
            titles.append(PlainText(block.parts[column]).simplified());
        }
        const qsizetype typeColumn = titles.indexOf(QStringLiteral("Type"));
        const qsizetype typedColumn = titles.indexOf(QStringLiteral("You type"));
        if (typeColumn < 0 || typedColumn < 0) {
            continue;
        }
        QList<TypeRow> rows;
        for (qsizetype start = block.columns; start + block.columns <= block.parts.size();
             start += block.columns) {
            const HelpInlines& typed = block.parts[start + typedColumn];
            rows.append({PlainText(block.parts[start + typeColumn]).simplified(),
                         help_content::BoldTexts(typed), typed.isEmpty() ? block.line : typed.front().line});
        }
        return rows;
    }
    return {};
}

class HelpTypeLetters : public ::testing::Test {
  protected:
    void SetUp() override {
        savedNames_ = g_typeNames;
        SetCustomTypeNames({});
    }
    void TearDown() override { g_typeNames = savedNames_; }

    // The name of the type a row gets when the text is typed into its #
    // cell (nullopt: the cell emptied); empty when the text is refused.
    static QString typeTyped(const std::optional<QString>& text, Money amount = -500) {
        PRTransactionRef row = MakeRow(amount, 20240301, nullptr, kTypeBlank);
        row->setTypeForString(text);
        return g_typeNames[row->type()].value_or(QString());
    }

    const QList<HelpTopic> topics_ = ShippedHelpTopics();

  private:
    decltype(g_typeNames) savedNames_;
};

TEST_F(HelpTypeLetters, EachSpellingTheTableGivesChoosesItsType) {
    const HelpTopic* topic = TopicWithBookmark(topics_, QStringLiteral("types"));
    ASSERT_TRUE(topic);
    const QList<TypeRow> rows = TypeTable(*topic);
    ASSERT_FALSE(rows.isEmpty()) << topic->file.toStdString() << ": no table of what to type";

    QStringList emptied;
    QString letters;
    for (const TypeRow& row : rows) {
        if (row.spellings.isEmpty()) {
            emptied.append(row.type);
        }
        for (const QString& spelling : row.spellings) {
            EXPECT_EQ(typeTyped(spelling), row.type) << topic->file.toStdString() << ":" << row.line
                                                     << ": typing \"" << spelling.toStdString() << "\"";
            if (spelling.size() == 1 && spelling.front().isLower()) {
                letters += spelling.front();
            }
        }
    }
    // An emptied cell gives a payment or a deposit its type by the sign.
    emptied.sort();
    EXPECT_EQ(emptied, QStringList({typeTyped(std::nullopt, -500), typeTyped(std::nullopt, 500)}));
    // Every letter that chooses a type is in the table, once.
    QString choosing;
    for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
        if (!typeTyped(QString(QChar(letter))).isEmpty()) {
            choosing += QChar(letter);
        }
    }
    std::sort(letters.begin(), letters.end());
    EXPECT_EQ(letters, choosing);
}

TEST_F(HelpTypeLetters, TheExamplesOfTypesOfOnesOwnCanBeChosen) {
    const HelpTopic* topic = TopicWithBookmark(topics_, QStringLiteral("custom-types"));
    ASSERT_TRUE(topic);
    QStringList examples;
    for (const HelpBlock& block : SectionOfBookmark(*topic, QStringLiteral("custom-types"))) {
        for (const HelpInlines& part : block.parts) {
            examples += ItalicTexts(part);
        }
    }
    ASSERT_FALSE(examples.isEmpty()) << "the help gives no example of a type of one's own";
    ASSERT_LE(examples.size(), kTypeLastCustom - kTypeFirstCustom + 1);
    // All of them at once, as the preferences would keep them.
    SetCustomTypeNames(examples);
    for (const QString& example : examples) {
        const QString name = example.toLower();
        EXPECT_EQ(typeTyped(example), name) << example.toStdString();
        EXPECT_EQ(typeTyped(example.left(1)), name) << example.toStdString();
    }
}

}  // namespace
