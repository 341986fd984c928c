#include "platform/settings/ini_settings_reader.h"

#include "platform/settings/foreign_settings_value.h"
#include "platform/settings/ini_settings_writer.h"
#include "tests/platform/allocation_watch.h"
#include "tests/platform/qt_ini_files.h"
#include "tests/platform/settings_samples.h"
#include "tests/support/scoped_locale.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QDebug>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace {

using ini_settings::IniReading;
using ini_settings::ReadIniText;

// Reading may cost a few times the text, never what the text declares.
size_t HonestCost(const QByteArray& text) {
    return 16 * size_t(text.size()) + 64 * 1024;
}

// What the reader's header promises for the memory it holds at once.
size_t PromisedPeak(const QByteArray& text) {
    return ini_settings::kMaxCostPerByte * size_t(text.size()) + ini_settings::kFixedCost;
}

IniReading WatchedReading(const QByteArray& text) {
    AllocationWatch watch;
    IniReading reading = ReadIniText(text);
    if (AllocationWatch::available()) {
        EXPECT_LE(watch.largest(), HonestCost(text)) << "bytes in one request";
        EXPECT_LE(watch.peakLive(), PromisedPeak(text)) << "bytes held at once";
    }
    return reading;
}

std::string Described(const QVariant& value) {
    QString text;
    QDebug(&text) << value;
    return text.toStdString();
}

// Our value of the key is Qt's, of the same type.
void ExpectQtsValue(const QVariantMap& ours, const QString& key, const QVariant& qts) {
    EXPECT_EQ(ours.value(key).typeId(), qts.typeId()) << key.toStdString();
    EXPECT_EQ(ours.value(key), qts) << key.toStdString() << ": " << Described(ours.value(key)) << " for Qt's "
                                    << Described(qts);
}

struct Readings {
    QVariantMap byQt;
    QVariantMap ours;
};

Readings ReadByBoth(const QByteArray& text) {
    return {qt_ini::ReadByQt(text), WatchedReading(text).values};
}

