#include "platform/settings/ini_settings_format.h"

#include "platform/base/system_log.h"
#include "platform/settings/unkept_settings_notice.h"
#include "platform/settings/user_defaults.h"
#include "tests/platform/allocation_watch.h"
#include "tests/platform/qt_ini_files.h"
#include "tests/platform/settings_samples.h"
#include "tests/support/other_user.h"
#include "tests/support/test_environment.h"

#include "tests/support/child_test_process.h"
#include "tests/support/event_waits.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPolygonF>
#include <QProcess>
#include <QRectF>
#include <QSettings>
#include <QSizeF>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

namespace {

using settings_samples::TabRecord;

const QByteArray kDamaged = "@Variant(\\0\\0\\0\\tCal)";

// What is made of a domain's file that the program may not use as it is.
struct UnusableFile {
    std::string what;
    std::function<void(const QString& path)> make;
    bool valuesRead;
    const char* said;
};

// The defaults of one domain, met as the program meets them: through
// KLUserDefaults, with the system log caught.
class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = SetSystemLogInterceptor([this](const QString& message) { logged.append(message); });
    }
    void TearDown() override { SetSystemLogInterceptor(previous_); }

    // A domain no other test has opened: Qt keeps the files it has read.
    static QString FreshDomain() {
        static int count = 0;
        return QStringLiteral("com.harrowmint.format%1").arg(++count);
    }

    static QString PathOf(const QString& domain) { return KLUserDefaults(domain).filePath(); }

    static void Write(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QVariantMap ValuesOf(const KLUserDefaults& defaults) {
        QVariantMap values;
        for (const QString& key : defaults.allKeys()) {
            values.insert(key, defaults.object(key));
        }
        return values;
    }

    void expectLeftAsItIs(const UnusableFile& kind, bool asUser);

    QStringList logged;

  private:
    SystemLogInterceptor previous_;
};

TEST_F(SettingsFileTest, ADamagedStructuredValueIsRefusedAndTheRestKept) {
    const QString domain = FreshDomain();
    {
        KLUserDefaults defaults(domain);
        defaults.setValue(QStringLiteral("KLWindowTabs"), QVariantList{TabRecord(), TabRecord()});
        defaults.setValue(QStringLiteral("record"), TabRecord());
        defaults.setValue(QStringLiteral("looksLikeOne"), QString::fromLatin1(kDamaged));
        defaults.setValue(QStringLiteral("count"), 7);
        ASSERT_TRUE(defaults.sync());
    }
    const QString path = PathOf(domain);
    Write(path, Read(path) + "broken=" + kDamaged + "\n=" + kDamaged + "\n");
    const QString damaged = FreshDomain();
    Write(PathOf(damaged), Read(path));
    KLUserDefaults defaults(damaged);
    EXPECT_FALSE(defaults.contains(QStringLiteral("broken")));
    EXPECT_EQ(defaults.array(QStringLiteral("KLWindowTabs")).size(), 2);
    EXPECT_EQ(defaults.dictionary(QStringLiteral("record")), TabRecord());
    EXPECT_EQ(defaults.string(QStringLiteral("looksLikeOne")), QString::fromLatin1(kDamaged));
    EXPECT_EQ(defaults.integer(QStringLiteral("count")), 7);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.front().contains(PathOf(damaged)));
    EXPECT_TRUE(logged.front().contains(u"broken"));

    // The next save leaves the damage behind, in a file Qt reads too.
    defaults.setValue(QStringLiteral("count"), 8);
    ASSERT_TRUE(defaults.sync());
    const QByteArray saved = Read(PathOf(damaged));
    EXPECT_FALSE(saved.contains("broken"));
    EXPECT_EQ(qt_ini::ReadByQt(saved), ValuesOf(defaults));
}

