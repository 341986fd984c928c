#include "text/model/word_limits.h"
#include "tests/text/support/mini_document.h"
#include "text/model/panes.h"
#include "text/model/range_replacement.h"

#include <gtest/gtest.h>

using namespace text_testing;

namespace {

// Reads a string as the document reader does: knot marks are marks.
char16_t FetchFromString(int32_t cp, const void* context, bool* isMark) {
    const QString& text = *static_cast<const QString*>(context);
    const char16_t c = text[cp].unicode();
    *isMark = c == 0 || c == 1;
    return *isMark ? u'a' : c;
}

struct WordCase {
    const char16_t* text;
    int32_t cp;
    int32_t start;
    int32_t end;
    int32_t endWithBlanks;
};

// One paragraph after a one-letter chapter heading; answers the body's
// first cp in *body.
DocPtr ParagraphDocument(const QString& paragraph, int32_t* body) {
    *body = 3;
    return ReadDocument(WritePackage(QStringLiteral(u"\u0000T\u0001") + paragraph + u'\n',
                                     QStringLiteral("<knot cp=\"0\" type=\"chapter\" kink=\"beg\"/>"
                                                    "<knot cp=\"2\" type=\"chapter\" kink=\"end\"/>")));
}

}  // namespace

TEST(WordLimits, WordsOfLettersDigitsJoinersAndRuns) {
    const WordCase cases[] = {
        {u"don't stop", 0, 0, 5, 6},            // an apostrophe between letters joins
        {u"don't stop", 3, 0, 5, 6},            // from the apostrophe itself
        {u"rock\u2019n roll", 2, 0, 6, 7},      // so does a curly one
        {u"dogs' tails", 4, 4, 6, 6},           // not after the letters only
        {u"pi 3.14 or 1,000", 4, 3, 7, 8},      // a full stop between digits
        {u"pi 3.14 or 1,000", 12, 11, 16, 16},  // and a comma
        {u"a.b", 0, 0, 1, 1},                   // between letters the stop is a word
        {u"a.b", 1, 1, 2, 2},
        {u"a.b", 2, 2, 3, 3},
        {u"snake_case here", 7, 0, 10, 11},  // the low line is a letter
        {u"co\u00ADop x", 1, 0, 5, 6},       // a soft hyphen between letters
        {u"Wait... what?!", 5, 4, 8, 8},     // a run of one class is one word
        {u"Wait... what?!", 13, 12, 14, 14},
        {u"end.  Next", 3, 3, 5, 5},  // a run of stops takes one blank
        {u"a\u0001b", 1, 1, 2, 2},    // a mark is a word of its own
        {u"a\u0001b", 0, 0, 1, 1},
        {u"a\u0001b", 2, 2, 3, 3},
        {u"one\ntwo", 3, 3, 4, 4},  // so is a newline
        {u"one\ntwo", 4, 4, 7, 7},
        {u"one\ntwo", 2, 0, 3, 3},
        {u"\t\tword", 1, 0, 2, 2},      // a run of tabs
        {u"word   next", 5, 0, 7, 7},   // from the blanks after a word: that word
        {u"word   next", 0, 0, 4, 7},   // with blanks, up to the next word
        {u"x  \tword", 4, 4, 8, 8},     // a word after a tab starts after it
        {u"say (hi) now", 4, 4, 5, 5},  // brackets are their own words
    };
    for (const WordCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString() + " @" + std::to_string(c.cp));
        const int32_t high = int32_t(text.size());
        EXPECT_EQ(StartOfWord(c.cp, 0, high, FetchFromString, &text), c.start);
        EXPECT_EQ(EndOfWord(c.cp, 0, high, FetchFromString, false, &text), c.end);
        EXPECT_EQ(EndOfWord(c.cp, 0, high, FetchFromString, true, &text), c.endWithBlanks);
    }
}

TEST(WordLimits, BoundsLimitTheLookAtJoinersAndTheWalk) {
    const QString text = QStringLiteral("it's");
    // The letter after the apostrophe lies outside: the apostrophe ends the word.
    EXPECT_EQ(EndOfWord(0, 0, 3, FetchFromString, false, &text), 2);
    EXPECT_EQ(EndOfWord(3, 0, 3, FetchFromString, false, &text), 3);  // cp at high
    EXPECT_EQ(EndOfWord(0, 0, 4, FetchFromString, false, &text), 4);
    EXPECT_EQ(StartOfWord(-1, 0, 4, FetchFromString, &text), 0);
    EXPECT_EQ(StartOfWord(-5, 0, 4, FetchFromString, &text), -4);
}

