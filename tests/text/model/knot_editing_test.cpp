/*
 * Checks that inserting, deleting and copying text keeps knots whole and the document consistent.
 * Most tests read the fixture document, edit a range given by fixed positions, then compare the
 * resulting text and run the consistency checks, which return an empty string when they find
 * nothing. Because the positions are literal, table-driven cases start from a freshly read
 * destination. One test swaps a global document factory and must put it back.
 */
#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "tests/text/support/document_consistency.h"
#include "tests/text/support/mini_document.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/pictures.h"
#include "text/model/range_copy.h"
#include "text/model/range_replacement.h"
#include "text/model/text_store.h"
#include "text/view/selection_core.h"

#include <string_view>

#include <gtest/gtest.h>

using namespace text_testing;
using namespace std::literals;

namespace {

// A failed read becomes an empty string, so it shows up as a mismatch with the expected text
// instead of ending the test.
QString Text(DocRecord* doc, int32_t start, int32_t end) {
    return RawTextString(doc, start, end).value_or(QString());
}

// Takes the place of the document factory to make the creation of a copy fail.
DocRecord* NoDocument(int32_t) {
    return nullptr;
}

}  // namespace

TEST(KnotEditing, ALinkInsertedAroundTextGetsItsThreeMarks) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const int32_t at = CpOf(d, QStringLiteral("Left"));
    const int64_t knots = d->knots->count();
    DocRange range{d, at, at + 4};
    ASSERT_TRUE(InsertKnotCore(&range, kKnotLink, 0, 0, nullptr, 0, nullptr, 1));
    // The four letters gain three marks: begin at 0, middle at 5 and end at 6, counted from the
    // insertion point. The link therefore ends at at + 7, with "Left" between its first two marks.
    EXPECT_EQ(Text(d, at, at + 7), QStringLiteral(u"\u0000Left\u0000\u0000"));
    EXPECT_EQ(d->knots->count(), knots + 3);
    KnotRecord link;
    FetchKnot(d, at + 2, &link);
    EXPECT_EQ(link.entry.knotType, uint32_t(kKnotLink));
    EXPECT_EQ(link.range.start, at);
    EXPECT_EQ(link.range.end, at + 7);
    EXPECT_EQ(CheckDocumentConsistency(d), "");

    // Deleting the knot removes its marks but keeps the enclosed text. The tab read back is the
    // character that already followed "Left".
    DeleteKnot(&link);
    EXPECT_EQ(Text(d, at, at + 5), QStringLiteral("Left\t"));
    EXPECT_EQ(d->knots->count(), knots);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

TEST(KnotEditing, KnotsInsertedAtAPointLeaveBookmarksAndTables) {
    DocPtr doc = ReadMini();
    const struct {
        const char* name;
        int32_t point;
        int32_t expected;  // where the knot's mark lands
    } cases[] = {
        {"inside a bookmark's own text", 84, 89},
        {"inside a bookmark's guid", 75, 71},
        {"inside a cell", 124, 141},
        {"in body text", 24, 24},
    };
    for (const auto& c : cases) {
        // An insertion shifts what follows it, so each case needs a document of its own for the
        // literal positions to hold.
        DocPtr fresh = ReadMini();
        DocRange range{fresh.get(), c.point, c.point};
        const KnotValues values{0, 0, 0, 0};
        ASSERT_TRUE(InsertKnotCore(&range, kKnotCheckbox, 0, 0, nullptr, 1, &values, 0)) << c.name;
        KnotRecord box;
        FetchKnot(fresh.get(), c.expected, &box, kKnotCheckbox);
        EXPECT_EQ(box.range.start, c.expected) << c.name;
        EXPECT_EQ(CheckDocumentConsistency(fresh.get()), "") << c.name;
    }
}