// Lines edited by hand that Qt keeps where no lookup finds them are neither
// found by the program nor made into settings by its rewrite: after a sync,
// Qt lists the keys it listed before, and its lookups find what they found.
TEST_F(SettingsFileTest, EntriesNoLookupFindsStayUnfoundThroughASave) {
    for (const QByteArray& text : settings_samples::HandEditedTexts()) {
        SCOPED_TRACE(text.toStdString());
        const QString domain = FreshDomain();
        const QString path = PathOf(domain);
        Write(path, text);
        const QVariantMap found = qt_ini::LookedUpByQt(text);
        {
            KLUserDefaults defaults(domain);
            EXPECT_EQ(ValuesOf(defaults), found);
            defaults.setValue(QStringLiteral("added"), 1);
            ASSERT_TRUE(defaults.sync());
        }
        const QByteArray saved = Read(path);
        SCOPED_TRACE(saved.toStdString());
        QVariantMap foundAfter = found;
        foundAfter.insert(QStringLiteral("added"), QStringLiteral("1"));
        EXPECT_EQ(qt_ini::LookedUpByQt(saved), foundAfter);
        QStringList listed = qt_ini::ListedByQt(text) << QStringLiteral("added");
        listed.sort();
        EXPECT_EQ(qt_ini::ListedByQt(saved), listed);
        const QString again = FreshDomain();
        Write(PathOf(again), saved);
        EXPECT_EQ(ValuesOf(KLUserDefaults(again)), foundAfter);
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

TEST_F(SettingsFileTest, AFileOfDamageAloneHoldsNothing) {
    const QString domain = FreshDomain();
    Write(PathOf(domain), "[General]\nKLWindowTabs=" + kDamaged + "\n=" + kDamaged + "\n");
    KLUserDefaults defaults(domain);
    EXPECT_TRUE(defaults.allKeys().isEmpty());
    EXPECT_FALSE(defaults.contains(QStringLiteral("KLWindowTabs")));
    EXPECT_TRUE(defaults.defaultYesBool(QStringLiteral("KLWindowTabs")));
    ASSERT_EQ(logged.size(), 1);
    // The line without a name is named by what it holds.
    EXPECT_TRUE(logged.front().endsWith(QStringLiteral(": KLWindowTabs, =") + QString::fromLatin1(kDamaged)))
        << logged.front().toStdString();
    EXPECT_TRUE(defaults.sync());
}

// The input that made Qt's reader ask for 36 GB under a "[Gen[" header, and
// headers like it: opening the domain and reading every key it lists costs
// no more than the file's size, and every listed key can be looked up.
TEST_F(SettingsFileTest, OpeningAHostileFileCostsNoMoreThanItsSize) {
    const QByteArray texts[] = {
        settings_samples::FoundUnderGenBracket(),
        "[\nx=" + kDamaged + "\n[General]\ny=1\n[/]\nz=" + kDamaged + "\n",
        "[General]\nx=\\x40Variant(\\0\\0\\0\\tCal)\ny=\"\\100Variant(\\0\\0\\0\\tCal)\"\nz=1\n",
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString domain = FreshDomain();
        Write(PathOf(domain), text);
        AllocationWatch watch;
        {
            KLUserDefaults defaults(domain);
            const QStringList keys = defaults.allKeys();
            EXPECT_EQ(keys.size(), 1);
            for (const QString& key : keys) {
                EXPECT_TRUE(defaults.contains(key)) << key.toStdString();
                EXPECT_TRUE(defaults.object(key).isValid()) << key.toStdString();
            }
        }
        if (AllocationWatch::available()) {
            EXPECT_LE(watch.largest(), 16 * size_t(text.size()) + 64 * 1024);
        }
    }
}

// What the program writes through its defaults, Qt's own reader reads the
// same, and the program reads what Qt wrote: the file as it is today.
TEST_F(SettingsFileTest, FilesStayReadableByQtAndQtsFilesByUs) {
    const QString domain = FreshDomain();
    {
        KLUserDefaults defaults(domain);
        defaults.setValue(QStringLiteral("hm.kl.windowTabs"), QVariantList{TabRecord(), TabRecord()});
        defaults.setValue(QStringLiteral("NSToolbar Configuration PRToolbar"), TabRecord());
        defaults.setValue(QStringLiteral("kl.recentDocuments"),
                          QStringList{QStringLiteral("/home/me/a, b; c.HMpennyroll"), QStringLiteral("@x")});
        defaults.setValue(QStringLiteral("customTypes"), QStringList{QStringLiteral("cash")});
        defaults.setValue(QStringLiteral("printFont"), QByteArray("\0\x01\x02", 3));
        defaults.setValue(QStringLiteral("help/topics/open"), QVariantMap{{QStringLiteral("3"), true}});
        defaults.setValue(QStringLiteral("autoComplete"), true);
        defaults.setValue(QStringLiteral("zoom"), 125);
        ASSERT_TRUE(defaults.sync());
        const QString reread = FreshDomain();
        Write(PathOf(reread), Read(defaults.filePath()));
        EXPECT_EQ(qt_ini::ReadByQt(Read(defaults.filePath())), ValuesOf(KLUserDefaults(reread)));
    }
    const QString fromQt = FreshDomain();
    const QByteArray fixture = Read(testing_support::FixturePath(QStringLiteral("pennyroll_settings.conf")));
    Write(PathOf(fromQt), fixture);
    KLUserDefaults defaults(fromQt);
    EXPECT_EQ(ValuesOf(defaults), qt_ini::ReadByQt(fixture));
    EXPECT_EQ(defaults.array(QStringLiteral("hm.kl.windowTabs")).size(), 2);
    EXPECT_TRUE(defaults.defaultYesBool(QStringLiteral("hmpennyroll.makeBackup")));
    EXPECT_TRUE(logged.isEmpty());
}

QImage TinyImage() {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// Kinds another program of the maker may keep in the shared domain, alone or
// in lists and maps.
QVariantMap ValuesOfOtherKinds() {
    return {
        {QStringLiteral("other.colour"), QColor(10, 20, 30, 40)},
        {QStringLiteral("other.day"), QDate(2026, 12, 24)},
        {QStringLiteral("other.time"), QTime(23, 59, 58, 7)},
        {QStringLiteral("other.stamp"), QDateTime(QDate(2026, 12, 24), QTime(8, 30), Qt::UTC)},
        {QStringLiteral("other.offset"), QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::OffsetFromUTC, 3600)},
        {QStringLiteral("other.local"), QDateTime(QDate(2026, 1, 2), QTime(3, 4))},
        {QStringLiteral("other.list"), QVariantList{QColor(Qt::red), QStringLiteral("x")}},
        {QStringLiteral("group/colour"), QColor(Qt::blue)},
        {QStringLiteral("other.font"), QFont(QStringLiteral("Sans"), 12)},
        {QStringLiteral("other.url"), QUrl(QStringLiteral("https://example.org/"))},
        {QStringLiteral("other.sizeF"), QSizeF(1.5, 2)},
        {QStringLiteral("other.rectF"), QRectF(1, 2, 3.5, 4)},
        {QStringLiteral("other.pen"), QPen(QColor(Qt::green), 2.5)},
        {QStringLiteral("other.uuid"), QUuid(QStringLiteral("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}"))},
        {QStringLiteral("other.polygonF"), QPolygonF({QPointF(1, 2), QPointF(3.5, 4)})},
        {QStringLiteral("other.image"), TinyImage()},
        {QStringLiteral("other.mapWithColor"), QVariantMap{{QStringLiteral("c"), QColor(1, 2, 3)}}},
        {QStringLiteral("other.mapWithTimes"),
         QVariantMap{{QStringLiteral("d"), QDate(2026, 1, 2)},
                     {QStringLiteral("t"), QTime(1, 2, 3)},
                     {QStringLiteral("s"), QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC)}}},
        {QStringLiteral("other.mapWithShapes"), QVariantMap{{QStringLiteral("r"), QRect(1, 2, 3, 4)},
                                                            {QStringLiteral("s"), QSize(5, 6)},
                                                            {QStringLiteral("p"), QPoint(7, 8)}}},
        {QStringLiteral("other.listOfShapes"), QVariantList{QRect(1, 2, 3, 4), QSize(5, 6), QPoint(7, 8)}},
        {QStringLiteral("other.listOfOnePoint"), QVariantList{QPoint(1, 2)}},
        {QStringLiteral("other.listOfOneRect"), QVariantList{QRect(1, 2, 3, 4)}},
        {QStringLiteral("other.listOfOneSize"), QVariantList{QSize(5, 6)}},
        {QStringLiteral("other.listOfOneColour"), QVariantList{QColor(Qt::red)}},
        {QStringLiteral("other.listOfOneDay"), QVariantList{QDate(2026, 12, 24)}},
        {QStringLiteral("other.listOfOneTime"), QVariantList{QTime(8, 30)}},
        {QStringLiteral("other.listOfOneStamp"), QVariantList{QDateTime(QDate(2026, 12, 24), QTime(8, 30))}},
    };
}

constexpr char kOtherProgramFileVariable[] = "PENNYROLL_OTHER_PROGRAM_SETTINGS";

// The other program's side: Qt in a process of its own writes the values
// into the file the variable names.
TEST(OtherProgramSettings, ChildWritesWithQt) {
    const char* path = std::getenv(kOtherProgramFileVariable);
    if (!path) {
        GTEST_SKIP() << "run by SettingsFileTest.EntriesOfKindsTheProgramDoesNotStoreAreKeptAsTheyStand";
    }
    {
        QSettings settings(QString::fromLocal8Bit(path), QSettings::IniFormat);
        const QVariantMap values = ValuesOfOtherKinds();
        for (auto it = values.begin(); it != values.end(); ++it) {
            settings.setValue(it.key(), it.value());
        }
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    std::cout << "written" << std::endl;
}

// Written by Qt in another process, they stay as they stand through a save
// and are no damage.
TEST_F(SettingsFileTest, EntriesOfKindsTheProgramDoesNotStoreAreKeptAsTheyStand) {
    const QVariantMap foreign = ValuesOfOtherKinds();
    const QString domain = FreshDomain();
    QDir().mkpath(QFileInfo(PathOf(domain)).path());
    QProcess child;
    QString failure;
    ASSERT_TRUE(testing_support::StartChildTest(
        child, QStringLiteral("OtherProgramSettings.ChildWritesWithQt"),
        {{QString::fromLatin1(kOtherProgramFileVariable), PathOf(domain)}}, "written", &failure))
        << failure.toStdString();
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    const QByteArray written = Read(PathOf(domain));
    ASSERT_FALSE(written.isEmpty());
    {
        KLUserDefaults defaults(domain);
        EXPECT_EQ(defaults.allKeys().size(), foreign.size());
        EXPECT_TRUE(defaults.string(QStringLiteral("other.colour")).isEmpty());
        defaults.setValue(QStringLiteral("ours"), 1);
        ASSERT_TRUE(defaults.sync());
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    QVariantMap expected = foreign;
    expected.insert(QStringLiteral("ours"), QStringLiteral("1"));
    const QVariantMap readBack = qt_ini::ReadByQt(Read(PathOf(domain)));
    EXPECT_EQ(readBack.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(readBack.value(it.key()), it.value()) << it.key().toStdString();
    }
    for (const QByteArray& line : written.split('\n')) {
        if (line.startsWith("other.") || line.startsWith("colour=")) {
            EXPECT_TRUE(Read(PathOf(domain)).contains(line)) << line.toStdString();
        }
    }
}

// A list of lists Qt wrote, deeper than any value of the program's: no damage,
// kept through a save as it stands, and read back by Qt as it wrote it.
TEST_F(SettingsFileTest, AValueNestedDeeperThanTheProgramsIsKeptThroughASave) {
    for (const int depth : {33, 34, 40, 300}) {
        SCOPED_TRACE(depth);
        logged.clear();
        const QVariant nested = settings_samples::NestedList(depth);
        const QString domain = FreshDomain();
        const QByteArray written = qt_ini::WrittenByQt({{QStringLiteral("other.nested"), nested}});
        Write(PathOf(domain), written);
        {
            KLUserDefaults defaults(domain);
            EXPECT_TRUE(defaults.contains(QStringLiteral("other.nested")));
            defaults.setValue(QStringLiteral("ours"), 1);
            ASSERT_TRUE(defaults.sync());
        }
        EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
        const QByteArray saved = Read(PathOf(domain));
        EXPECT_EQ(qt_ini::ReadByQt(saved).value(QStringLiteral("other.nested")), nested);
        EXPECT_TRUE(saved.contains(written.split('\n').value(1))) << saved.toStdString();
    }
}

// A file of many refused entries with long names: one log line, of a length
// a log can hold, naming the first few cut short.
TEST_F(SettingsFileTest, TheLogOfRefusedEntriesStaysShort) {
    QByteArray text = "[General]\nkept=1\n";
    for (int i = 0; i < 400; ++i) {
        text += QByteArray::number(i) + QByteArray(1000, 'k') + "=" + kDamaged + "\n";
    }
    const QString domain = FreshDomain();
    Write(PathOf(domain), text);
    KLUserDefaults defaults(domain);
    EXPECT_EQ(defaults.allKeys(), QStringList{QStringLiteral("kept")});
    ASSERT_EQ(logged.size(), 1);
    EXPECT_LT(logged.front().size(), 2000);
    EXPECT_TRUE(logged.front().endsWith(u" and 390 more")) << logged.front().toStdString();
    EXPECT_TRUE(logged.front().contains(u": 0kkk")) << logged.front().toStdString();
}

// What stands where a domain's file should be, when it is no file.
struct NotAFile {
    const char* what;
    void (*make)(const QString& path);
    const char* said;
};

void MakeFolder(const QString& path) {
    QDir().mkpath(path);
}

void MakePipe(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// A folder or a named pipe in place of the file: opening does not wait for
// a writer, the domain starts empty and keeps its values while it lasts,
// saving says NO, and the log says once why, with the path.
TEST_F(SettingsFileTest, AFolderOrAPipeInPlaceOfTheFileGivesTheDefaultsAndOneLogLine) {
    const NotAFile kinds[] = {{"a folder", MakeFolder, "a folder"},
                              {"a named pipe", MakePipe, "a named pipe"}};
    for (const NotAFile& kind : kinds) {
        SCOPED_TRACE(kind.what);
        logged.clear();
        const QString domain = FreshDomain();
        const QString path = PathOf(domain);
        kind.make(path);
        struct {
            bool empty = false;
            QString stored;
            bool saved = true;
        } seen;
        std::atomic<bool> done = false;
        std::thread launch([&] {
            KLUserDefaults defaults(domain);
            seen.empty = defaults.allKeys().isEmpty();
            defaults.setValue(QStringLiteral("k"), QStringLiteral("v"));
            seen.stored = defaults.string(QStringLiteral("k"));
            seen.saved = defaults.sync() || defaults.sync();
            done = true;
        });
        const testing::AssertionResult opened =
            testing_support::Eventually([&] { return done.load(); }, 20000);
        if (!done) {
            // Let a reader stuck in open() go, so that the thread can end.
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        }
        launch.join();
        ASSERT_TRUE(opened);
        EXPECT_TRUE(seen.empty);
        EXPECT_EQ(seen.stored, QStringLiteral("v"));
        EXPECT_FALSE(seen.saved);
        ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
        EXPECT_TRUE(logged.front().contains(path));
        EXPECT_TRUE(logged.front().contains(QLatin1String(kind.said))) << logged.front().toStdString();
        EXPECT_FALSE(QFileInfo(path).isFile());
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
}

// A folder that takes the file's place after the launch: the next save says
// NO and the log says why, once; the values stay for the rest of the run.
TEST_F(SettingsFileTest, AFolderThatTakesTheFilesPlaceLaterIsToldOnce) {
    const QString domain = FreshDomain();
    KLUserDefaults defaults(domain);
    defaults.setValue(QStringLiteral("k"), 1);
    ASSERT_TRUE(defaults.sync());
    ASSERT_TRUE(QFile::remove(defaults.filePath()));
    MakeFolder(defaults.filePath());
    defaults.setValue(QStringLiteral("j"), 2);
    EXPECT_FALSE(defaults.sync());
    EXPECT_FALSE(defaults.sync());
    EXPECT_EQ(defaults.integer(QStringLiteral("k")), 1);
    EXPECT_EQ(defaults.integer(QStringLiteral("j")), 2);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.front().contains(u"a folder"));
    QDir(defaults.filePath()).removeRecursively();
}

// Runs `work` without the rights to pass over a file's mode, as the program
// runs for a user.
void WithoutOverridingModes(const std::function<void()>& work) {
    testing_support::WithoutCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}, work);
}

void MakeUnreadable(const QString& path) {
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0000), 0);
}

