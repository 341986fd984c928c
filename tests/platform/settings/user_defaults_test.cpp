/*
 * Tests a settings store kept in one file per domain, with system-wide files of the same name
 * lying beneath the user's. The first group writes values and reads them back, often through a
 * second object on the same domain, and checks the answers for missing keys and for numbers out of
 * range. The second group points XDG_CONFIG_DIRS to two folders under the home folder, puts files,
 * pipes, links or folders there, and checks which value wins and what is logged. Those files must
 * be in place before the store is constructed, because that is when they are read and complained
 * about.
 */
#include "platform/settings/user_defaults.h"

#include "platform/base/system_log.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

TEST(UserDefaults, StoresUnderTheConfigFolderAndReadsBack) {
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.test"));
    defaults.setValue(QStringLiteral("kl.number"), 42);
    defaults.setValue(QStringLiteral("NSToolbar Configuration PRToolbar"), QStringLiteral("x"));
    // The second object below can find the values only once they are in the file, so a failed
    // write ends the test here.
    ASSERT_TRUE(defaults.sync());
    EXPECT_TRUE(defaults.filePath().startsWith(QDir::homePath() + QStringLiteral("/.config/Harrowmint/")));

    KLUserDefaults reread(QStringLiteral("com.harrowmint.test"));
    EXPECT_EQ(reread.integer(QStringLiteral("kl.number")), 42);
    EXPECT_EQ(reread.string(QStringLiteral("NSToolbar Configuration PRToolbar")), QStringLiteral("x"));
}

TEST(UserDefaults, MissingKeysReadAsNoZeroAndEmpty) {
    // No test may write to this domain, since user files outlast a test and a stored key would no
    // longer be missing.
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.empty"));
    EXPECT_FALSE(defaults.boolean(QStringLiteral("absent")));
    // Only this getter answers yes for a missing key; the plain one above answers no for the same
    // key.
    EXPECT_TRUE(defaults.defaultYesBool(QStringLiteral("absent")));
    EXPECT_EQ(defaults.integer(QStringLiteral("absent")), 0);
    EXPECT_TRUE(defaults.string(QStringLiteral("absent")).isEmpty());
    EXPECT_TRUE(defaults.stringList(QStringLiteral("absent")).isEmpty());
}

TEST(UserDefaults, DefaultYesBoolFollowsAStoredValue) {
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.yes"));
    const struct {
        QVariant stored;
        bool expected;
    } cases[] = {{false, false},
                 {0, false},
                 {QStringLiteral("NO"), false},
                 {true, true},
                 {QStringLiteral("YES"), true}};
    for (const auto& c : cases) {
        // The same key is overwritten in each round, so each round also shows that the earlier
        // value is gone from the file.
        defaults.setValue(QStringLiteral("flag"), c.stored);
        defaults.sync();
        // Reading through a fresh object tests the stored form, where false, 0 and NO are all
        // text, rather than the typed value just set.
        KLUserDefaults reread(QStringLiteral("com.harrowmint.yes"));
        EXPECT_EQ(reread.defaultYesBool(QStringLiteral("flag")), c.expected)
            << c.stored.toString().toStdString();
    }
}

TEST(UserDefaults, SharedDomainIsItsOwnFile) {
    // The two must not share a file, or a key set in one would show up in the other.
    EXPECT_NE(KLUserDefaults::standard().filePath(), KLUserDefaults::shared().filePath());
    EXPECT_TRUE(KLUserDefaults::shared().filePath().endsWith(QStringLiteral("com.harrowmint.shared.conf")));
    EXPECT_TRUE(
        KLUserDefaults::standard().filePath().endsWith(QStringLiteral("com.harrowmint.pennyroll.conf")));
}

TEST(UserDefaults, OneElementListStaysAList) {
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.list"));
    // In the INI syntax a list of one text looks just like the text itself, so the file can't tell
    // them apart. The getter has to turn the single text back into a list of one.
    defaults.setValue(QStringLiteral("ids"), QStringList{QStringLiteral("only")});
    defaults.sync();
    KLUserDefaults reread(QStringLiteral("com.harrowmint.list"));
    EXPECT_EQ(reread.stringList(QStringLiteral("ids")), QStringList{QStringLiteral("only")});
}

