/*
 * Covers the two ways a title is rewritten, capitals for display and a reduced key for sorting,
 * together with the list of small words. Both treat such words apart: the title case leaves them
 * small except at the start, the sort key drops them.
 */
#include "foundation/strings/title_strings.h"

#include <gtest/gtest.h>

namespace {

TEST(StopList, FindsEveryStopWordIgnoringCase) {
    for (const char* word : {"a", "THE", "Towards", "with", "throughout", "amid", "versus"}) {
        EXPECT_TRUE(isOnStopList(QString::fromUtf8(word))) << word;
    }
    for (const char* word : {"", "lord", "thee", "withal", "b"}) {
        EXPECT_FALSE(isOnStopList(QString::fromUtf8(word))) << word;
    }
}

TEST(TitleCase, RaisesWordsButNotSmallWordsOrContractions) {
    // What follows an apostrophe stays small only if it is a contraction such as "t", "re", "ll"
    // or "s"; the "n" and "roll" of "rock'n'roll" are raised.
    const struct {
        const char* text;
        const char* title;
    } cases[] = {
        {"the lord of the rings", "The Lord of the Rings"},
        {"don't stop", "Don't Stop"},
        {"they're here", "They're Here"},
        {"the text we'll", "The Text We'll"},
        {"it\u2019s MINE", "It\u2019s Mine"},
        {"a tale of", "A Tale of"},
        {"rock'n'roll", "Rock'N'Roll"},
        {"well-known 2nd", "Well-Known 2nd"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titleCaseString(QString::fromUtf8(c.text)), QString::fromUtf8(c.title)) << c.text;
    }
}

TEST(SortTitle, DropsSmallWordsAndPunctuation) {
    // Punctuation goes without leaving a gap, so "U.S.A." becomes the one word "usa".
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"The Lord of the Rings", "lord rings"},
        {"\"A\" Tale, of Two Cities!", "tale two cities"},
        {"Of, the: And", "Of, the: And"},  // no word kept: the text itself
        {"rock'n'roll in the U.S.A.", "rocknroll usa"},
        {"  -- Hello   World ", "hello world"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sortTitleString(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
    }
}

}  // namespace
