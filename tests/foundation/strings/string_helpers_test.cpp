/*
 * Pins down the small text helpers: comparisons that ignore case, cutting by index range,
 * character classes, the splitting of camel case and the writing of numbers and GUIDs. The
 * expected values matter most at the borders, such as a missing argument, an empty text, an index
 * past the end or a reversed range. The helpers answer such input with a plain result (false, 0,
 * kNotFound or an empty text), and callers may build on that.
 */
#include "foundation/strings/string_helpers.h"

#include "platform/base/platform_types.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

TEST(FuzzyComparison, IgnoresCaseAndRefusesMissingArguments) {
    EXPECT_TRUE(isFuzzyEqualToString(QStringLiteral("TXT"), QStringLiteral("txt")));
    EXPECT_TRUE(isFuzzyEqualToString(QStringLiteral("\u00C9t\u00E9"), QStringLiteral("\u00E9T\u00C9")));
    EXPECT_TRUE(isFuzzyEqualToString(QString(), QString()));
    EXPECT_FALSE(isFuzzyEqualToString(QStringLiteral("txt"), std::nullopt));
    EXPECT_FALSE(isFuzzyEqualToString(QStringLiteral("txt"), QStringLiteral("txt ")));

    EXPECT_TRUE(hasFuzzyPrefix(QStringLiteral("Groceries"), QStringLiteral("gRO")));
    EXPECT_FALSE(hasFuzzyPrefix(QStringLiteral("Groceries"), QStringLiteral("ries")));
    // An empty prefix counts as no prefix here, unlike in QString::startsWith, which accepts it.
    EXPECT_FALSE(hasFuzzyPrefix(QStringLiteral("Groceries"), QString()));
    EXPECT_FALSE(hasFuzzyPrefix(QStringLiteral("Groceries"), std::nullopt));
    EXPECT_TRUE(hasFuzzySuffix(QStringLiteral("a.HMPENNYROLL"), QStringLiteral(".hmpennyroll")));
    EXPECT_FALSE(hasFuzzySuffix(QStringLiteral("a"), std::nullopt));
}

TEST(FuzzyComparison, IndexesAndCounts) {
    // The search begins at index 2, so the match at 1 is passed over and the one in capitals at 4
    // is found.
    EXPECT_EQ(indexOfString(QStringLiteral("abcABC"), QStringLiteral("bc"), 2), 4);
    EXPECT_EQ(indexOfString(QStringLiteral("abcABC"), QStringLiteral("BC"), 0), 1);
    EXPECT_EQ(indexOfString(QStringLiteral("abc"), QStringLiteral("a"), 3), kNotFound);
    EXPECT_EQ(indexOfString(QStringLiteral("abc"), std::nullopt, 0), kNotFound);
    EXPECT_EQ(indexOfString(QStringLiteral("abc"), QStringLiteral("x"), 0), kNotFound);

    // Matches do not overlap: "aaaa" holds "aa" at 0 and 2, and the pair at 1 is not counted.
    EXPECT_EQ(numberOfOccurrencesOfString(QStringLiteral("aaaa"), QStringLiteral("aa")), 2);
    EXPECT_EQ(numberOfOccurrencesOfString(QStringLiteral("aAa"), QStringLiteral("a")), 2);
    EXPECT_EQ(numberOfOccurrencesOfString(QString(), QStringLiteral("a")), 0);
    EXPECT_EQ(numberOfOccurrencesOfString(QStringLiteral("a"), QString()), 0);
}

TEST(CuttingText, SubstringsAndDeletions) {
    const QString text = QStringLiteral("register");
    // The end index is exclusive: 2 to 5 takes the characters at 2, 3 and 4, "gis", and deleting
    // them leaves "re" + "ter". An end past the text is cut back to its length, kNotFound as the
    // end means up to the end, and a reversed or empty range touches nothing.
    const struct {
        int64_t from;
        int64_t to;
        const char* sub;
        const char* afterDelete;
    } cases[] = {
        {2, 5, "gis", "reter"},  {3, 100, "ister", "reg"},       {4, 4, "", "register"},
        {8, 10, "", "register"}, {0, kNotFound, "register", ""}, {5, 0xFFFFFFFF, "ter", "regis"},
        {5, 2, "", "register"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(substringFrom(text, c.from, c.to), QString::fromUtf8(c.sub)) << c.from << "-" << c.to;
        QString changed = text;
        deleteCharactersFrom(changed, c.from, c.to);
        EXPECT_EQ(changed, QString::fromUtf8(c.afterDelete)) << c.from << "-" << c.to;
    }
}

TEST(CharactersInText, ClassesAndNextNonSpace) {
    const QString text = QStringLiteral("aA 7,+\u0001\u00E9\u03A9\u4E00");
    const int32_t classes[] = {2, 1, 4, 3, 5, 5, 6, 2, 1, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(typeOfChar(text, i), classes[i]) << i;
    }
    char16_t found = 0;
    EXPECT_EQ(nextNonSpace(QStringLiteral("a \t b"), 1, &found), 4);
    EXPECT_EQ(found, u'b');
    // With only spaces left the result is the length of the text, 4, and the character handed back
    // is a space, so a caller has to compare the index before using it as a position.
    EXPECT_EQ(nextNonSpace(QStringLiteral("a   "), 1, &found), 4);
    EXPECT_EQ(found, u' ');
    EXPECT_EQ(nextNonSpace(QStringLiteral("a"), 7, &found), 7);
    EXPECT_EQ(validateFirstUnicodeCharacter(QStringLiteral("\u20AC")), 0x20ACu);
    EXPECT_EQ(validateFirstUnicodeCharacter(QStringLiteral("ab")), 0u);
    EXPECT_EQ(validateFirstUnicodeCharacter(QString()), 0u);
}

TEST(CamelCase, SpacesAreInsertedBetweenLowerAndUpper) {
    const struct {
        const char* word;
        bool lower;
        const char* result;
        bool inserted;
        int64_t firstSpace;
    } cases[] = {
        {"helloWorld", false, "hello World", true, 5},
        {"helloWorld", true, "hello world", true, 5},
        {"parseURLString", true, "parse URLString", true, 5},
        {"aB", false, "aB", false, 0},  // the first character counts as upper case
        {"abC", false, "ab C", true, 2},
        {"ABc", false, "ABc", false, 0},
        {"two wordsHere", false, "two words Here", true, 3},
        {"x", false, "x", false, 0},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.word);
        // The -1 shows that the helper writes the position itself, even the 0 for a word it leaves
        // alone. In "two wordsHere" the space reported is the one already at 3, not the one
        // inserted at 9.
        int64_t firstSpace = -1;
        EXPECT_EQ(removeCamelCase(text, c.lower, &firstSpace), c.inserted) << c.word;
        EXPECT_EQ(text, QString::fromUtf8(c.result)) << c.word;
        EXPECT_EQ(firstSpace, c.firstSpace) << c.word;
    }
}

TEST(ValueStrings, GuidsAndNumbers) {
    const QString guid = guidString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
            .match(guid)
            .hasMatch())
        << guid.toStdString();
    EXPECT_NE(guid, guidString());
    EXPECT_EQ(numberString(-42), QStringLiteral("-42"));
    // The cast keeps the low 32 bits: 5000000000 - 4294967296 = 705032704. The helper for long
    // numbers below keeps the full width.
    EXPECT_EQ(initWithNumber(int32_t(5000000000LL)), QStringLiteral("705032704"));
    EXPECT_EQ(longNumberString(5000000000LL), QStringLiteral("5000000000"));
}

}  // namespace