TEST(WordLimits, DocumentWordsStopAtKnotMarksAndWidenRanges) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    DocRecord* d = doc.get();
    const int32_t picture = CpOf(d, QStringLiteral("Picture ")) + 8;
    PaneRecord* pane = CurrentPane(d);
    EXPECT_EQ(WordLimit(d, pane, picture, false), picture + 1);
    EXPECT_EQ(WordStart(d, pane, picture), picture);
    EXPECT_EQ(WordLimit(d, pane, picture - 3, false), picture - 1);
    EXPECT_EQ(WordLimit(d, pane, picture - 3, true), picture);
    EXPECT_EQ(WordStart(d, pane, picture + 3), picture + 2);  // " and": after the mark and blank

    const int32_t welcome = CpOf(d, QStringLiteral("Welcome"));
    DocRange range{d, welcome + 2, welcome + 4};
    ExpandDocRange(&range, 0);
    EXPECT_EQ(range.start, welcome);
    EXPECT_EQ(range.end, welcome + 7);
    // A caret widens to its word.
    const int32_t three = CpOf(d, QStringLiteral("Three"));
    range = DocRange{d, three + 2, three + 2};
    ExpandDocRange(&range, 0);
    EXPECT_EQ(range.start, three);
    EXPECT_EQ(range.end, three + 5);
}

TEST(SentenceLimits, SentencesEndAtTerminatorsBeforeBlanks) {
    int32_t b = 0;
    //                       0         1         2         3         4
    //                       01234567890123456789012345678901234567890123
    const QString text = QStringLiteral("He stopped. \"Go!\" she said.  Pi is 3.14 now.");
    DocPtr doc = ParagraphDocument(text, &b);
    ASSERT_TRUE(doc);
    DocRecord* d = doc.get();
    const struct {
        int32_t cp;
        int32_t start;
        int32_t limit;
    } cases[] = {
        {0, 0, 12},   {5, 0, 12},   {11, 0, 12},  // the blank after a sentence belongs to it
        {13, 12, 18},                             // a stop and a closing quote end before the blank
        {20, 18, 29},                             // the blanks after "said." are taken in
        {27, 18, 29}, {40, 29, 44},               // a stop between digits is no end
        {36, 29, 44}, {44, 44, 44},               // the paragraph's line feed is never inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(SentenceStart(d, b + c.cp), b + c.start);
        EXPECT_EQ(SentenceLimit(d, b + c.cp), b + c.limit);
    }
}

TEST(SentenceLimits, BreaksTabsAndMarksInsideAParagraph) {
    int32_t b = 0;
    //                                       0           1
    //                                       0123456 789012345678
    DocPtr doc = ParagraphDocument(QStringLiteral(u"\tFirst\u2028line two. (x)"), &b);
    ASSERT_TRUE(doc);
    DocRecord* d = doc.get();
    EXPECT_EQ(SentenceStart(d, b + 3), b + 1);  // after the leading tab
    EXPECT_EQ(SentenceLimit(d, b + 0), b + 1);  // the tab ends its own sentence
    EXPECT_EQ(SentenceStart(d, b + 9), b + 7);  // a line break is a boundary
    EXPECT_EQ(SentenceLimit(d, b + 2), b + 6);  // ending at the break
    EXPECT_EQ(SentenceLimit(d, b + 6), b + 7);  // from the break itself: past it
    EXPECT_EQ(SentenceLimit(d, b + 10), b + 17);
    EXPECT_EQ(SentenceStart(d, b + 17), b + 17);

    // A knot mark reads as a letter: the sentence runs through the picture.
    DocPtr mini = ReadMini();
    ASSERT_TRUE(mini);
    const int32_t picture = CpOf(mini.get(), QStringLiteral("Picture "));
    const int32_t done = CpOf(mini.get(), QStringLiteral(" done."));
    EXPECT_EQ(SentenceStart(mini.get(), done), picture);
    EXPECT_EQ(SentenceLimit(mini.get(), picture), done + 6);
}
