/*
 * Tests the typed reads of the settings store. Most tests write through one KLUserDefaults, sync
 * it and read through a second object of the same domain, so the answer cannot come from the state
 * of the object that wrote it. Each domain name written to belongs to a single test, which keeps
 * their values apart.
 */
#include "platform/user_defaults.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <limits>

namespace {

TEST(UserDefaults, StoresUnderTheConfigFolderAndReadsBack) {
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.test"));
    defaults.setValue(QStringLiteral("kl.number"), 42);
    defaults.setValue(QStringLiteral("NSToolbar Configuration PRToolbar"), QStringLiteral("x"));
    // The values must be synced before the second object is made, or it might not find them.
    ASSERT_TRUE(defaults.sync());
    EXPECT_TRUE(defaults.filePath().startsWith(QDir::homePath() + QStringLiteral("/.config/Harrowmint/")));

    KLUserDefaults reread(QStringLiteral("com.harrowmint.test"));
    EXPECT_EQ(reread.integer(QStringLiteral("kl.number")), 42);
    EXPECT_EQ(reread.string(QStringLiteral("NSToolbar Configuration PRToolbar")), QStringLiteral("x"));
}

TEST(UserDefaults, MissingKeysReadAsNoZeroAndEmpty) {
    // Nothing may ever be stored under "absent" in this domain, since the test rests on the key
    // being missing.
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.empty"));
    EXPECT_FALSE(defaults.boolean(QStringLiteral("absent")));
    EXPECT_TRUE(defaults.defaultYesBool(QStringLiteral("absent")));
    EXPECT_EQ(defaults.integer(QStringLiteral("absent")), 0);
    EXPECT_TRUE(defaults.string(QStringLiteral("absent")).isEmpty());
    EXPECT_TRUE(defaults.stringList(QStringLiteral("absent")).isEmpty());
}

TEST(UserDefaults, DefaultYesBoolFollowsAStoredValue) {
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.yes"));
    // The false cases are the telling ones: a missing key reads as true too, so a lost value would
    // show only there.
    const struct {
        QVariant stored;
        bool expected;
    } cases[] = {{false, false},
                 {0, false},
                 {QStringLiteral("NO"), false},
                 {true, true},
                 {QStringLiteral("YES"), true}};
    for (const auto& c : cases) {
        defaults.setValue(QStringLiteral("flag"), c.stored);
        defaults.sync();
        KLUserDefaults reread(QStringLiteral("com.harrowmint.yes"));
        EXPECT_EQ(reread.defaultYesBool(QStringLiteral("flag")), c.expected)
            << c.stored.toString().toStdString();
    }
}

TEST(UserDefaults, SharedDomainIsItsOwnFile) {
    EXPECT_NE(KLUserDefaults::standard().filePath(), KLUserDefaults::shared().filePath());
    EXPECT_TRUE(KLUserDefaults::shared().filePath().endsWith(QStringLiteral("com.harrowmint.shared.conf")));
    EXPECT_TRUE(
        KLUserDefaults::standard().filePath().endsWith(QStringLiteral("com.harrowmint.pennyroll.conf")));
}

TEST(UserDefaults, OneElementListStaysAList) {
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.list"));
    // Qt's INI format writes a string list of one entry just like a plain string, so the reader
    // has to make a list of it again.
    defaults.setValue(QStringLiteral("ids"), QStringList{QStringLiteral("only")});
    defaults.sync();
    KLUserDefaults reread(QStringLiteral("com.harrowmint.list"));
    EXPECT_EQ(reread.stringList(QStringLiteral("ids")), QStringList{QStringLiteral("only")});
}

TEST(UserDefaults, StoredNumbersBeyondTheIntegerRangeReadAsItsEnds) {
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.range"));
    // Converting a double outside the int64_t range is undefined in C++, so the limits must be
    // applied first. The largest int64_t is 2^63 - 1, which as a double rounds up to 2^63; a check
    // for "greater than" that double would let 9223372036854775808.0 through. Fractions are cut
    // toward zero: -2.5 reads as -2.
    const struct {
        QVariant stored;
        int64_t expected;
    } cases[] = {{1e271, std::numeric_limits<int64_t>::max()},
                 {-1e300, std::numeric_limits<int64_t>::min()},
                 {9223372036854775808.0, std::numeric_limits<int64_t>::max()},
                 {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
                 {std::nan(""), 0},
                 {float(-2.5), -2},
                 {1e15, 1000000000000000}};
    for (const auto& c : cases) {
        defaults.setValue(QStringLiteral("n"), c.stored);
        EXPECT_EQ(defaults.integer(QStringLiteral("n")), c.expected) << c.stored.toDouble();
    }
}

}  // namespace