QString NormalizedKey(const QString& key) {
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

// Texts of Qt's syntax beyond what Qt writes; none holds a structured value,
// so Qt's own reader can be asked what they mean.
TEST(IniSettingsReader, ReadsTheSyntaxAsQtReadsIt) {
    const QByteArray texts[] = {
        "[General]\nx = 1 \ny=  two words\t \n",
        "x=\"a, b\", c\ny=\"quoted\" tail\nz=\"unterminated\n",
        "x=a\\\nb\ny=c\\\r\nd\nz=\" line \nbreak \"\n",
        "x=a ; comment\ny=\"a;b\"\n; a comment line\n  ;indented\nz=3;\n",
        "x=\\x41\\x42c\ny=\\101\\0\\x31\nz=\\q\\x\\\\\\\"\\'\\?\nw=\\x1F600\nv=\\7777777\n",
        "x=a\\ \ny=\\  a  \\ \nz=a \\t \n",
        "x=a,\ny=,\nz=\nw=, ,\nv=\" \", \" \"\n",
        "\xef\xbb\xbfx=1\r\ny=2\r\n\r\n[Sec]\r\nz=3\r\n",
        "[Sec]\ny=2\n[%General]\nz=3\n[general]\nw=4\n[ GENERAL ]\nv=5\n",
        "[a%20b]\nk=1\n[a\\b]\nk=2\n[%U00FC%FC]\nk=3\n[Gr\xc3\xbc\xc3\x9f\x65]\nk=4\n",
        "%U00FC=1\na\\b=2\n\xc3\xbc\xc3\xa9=3\n100%=4\n%zz=5\n%U12=6\n%41%4=7\n",
        "x=@@y\ny=@y\nz=@\nw=@@\nv=@Invalid()\nu=@Invalid\n",
        "x=@Rect(1 2 3 4)\ny=@Size(1 2)\nz=@Point(-1 2)\nw=@Rect(1 2)\nv=@Size(a b)\nu=@Point()\n",
        "x=@ByteArray(\\xff\\0abc)\ny=@String(a\\0b)\nz=\\x40ByteArray(hex)\nw=@ByteArray(\xc3\xbc)\n",
        "x=@@a, b\ny=@a, b\nz=a, @@b, @Invalid()\nw=@ByteArray(x), @Rect(1 2 3 4)\n",
        "no equals here\nx=1\n[\xff]\ny=1\n",
        "x=1\nx=2\n[s]\ny=1\n[t]\ny=1\n[s]\ny=3\n",
        "x=caf\xc3\xa9 \xe2\x82\xac\ny=\xff\xfe\nz=\"\xc3\xa9\", \xe2\x82\xac\n",
        "x=a=b\ny==\nz\"=\"=1\nw=\"=\"\n",
        // U+FEFF within a value: after a list comma, an escape, a quote; at its start.
        "x=a,\xef\xbb\xbf b\ny=\\n\xef\xbb\xbf\nz=\"\xef\xbb\xbf\"\nw=\"a\"\xef\xbb\xbf\nv=\xef\xbb\xbfq\n",
        "k=/home/me/a.HMpennyroll, \xef\xbb\xbf@Variant(x)\n",
        "a=1\n\xef\xbb\xbf\x62=2\n[\xef\xbb\xbfs]\nc=3\n",
        // Forms edited by hand: a stray ")" or blank, a backslash after them.
        "k=@Rect(1 2 3 4))\nj=@Size(1 2))\ni=@Point(1 2)x)\nh=@Rect(1 2  3 4)\ng=@Size( 1 2)\n",
        "k=@Rect(1 2 3 4\\)\nj=@Size(1 2)\\\ni=@Point(1 2)\\\nh=@Size(1 2)\\",
        "k=@Rect(1)2 3 4)\nj=@Size(1) 2)\ni=@Point(1 2)), @Size(1 2))\nh=@Rect(\t1 2 3 4)\n",
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto [byQt, ours] = ReadByBoth(text);
        QVariantMap expected;
        for (auto it = byQt.begin(); it != byQt.end(); ++it) {
            if (!NormalizedKey(it.key()).isEmpty()) {
                expected.insert(NormalizedKey(it.key()), it.value());
            }
        }
        ASSERT_EQ(ours.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            ExpectQtsValue(ours, it.key(), it.value());
        }
    }
}

// An entry spelled otherwise than lookups spell its key (a doubled, leading
// or trailing slash) is one Qt keeps where no lookup finds it: whatever order
// the entries come in, every key Qt's lookups find holds Qt's value.
TEST(IniSettingsReader, AnEntryQtsLookupsCanNotFindTakesNoValueTheyFind) {
    const QByteArray texts[] = {
        "[s]\nk=1\n\\k=2\n",
        "[s]\n\\k=2\nk=1\n",
        "[s]\nk=1\n\\k=2\nk=3\n\\k=4\n",
        "[s]\nk=1\n[s/]\nk=2\n[/s]\nk=3\n[s\\]\nk=4\n",
        "k=1\n/k=2\nk/=3\n[]\nk=4\n[/]\nk=5\n",
        "[a]\nb=1\n[General]\na//b=2\na/b/=3\n[a/]\nb=4\n",
        "s=1\n[s]\n=5\n",
        "[a\\b]\nc=1\n[a]\nb\\c=2\n[a//b]\nc=3\n",
        // Qt reads the sections in the order of their names.
        "[a]\nb=2\n[General]\na\\b=1\n",
        "[a]\nb\\c=2\n[a\\b]\nc=1\n[General]\na\\b\\c=0\n[a]\nb\\c=3\n",
        "[b]\nx=1\n[a]\nx=2\n[b]\nx=3\n[a%2Fb]\nx=4\n[a]\nb\\x=5\n",
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto [byQt, ours] = ReadByBoth(text);
        int found = 0;
        for (auto it = byQt.begin(); it != byQt.end(); ++it) {
            // Qt lists every key it keeps; its lookups find those spelled as they spell them.
            if (NormalizedKey(it.key()) != it.key()) {
                continue;
            }
            ++found;
            ExpectQtsValue(ours, it.key(), it.value());
        }
        EXPECT_GT(found, 0);
    }
}

// Such entries are kept under the keys Qt lists for them, apart from the
// keys lookups find.
TEST(IniSettingsReader, AnEntryQtsLookupsCanNotFindIsKeptAsQtListsIt) {
    for (const QByteArray& text : settings_samples::HandEditedTexts()) {
        SCOPED_TRACE(text.toStdString());
        const QVariantMap ours = WatchedReading(text).values;
        EXPECT_EQ(ours.keys(), qt_ini::ListedByQt(text));
        const QVariantMap found = qt_ini::LookedUpByQt(text);
        for (auto it = found.begin(); it != found.end(); ++it) {
            ExpectQtsValue(ours, it.key(), it.value());
        }
        for (const QString& key : ours.keys()) {
            EXPECT_EQ(ini_settings::IsLookupKey(key), found.contains(key)) << key.toStdString();
        }
    }
}

// A file as the program wrote it, after a run with two register windows
// open, one of them with a comma, a semicolon and accents in its name.
TEST(IniSettingsReader, ReadsTheProgramsOwnFileAsQtDoes) {
    QFile file(testing_support::FixturePath(QStringLiteral("pennyroll_settings.conf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const IniReading reading = WatchedReading(text);
    EXPECT_TRUE(reading.refused.isEmpty());
    EXPECT_EQ(reading.values, qt_ini::ReadByQt(text));

    const QVariantList tabs = reading.values.value(QStringLiteral("hm.kl.windowTabs")).toList();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[1].toMap().value(QStringLiteral("paths")),
              QVariant(QStringList{QStringLiteral("/tmp/prhome/Household.HMpennyroll")}));
    EXPECT_EQ(reading.values.value(QStringLiteral("kl.recentDocuments")),
              QVariant(QStringList{QStringLiteral("/tmp/prhome/Household.HMpennyroll"),
                                   QStringLiteral("/tmp/prhome/Untidy, texts; ünï.HMpennyroll")}));
    EXPECT_EQ(reading.values.value(QStringLiteral("hmpennyroll.openFiles")).toStringList().size(), 2);
    EXPECT_EQ(reading.values.value(QStringLiteral("com.harrowmint.pennyroll.printFont")),
              QVariant(QByteArray("Sans Serif,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1")));
    EXPECT_EQ(reading.values.value(QStringLiteral("hmpennyroll.makeBackup")),
              QVariant(QStringLiteral("true")));

    // Written again by ours, Qt reads the same values.
    EXPECT_EQ(qt_ini::ReadByQt(ini_settings::WriteIniText(reading.values, nullptr)), reading.values);
}

struct Hostile {
    const char* what;
    QByteArray text;
    QVariantMap kept;
    QStringList refused;
};

// A list said to hold 1,130,458,153 values: Qt would reserve 36 GB for it.
const QByteArray kDamaged = "@Variant(\\0\\0\\0\\tCal)";
const QByteArray kSound = "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\a)";
const QByteArray kSoundPart = "[General]\nkept=7\nrecord=" + kSound + "\n";

QVariantMap SoundPart() {
    return {{QStringLiteral("kept"), QStringLiteral("7")}, {QStringLiteral("record"), 7}};
}

QVariantMap SoundPartWith(const QString& key, const QVariant& value) {
    QVariantMap values = SoundPart();
    values.insert(key, value);
    return values;
}

// A list of lists `depth` deep, its stream as the file holds it.
QByteArray Nested(int depth) {
    QByteArray stream = "\\0\\0\\0\\t\\0\\0\\0\\0";
    for (int i = 1; i < depth; ++i) {
        stream = "\\0\\0\\0\\t\\0\\0\\0\\x1" + stream;
    }
    return "@Variant(" + stream + ")";
}

// The same as the text it stands for, unescaped.
QString NestedText(int depth) {
    QByteArray stream("\0\0\0\t\0\0\0\0", 8);
    for (int i = 1; i < depth; ++i) {
        stream.prepend(QByteArray("\0\0\0\t\0\0\0\x1", 8));
    }
    return QString::fromLatin1("@Variant(" + stream + ")");
}

std::vector<Hostile> HostileFiles() {
    const QString x = QStringLiteral("x");
    std::vector<Hostile> files = {
        {"found by the fuzzer under a [Gen[ header",
         settings_samples::FoundUnderGenBracket(),
         {{QStringLiteral("Gen[/x"), QString::fromUtf16(u"@Varia\0nnyrntol(", 16)}},
         {QStringLiteral("Gen[/x")}},
        {"a hex-escaped @", kSoundPart + "x=\\x40Variant(\\0\\0\\0\\tCal)\n", SoundPart(), {x}},
        {"an octal-escaped @", kSoundPart + "x=\\100Variant(\\0\\0\\0\\tCal)\n", SoundPart(), {x}},
        {"an escaped letter", kSoundPart + "x=@\\x56\\141riant(\\0\\0\\0\\tCal)\n", SoundPart(), {x}},
        {"a quoted value", kSoundPart + "x=\"" + kDamaged + "\"\n", SoundPart(), {x}},
        {"a list element", kSoundPart + "x=a, " + kDamaged + "\n", SoundPart(), {x}},
        {"an escaped list element", kSoundPart + "x=@@a, \\x40Variant(\\0\\0\\0\\tCal)\n", SoundPart(), {x}},
        {"a huge string list",
         kSoundPart + "x=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n",
         SoundPart(),
         {x}},
        {"a huge dictionary",
         kSoundPart + "x=@Variant(\\0\\0\\0\\b\\xff\\xff\\xff\\xff)\n",
         SoundPart(),
         {x}},
        {"a huge hash", kSoundPart + "x=@Variant(\\0\\0\\0\\x1c\\x10\\0\\0\\0)\n", SoundPart(), {x}},
        {"a huge text", kSoundPart + "x=@Variant(\\0\\0\\0\\n\\x7f\\xff\\xff\\xfe)\n", SoundPart(), {x}},
        {"a huge byte array",
         kSoundPart + "x=@Variant(\\0\\0\\0\\f\\x7f\\xff\\xff\\xff)\n",
         SoundPart(),
         {x}},
        {"a huge list in a dictionary",
         kSoundPart + "x=@Variant(\\0\\0\\0\\b\\0\\0\\0\\x1\\0\\0\\0\\x2\\0k\\0\\0\\0\\t\\x43\\x61l))\n",
         SoundPart(),
         {x}},
        {"a huge list after sound entries",
         kSoundPart + "x=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x2\\0\\0\\0\\x1\\x1\\0\\0\\0\\t\\x43\\x61l))\n",
         SoundPart(),
         {x}},
        {"a cut stream", kSoundPart + "x=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0)\n", SoundPart(), {x}},
        {"no stream at all", kSoundPart + "x=@Variant()\n", SoundPart(), {x}},
        {"a type by name", kSoundPart + "x=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1x)\n", SoundPart(), {x}},
        {"a date stream", kSoundPart + "x=@DateTime(\\0\\0\\0\\x10\\0)\n", SoundPart(), {x}},
        // Deeper than the program nests, so another program's: kept as it stands.
        {"deep nesting",
         kSoundPart + "x=" + Nested(40) + "\n",
         SoundPartWith(x, QVariant::fromValue(ForeignSettingsValue{NestedText(40)})),
         {}},
        {"nesting within reach",
         kSoundPart + "x=" + Nested(20) + "\n",
         SoundPartWith(x, settings_samples::NestedList(20)),
         {}},
        // Named in the log by the line itself.
        {"no name",
         kSoundPart + "=" + kDamaged + "\n=1\n",
         SoundPart(),
         {QString::fromLatin1("=" + kDamaged), QStringLiteral("=1")}},
        {"a cut colour", kSoundPart + "x=@Variant(\\0\\0\\0\\x43\\x1((\\n\\n)\n", SoundPart(), {x}},
        {"a cut date and time",
         kSoundPart + "x=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8ds\\0\\xa8u\\0)\n",
         SoundPart(),
         {x}},
        {"a colour",
         kSoundPart + "x=@Variant(\\0\\0\\0\\x43\\x1((\\n\\n\\x14\\x14\\x1e\\x1e\\0\\0)\n",
         SoundPartWith(x, QVariant::fromValue(ForeignSettingsValue{
                              QString::fromLatin1("@Variant(\0\0\0\x43\x1((\n\n\x14\x14\x1e\x1e\0\0)", 25)})),
         {}},
        {"a name past the key length",
         kSoundPart + QByteArray(1025, 'n') + "=1\n",
         SoundPart(),
         {QString(64, u'n') + QChar(0x2026)}},
        {"a key past the key length by its section",
         kSoundPart + "[" + QByteArray(1000, 's') + "]\n" + QByteArray(30, 'n') + "=1\n[General]\ny=2\n",
         SoundPartWith(QStringLiteral("y"), QStringLiteral("2")),
         {QString(64, u's') + QChar(0x2026)}},
        {"a section past the key length",
         kSoundPart + "[" + QByteArray(7000, 's') + "]\nn=1\n[t]\ny=2\n",
         SoundPartWith(QStringLiteral("t/y"), QStringLiteral("2")),
         {u'[' + QString(63, u's') + QChar(0x2026)}},
        // A refused entry does not take the value kept before it.
        {"a damaged entry after a sound one",
         kSoundPart + "x=1\nx=" + kDamaged + "\n",
         SoundPartWith(x, QStringLiteral("1")),
         {x}},
        {"a sound entry after a damaged one",
         kSoundPart + "x=" + kDamaged + "\nx=1\n",
         SoundPartWith(x, QStringLiteral("1")),
         {x}},
    };
    // Headers and names Qt's lookups treat otherwise than its listing; each
    // key is kept as Qt lists it.
    const struct {
        const char* header;
        const char* name;
        const char* key;
    } odd[] = {
        {"[", "x", "/x"},          {"[]", "x", "/x"},         {"[ ]", "x", "/x"},
        {"[/]", "x", "//x"},       {"[a/]", "x", "a//x"},     {"[abc", "x", "abc/x"},
        {"[Gen[", "x", "Gen[/x"},  {"[General]", "/x", "/x"}, {"[General]", "a//b", "a//b"},
        {"[General]", "x/", "x/"}, {"[\\]", "x", "//x"},      {"[a\\\\b]", "\\c", "a//b//c"},
    };
    for (const auto& header : odd) {
        const QByteArray entry = QByteArray(header.header) + "\n" + header.name + "=";
        files.push_back({header.header,
                         kSoundPart + entry + kDamaged + "\n",
                         SoundPart(),
                         {QString::fromLatin1(header.key)}});
        files.push_back({header.header,
                         kSoundPart + entry + "8\n",
                         SoundPartWith(QString::fromLatin1(header.key), QStringLiteral("8")),
                         {}});
    }
    return files;
}

TEST(IniSettingsReader, AHostileFileCostsNoMoreThanItsSizeAndKeepsItsSoundEntries) {
    for (const Hostile& file : HostileFiles()) {
        SCOPED_TRACE(file.what + (": " + file.text.toStdString()));
        const IniReading reading = WatchedReading(file.text);
        EXPECT_EQ(reading.values, file.kept);
        EXPECT_EQ(reading.refused, file.refused);
    }
}

}  // namespace

namespace {

QByteArray Repeated(const QByteArray& piece, qsizetype count) {
    QByteArray text;
    text.reserve(piece.size() * count);
    for (qsizetype i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Distinct short names: "a0", "a1", ...
QByteArray ManyEntries(qsizetype count, const QByteArray& value) {
    QByteArray text;
    for (qsizetype i = 0; i < count; ++i) {
        text += QByteArray::number(i, 36) + '=' + value + '\n';
    }
    return text;
}

// A key met again is one key: the last value wins, it counts once against
// the keys' allowance, and the entries after it are read.
TEST(IniSettingsReader, ARepeatedKeyCountsOnceAndTakesNothingWithIt) {
    const QByteArray longKey(1000, 'k');
    const struct {
        const char* what;
        QByteArray line;
        int times;
    } repeats[] = {
        {"a long key, past the allowance in all", longKey + "=1\n", 1049},
        {"a short key, a million times", "k=1\n", 1048576},
    };
    for (const auto& repeat : repeats) {
        SCOPED_TRACE(repeat.what);
        const QByteArray text = "[General]\n" + repeat.line.repeated(repeat.times) + "last=2\n" +
                                repeat.line.first(repeat.line.indexOf('=')) +
                                "=3\n[hmpennyroll]\nredNegs=true\n";
        const IniReading reading = WatchedReading(text);
        const QString key = QString::fromLatin1(repeat.line.first(repeat.line.indexOf('=')));
        EXPECT_EQ(reading.values,
                  QVariantMap({{key, QStringLiteral("3")},
                               {QStringLiteral("last"), QStringLiteral("2")},
                               {QStringLiteral("hmpennyroll/redNegs"), QStringLiteral("true")}}));
        EXPECT_EQ(reading.refusedCount, 0);
    }
}

// One limit for every key, its section and "/" counted in, and what the
// writer writes the reader reads; over the limit the writer leaves it out.
TEST(IniSettingsReader, AKeyAtTheLimitIsWrittenAndReadOneOverIsNeither) {
    const QString section = QStringLiteral("section");
    const struct {
        const char* what;
        QString prefix;
        QChar letter;
    } places[] = {
        {"at the top level", QString(), u'k'},
        {"in a section", section + u'/', u'k'},
        {"escaped as %U", QString(), QChar(0x0416)},
        {"escaped as %U in a section", section + u'/', QChar(0x0416)},
    };
    for (const auto& place : places) {
        for (const qsizetype length : {ini_settings::kMaxKeyLength - 1, ini_settings::kMaxKeyLength,
                                       ini_settings::kMaxKeyLength + 1}) {
            SCOPED_TRACE(std::string(place.what) + ", " + std::to_string(length));
            const QString key = place.prefix + QString(length - place.prefix.size(), place.letter);
            QStringList leftOut;
            const QByteArray text = ini_settings::WriteIniText({{key, QStringLiteral("1")}}, &leftOut);
            const IniReading reading = ReadIniText(text);
            const bool fits = length <= ini_settings::kMaxKeyLength;
            EXPECT_EQ(leftOut.isEmpty(), fits);
            EXPECT_EQ(reading.values, fits ? QVariantMap({{key, QStringLiteral("1")}}) : QVariantMap());
            EXPECT_EQ(reading.refusedCount, 0);

            // The same entry written by hand, as another program might.
            const QByteArray byHand =
                "[General]\n" + QString(length, place.letter).toUtf8().replace("\xd0\x96", "%U0416") + "=1\n";
            EXPECT_EQ(ReadIniText(byHand).values.size(), fits ? 1 : 0);
        }
    }
}

struct CostCase {
    const char* what;
    QByteArray text;
};

std::vector<CostCase> CostCases() {
    return {
        {"a section header of 100,000 characters over 30,000 entries",
         "[" + QByteArray(100000, 'h') + "]\n" + ManyEntries(30000, "1")},
        {"a section header within the key length over 100,000 entries",
         "[" + QByteArray(1000, 'h') + "]\n" + ManyEntries(100000, "")},
        {"short entries", ManyEntries(200000, "")},
        {"short entries with values", ManyEntries(200000, "v")},
        {"2 MB of list commas", "x=" + QByteArray(2 * 1024 * 1024, ',')},
        {"a list of one-letter texts", "x=" + Repeated("a,", 1024 * 1024)},
        {"a list of values", "x=@Invalid()" + QByteArray(2 * 1024 * 1024, ',')},
        {"a list of forms", "x=" + Repeated("@Rect(1 2 3 4),", 100000)},
        {"a key of a million parts", Repeated("a/", 1024 * 1024) + "=1\n"},
        {"names of two parts", ManyEntries(100000, "").replace("=", "\\x=")},
        {"names spelled otherwise than lookups spell them", ManyEntries(100000, "").replace("=", "/=")},
        {"a name past the key length", QByteArray(2 * 1024 * 1024, 'n') + "=1\n"},
        {"damaged entries with long names", Repeated(QByteArray(1000, 'k') + "=@Variant()\n", 2000)},
        {"a string list stream of empty texts",
         "x=@Variant(\\0\\0\\0\\v\\0\\x4\\0\\0" + Repeated("\\0\\0\\0\\0", 262144) + ")\n"},
    };
}

// The save after reading a hostile file keeps to the reader's bound: what
// was read, and the text written of it, held at once.
TEST(IniSettingsReader, WritingWhatWasReadStaysWithinTheReadersBound) {
    if (!AllocationWatch::available()) {
        GTEST_SKIP() << "the sanitizer's allocator is not watched";
    }
    for (const CostCase& c : CostCases()) {
        SCOPED_TRACE(c.what);
        AllocationWatch watch;
        const IniReading reading = ReadIniText(c.text);
        const QByteArray written = ini_settings::WriteIniText(reading.values, nullptr);
        EXPECT_LE(watch.peakLive(), PromisedPeak(c.text));
        // The text is kept as it was read.
        EXPECT_EQ(ReadIniText(written).values.keys(), reading.values.keys());
    }
}

TEST(IniSettingsReader, PeakMemoryStaysInProportionToTheText) {
    if (!AllocationWatch::available()) {
        GTEST_SKIP() << "the sanitizer's allocator is not watched";
    }
    for (const CostCase& c : CostCases()) {
        SCOPED_TRACE(c.what);
        AllocationWatch watch;
        const IniReading reading = ReadIniText(c.text);
        EXPECT_LE(watch.peakLive(), PromisedPeak(c.text));
        // The log names a few, cut short.
        EXPECT_LE(reading.refused.size(), 10);
        for (const QString& name : reading.refused) {
            EXPECT_LE(name.size(), 65);
        }
    }
}

}  // namespace

// The log's line for entries left out past the keys' allowance writes the
// allowance as the program writes every number, in the locale's digit groups.
TEST(IniSettingsReader, TheLeftOutLineWritesTheAllowanceAsTheLocaleGroupsIt) {
    IniReading reading;
    reading.leftOut = {QStringLiteral("k1")};
    reading.leftOutCount = 1;
    const struct {
        const char* locale;
        const char* allowance;
    } cases[] = {{"en_US", "1,048,576"}, {"de_DE", "1.048.576"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const testing_support::ScopedLocale locale(QString::fromLatin1(c.locale));
        const QString line =
            ini_settings::LeftOutMessage(QStringLiteral("/etc/xdg/Harrowmint/x.conf"), reading);
        EXPECT_TRUE(
            line.startsWith(QStringLiteral("Settings past the limit of %1 characters of keys left out of "
                                           "/etc/xdg/Harrowmint/x.conf: ")
                                .arg(QLatin1String(c.allowance))))
            << line.toStdString();
    }
}