void MakeReadOnly(const QString& path) {
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
}

void MakeLinkToItself(const QString& path) {
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(symlink(QFile::encodeName(path).constData(), QFile::encodeName(path).constData()), 0);
}

// A file the program may not read or write, or a loop of links, opened by a
// user or by root: the log says once why, saving says NO, and the file or
// link stays as it was.
void SettingsFileTest::expectLeftAsItIs(const UnusableFile& kind, bool asUser) {
    SCOPED_TRACE(kind.what + (asUser ? " for a user" : " for root"));
    logged.clear();
    const QString domain = FreshDomain();
    const QString path = PathOf(domain);
    const QByteArray text = "[General]\nkept=1\n";
    Write(path, text);
    kind.make(path);
    struct stat before {};
    ASSERT_EQ(lstat(QFile::encodeName(path).constData(), &before), 0);
    const auto open = [&] {
        KLUserDefaults defaults(domain);
        EXPECT_EQ(defaults.integer(QStringLiteral("kept")), kind.valuesRead ? 1 : 0);
        defaults.setValue(QStringLiteral("new"), 2);
        EXPECT_FALSE(defaults.sync());
        EXPECT_FALSE(defaults.sync());
        EXPECT_EQ(defaults.integer(QStringLiteral("new")), 2);
    };
    if (asUser) {
        WithoutOverridingModes(open);
    } else {
        open();
    }
    ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.front().contains(path));
    EXPECT_TRUE(logged.front().contains(QLatin1String(kind.said))) << logged.front().toStdString();
    struct stat after {};
    ASSERT_EQ(lstat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (S_ISREG(after.st_mode)) {
        chmod(QFile::encodeName(path).constData(), 0600);
        EXPECT_EQ(Read(path), text);
    }
    QFile::remove(path);
}

