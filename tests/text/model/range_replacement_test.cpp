/*
 * Drives the edits that replace a range of text, either with a string or with a copy of another
 * range, and checks that the tables that go with the text still agree with it. Most tests read a
 * fresh mini document, make one edit and run the consistency check, which returns an empty string
 * when nothing is wrong. Refused edits are compared with a snapshot taken beforehand. Further
 * tests cover live ranges that follow edits, copies into new documents, and bookmark guids that
 * would clash. Many positions are plain numbers in the fixture's raw text, so a change to the
 * fixture moves them.
 */
#include "text/model/range_replacement.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "tests/text/support/document_consistency.h"
#include "tests/text/support/mini_document.h"
#include "text/model/bookmarks.h"
#include "text/model/deferred_display.h"
#include "text/model/knots.h"
#include "text/model/live_ranges.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_copy.h"
#include "text/model/style_editing.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <functional>

#include <gtest/gtest.h>

using namespace text_testing;

namespace {

// Raw text includes kinks and hidden parts such as a link's target, so an index into this string
// equals a document position. A failed read gives an empty string.
QString Text(DocRecord* doc) {
    return RawTextString(doc, 0, doc->totalLength).value_or(QString());
}

bool Replace(DocRecord* doc, int32_t start, int32_t end, const QString& text) {
    DocRange range{doc, start, end};
    return ReplaceRangeSimpleWithString(&range, nullptr, text);
}

// What a refused edit must leave alone.
struct Snapshot {
    QString text;
    int64_t knots;
    int64_t charRuns;
    int64_t paraRuns;
    int32_t total;
    explicit Snapshot(DocRecord* doc)
        : text(Text(doc)),
          knots(doc->knots->count()),
          charRuns(doc->charRuns->count()),
          paraRuns(doc->paraRuns->count()),
          total(doc->totalLength) {}
    // The defaulted comparison takes in every member, so a field added later is compared too.
    // Tables are compared by their counts alone, so an entry changed in place goes unnoticed here;
    // the consistency check run beside it looks at the tables themselves.
    bool operator==(const Snapshot&) const = default;
};

}  // namespace

// The baseline for the other tests: if the fixture were inconsistent as read, a failed check after
// an edit would say nothing about the edit.
TEST(RangeReplacement, TheFixtureIsConsistentAsRead) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    EXPECT_EQ(CheckDocumentConsistency(doc.get()), "");
}

TEST(RangeReplacement, TheSimpleReplacementKeepsEveryTableInStep) {
    const struct {
        const char* name;
        const char16_t* at;  // the text the edit starts at
        // Counted from the start of the found text. With "Welcome", offset 3 and length 0, "XYZ"
        // goes in after "Wel" and nothing is removed.
        int32_t offset;
        int32_t length;
        const char16_t* replacement;
    } cases[] = {
        {"insert in body text", u"Welcome", 3, 0, u"XYZ"},
        {"delete in body text", u"Welcome", 0, 8, u""},
        {"insert before a link", u"Welcome", 11, 0, u"ab"},
        {"insert inside a list item", u"Two", 1, 0, u"--"},
        {"delete a list item's text", u"Two", 0, 3, u""},
        {"replace inside a cell", u"B1", 0, 2, u"Cell"},
        {"insert a paragraph before a table chapter", u"Picture", 0, 0, u"New\n"},
        {"delete a picture's surroundings", u"Picture", 0, 8, u""},
        {"insert many characters", u"Left", 0, 0, u"0123456789abcdefghij0123456789abcdefghij"},
        {"delete up to the final mark's paragraph", u"Left", 0, 17, u""},
    };
    for (const auto& c : cases) {
        // Each case starts from a new document, so no edit shifts the positions or hides the
        // damage of another.
        DocPtr doc = ReadMini();
        DocRecord* d = doc.get();
        const int32_t start = CpOf(d, QString::fromUtf16(c.at)) + c.offset;
        const QString before = Text(d);
        const QString replacement = QString::fromUtf16(c.replacement);
        ASSERT_TRUE(Replace(d, start, start + c.length, replacement)) << c.name;
        // The same replacement made on a plain string gives the expected text, so the table needs
        // no expected results of its own.
        EXPECT_EQ(Text(d), QString(before).replace(start, c.length, replacement)) << c.name;
        EXPECT_EQ(CheckDocumentConsistency(d), "") << c.name;
    }
}

