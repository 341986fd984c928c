#include "foundation/kl_array.h"
#include "foundation/kl_array_cp.h"
#include "tests/text/support/document_consistency.h"
#include "tests/text/support/mini_document.h"
#include "text/layout/panes.h"
#include "text/model/knots.h"
#include "text/model/pictures.h"
#include "text/model/range_copy.h"
#include "text/model/range_replacement.h"
#include "text/model/text_store.h"
#include "text/view/selection_core.h"

#include <gtest/gtest.h>

using namespace text_testing;

namespace {

QString Text(DocRecord* doc, int32_t start, int32_t end) {
    return RawTextString(doc, start, end).value_or(QString());
}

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
    EXPECT_EQ(Text(d, at, at + 7), QStringLiteral(u"\u0000Left\u0000\u0000"));
    EXPECT_EQ(d->knots->count(), knots + 3);
    KnotRecord link;
    FetchKnot(d, at + 2, &link);
    EXPECT_EQ(link.entry.knotType, uint32_t(kKnotLink));
    EXPECT_EQ(link.range.start, at);
    EXPECT_EQ(link.range.end, at + 7);
    EXPECT_EQ(CheckDocumentConsistency(d), "");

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
    const int32_t picture = CpOf(d, QStringLiteral("Picture ")) + 8;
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
    CurrentPane(d)->selection.cellAnchor = 0;
    const int32_t total = d->totalLength;
    EXPECT_FALSE(InsertPictureWithIndex(d, 0));
    EXPECT_EQ(d->totalLength, total);
}

TEST(KnotEditing, ATableIsExtractedThroughACopyThatMustBeMade) {
    DocPtr doc = ReadMini();
    DocRange range{doc.get(), 99, 167};
    const std::optional<QString> whole = ExtractPlainText(&range, false);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->contains(QStringLiteral("A1\tB1\nA2\tB2\n")));
    g_newCopyDocument = NoDocument;
    DocRange again{doc.get(), 99, 167};
    const std::optional<QString> failed = ExtractPlainText(&again, false);
    g_newCopyDocument = NewLumovexDoc;
    EXPECT_EQ(failed, std::nullopt);  // not a truncated text passed off as whole
}
