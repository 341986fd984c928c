/*
 * Checks how text is read from a document, from raw pointers and bounded copies up to plain text
 * extracted by chapter. Most expectations rest on the sample document from ReadMini, whose text
 * has 240 characters at positions 0 to 239. Changing that sample shifts the literal positions used
 * here, while those found through CpOf follow the text. RangeOfChapter supplies the ranges for the
 * extraction tests, and one test edits a copy of the sample to turn a simple table into one that
 * can't be written with tabs.
 */
#include "text/model/text_store.h"
#include "tests/text/support/mini_document.h"
#include "text/model/knots.h"
#include "text/model/panes.h"

#include <gtest/gtest.h>

using namespace text_testing;

namespace {

DocRange RangeOfChapter(DocRecord* doc, uint32_t chapter) {
    // A zeroed pane with only its chapter set is enough for GetPaneRange, so the document's own
    // panes stay as they are.
    PaneRecord pane{};
    pane.chapterIndex = chapter;
    DocRange range;
    GetPaneRange(doc, &pane, &range);
    return range;
}

}  // namespace

TEST(TextStore, PointersAndCopiesStayInsideTheText) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    DocRecord* d = doc.get();
    int32_t limit = 0;
    // Position 240 is one past the end, so the pointer falls back to the last character.
    // CharacterAt, below, answers 0 there instead of clamping.
    EXPECT_EQ(*DocumentTextPtr(d, 240, &limit), u'\n');
    EXPECT_EQ(limit, 240);
    EXPECT_EQ(DocumentTextPtr(d, 5000), DocumentTextPtr(d, 239));
    EXPECT_EQ(DocumentTextPtr(d, -5), DocumentTextPtr(d, 0));
    int32_t start = -1;
    EXPECT_EQ(DocumentTextPtrBackward(d, 17, &start), DocumentTextPtr(d, 17));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(CharacterAt(d, -1), 0);
    EXPECT_EQ(CharacterAt(d, 240), 0);

    char16_t buffer[100];
    const struct {
        int32_t cp;
        int32_t limit;
        int32_t capacity;
        int32_t copied;
    } cases[] = {
        {230, 1000, 100, 10},                  // the limit is clamped to the text
        {-20, 3, 100, 3},                      // so is the start
        {10, 10, 100, 0},                      // limit <= cp
        {10, 5, 100, 0},      {0, 240, 4, 4},  // the capacity
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp);
        // The count goes in as the buffer's capacity and comes out as the number copied, so it is
        // set anew for each case. From 230 with limit 1000 the copy is 240 - 230 = 10; from -20
        // with limit 3 it is 3 - 0 = 3.
        int32_t count = c.capacity;
        FetchText(d, nullptr, c.cp, c.limit, buffer, &count);
        EXPECT_EQ(count, c.copied);
    }
    int32_t count = 100;
    FetchText(d, nullptr, 230, 1000, buffer, &count);
    EXPECT_EQ(QString::fromUtf16(buffer, count), QStringLiteral("le\tRight\n\n"));

    // With a pane the copy stops at the paragraph's end.
    const int32_t welcome = CpOf(d, QStringLiteral("Welcome"));
    count = 100;
    // With kNoCp as the limit, only the paragraph ends the copy. The expected end adds 7: six
    // characters of " here." and the newline.
    FetchText(d, CurrentPane(d), welcome, kNoCp, buffer, &count);
    EXPECT_EQ(QString::fromUtf16(buffer, count),
              RawTextString(d, welcome, CpOf(d, QStringLiteral(" here.")) + 7));

    EXPECT_EQ(RawTextString(d, 10, 10), QString());
    EXPECT_EQ(RawTextString(d, 235, 999), QStringLiteral("ght\n\n"));
}

TEST(TextStore, ExtractsTheVisibleTextOfEachChapter) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    DocRecord* d = doc.get();
    const struct {
        uint32_t chapter;
        const char16_t* text;
    } cases[] = {
        // A link gives its shown text, a bookmark nothing, a variable the
        // bookmark's own text; no knot mark comes out.
        {0, u"Welcome to Help here.\nOne\nTwo\nThree\nSee , also Target.\n"},
        // A table of one-paragraph cells: one line a row, cells split by tabs.
        {1, u"A1\tB1\nA2\tB2\nPicture  and box  done.\n"},
        {2, u"Before\nAfter  end.\nLeft\tMiddle\tRight\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chapter);
        DocRange range = RangeOfChapter(d, c.chapter);
        EXPECT_EQ(ExtractPlainText(&range, false), QString::fromUtf16(c.text));
    }
    // An empty range gives no string at all, which callers can tell apart from an empty one.
    DocRange empty{d, 30, 30};
    EXPECT_EQ(ExtractPlainText(&empty, false), std::nullopt);
}

TEST(TextStore, AffixesComeWithTheirParagraphs) {
    DocPtr doc = ReadMini();
    DocRange range = RangeOfChapter(doc.get(), 2);
    // Compared with the same chapter extracted without affixes, only the mark and blank before
    // "Left" are new.
    EXPECT_EQ(ExtractPlainText(&range, true),
              QStringLiteral(u"Before\nAfter  end.\n\u00BB Left\tMiddle\tRight\n\n"));
}

TEST(TextStore, ATableWithATwoParagraphCellComesOutByParagraph) {
    const QString copy = EditedMiniCopy(QStringLiteral("document.txt"), [](QByteArray& bytes) {
        // Both strings are three bytes long, so the positions of the knots after the cell still
        // fit the text.
        bytes.replace("A1\n", "\n1\n");  // same length, two paragraphs in the first cell
    });
    DocPtr doc = ReadDocument(copy);
    ASSERT_TRUE(doc);
    KnotRecord table;
    FetchKnot(doc.get(), CpOf(doc.get(), QStringLiteral("B1")), &table, kKnotTable);
    EXPECT_EQ(table.entryIndex, -1);  // the row, not the table, holds the cell
    DocRange tableRange;
    ASSERT_TRUE(CpIsWithinKnot(doc.get(), CpOf(doc.get(), QStringLiteral("B1")), kKnotTable, &tableRange));
    EXPECT_FALSE(IsTabbedTable(&tableRange));
    DocRange range = RangeOfChapter(doc.get(), 1);
    // Since the table isn't tabbed, "B1" gets a line of its own instead of following the first
    // cell after a tab.
    EXPECT_EQ(ExtractPlainText(&range, false), QStringLiteral("\n1\nB1\nA2\nB2\nPicture  and box  done.\n"));

    DocPtr mini = ReadMini();
    ASSERT_TRUE(CpIsWithinKnot(mini.get(), CpOf(mini.get(), QStringLiteral("B1")), kKnotTable, &tableRange));
    EXPECT_TRUE(IsTabbedTable(&tableRange));
}
