/*
 * Checks how bookmark guids are looked up by index and how variable knots become display text. The
 * bookmark cases read the fixture document, which has one bookmark guid and is asked for a
 * variable at 96. The time and date cases write a value into a new document and format it.
 * Arguments that match nothing give a placeholder or kNoIndex, and the tests pin those answers
 * too.
 */
#include "text/model/bookmarks.h"
#include "foundation/collections/kl_array_string.h"
#include "tests/text/support/mini_document.h"
#include "text/model/knots.h"

#include <gtest/gtest.h>

using namespace text_testing;

TEST(Bookmarks, GuidsAreIdentifiedOnce) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    ASSERT_EQ(d->bookmarkGuids->count(), 1);
    EXPECT_EQ(d->bookmarkGuids->stringAtIndex(0), QStringLiteral("bm-guid-1"));
    // Reading has already recorded the guid, so this further pass must leave the list at one entry
    // and not append a duplicate.
    IdentifyBookmarks(d);
    EXPECT_EQ(d->bookmarkGuids->count(), 1);
    EXPECT_EQ(BookmarkGuid(d, 0), QStringLiteral("bm-guid-1"));
    EXPECT_EQ(BookmarkGuid(d, 1), QString());
    EXPECT_EQ(BookmarkIndexForGuidIndex(d, 0), 0u);
    EXPECT_EQ(BookmarkIndexForGuidIndex(d, 1), kNoIndex);
    EXPECT_EQ(BookmarkIndexForGuidIndex(d, kNoIndex), kNoIndex);
}

TEST(Variables, BookmarkReferencesShowTheBookmarksText) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    EXPECT_EQ(VariableString(d, nullptr, 96, kBookRefVariable, 0, 0), QStringLiteral("Target"));
    EXPECT_EQ(VariableString(d, nullptr, 96, kLinkVariable, 0, 0), QStringLiteral("Target"));
    EXPECT_EQ(VariableString(d, nullptr, 96, kBookRefVariable, 0, kNoIndex), QStringLiteral("???"));
    EXPECT_EQ(VariableString(d, nullptr, 96, kBookRefVariable, 0, 7), QStringLiteral("???"));
    EXPECT_EQ(VariableString(d, nullptr, 96, 9, 0, 0), QStringLiteral("?"));
    KnotRecord variable;
    FetchKnot(d, 96, &variable);
    char16_t buffer[257];
    GetVariableUstring(&variable, nullptr, buffer);
    // The buffer is length-prefixed and zero-terminated: unit 0 holds 6, units 1 to 6 the text and
    // unit 7 the zero.
    EXPECT_EQ(buffer[0], 6);
    EXPECT_EQ(QString::fromUtf16(buffer + 1, 6), QStringLiteral("Target"));
    EXPECT_EQ(buffer[7], 0);
}

TEST(Variables, TimesAndDates) {
    DocPtr doc(NewLumovexDoc(kObjectDoc));
    DocRecord* d = doc.get();
    // Seconds count from midnight: 46800 is 13 * 3600, so 1 pm, and 3725 is 3600 + 2 * 60 + 5, so
    // 1:02:05.
    const struct {
        uint32_t seconds;
        uint32_t format;
        const char* text;
    } times[] = {{0, 2, "12:00 am"},  {46800, 2, "1:00 pm"},  {43200, 1, "12:00:00"}, {3725, 3, "1:02:05 am"},
                 {46800, 4, "13:00"}, {46805, 5, "13:00:05"}, {46805, 6, "130005"},   {46800, 0, "1:00"}};
    for (const auto& t : times) {
        d->variableTime = t.seconds;
        EXPECT_EQ(VariableString(d, nullptr, 14, kTimeVariable, t.format, kNoIndex),
                  QString::fromLatin1(t.text))
            << t.seconds << " " << t.format;
    }
    // Days are packed as decimal yyyymmdd, so 20170305 is March 5, 2017. A day of 0 is still
    // formatted, with an empty month name.
    const struct {
        int32_t day;
        uint32_t format;
        const char* text;
    } dates[] = {{20171225, 0, "December 25, 2017"}, {20171225, 1, "Dec 25, 2017"},
                 {20171225, 5, "25/12/2017"},        {20170305, 6, "2017/3/5"},
                 {20170305, 7, "20170305"},          {20170305, 3, "2017 March 5"},
                 {20170305, 4, "2017 Mar 5"},        {0, 0, " 0, 00"}};
    for (const auto& t : dates) {
        d->variableDate = t.day;
        EXPECT_EQ(VariableString(d, nullptr, 14, kDateVariable, t.format, kNoIndex),
                  QString::fromLatin1(t.text))
            << t.day << " " << t.format;
    }
}