TEST_F(SettingsFileTest, AFileThatCanNotBeReadOrWrittenIsLeftAsItIsAndToldOnce) {
    const UnusableFile kinds[] = {
        {"mode 0000", MakeUnreadable, false, "can't be read"},
        {"mode 0444", MakeReadOnly, true, "can't be written"},
        {"a link to itself", MakeLinkToItself, false, "loop"},
    };
    for (const UnusableFile& kind : kinds) {
        expectLeftAsItIs(kind, true);
    }
}

// A file whose owner may not read and write it is meant to stay as it is:
// for root too, whose rights would pass over its mode and replace it.
TEST_F(SettingsFileTest, AFileItsOwnerMayNotReadAndWriteIsLeftAsItIsForEveryUser) {
    const bool root = geteuid() == 0;
    for (const mode_t mode : {0444, 0400, 0000, 0200, 0555, 0044}) {
        for (const bool asUser : {false, true}) {
            const bool readable = (root && !asUser) || (mode & S_IRUSR) != 0;
            expectLeftAsItIs({"mode 0" + std::to_string(mode >> 6) + std::to_string((mode >> 3) & 7) +
                                  std::to_string(mode & 7),
                              [mode](const QString& path) {
                                  ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
                              },
                              readable, readable ? "can't be written" : "can't be read"},
                             asUser);
        }
    }
}