// Converting a double outside the range of the target type to an integer is undefined in C++, so
// the range has to be tested before the conversion.
TEST(UserDefaults, StoredNumbersBeyondTheIntegerRangeReadAsItsEnds) {
    KLUserDefaults defaults(QStringLiteral("com.harrowmint.range"));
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
        // Nothing is synced, so the getter works on the number as it was set, not on its text from
        // a file.
        EXPECT_EQ(defaults.integer(QStringLiteral("n")), c.expected) << c.stored.toDouble();
    }
}

}  // namespace

namespace {

QString SystemFolder(int index) {
    // The number picks one of the two system-wide folders; the last part of the path is the
    // program's own folder inside it.
    return QDir::homePath() + QStringLiteral("/.system-config/%1/Harrowmint").arg(index);
}

// Points the system-wide settings to two folders below the test's home, the
// first taking precedence, while it lives.
class SystemSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = qgetenv("XDG_CONFIG_DIRS");
        // XDG_CONFIG_DIRS names the parent folders, so path() cuts off the program's own folder.
        // The first in the list takes precedence.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(QFileInfo(SystemFolder(1)).path() + u':' +
                                                     QFileInfo(SystemFolder(2)).path()));
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_DIRS", previous_);
        // Removes the whole tree, so no system-wide file reaches the next test. User files written
        // under .config are not touched here.
        QDir(QDir::homePath() + QStringLiteral("/.system-config")).removeRecursively();
    }

    // Both folders may be absent at first, so the path is made before the file. The file object
    // closes at the end of this helper, so the text is on disk when a store is constructed
    // afterwards. A failed open ends only the helper, not the test.
    static void WriteSystemFile(int index, const QString& domain, const QByteArray& text) {
        QDir().mkpath(SystemFolder(index));
        QFile file(SystemFolder(index) + u'/' + domain + QStringLiteral(".conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // A file that can't be opened reads as empty, so a comparison with text that isn't empty also
    // shows that the file is there.
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

  private:
    QByteArray previous_;
};

// What an administrator sets below the user's settings: the user's value
// wins, the first folder's over the second's, and removing the user's value
// brings the administrator's back; only the user's file is written.
TEST_F(SystemSettingsTest, AdministratorsValuesLieBelowTheUsers) {
    const QString domain = QStringLiteral("com.harrowmint.system");
    // An earlier run's user file would hold "both".
    QFile::remove(KLUserDefaults(domain).filePath());
    WriteSystemFile(1, domain, "[General]\nkl.webSite=https://first.example\nboth=first\n");
    WriteSystemFile(2, domain,
                    "[General]\nkl.webSite=https://second.example\nboth=second\nkl.supportEmail=help@x\n"
                    "mine=system\n");
    // Kept to show at the end that setting, removing and syncing leave the system-wide file byte
    // for byte as it was.
    const QByteArray second = Read(SystemFolder(2) + u'/' + domain + QStringLiteral(".conf"));
    {
        // The user's value is written by an object that is gone before the one under test is made,
        // as if by an earlier run.
        KLUserDefaults user(domain);
        user.setValue(QStringLiteral("mine"), QStringLiteral("user"));
        ASSERT_TRUE(user.sync());
    }
    KLUserDefaults defaults(domain);
    // One key for each case: two are in both folders and take the first one's value, one is only
    // in the second, and "mine" is in the second folder and in the user's file, where the user's
    // wins.
    const struct {
        const char* key;
        const char* value;
    } expected[] = {
        {"kl.webSite", "https://first.example"},
        {"both", "first"},
        {"kl.supportEmail", "help@x"},
        {"mine", "user"},
    };
    for (const auto& e : expected) {
        EXPECT_TRUE(defaults.contains(QString::fromLatin1(e.key))) << e.key;
        EXPECT_EQ(defaults.string(QString::fromLatin1(e.key)), QString::fromLatin1(e.value)) << e.key;
    }
    // The keys of all layers are merged and sorted, and each is listed once, although "both" and
    // "kl.webSite" stand in two files.
    EXPECT_EQ(defaults.allKeys(), (QStringList{QStringLiteral("both"), QStringLiteral("kl.supportEmail"),
                                               QStringLiteral("kl.webSite"), QStringLiteral("mine")}));

    // Only the user's entry can be removed. The second folder's "mine=system" lies beneath it and
    // shows again.
    defaults.remove(QStringLiteral("mine"));
    defaults.setValue(QStringLiteral("both"), QStringLiteral("user"));
    ASSERT_TRUE(defaults.sync());
    EXPECT_EQ(defaults.string(QStringLiteral("mine")), QStringLiteral("system"));
    EXPECT_EQ(defaults.string(QStringLiteral("both")), QStringLiteral("user"));
    const QByteArray userFile = Read(defaults.filePath());
    // The user's file holds just what the user set: no system-wide value is copied into it, and
    // the removal of "mine" leaves no trace.
    EXPECT_EQ(userFile, QByteArray("[General]\nboth=user\n"));
    EXPECT_EQ(Read(SystemFolder(2) + u'/' + domain + QStringLiteral(".conf")), second);
}

// A damaged system-wide entry costs the others nothing and is told to the
// log; a named pipe there is passed over without waiting for a writer.
TEST_F(SystemSettingsTest, WhatCanNotBeReadOfThemIsPassedOver) {
    const QString domain = QStringLiteral("com.harrowmint.systemdamage");
    WriteSystemFile(1, domain, "[General]\nkept=1\nbroken=@Variant(\\0\\0\\0\\tCal)\n");
    QDir().mkpath(SystemFolder(2));
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a plain open would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(SystemFolder(2) + u'/' + domain + QStringLiteral(".conf")).constData(),
                     0600),
              0);
    QStringList logged;
    // Has to be in place before the store is constructed, since the messages come from there. It
    // holds a reference to the local list, so the previous interceptor is put back as soon as the
    // construction is over.
    const SystemLogInterceptor previous =
        SetSystemLogInterceptor([&logged](const QString& message) { logged.append(message); });
    KLUserDefaults defaults(domain);
    SetSystemLogInterceptor(previous);
    EXPECT_EQ(defaults.allKeys(), QStringList{QStringLiteral("kept")});
    // Stops the test before the two messages are taken by index.
    ASSERT_EQ(logged.size(), 2) << logged.join(u'\n').toStdString();
    // The pipe is in the second folder but is reported first, so the folder of lower precedence is
    // read before the one that overrides it.
    EXPECT_TRUE(logged[0].contains(u"named pipe")) << logged[0].toStdString();
    EXPECT_TRUE(logged[1].contains(u"broken")) << logged[1].toStdString();
}