TEST(KnotEditing, APictureReplacingAPictureKeepsItsPlacement) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    // "Picture " is eight characters long, so this is the position of the picture's own mark.
    const int32_t picture = CpOf(d, QStringLiteral("Picture ")) + 8;
    // The pointer leads into the knot array itself, so these writes change the stored picture. The
    // values differ from the 3 and 16383 that a plain insertion gives, which shows whether they
    // were carried over.
    auto* entry = static_cast<KnotEntry*>(d->knots->entryAtIndex(d->knots->indexOfCp(picture)));
    entry->value2 = 1;
    entry->shortValue1 = 500;
    entry->shortValue2 = 40;
    SelectCpsCore(d, picture, picture + 1);
    ASSERT_TRUE(InsertPictureWithIndex(d, 0));
    KnotRecord replaced;
    FetchKnot(d, picture, &replaced, kKnotPicture);
    EXPECT_EQ(replaced.entry.value2, 1u);
    EXPECT_EQ(replaced.entry.shortValue1, 500);
    EXPECT_EQ(replaced.entry.shortValue2, 40);
    EXPECT_EQ(CurrentPane(d)->selection.start, picture + 1);
    EXPECT_EQ(CheckDocumentConsistency(d), "");

    // With an empty selection there is no picture to take the placement from, so the new one gets
    // the default values.
    const int32_t caret = CpOf(d, QStringLiteral("Left"));
    SelectCpsCore(d, caret, caret);
    ASSERT_TRUE(InsertPictureWithIndex(d, 0));
    KnotRecord inserted;
    FetchKnot(d, caret, &inserted, kKnotPicture);
    EXPECT_EQ(inserted.entry.value2, 3u);
    EXPECT_EQ(inserted.entry.shortValue1, 16383);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

TEST(KnotEditing, ATableCellSelectionTakesNoPicture) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    SelectCpsCore(d, 124, 124);
    // A cellAnchor of 0 instead of kNoIndex makes this a cell selection. It is set after
    // SelectCpsCore so that the selecting call cannot overwrite it.
    CurrentPane(d)->selection.cellAnchor = 0;
    const int32_t total = d->totalLength;
    EXPECT_FALSE(InsertPictureWithIndex(d, 0));
    EXPECT_EQ(d->totalLength, total);
}

TEST(KnotEditing, ATableIsExtractedThroughACopyThatMustBeMade) {
    DocPtr doc = ReadMini();
    // The range reaches beyond the table on both sides. In the extracted text cells are separated
    // by tabs and rows end in line breaks, without the knot marks.
    DocRange range{doc.get(), 99, 167};
    const std::optional<QString> whole = ExtractPlainText(&range, false);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->contains(QStringLiteral("A1\tB1\nA2\tB2\n")));
    // The factory is global, so it is restored right after the call and before the result is
    // checked; otherwise later tests would also get no documents.
    g_newCopyDocument = NoDocument;
    DocRange again{doc.get(), 99, 167};
    const std::optional<QString> failed = ExtractPlainText(&again, false);
    g_newCopyDocument = NewLumovexDoc;
    EXPECT_EQ(failed, std::nullopt);  // not a truncated text passed off as whole
}

namespace {

// Deletes through the copying replacement, as editing does.
bool Delete(DocRecord* doc, int32_t start, int32_t end) {
    DocRange range{doc, start, end};
    return ReplaceRangeCore(&range, nullptr, false);
}

}  // namespace

