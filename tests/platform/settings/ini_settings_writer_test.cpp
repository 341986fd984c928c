/*
 * Checks the text the INI writer makes, with Qt's own settings code as the reference in several
 * tests instead of hand-written expectations. One table of samples feeds the first two tests: the
 * first compares written bytes with Qt's, the second passes both texts through both readers and
 * compares values along with their types. The other tests pin down what a round trip keeps or
 * loses, how a group named like the top level is spelled, which values are left out and how
 * hand-edited keys survive. They work on maps and byte arrays in memory and share only the
 * constant table.
 */
#include "platform/settings/ini_settings_writer.h"

#include "platform/settings/ini_settings_reader.h"
#include "tests/platform/qt_ini_files.h"
#include "tests/platform/settings_samples.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <limits>

namespace {

using ini_settings::ReadIniText;
using ini_settings::WriteIniText;
using settings_samples::TabRecord;

// One sample: the label names it in failure traces, and key and value make a settings map of one
// entry. Many samples share a key such as "s", so they can't go into one map as they stand.
struct Stored {
    const char* what;
    QString key;
    QVariant value;
};

// Every kind of value and key this program stores, and the texts that
// need the syntax's escapes and forms.
const std::vector<Stored>& StoredValues() {
    // Built on the first call and shared by the tests. Samples that hold a NUL give their length,
    // since a plain literal would end there. The "NUL and digits" literal is cut into pieces
    // because \0 before 12 would be taken as one octal escape and \x01 before f as one hex escape;
    // joined, it is a, NUL, 1, 2, U+0001 and f, which makes the six units stated.
    static const std::vector<Stored> values = {
        {"quotes", QStringLiteral("s"), QStringLiteral("say \"hi\" \"")},
        {"commas", QStringLiteral("s"), QStringLiteral("cash, gift")},
        {"semicolons", QStringLiteral("s"), QStringLiteral("a; b;")},
        {"equals", QStringLiteral("s"), QStringLiteral("a=b")},
        {"backslashes", QStringLiteral("s"), QStringLiteral("C:\\dir\\ \\x41 \\")},
        {"leading @", QStringLiteral("s"), QStringLiteral("@home")},
        {"leading @@", QStringLiteral("s"), QStringLiteral("@@twice")},
        {"a lone @", QStringLiteral("s"), QStringLiteral("@")},
        {"text like a variant", QStringLiteral("s"), QStringLiteral("@Variant(\\0\\0\\0\\tCal)")},
        {"text like bytes", QStringLiteral("s"), QStringLiteral("@ByteArray(x)")},
        {"text like nothing", QStringLiteral("s"), QStringLiteral("@Invalid()")},
        {"non-ASCII", QStringLiteral("s"), QStringLiteral("Grüße, ключ 😀 \u00a0€")},
        {"empty text", QStringLiteral("s"), QString()},
        {"blanks around", QStringLiteral("s"), QStringLiteral("  padded\t ")},
        {"controls", QStringLiteral("s"), QStringLiteral("line\nnext\r\ttab\x01\x1f\x7f\a\b\f\v")},
        {"NUL and digits", QStringLiteral("s"),
         QString::fromUtf16(u"a\0"
                            u"12\x01"
                            u"f",
                            6)},
        {"NUL and a leading @", QStringLiteral("s"), QString::fromUtf16(u"@\0x", 3)},
        {"empty string list", QStringLiteral("l"), QStringList{}},
        {"one-element string list", QStringLiteral("l"), QStringList{QStringLiteral("only")}},
        {"string list of one empty text", QStringLiteral("l"), QStringList{QString()}},
        {"string list", QStringLiteral("l"),
         QStringList{QStringLiteral("a, b"), QString(), QStringLiteral("@c"), QStringLiteral(" d "),
                     QStringLiteral("\"e\""), QStringLiteral("ü")}},
        {"byte array with NULs", QStringLiteral("b"), QByteArray("\0\x01\x02\0\x7f\x80\xff;,=\"\\a1", 14)},
        {"empty byte array", QStringLiteral("b"), QByteArray()},
        {"font text", QStringLiteral("b"), QByteArray("Sans Serif,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1")},
        {"int", QStringLiteral("n"), 42},
        {"negative long long", QStringLiteral("n"), qlonglong(std::numeric_limits<qint64>::min())},
        {"unsigned long long", QStringLiteral("n"), qulonglong(std::numeric_limits<quint64>::max())},
        {"unsigned", QStringLiteral("n"), 7u},
        {"true", QStringLiteral("n"), true},
        {"false", QStringLiteral("n"), false},
        {"double", QStringLiteral("n"), 1.0 / 3},
        {"large double", QStringLiteral("n"), 1e300},
        {"negative zero", QStringLiteral("n"), -0.0},
        {"float", QStringLiteral("n"), 2.5f},
        {"nothing", QStringLiteral("v"), QVariant()},
        {"dictionary", QStringLiteral("v"), TabRecord()},
        {"nested dictionary", QStringLiteral("v"),
         QVariantMap{{QStringLiteral("inner"), TabRecord()},
                     {QStringLiteral("list"), QVariantList{1, true}}}},
        {"list of one dictionary", QStringLiteral("v"), QVariantList{TabRecord()}},
        {"list of dictionaries", QStringLiteral("v"), QVariantList{TabRecord(), TabRecord()}},
        {"mixed list", QStringLiteral("v"),
         QVariantList{QStringLiteral("a"), 3, 2.5, QByteArray("x"), QVariantList{}, QStringLiteral("@b")}},
        {"list of texts", QStringLiteral("v"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
        {"empty list", QStringLiteral("v"), QVariantList{}},
        {"hash", QStringLiteral("v"), QVariantHash{{QStringLiteral("k"), QStringLiteral("v")}}},
        {"rectangle", QStringLiteral("v"), QRect(1, -2, 30, 40)},
        {"size", QStringLiteral("v"), QSize(5, 6)},
        {"point", QStringLiteral("v"), QPoint(-7, 8)},
        {"key with spaces", QStringLiteral("NSToolbar Configuration PRToolbar"), 1},
        {"key in groups", QStringLiteral("help/topics/open"), 1},
        {"key with %", QStringLiteral("100% sure"), 1},
        {"key with a backslash", QStringLiteral("a\\b"), 1},
        {"non-ASCII key", QStringLiteral("Grüße/ключ 😀"), 1},
        {"group named General", QStringLiteral("General/x"), 1},
        {"group named %General", QStringLiteral("%General/x"), 1},
        {"key named General", QStringLiteral("General"), 1},
        {"key of punctuation", QStringLiteral("a=b;c,d\"e'[f]"), 1},
    };
    return values;
}

// Puts the whole table into one map, so that a file with several groups and many keys is compared
// too, not just files of one entry.
QVariantMap AllStoredValues() {
    QVariantMap values;
    int n = 0;
    for (const Stored& stored : StoredValues()) {
        // The running number keeps samples with the same key from replacing each other: the first
        // two become "s1" and "s2". It also changes the special names, so the bare key "General"
        // is tested only where a sample is written alone.
        values.insert(stored.key + QString::number(++n), stored.value);
    }
    return values;
}

// The same values, each of the same type; QVariant's own comparison would
// take a number for its text.
void ExpectSameValues(const QVariantMap& actual, const QVariantMap& expected) {
    // A map lists its keys in sorted order, so equal key sets compare equal however they were
    // filled. A failure here leaves only this helper; the calling test goes on to its next check.
    ASSERT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QVariant value = actual.value(it.key());
        // The type is checked by itself, so a text "42" in place of the number 42 fails here even
        // if the comparison of values below lets it pass.
        EXPECT_EQ(value.typeId(), it.value().typeId()) << it.key().toStdString();
        EXPECT_EQ(value, it.value()) << it.key().toStdString();
    }
}

TEST(IniSettingsWriter, WritesWhatQtWritesForEveryKindOfValue) {
    for (const Stored& stored : StoredValues()) {
        SCOPED_TRACE(stored.what);
        const QVariantMap values{{stored.key, stored.value}};
        QStringList leftOut;
        // Bytes are compared rather than values read back, so a difference in escaping, quoting or
        // line breaks shows even where a reader would take both forms alike.
        EXPECT_EQ(WriteIniText(values, &leftOut), qt_ini::WrittenByQt(values));
        // Every sample can be written, so an entry in this list means the writer refused a kind of
        // value the program stores.
        EXPECT_TRUE(leftOut.isEmpty());
    }
    // The one-entry files can't show how sections are ordered and separated or how keys are sorted
    // within them; this one can. The null pointer also shows that a caller may do without the list
    // of entries left out.
    const QVariantMap all = AllStoredValues();
    EXPECT_EQ(WriteIniText(all, nullptr), qt_ini::WrittenByQt(all));
}

// Qt's reader and ours give the same values for a file Qt wrote, and for
// the one ours wrote.
TEST(IniSettingsWriter, QtsReaderAndOursReadEitherFileAlike) {
    for (const Stored& stored : StoredValues()) {
        SCOPED_TRACE(stored.what);
        const QVariantMap values{{stored.key, stored.value}};
        const QByteArray byQt = qt_ini::WrittenByQt(values);
        // What Qt reads from its own file is the measure for the three other pairings of writer
        // and reader. The stored value would not do, because the syntax loses some types: 42 comes
        // back as the text "42".
        const QVariantMap asQtReads = qt_ini::ReadByQt(byQt);
        // Without this, two readers that both found nothing would agree, and the comparisons below
        // would pass on empty maps.
        ASSERT_EQ(asQtReads.size(), 1);
        ExpectSameValues(ReadIniText(byQt).values, asQtReads);
        const QByteArray byUs = WriteIniText(values, nullptr);
        // Our text under Qt's reader, then under ours: the first shows that Qt can take over our
        // files, the second that our reader and writer fit each other.
        ExpectSameValues(qt_ini::ReadByQt(byUs), asQtReads);
        ExpectSameValues(ReadIniText(byUs).values, asQtReads);
    }
}

// Written as a file, the values come back as the program stored them, but
// for the forms the syntax cannot tell apart (a list of one text reads as
// the text, an empty list as nothing, numbers as their text).
TEST(IniSettingsWriter, ValuesComeBackAsStoredWhereTheSyntaxTellsThem) {
    // These samples must survive in value and type. The list of two texts stays a list, unlike a
    // list of one. U+FEFF is included because UTF-8 decoders commonly drop it at the start as a
    // byte order mark; the last list has it both at the very start of a text and after a
    // backslash.
    const QVariant kept[] = {QStringLiteral("say \"hi\""),
                             QString::fromUtf16(u"a\0b", 3),
                             QStringLiteral("@@twice"),
                             QStringList{QStringLiteral("a, b"), QString()},
                             QByteArray("\0\xff", 2),
                             QVariant(TabRecord()),
                             QVariantList{TabRecord()},
                             QVariantList{TabRecord(), QStringLiteral("x")},
                             QRect(1, 2, 3, 4),
                             QString::fromUtf16(u"\uFEFFat the start"),
                             QStringList{QString::fromUtf16(u"\uFEFF"), QString::fromUtf16(u"\\\uFEFF")}};
    for (const QVariant& value : kept) {
        // Each value travels alone under a plain key, so only the form of the value can make the
        // round trip fail.
        const QVariantMap read = ReadIniText(WriteIniText({{QStringLiteral("k"), value}}, nullptr)).values;
        EXPECT_EQ(read.value(QStringLiteral("k")), value) << value.typeName();
        EXPECT_EQ(read.value(QStringLiteral("k")).typeId(), value.typeId()) << value.typeName();
    }
    // Qt's reader, too, keeps a U+FEFF at the start of a value as ours writes it.
    const QString marked = QString::fromUtf16(u"\uFEFFat the start");
    EXPECT_EQ(
        qt_ini::ReadByQt(WriteIniText({{QStringLiteral("k"), marked}}, nullptr)).value(QStringLiteral("k")),
        QVariant(marked));
    // The forms that change on the way: a list of one text, an empty list and a number.
    const QVariantMap read =
        ReadIniText(WriteIniText({{QStringLiteral("one"), QStringList{QStringLiteral("x")}},
                                  {QStringLiteral("none"), QStringList{}},
                                  {QStringLiteral("n"), 42}},
                                 nullptr))
            .values;
    EXPECT_EQ(read.value(QStringLiteral("one")), QVariant(QStringLiteral("x")));
    // Looking up a missing key gives an invalid value as well, so the next check alone couldn't
    // tell an entry that holds nothing from one that was never written.
    EXPECT_TRUE(read.contains(QStringLiteral("none")));
    EXPECT_FALSE(read.value(QStringLiteral("none")).isValid());
    EXPECT_EQ(read.value(QStringLiteral("n")), QVariant(QStringLiteral("42")));
}

// A group spelled "general" in any case must not come back as the top
// level; Qt's own writer turns it into "General".
TEST(IniSettingsWriter, AGroupNamedLikeTheTopLevelKeepsItsCase) {
    const QVariantMap values{{QStringLiteral("general/x"), 1}, {QStringLiteral("x"), 2}};
    const QByteArray text = WriteIniText(values, nullptr);
    // The top-level key goes under [General], so the group "general" needs the % in front to stay
    // apart from it. The top level comes first although "general/x" sorts before "x" in the map.
    EXPECT_EQ(text, QByteArray("[General]\nx=2\n\n[%general]\nx=1\n"));
    EXPECT_EQ(qt_ini::ReadByQt(text).keys(), (QStringList{QStringLiteral("general/x"), QStringLiteral("x")}));
    EXPECT_EQ(ReadIniText(text).values.keys(),
              (QStringList{QStringLiteral("general/x"), QStringLiteral("x")}));
}

// What the reader would refuse is not written, rather than written and
// lost at the next launch.
TEST(IniSettingsWriter, LeavesOutWhatTheReaderWouldRefuse) {
    // A date is a type the reader doesn't take, here once by itself and once inside a list next to
    // a number it would take. The fixed time keeps the input the same on each run.
    const QVariantMap values{
        {QStringLiteral("kept"), 1},
        {QStringLiteral("when"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC)},
        {QStringLiteral("inList"), QVariantList{1, QDateTime::fromSecsSinceEpoch(0, Qt::UTC)}},
    };
    QStringList leftOut;
    const QByteArray text = WriteIniText(values, &leftOut);
    // The list is dropped as a whole: its 1 is not written without the date, since a shortened
    // list would be a different value.
    EXPECT_EQ(text, QByteArray("[General]\nkept=1\n"));
    // The names come in the order of the map's keys, not in the order they are listed above, so
    // "inList" stands before "when".
    EXPECT_EQ(leftOut, (QStringList{QStringLiteral("inList"), QStringLiteral("when")}));
}

// An entry kept as a hand spelled it, under a key no lookup finds, is
// written so that Qt lists the same key again and still finds nothing there.
TEST(IniSettingsWriter, AKeyNoLookupFindsIsWrittenBackUnderItself) {
    for (const QByteArray& text : settings_samples::HandEditedTexts()) {
        SCOPED_TRACE(text.toStdString());
        QStringList leftOut;
        // The text goes through our reader first, so the writer gets the odd keys just as the
        // reader hands them on.
        const QByteArray written = WriteIniText(ReadIniText(text).values, &leftOut);
        SCOPED_TRACE(written.toStdString());
        EXPECT_TRUE(leftOut.isEmpty());
        // Listing and lookup are compared separately because they can differ for such a key: it
        // may appear in the list while a lookup by that name finds nothing, and both results have
        // to stay as they were.
        EXPECT_EQ(qt_ini::ListedByQt(written), qt_ini::ListedByQt(text));
        EXPECT_EQ(qt_ini::LookedUpByQt(written), qt_ini::LookedUpByQt(text));
    }
}

TEST(IniSettingsWriter, NothingToStoreIsAnEmptyFile) {
    // No [General] header is written without entries; the result has no bytes at all.
    EXPECT_EQ(WriteIniText({}, nullptr), QByteArray());
}

}  // namespace