// Every kind of system-wide file that can't be read whole is told to the
// log as what it is: a loop of links like a pipe, and a file whose entries
// pass the keys' allowance as entries left out, not as damage.
TEST_F(SystemSettingsTest, WhatIsPassedOverIsToldAsWhatItIs) {
    QByteArray large = "[General]\nkept=1\n";
    // The number at the end makes each of the 1100 keys different, so none replaces another. At
    // 1000 characters each they come to 1,100,000 characters of keys, past the allowance, while
    // each line is well formed.
    for (int i = 0; i < 1100; ++i) {
        large += QByteArray::number(i).rightJustified(1000, 'k') + "=1\n";
    }
    const struct {
        const char* what;
        std::function<void(const QString& path)> make;
        const char* said;
    } cases[] = {
        {"a loop of links",
         [](const QString& path) {
             // A link that points to itself is the shortest loop: following it fails however often
             // it is tried.
             ASSERT_EQ(symlink(QFile::encodeName(path).constData(), QFile::encodeName(path).constData()), 0);
         },
         "loop"},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, "folder"},
        {"entries past the allowance",
         [&large](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(large) == large.size());
         },
         "left out"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A domain of its own for each case gives each a new path, so nothing made by an earlier
        // case is in the way or read again.
        const QString domain = QStringLiteral("com.harrowmint.passedover%1").arg(++n);
        QDir().mkpath(SystemFolder(1));
        c.make(SystemFolder(1) + u'/' + domain + QStringLiteral(".conf"));
        QStringList logged;
        const SystemLogInterceptor previous =
            SetSystemLogInterceptor([&logged](const QString& message) { logged.append(message); });
        KLUserDefaults defaults(domain);
        SetSystemLogInterceptor(previous);
        // The second folder has no file for this domain, so a count of one also shows that a
        // missing file is not reported.
        ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
        EXPECT_TRUE(logged[0].contains(QLatin1String(c.said))) << logged[0].toStdString();
        EXPECT_FALSE(logged[0].contains(u"Damaged")) << logged[0].toStdString();
        EXPECT_TRUE(logged[0].contains(domain)) << logged[0].toStdString();
    }
}

