/*
 * Checks that straight quotes become opening or closing ones according to the character before
 * them, and that other characters come back as they were.
 */
#include "foundation/strings/typographic_quotes.h"

#include <gtest/gtest.h>

namespace {

TEST(TypographicQuotes, OpensAfterSpacesAndBracketsAndClosesElsewhere) {
    // The second member stands for the character before the text and decides a quote at its very
    // start. After a space a single quote before a digit closes, as in '90s, while a double quote
    // before 90 still opens.
    const struct {
        const char* text;
        char16_t preceding;
        const char* result;
    } cases[] = {
        {"\"word\"", u' ', "\u201Cword\u201D"},
        {"'tis", u' ', "\u2018tis"},
        {"'90s", u' ', "\u201990s"},
        {"don't", u' ', "don\u2019t"},
        {"(\"a\") ['b']", u'x', "(\u201Ca\u201D) [\u2018b\u2019]"},
        {"say \"90\"", u'\n', "say \u201C90\u201D"},
        {"plain", u' ', "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringBySubstitutingQuotes(QString::fromUtf8(c.text), c.preceding),
                  QString::fromUtf8(c.result))
            << c.text;
    }
}

TEST(TypographicQuotes, OtherCharactersAreUnchanged) {
    EXPECT_EQ(quoteForCurrentChar(u'a', u' ', u'b'), u'a');
    EXPECT_EQ(quoteForCurrentChar(u'\u201C', u' ', u'b'), u'\u201C');
    EXPECT_EQ(quoteForCurrentChar(u'"', u'=', u'9'), u'\u201C');
    EXPECT_EQ(quoteForCurrentChar(u'\'', u'\t', u'9'), u'\u2018');  // only a plain space checks the digit
}

}  // namespace