// A file the program may write keeps its mode through a save, whatever the
// umask: the new file takes the old one's.
TEST_F(SettingsFileTest, AFileTheProgramRewritesKeepsItsMode) {
    for (const mode_t mask : {022, 077, 0}) {
        for (const mode_t mode : {0600, 0640, 0660, 0664, 0604, 0644, 0666}) {
            SCOPED_TRACE(std::to_string(mode) + " under umask " + std::to_string(mask));
            const QString domain = FreshDomain();
            const QString path = PathOf(domain);
            Write(path, "[General]\nkept=1\n");
            ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
            const mode_t previousMask = umask(mask);
            bool saved = false;
            {
                KLUserDefaults defaults(domain);
                defaults.setValue(QStringLiteral("new"), 2);
                saved = defaults.sync();
            }
            umask(previousMask);
            EXPECT_TRUE(saved);
            struct stat after {};
            ASSERT_EQ(stat(QFile::encodeName(path).constData(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, mode);
            EXPECT_EQ(Read(path), QByteArray("[General]\nkept=1\nnew=2\n"));
        }
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

using testing_support::kOtherGroup;
using testing_support::kOtherUser;
using testing_support::StatusOf;

// Settings saved by root with a user's home (sudo -E) stay the user's: the
// new file takes the old one's owner, group and mode.
TEST_F(SettingsFileTest, AFileRootRewritesKeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    for (const mode_t mode : {0600, 0640, 0644}) {
        SCOPED_TRACE(std::to_string(mode));
        const QString domain = FreshDomain();
        const QString path = PathOf(domain);
        Write(path, "[General]\nkept=1\n");
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
        {
            KLUserDefaults defaults(domain);
            defaults.setValue(QStringLiteral("new"), 2);
            EXPECT_TRUE(defaults.sync());
        }
        const struct stat after = StatusOf(path);
        EXPECT_EQ(after.st_uid, kOtherUser);
        EXPECT_EQ(after.st_gid, kOtherGroup);
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(Read(path), QByteArray("[General]\nkept=1\nnew=2\n"));
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

// A user allowed to write another's settings file (by its group) can't give
// a new file that owner: the settings go into the file itself, which keeps
// its owner, group and mode.
TEST_F(SettingsFileTest, AnotherUsersFileAUserMayWriteTakesTheSettingsInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    logged.clear();
    const QString domain = FreshDomain();
    const QString path = PathOf(domain);
    Write(path, "[General]\nkept=1\n");
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), kOtherUser, getegid()), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0660), 0);
    const ino_t before = StatusOf(path).st_ino;
    testing_support::WithoutCapabilities({CAP_CHOWN, CAP_FOWNER, CAP_DAC_OVERRIDE}, [&] {
        KLUserDefaults defaults(domain);
        EXPECT_EQ(defaults.integer(QStringLiteral("kept")), 1);
        defaults.setValue(QStringLiteral("new"), 2);
        EXPECT_TRUE(defaults.sync());
    });
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    EXPECT_EQ(StatusOf(path).st_ino, before);
    EXPECT_EQ(StatusOf(path).st_uid, kOtherUser);
    EXPECT_EQ(StatusOf(path).st_gid, getegid());
    EXPECT_EQ(StatusOf(path).st_mode & 07777, 0660u);
    EXPECT_EQ(Read(path), QByteArray("[General]\nkept=1\nnew=2\n"));
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

// A read-only file system at the path while it lives, where the process has
// the rights to mount one, holding what `fill` put in it.
class ReadOnlyMount {
  public:
    explicit ReadOnlyMount(const QString& path, const std::function<void(const QString&)>& fill = {})
        : path_(path) {
        const QByteArray name = QFile::encodeName(path);
        mounted_ = QDir().mkpath(path) && mount("none", name.constData(), "tmpfs", 0, nullptr) == 0;
        if (mounted_ && fill) {
            fill(path);
        }
        if (mounted_ && mount("none", name.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ADD_FAILURE() << "the file system could not be made read-only";
        }
    }
    ~ReadOnlyMount() {
        if (mounted_) {
            umount(QFile::encodeName(path_).constData());
        }
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    const QString& path() const { return path_; }
    bool mounted() const { return mounted_; }

  private:
    QString path_;
    bool mounted_ = false;
};

constexpr char kUnkeptConfigVariable[] = "PENNYROLL_UNKEPT_CONFIG_HOME";
constexpr char kUnkeptReasonVariable[] = "PENNYROLL_UNKEPT_REASON";
constexpr char kNoticeFirstVariable[] = "PENNYROLL_NOTICE_FIRST";
// Set: the child may write no file past this many bytes, as a full disk
// refuses the settings' new text once the folder and its lock are there.
constexpr char kFileLimitVariable[] = "PENNYROLL_UNKEPT_FILE_LIMIT";

// A launch's side: two domains in a config folder that refuses new files,
// each changed and synced twice; the notice is set before the first is
// opened or after both, and once more at the end.
TEST(UnkeptSettingsChild, OpensTwoDomainsWhereNothingCanBeKept) {
    const QByteArray configHome = qgetenv(kUnkeptConfigVariable);
    if (configHome.isEmpty()) {
        GTEST_SKIP() << "run by SettingsFileTest.WhereNothingCanBeKeptTheUserIsToldOncePerLaunch";
    }
    qputenv("XDG_CONFIG_HOME", configHome);
    QList<UnkeptSettings> notices;
    const auto notice = [&notices](const UnkeptSettings& unkept) { notices.append(unkept); };
    const bool noticeFirst = qEnvironmentVariableIsSet(kNoticeFirstVariable);
    if (noticeFirst) {
        SetUnkeptSettingsNotice(notice);
    }
    std::optional<testing_support::FileSizeLimit> limit;
    if (qEnvironmentVariableIsSet(kFileLimitVariable)) {
        limit.emplace(rlim_t(qEnvironmentVariableIntValue(kFileLimitVariable)));
    }
    const QString value(limit ? 4096 : 1, u'v');
    for (const char* domain : {"com.harrowmint.pennyroll", "com.harrowmint.shared"}) {
        KLUserDefaults defaults(QString::fromLatin1(domain));
        defaults.setValue(QStringLiteral("k"), value);
        EXPECT_EQ(defaults.string(QStringLiteral("k")), value);
        EXPECT_FALSE(defaults.sync());
        EXPECT_FALSE(defaults.sync());
    }
    if (!noticeFirst) {
        SetUnkeptSettingsNotice(notice);
    }
    SetUnkeptSettingsNotice(notice);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].folder, QFile::decodeName(configHome) + QStringLiteral("/Harrowmint"));
    EXPECT_EQ(notices[0].reason, qEnvironmentVariable(kUnkeptReasonVariable));
    SetUnkeptSettingsNotice({});
    std::cout << "done" << std::endl;
}

// Where the settings' folder can't take a new file, or the disk can't take
// their text, nothing is kept: the launch says so once, on standard error and
// to the notice, naming the folder and the reason, however many domains and
// syncs meet it.
TEST_F(SettingsFileTest, WhereNothingCanBeKeptTheUserIsToldOncePerLaunch) {
    const QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const QString file = place.filePath(QStringLiteral("a file"));
    Write(file, "in the way");
    const ReadOnlyMount readOnly(place.filePath(QStringLiteral("read-only")));
    const struct {
        const char* what;
        QString configHome;
        QString reason;
        bool available;
        // Bytes a file may have, where the disk is what refuses them.
        const char* fileLimit;
    } places[] = {
        {"a file where a folder should be", file + QStringLiteral("/config"), ErrorText(ENOTDIR), true,
         nullptr},
        {"a read-only file system", readOnly.path() + QStringLiteral("/config"), ErrorText(EROFS),
         readOnly.mounted(), nullptr},
        {"a disk that takes no more", place.filePath(QStringLiteral("full")), ErrorText(EFBIG), true, "1024"},
        // The lock beside the settings is the first file written.
        {"a disk that takes not even the lock", place.filePath(QStringLiteral("fuller")), ErrorText(EFBIG),
         true, "4"},
    };
    for (const auto& where : places) {
        for (const bool noticeFirst : {true, false}) {
            SCOPED_TRACE(std::string(where.what) + (noticeFirst ? ", notice first" : ", notice later"));
            if (!where.available) {
                std::cout << "Not tried without the rights to mount: " << where.what << std::endl;
                continue;
            }
            QMap<QString, QString> variables{{QString::fromLatin1(kUnkeptConfigVariable), where.configHome},
                                             {QString::fromLatin1(kUnkeptReasonVariable), where.reason}};
            if (noticeFirst) {
                variables.insert(QString::fromLatin1(kNoticeFirstVariable), QStringLiteral("1"));
            }
            if (where.fileLimit) {
                variables.insert(QString::fromLatin1(kFileLimitVariable),
                                 QString::fromLatin1(where.fileLimit));
            }
            QProcess child;
            QString failure;
            ASSERT_TRUE(testing_support::StartChildTest(
                child, QStringLiteral("UnkeptSettingsChild.OpensTwoDomainsWhereNothingCanBeKept"), variables,
                "done", &failure))
                << failure.toStdString();
            ASSERT_TRUE(child.waitForFinished(60000));
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
            const QString said = QString::fromLocal8Bit(child.readAllStandardError());
            EXPECT_EQ(said.count(QStringLiteral("Your settings can't be kept.")), 1) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("I can't write in the folder \"%1/Harrowmint\": %2.")
                                          .arg(where.configHome, where.reason)))
                << said.toStdString();
        }
    }
    EXPECT_EQ(Read(file), QByteArray("in the way"));
}

// A settings file that is a link to one in another folder is saved where the
// link leads, as Qt's saving does: where that folder can't be written,
// nothing can be kept, though the link's own folder can, and the log names
// the folder that refuses.
TEST_F(SettingsFileTest, ALinkedSettingsFileIsKeptOnlyWhereTheLinkLeadsCanBeWritten) {
    const QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const ReadOnlyMount dotfiles(place.filePath(QStringLiteral("dotfiles")), [](const QString& folder) {
        Write(folder + QStringLiteral("/settings.conf"), "[General]\nkept=1\n");
    });
    if (!dotfiles.mounted()) {
        GTEST_SKIP() << "no rights to mount a read-only file system";
    }
    const QString target = dotfiles.path() + QStringLiteral("/settings.conf");
    const QString domain = FreshDomain();
    QDir().mkpath(QFileInfo(PathOf(domain)).path());
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(PathOf(domain)).constData()),
              0);
    {
        KLUserDefaults defaults(domain);
        EXPECT_EQ(defaults.integer(QStringLiteral("kept")), 1);
        defaults.setValue(QStringLiteral("new"), 2);
        EXPECT_FALSE(defaults.sync());
        EXPECT_EQ(defaults.integer(QStringLiteral("new")), 2);
    }
    ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.front().contains(
        QStringLiteral("the folder %1 can't be written (%2)").arg(dotfiles.path(), ErrorText(EROFS))))
        << logged.front().toStdString();
    EXPECT_EQ(Read(target), QByteArray("[General]\nkept=1\n"));
    EXPECT_TRUE(QFileInfo(PathOf(domain)).isSymLink());
    QFile::remove(PathOf(domain));
}

}  // namespace
