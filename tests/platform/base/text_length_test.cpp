/*
 * Checks two measures of a text side by side: the count of characters as the user sees them, and
 * the phrase that tells this count along with the larger count of UTF-16 units where the two
 * differ. One table holds both expectations for each text.
 */
#include "platform/base/text_length.h"

#include "tests/support/scoped_locale.h"

#include <gtest/gtest.h>

namespace {

// What the user sees as one character is counted once, whatever the UTF-16
// units it takes; the phrase names both counts only where they differ.
TEST(TextLength, CountsTheCharactersTheUserSees) {
    // The phrases group their digits with commas, as in 4,097, so the locale has to be fixed.
    const testing_support::ScopedLocale locale(QStringLiteral("en_US"));
    const struct {
        const char* name;
        QString text;
        qsizetype seen;
        // The family emoji shows the larger count: three emoji of two units each and two joiners
        // of one unit make 8.
        const char* phrase;
    } cases[] = {
        {"nothing", QString(), 0, "0 characters"},
        {"one letter", QStringLiteral("a"), 1, "1 character"},
        {"plain letters", QString(4097, u'm'), 4097, "4,097 characters"},
        {"emoji", QString::fromUtf8("\U0001F600").repeated(2049), 2049,
         "2,049 characters, which count as 4,098 (emoji and some other characters count as two or more)"},
        {"a family of one emoji", QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1,
         "1 character, which counts as 8 (emoji and some other characters count as two or more)"},
        {"a letter and its accent", QString::fromUtf8("e\u0301t\u00e9"), 3,
         "3 characters, which count as 4 (emoji and some other characters count as two or more)"},
        {"a flag", QString::fromUtf8("\U0001F1E9\U0001F1EA"), 1,
         "1 character, which counts as 4 (emoji and some other characters count as two or more)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleCharacterCount(c.text), c.seen) << c.name;
        EXPECT_EQ(LengthPhrase(c.text).toStdString(), c.phrase) << c.name;
    }
}

}  // namespace
