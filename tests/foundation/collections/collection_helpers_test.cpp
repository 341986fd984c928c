/*
 * Checks lenient lookups in string lists, variant lists, maps and user defaults. String searches
 * ignore case, and the sorted one also gives the place where a missing string belongs. Number
 * reads take what they can and fall back to zero, while the yes-by-default reads turn false just
 * for a stored no or zero.
 */
#include "foundation/collections/collection_helpers.h"

#include "platform/base/platform_types.h"
#include "platform/settings/user_defaults.h"

#include <gtest/gtest.h>

namespace {

// In order when case is ignored, as the search needs. By character code the lowercase names would
// come after Helvetica.
const QStringList kFonts = {QStringLiteral("Arial"), QStringLiteral("courier"), QStringLiteral("Helvetica"),
                            QStringLiteral("times")};

TEST(SortedStringSearch, FindsIgnoringCaseOrGivesTheInsertionPoint) {
    const struct {
        const char* string;
        bool found;
        int64_t index;
    } cases[] = {
        {"arial", true, 0},    {"COURIER", true, 1},   {"Times", true, 3},
        {"Georgia", false, 2}, {"Aardvark", false, 0}, {"Zapf", false, 4},
    };
    for (const auto& c : cases) {
        // Starts at -1, which no row expects, so an index left unwritten fails. Georgia belongs
        // between courier and Helvetica, hence 2; Zapf goes after the last, hence 4, the size of
        // the list.
        int64_t index = -1;
        EXPECT_EQ(isStringInSortedArray(kFonts, QString::fromLatin1(c.string), &index), c.found) << c.string;
        EXPECT_EQ(index, c.index) << c.string;
    }
    int64_t index = -1;
    EXPECT_FALSE(isStringInSortedArray({}, QStringLiteral("x"), &index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(isStringInSortedArray(kFonts, QStringLiteral("helvetica")));
}

TEST(StringLookUp, IgnoresCase) {
    const QStringList formats = {QStringLiteral("txt"), QStringLiteral("pdf"), QStringLiteral("PDF")};
    // The first match ignoring case wins: "pdf" at 1 comes before the exact "PDF" at 2.
    EXPECT_EQ(indexOfString(formats, QStringLiteral("PDF")), 1);
    EXPECT_EQ(indexOfString(formats, QStringLiteral("rtf")), kNotFound);
    EXPECT_EQ(indexOfString(formats, QString()), kNotFound);
    EXPECT_EQ(indexOfString({}, QStringLiteral("pdf")), kNotFound);
    EXPECT_TRUE(containsString(formats, QStringLiteral("Txt")));
    EXPECT_FALSE(containsString(formats, QString()));
}

TEST(IntegerAtIndex, ReadsLenientlyAndZeroOutside) {
    const QStringList parts = {QStringLiteral("10"), QStringLiteral(" 7x"), QStringLiteral("-3"),
                               QStringLiteral("abc")};
    EXPECT_EQ(integerAtIndex(parts, 0), 10);
    // The leading space is skipped and reading stops at the x.
    EXPECT_EQ(integerAtIndex(parts, 1), 7);
    EXPECT_EQ(integerAtIndex(parts, 2), -3);
    EXPECT_EQ(integerAtIndex(parts, 3), 0);
    EXPECT_EQ(integerAtIndex(parts, 4), 0);
    EXPECT_EQ(integerAtIndex(parts, -1), 0);
    const QVariantList values = {QStringLiteral("12"), 5, 2.9};
    EXPECT_EQ(integerAtIndex(values, 0), 12);
    EXPECT_EQ(integerAtIndex(values, 1), 5);
    // The fraction is cut off, not rounded: 2.9 gives 2.
    EXPECT_EQ(integerAtIndex(values, 2), 2);
    EXPECT_EQ(integerAtIndex(values, 3), 0);
}

TEST(DictionaryReads, ConvertStoredValues) {
    const QVariantMap record = {{QStringLiteral("TB Is Shown"), QStringLiteral("NO")},
                                {QStringLiteral("yes"), QStringLiteral("YES")},
                                {QStringLiteral("count"), QStringLiteral("42")},
                                {QStringLiteral("zero"), 0},
                                {QStringLiteral("position"), 0.1}};
    EXPECT_FALSE(defaultYesBoolForKey(record, QStringLiteral("TB Is Shown")));
    EXPECT_FALSE(defaultYesBoolForKey(record, QStringLiteral("zero")));
    EXPECT_TRUE(defaultYesBoolForKey(record, QStringLiteral("yes")));
    EXPECT_TRUE(defaultYesBoolForKey(record, QStringLiteral("absent")));
    EXPECT_FALSE(boolForKey(record, QStringLiteral("absent")));
    EXPECT_TRUE(boolForKey(record, QStringLiteral("yes")));
    EXPECT_EQ(integerForKey(record, QStringLiteral("count")), 42);
    EXPECT_EQ(integerForKey(record, QStringLiteral("absent")), 0);
    // The value passes through single precision, so it equals 0.1f widened to double and not the
    // double 0.1.
    EXPECT_EQ(floatForKey(record, QStringLiteral("position")), double(0.1f));
    EXPECT_EQ(floatForKey(record, QStringLiteral("absent")), 0.0);
}

TEST(DefaultYesBool, ReadsUserDefaults) {
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.defaultyes"));
    // Nothing is stored under the key yet, so the answer is the default, yes.
    EXPECT_TRUE(defaultYesBoolForKey(defaults, QStringLiteral("backup")));
    defaults.setValue(QStringLiteral("backup"), false);
    EXPECT_FALSE(defaultYesBoolForKey(defaults, QStringLiteral("backup")));
    defaults.setValue(QStringLiteral("backup"), 0);
    EXPECT_FALSE(defaultYesBoolForKey(defaults, QStringLiteral("backup")));
    defaults.setValue(QStringLiteral("backup"), true);
    EXPECT_TRUE(defaultYesBoolForKey(defaults, QStringLiteral("backup")));
}

}  // namespace