TEST(KnotEditing, DeletionsKeepTheParagraphMarksKnotsStandOn) {
    // The fixture's link is 30-44, its list 51-67 (items from 52, "Three" at
    // 60), the third chapter's body 193 ("Before\n", divider at 200).
    const struct {
        const char* name;
        int32_t start;
        int32_t end;
        int32_t at;  // where the expected text is read
        // The sv suffix keeps the literal's full length, so a U+0000 mark inside does not cut the
        // expected text short.
        std::u16string_view expected;
    } cases[] = {
        {"from mid-paragraph into a list keeps the mark before it", 48, 55, 45, u"her\n\u0000\nTwo"sv},
        {"from mid-paragraph to a list's begin keeps the mark", 48, 51, 45, u"her\n\u0000One"sv},
        {"a chapter's first paragraph before a divider goes whole", 193, 200, 191, u"\n\u0001\u0001After"sv},
        {"a whole last item goes with its mark", 60, 66, 56, u"Two\n\u0001"sv},
        {"the end of the last item keeps the mark", 62, 66, 58, u"o\nTh\n\u0001"sv},
        {"a list's whole content takes the list", 52, 66, 49, u".\nSee \u0000"sv},
        {"a whole table before text goes whole", 121, 141, 119, u"\n\u0001Picture"sv},
    };
    for (const auto& c : cases) {
        DocPtr doc = ReadMini();
        DocRecord* d = doc.get();
        ASSERT_TRUE(Delete(d, c.start, c.end)) << c.name;
        const QString expected = QString::fromUtf16(c.expected.data(), qsizetype(c.expected.size()));
        EXPECT_EQ(Text(d, c.at, c.at + int32_t(expected.size())), expected) << c.name;
        EXPECT_EQ(CheckDocumentConsistency(d), "") << c.name;
        // This check is separate from the general one: it looks at how knots stand against
        // paragraphs, which is what a wrongly deleted mark would upset.
        EXPECT_EQ(CheckKnotParagraphs(d), "") << c.name;
    }
}

namespace {

// A chapter "T", a paragraph, a one-item list and a paragraph holding a
// note whose reference is a numbering mark:
// 3 "Lead\n", list 8-15, 15 "Say ", note 19-34 (number at 20, text
// "Note text.\n" from 22), 34 " after.\n".
DocPtr ReadNoteDocument() {
    const QString text = QStringLiteral(
        u"\u0000T\u0001Lead\n\u0000Item\n\u0001Say "
        u"\u0000\u0000\u0001Note text.\n\u0001 after.\n\n");
    const QString knots = QStringLiteral(
        "<knot cp=\"0\" type=\"chapter\" kink=\"beg\"/><knot cp=\"2\" type=\"chapter\" kink=\"end\"/>"
        "<knot cp=\"8\" type=\"list\" kink=\"beg\"/><knot cp=\"14\" type=\"list\" kink=\"end\"/>"
        "<knot cp=\"19\" type=\"note\" kink=\"beg\"/><knot cp=\"20\" type=\"autonum\" kink=\"-\"/>"
        "<knot cp=\"21\" type=\"note\" kink=\"mid\"/><knot cp=\"33\" type=\"note\" kink=\"end\"/>");
    return ReadDocument(WritePackage(text, knots));
}

}  // namespace