TEST(RangeReplacement, OutOfRangeEditsAreRefusedWithNothingChanged) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const int32_t t = d->totalLength;
    const struct {
        const char* name;
        int32_t start;
        int32_t end;
    } cases[] = {
        {"a negative start", -3, 5},          {"an end before the start", 30, 20},
        {"an end past the text", 30, t + 5},  {"a start at the total length", t, t},
        {"a start at 0 without force", 0, 2},
    };
    // One snapshot and one document serve all cases, because none of them may change anything. A
    // refused edit that did leave a change would also fail the cases after it.
    const Snapshot before(d);
    for (const auto& c : cases) {
        DocRange range{d, c.start, c.end};
        EXPECT_FALSE(ReplaceRangeSimpleWithString(&range, nullptr, QStringLiteral("x"))) << c.name;
        if (c.start != 0) {  // the copying replacement protects knots instead
            DocRange dest{d, c.start, c.end};
            EXPECT_FALSE(ReplaceRangeCore(&dest, nullptr, false)) << c.name;
            // The destination is valid here and only the source is bad, so the source must be
            // checked before anything in 40 to 42 is removed.
            DocRange good{d, 40, 42};
            DocRange badSource{d, c.start, c.end};
            EXPECT_FALSE(ReplaceRangeCore(&good, &badSource, false)) << c.name;
        }
        EXPECT_TRUE(Snapshot(d) == before) << c.name;
    }
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

TEST(RangeReplacement, AUserLengthPastTheLimitSetsTheFlagAndFails) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const Snapshot before(d);
    // Raising the counter alone reaches the limit without building a huge text. Even an insertion
    // of one character must then be refused.
    d->userLength = int32_t(kMaxUserLength);  // as if the text were that long
    DocRange range{d, 30, 30};
    EXPECT_FALSE(ReplaceRangeSimpleWithString(&range, nullptr, QStringLiteral("x")));
    EXPECT_EQ(d->stateFlags[kStateTooLong], 1);
    // Puts the counter back to one below the total length. The snapshot does not compare it, so a
    // wrong value would not show in the next check.
    d->userLength = d->totalLength - 1;
    EXPECT_TRUE(Snapshot(d) == before);
}

TEST(RangeReplacement, LiveRangesFollowEdits) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const int32_t base = CpOf(d, QStringLiteral("Left"));
    DocRange live{d, base + 10, base + 20};
    {
        // The range is adjusted only while a guard registers it. Each block drops its guard before
        // the next part begins, and no edit lies before base, so base stays valid throughout.
        LiveRangeGuard guard(&live);
        ASSERT_TRUE(Replace(d, base + 5, base + 12, QString()));
        // Characters 5 to 11 are deleted. The start at 10 lay among them and falls back to the
        // deletion point 5, and the end at 20 moves down by the seven removed characters to 13.
        EXPECT_EQ(live.start, base + 5);
        EXPECT_EQ(live.end, base + 13);
    }
    DocRange second{d, base + 1, base + 4};
    {
        LiveRangeGuard guard(&second);
        // Text inserted exactly at the end of a live range becomes part of it: the end goes from 4
        // to 7 and the start stays.
        ASSERT_TRUE(Replace(d, base + 4, base + 4, QStringLiteral("abc")));
        EXPECT_EQ(second.start, base + 1);
        EXPECT_EQ(second.end, base + 7);
    }
    DocRange moving{d, base + 2, base + 2};
    {
        // With this flag, an insertion at an empty range's own position pushes the range behind
        // the new text, from 2 to 5, instead of leaving it in front.
        LiveRangeGuard guard(&moving, kLiveRangeBeingEdited);
        ASSERT_TRUE(Replace(d, base + 2, base + 2, QStringLiteral("abc")));
        EXPECT_EQ(moving.start, base + 5);
    }
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