// A folder named in XDG_CONFIG_DIRS that can't be reached is told as a file
// that can't be read is, and each reason is said once.
TEST_F(SystemSettingsTest, WhatStandsInTheWayOfTheFileIsToldOnce) {
    // The folder as XDG_CONFIG_DIRS names it, one level above the program's own folder.
    const QString named = QFileInfo(SystemFolder(1)).path();
    const struct {
        const char* what;
        std::function<void(const QString& file)> make;
        // Set where the obstacle is a permission, which root's capabilities would override; such a
        // case runs without them.
        bool asUser;
        const char* said;
    } cases[] = {
        {"a loop of links at the folder named",
         [&named](const QString&) {
             // The folder has to go first, as a link can't be made where something already stands.
             // The loop is then in the path to the file, not at the file itself.
             ASSERT_TRUE(QDir(named).removeRecursively());
             ASSERT_EQ(symlink(QFile::encodeName(named).constData(), QFile::encodeName(named).constData()),
                       0);
         },
         false, "its symbolic links lead round in a loop"},
        {"a folder this user may not search",
         [](const QString& file) {
             // Without search permission on the folder, the file in it can't even be looked up, so
             // the message speaks of reaching it and not of reading it.
             ASSERT_EQ(chmod(QFile::encodeName(QFileInfo(file).path()).constData(), 0000), 0);
         },
         true, "it can't be reached (Permission denied)"},
        {"a file this user may not read",
         [](const QString& file) { ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0000), 0); }, true,
         "this user may not read it (Permission denied)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString domain = QStringLiteral("com.harrowmint.inthewayof%1").arg(++n);
        // A readable file is put there first, so only the obstacle made afterwards can be the
        // reason it isn't read.
        WriteSystemFile(1, domain, "[General]\nkept=1\n");
        const QString file = SystemFolder(1) + u'/' + domain + QStringLiteral(".conf");
        c.make(file);
        QStringList logged;
        const SystemLogInterceptor previous =
            SetSystemLogInterceptor([&logged](const QString& message) { logged.append(message); });
        // Constructing the store is all that is needed: it reads the files and logs at once, and
        // is gone again when the call ends.
        const auto open = [&domain] { KLUserDefaults defaults(domain); };
        if (c.asUser) {
            // These two capabilities let root pass over permission bits. Without them, mode 0000
            // holds in a run as root as it does for an ordinary user.
            testing_support::WithoutCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}, open);
        } else {
            open();
        }
        SetSystemLogInterceptor(previous);
        // One obstacle may be met at several steps of the way to the file, yet it must give a
        // single message.
        ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
        EXPECT_EQ(logged[0], QStringLiteral("The system-wide settings in %1 can't be read: %2.")
                                 .arg(file, QLatin1String(c.said)));
        // Whatever was made is undone for the next case.
        QFile::remove(named);
        // The folder's mode comes back before the tree is removed, since a folder without
        // permissions can't be listed or emptied by an ordinary user. After the link case there is
        // no such folder, and the call changes nothing.
        chmod(QFile::encodeName(SystemFolder(1)).constData(), 0755);
        QDir(named).removeRecursively();
    }
}

}  // namespace