TEST(KnotEditing, ANoteGoesWithItsReference) {
    // The 15 characters before the note's paragraph, which stay as they are in the cases that edit
    // only the note.
    const QString body = QStringLiteral(u"\u0000T\u0001Lead\n\u0000Item\n\u0001");
    const struct {
        const char* name;
        int32_t start;
        int32_t end;
        int32_t displayMode;
        bool allTextVisible;
        std::u16string_view expected;  // the text from the note's paragraph on
    } cases[] = {
        {"deleting the number deletes the note", 20, 21, 1, false, u"Say  after.\n\n"sv},
        {"a range from the note's begin into its text takes it whole", 19, 24, 1, false,
         u"Say  after.\n\n"sv},
        {"the note's text alone keeps its mark", 22, 33, 1, false,
         u"Say \u0000\u0000\u0001\n\u0001 after.\n\n"sv},
        {"outside draft display the reference alone stays", 20, 21, 2, false,
         u"Say \u0000\u0000\u0001Note text.\n\u0001 after.\n\n"sv},
        {"outside draft display only the note's text is edited", 20, 27, 2, false,
         u"Say \u0000\u0000\u0001text.\n\u0001 after.\n\n"sv},
        {"with all text visible the number goes alone", 20, 21, 1, true,
         u"Say \u0000\u0001Note text.\n\u0001 after.\n\n"sv},
        {"text before a list at the body's start goes whole", 3, 10, 1, false,
         u"Say \u0000\u0000\u0001Note text.\n\u0001 after.\n\n"sv},
    };
    for (const auto& c : cases) {
        DocPtr doc = ReadNoteDocument();
        ASSERT_TRUE(doc) << c.name;
        DocRecord* d = doc.get();
        CurrentPane(d)->displayMode = c.displayMode;
        CurrentPane(d)->allTextVisible = c.allTextVisible;
        ASSERT_TRUE(Delete(d, c.start, c.end)) << c.name;
        const QString expected = QString::fromUtf16(c.expected.data(), qsizetype(c.expected.size()));
        const QString text = Text(d, 0, d->totalLength);
        // Only this case changes the text before the note's paragraph, so the common prefix does
        // not apply.
        if (c.start == 3) {
            EXPECT_EQ(text, QStringLiteral(u"\u0000T\u0001\u0000tem\n\u0001") + expected) << c.name;
        } else {
            EXPECT_EQ(text, body + expected) << c.name;
        }
        EXPECT_EQ(CheckDocumentConsistency(d), "") << c.name;
        EXPECT_EQ(CheckKnotParagraphs(d), "") << c.name;
    }
}

TEST(KnotEditing, ACopyEndingInAParagraphStandsInForTheMarkItReplaces) {
    // Sources from the third chapter: "Before\n" (193-200) and "Before".
    const struct {
        const char* name;
        int32_t start;
        int32_t end;
        int32_t sourceEnd;
        int32_t at;
        int32_t grows;  // by how much the text grows
        std::u16string_view expected;
    } cases[] = {
        {"the last item with a paragraph", 60, 66, 200, 56, 1, u"Two\nBefore\n\u0001"sv},
        {"the last item with text only", 60, 66, 199, 56, 1, u"Two\nBefore\n\u0001"sv},
        {"the text before a list with text only", 48, 51, 199, 45, 4, u"herBefore\n\u0000One"sv},
        {"the last paragraph with a paragraph", 233, 239, 200, 231, 1, u"e\tBefore\n\n"sv},
        {"the last paragraph with text only", 233, 239, 199, 231, 1, u"e\tBefore\n\n"sv},
    };
    // The copies leave the source as it is, so one serves all cases, while the destination is read
    // anew.
    DocPtr source = ReadMini();
    for (const auto& c : cases) {
        DocPtr doc = ReadMini();
        DocRecord* d = doc.get();
        const int32_t total = d->totalLength;
        DocRange dest{d, c.start, c.end};
        DocRange from{source.get(), 193, c.sourceEnd};
        ASSERT_TRUE(ReplaceRangeCore(&dest, &from, false)) << c.name;
        const QString expected = QString::fromUtf16(c.expected.data(), qsizetype(c.expected.size()));
        EXPECT_EQ(Text(d, c.at, c.at + int32_t(expected.size())), expected) << c.name;
        EXPECT_EQ(d->totalLength, total + c.grows) << c.name;
        EXPECT_EQ(CheckDocumentConsistency(d), "") << c.name;
        EXPECT_EQ(CheckKnotParagraphs(d), "") << c.name;
    }
}

TEST(KnotEditing, TheFinalParagraphMarkIsNeverCopied) {
    DocPtr source = ReadMini();
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const QString before = Text(d, 0, d->totalLength);
    DocRange dest{d, 24, 24};
    DocRange from{source.get(), source->totalLength - 1, source->totalLength};
    // The call succeeds although nothing is left to copy, and the destination range comes back
    // empty. A copied mark would have split the paragraph at 24.
    ASSERT_TRUE(ReplaceRangeCore(&dest, &from, false));
    EXPECT_EQ(Text(d, 0, d->totalLength), before);
    EXPECT_EQ(dest.start, dest.end);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}