namespace {

struct EditCase {
    const char* name;
    // Raw positions in the fixture, with the end exclusive. Equal values mean a pure insertion, as
    // nothing is removed.
    int32_t start;
    int32_t end;
    int32_t sourceStart;  // -1: a deletion
    int32_t sourceEnd;
    // False for copies that are expected to differ. A bookmark's guid is part of the raw text, for
    // instance, and a copy whose guid is already taken receives another.
    bool sameText = true;  // the copy's text is the source's
};

// Edits of the fixture: its link is 30-44, list 51-67, bookmark 71-89,
// variable 96, second chapter 99, table 121-141 with cells from 123, picture
// 149, checkbox 159, third chapter 167, divider 200, tag 207-215.
const EditCase kEdits[] = {
    {"delete across a link's begin", 24, 35, -1, -1},
    {"delete a whole link", 30, 44, -1, -1},
    {"delete inside a link's shown text", 39, 41, -1, -1},
    {"delete across a list's begin", 48, 55, -1, -1},
    {"delete a list's whole content", 52, 66, -1, -1},
    {"delete the end of a list item", 62, 66, -1, -1},
    {"delete across a chapter start", 90, 110, -1, -1},
    {"delete a whole chapter", 99, 167, -1, -1},
    {"delete inside a cell", 123, 125, -1, -1},
    {"delete across cells and rows", 124, 133, -1, -1},
    {"delete a whole table", 121, 141, -1, -1},
    {"delete a picture", 149, 150, -1, -1},
    {"delete across a bookmark", 75, 85, -1, -1},
    {"delete a variable", 96, 97, -1, -1},
    {"delete across the tag to the end", 205, 239, -1, -1},
    {"delete the shown text of the last chapter", 193, 240, -1, -1},
    {"insert a link", 22, 22, 30, 44},
    {"insert a picture into a cell", 124, 124, 149, 150},
    {"insert a list into body text", 205, 205, 51, 67},
    {"insert a table", 217, 217, 121, 141},
    {"insert a bookmark whose guid is taken", 195, 195, 71, 89, false},
    {"replace a list item with a picture and text", 52, 55, 141, 155},
    {"insert a variable", 217, 217, 96, 97},
    {"insert text across chapters", 217, 217, 90, 110, false},
    {"replace across a link with a table", 24, 35, 121, 141},
    {"replace a cell's text with a link", 123, 125, 30, 44},
};

}  // namespace

TEST(RangeReplacement, CopyingReplacementsKeepTheDocumentConsistent) {
    // All cases copy from this one document. It is checked again after each edit, since copying
    // out of a source must not disturb it.
    DocPtr source = ReadMini();
    ASSERT_TRUE(source);
    for (const EditCase& c : kEdits) {
        DocPtr doc = ReadMini();
        DocRecord* d = doc.get();
        const int32_t total = d->totalLength;
        DocRange dest{d, c.start, c.end};
        DocRange from{source.get(), c.sourceStart, c.sourceEnd};
        // A null source means deletion. The range built from -1 and -1 is then never handed over.
        ASSERT_TRUE(ReplaceRangeCore(&dest, c.sourceStart < 0 ? nullptr : &from, false)) << c.name;
        EXPECT_EQ(CheckDocumentConsistency(d), "") << c.name;
        EXPECT_EQ(CheckDocumentConsistency(source.get()), "") << c.name;
        if (c.sourceStart < 0) {
            EXPECT_EQ(CheckKnotParagraphs(d), "") << c.name;
            // Only a drop in length is asked for, not one of exactly end minus start.
            EXPECT_LT(d->totalLength, total) << c.name;
            // The call updates dest: a deletion leaves it empty, while a copy leaves it around the
            // inserted text, which is what the next branch reads.
            EXPECT_EQ(dest.start, dest.end) << c.name;
        } else if (c.sameText) {
            EXPECT_EQ(RawTextString(d, dest.start, dest.end),
                      RawTextString(source.get(), c.sourceStart, c.sourceEnd))
                << c.name;
        }
    }
}

TEST(RangeReplacement, RangesCopyIntoNewDocumentsWhole) {
    DocPtr source = ReadMini();
    const struct {
        const char* name;
        int32_t start;
        int32_t end;
    } cases[] = {
        {"body text with a link", 19, 51},
        {"a list", 51, 67},
        {"a table", 121, 141},
        {"a picture and a checkbox", 141, 165},
        {"a bookmark and its variable", 67, 99},
        {"a chapter", 99, 167},
        {"the shown text", 19, 239},
    };
    for (const auto& c : cases) {
        for (int32_t kind : {int32_t(kObjectDoc), kPlainTextCopy}) {
            DocRange range{source.get(), c.start, c.end};
            DocPtr copy(NewDocWithRangeCopy(&range, kind));
            ASSERT_TRUE(copy) << c.name;
            EXPECT_EQ(CheckDocumentConsistency(copy.get()), "") << c.name << " " << kind;
            // The copied text begins here and ends one before the user length. What lies around it
            // belongs to the new document itself and must stay out of the comparison.
            const int32_t at = KnotLimitCp(copy.get(), 0);
            EXPECT_EQ(RawTextString(copy.get(), at, copy->userLength - 1),
                      RawTextString(source.get(), c.start, c.end))
                << c.name;
            DocRange inserted{copy.get(), at, copy->userLength - 1};
            DocRange original{source.get(), c.start, c.end};
            // Plain text is compared as well as raw text, because it depends on the knots being
            // carried over and not only on the characters.
            EXPECT_EQ(ExtractPlainText(&inserted, false), ExtractPlainText(&original, false)) << c.name;
        }
    }
}

TEST(RangeReplacement, AReferenceWithoutItsBookmarkKeepsItsTextInCopiesMadeForWritingOut) {
    DocPtr source = ReadMini();
    DocRecord* s = source.get();
    // ", also " and the variable that shows "Target", without the bookmark.
    const int32_t start = CpOf(s, QStringLiteral(", also"));
    KnotRecord variable;
    // The text ", also " is seven characters long, so the variable starts at start + 7.
    FetchKnot(s, start + 7, &variable, kKnotVariable);
    ASSERT_GE(variable.entryIndex, 0);
    const struct {
        const char* name;
        int32_t kind;
        bool keepsText;
    } cases[] = {
        {"the clipboard document", kClipboardDoc, true},
        {"a plain-text copy", kPlainTextCopy, true},
        {"a document object's copy", kObjectDoc, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra character takes in the full stop after the variable, which is why the expected
        // text is ", also Target." and also shows that text after the reference survives.
        DocRange range{s, start, variable.range.end + 1};
        DocPtr copy(NewDocWithRangeCopy(&range, c.kind));
        ASSERT_TRUE(copy);
        DocRecord* d = copy.get();
        EXPECT_EQ(CheckDocumentConsistency(d), "");
        const int32_t at = KnotLimitCp(d, 0);
        DocRange copied{d, at, d->userLength - 1};
        int64_t variables = 0;
        for (int64_t i = 0; i < d->knots->count(); ++i) {
            KnotEntry entry{};
            d->knots->cpGetEntry(&entry, i);
            // Counting the knots tells a live reference from plain letters: the copies for writing
            // out must hold none, and the object copy must keep its one.
            variables += entry.knotType == kKnotVariable;
        }
        if (c.keepsText) {
            EXPECT_EQ(RawTextString(d, copied.start, copied.end), QStringLiteral(", also Target."));
            EXPECT_EQ(variables, 0);
            EXPECT_EQ(ExtractPlainText(&copied, false), QStringLiteral(", also Target."));
        } else {
            EXPECT_EQ(variables, 1);
        }
    }
    // The source keeps its reference.
    FetchKnot(s, start + 7, &variable, kKnotVariable);
    EXPECT_GE(variable.entryIndex, 0);
    EXPECT_EQ(CheckDocumentConsistency(s), "");
}

TEST(RangeReplacement, ACopiedBookmarkWhoseGuidIsTakenGetsAFreshOne) {
    DocPtr source = ReadMini();
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    // Registers the guid already in this document before the copy arrives, so that the clash can
    // be noticed.
    IdentifyBookmarks(d);
    DocRange dest{d, 195, 195};
    DocRange from{source.get(), 71, 89};
    ASSERT_TRUE(ReplaceRangeCore(&dest, &from, false));
    ASSERT_EQ(d->bookmarkCps->count(), 2);
    // The original sits at 71, before the insertion at 195, so it stays bookmark 0 and keeps its
    // guid; the copy is bookmark 1.
    EXPECT_EQ(BookmarkGuid(d, 0), QStringLiteral("bm-guid-1"));
    EXPECT_NE(BookmarkGuid(d, 1), QStringLiteral("bm-guid-1"));
    EXPECT_EQ(d->bookmarkGuids->count(), 2);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

TEST(RangeReplacement, BookmarksAfterAClashKeepTheirGuidEntries) {
    // Two bookmarks sharing a guid copied in front of a third: the clash
    // entry must raise the later bookmark's entry too.
    DocPtr source = ReadMini();
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    IdentifyBookmarks(d);
    DocRange twice{source.get(), 71, 89};
    DocRange first{source.get(), 19, 19};
    // Source and destination are the same document here. The copy lands at 19, in front of the
    // original, and has to be given the original's guid by hand below, as copying does not leave
    // two alike.
    ASSERT_TRUE(ReplaceRangeCore(&first, &twice, false));
    ASSERT_EQ(source->bookmarkCps->count(), 2);
    KnotRecord copied;
    FetchKnot(source.get(), source->bookmarkCps->cpAtIndex(0), &copied, kKnotBookmark);
    // A bookmark's guid is the text between its first two kinks; adding 1 skips the first kink
    // itself.
    DocRange guid{source.get(), copied.kinkCps[0] + 1, copied.kinkCps[1]};
    ASSERT_TRUE(ReplaceRangeSimpleWithString(&guid, nullptr, QStringLiteral("bm-guid-1")));
    ASSERT_EQ(BookmarkGuid(source.get(), 0), BookmarkGuid(source.get(), 1));
    // A bookmark of the fixture runs from 71 to 89, which is 18 characters, so this range reaches
    // from the start of the first bookmark to the end of the second.
    DocRange both{source.get(), source->bookmarkCps->cpAtIndex(0), source->bookmarkCps->cpAtIndex(1) + 18};
    DocRange dest{d, 22, 22};
    ASSERT_TRUE(ReplaceRangeCore(&dest, &both, false));
    ASSERT_EQ(d->bookmarkCps->count(), 3);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
    // Guid entry 0 belongs to the bookmark that was in the document from the start. Two bookmarks
    // now stand before it, so the entry must have been raised from 0 to 2.
    const uint32_t original = BookmarkIndexForGuidIndex(d, 0);
    EXPECT_EQ(original, 2u);
    EXPECT_EQ(BookmarkGuid(d, original), QStringLiteral("bm-guid-1"));
}

TEST(RangeReplacement, BadInputLeavesTheDocumentAsItWas) {
    DocPtr source = ReadMini();
    // A picture knot that names no picture makes copying it fail midway.
    const int64_t pictureEntry = source->knots->indexOfCp(149);
    static_cast<KnotEntry*>(source->knots->entryAtIndex(pictureEntry))->value = 99;
    const struct {
        const char* name;
        std::function<bool(DocRecord*)> call;  // true when the call reported success
    } cases[] = {
        {"a copy whose picture cannot be copied",
         [&](DocRecord* d) {
             // The bad picture at 149 comes after ordinary text in the source range, so the copy
             // can fail with part of its work done. The destination is not empty either, so its
             // old text must also survive.
             DocRange dest{d, 24, 28};
             DocRange from{source.get(), 141, 155};
             return ReplaceRangeCore(&dest, &from, false);
         }},
        {"a copy into a point whose picture cannot be copied",
         [&](DocRecord* d) {
             // The same failure with an empty destination and a source that holds a table as well
             // as the picture.
             DocRange dest{d, 205, 205};
             DocRange from{source.get(), 100, 167};
             return ReplaceRangeCore(&dest, &from, false);
         }},
        {"a property record of the wrong kind",
         [](DocRecord* d) {
             PropsRecord table;
             SetDefaultProperties(d, kTableKind, &table);
             DocRange range{d, 24, 28};
             return ApplyPropsToRange(&range, &table);
         }},
        {"an unknown built-in style id",
         [](DocRecord* d) {
             DocRange range{d, 24, 28};
             // This call reports failure through kNoIndex, so the result is turned into the
             // true-for-success form that the loop expects.
             return ForceRangeToStyleId(&range, 99) != kNoIndex;
         }},
        {"an unknown style index",
         [](DocRecord* d) {
             const DocRange range{d, 24, 28};
             return ApplyParaStyle(&range, 999);
         }},
        {"a range copy of a range outside the text",
         [](DocRecord* d) {
             DocRange range{d, 200, 900};
             // The end at 900 lies far past the 240 characters of the fixture, so no document may
             // come back.
             DocRecord* copy = NewDocWithRangeCopy(&range, kObjectDoc);
             DestroyDocument(copy);
             return copy != nullptr;
         }},
        {"an update of Normal's character kind",
         [](DocRecord* d) {
             StyleRecord normal;
             GetStyleRecord(d, 0, &normal);
             PropsRecord props;
             SetDefaultProperties(d, kCharKind, &props);
             PropsRecord none = EmptyPropsRecord(kNoKind);
             return UpdateStyle(d, 0, kCharKind, normal, normal, &props, &none);
         }},
    };
    for (const auto& c : cases) {
        DocPtr doc = ReadMini();
        DocRecord* d = doc.get();
        const Snapshot before(d);
        // Snapshot holds no style count, so it is compared separately to catch a style left behind
        // by a failed call.
        const int64_t styles = d->styles->count();
        // A failed call must release every display deferral it began. A count left too high would
        // carry over into later edits, as this record is not part of any one document.
        const uint32_t defers = DeferStatusRecord().count;
        EXPECT_FALSE(c.call(d)) << c.name;
        EXPECT_TRUE(Snapshot(d) == before) << c.name;
        EXPECT_EQ(d->styles->count(), styles) << c.name;
        EXPECT_EQ(DeferStatusRecord().count, defers) << c.name;
        EXPECT_EQ(CheckDocumentConsistency(d), "") << c.name;
    }
}
