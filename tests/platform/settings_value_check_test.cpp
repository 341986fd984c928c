#include "platform/settings_value_check.h"

#include "platform/system_log.h"
#include "platform/user_defaults.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using settings_check::IsSoundVariantStream;
using settings_check::WithoutDamagedValues;

// A value as Qt writes it inside "@Variant(...)".
QByteArray StreamOf(const QVariant& value) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << value;
    return bytes;
}

QVariantMap TabRecord() {
    return {
        {QStringLiteral("paths"), QStringList{QStringLiteral("/home/a.HMpennyroll"), QStringLiteral("/b")}},
        {QStringLiteral("frame"), QStringLiteral("{{1, 2}, {3, 4}}")},
        {QStringLiteral("shown"), true},
        {QStringLiteral("mode"), 2},
        {QStringLiteral("size"), 12.5},
        {QStringLiteral("font"), QByteArray("\x00\x01", 2)},
        {QStringLiteral("big"), qint64(1) << 40},
        {QStringLiteral("none"), QVariant()}};
}

TEST(SettingsValueCheck, ValuesThisProgramStoresAreSound) {
    const QVariant values[] = {
        QVariant(TabRecord()),
        QVariant(QVariantList{TabRecord(), TabRecord()}),
        QVariant(QVariantHash{{QStringLiteral("k"), QStringLiteral("v")}}),
        QVariant(QVariantList{}),
        QVariant(QStringList{QStringLiteral("x")}),
        QVariant(float(1.5)),
    };
    for (const QVariant& value : values) {
        EXPECT_TRUE(IsSoundVariantStream(StreamOf(value) + ")")) << value.typeName();
    }
}

TEST(SettingsValueCheck, CountsBeyondTheStreamAndCutStreamsAreDamage) {
    // A list said to hold 1,130,458,153 variants: Qt would reserve 36 GB for it.
    EXPECT_FALSE(IsSoundVariantStream(QByteArray("\0\0\0\tCal)", 8)));
    EXPECT_FALSE(IsSoundVariantStream(QByteArray("\0\0\0\x0b\x7f\xff\xff\xff", 8)));  // string list
    EXPECT_FALSE(IsSoundVariantStream(QByteArray("\0\0\0\x0a\0\0\0\x03zz", 10)));     // odd string length
    EXPECT_FALSE(IsSoundVariantStream(QByteArray("\0\0\0\x7f\0\0\0\x01x", 9)));       // a type by name
    const QByteArray whole = StreamOf(QVariantList{TabRecord()});
    for (qsizetype length = 0; length < whole.size(); ++length) {
        EXPECT_FALSE(IsSoundVariantStream(whole.left(length))) << length;
    }
    QByteArray deep = StreamOf(QVariantList{});
    for (int i = 0; i < 40; ++i) {
        deep = QByteArray("\0\0\0\x09\0\0\0\x01", 8) + deep;
    }
    EXPECT_FALSE(IsSoundVariantStream(deep));
}

class DamagedSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = SetSystemLogInterceptor([this](const QString& message) { logged.append(message); });
    }
    void TearDown() override { SetSystemLogInterceptor(previous_); }

    static QString PathOf(const QString& domain) { return KLUserDefaults(domain).filePath(); }

    static void Write(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QStringList logged;

  private:
    SystemLogInterceptor previous_;
};

TEST_F(DamagedSettingsTest, ADamagedStructuredValueLeavesTheFileBeforeQtReadsIt) {
    const QString domain = QStringLiteral("com.harrowmint.damaged");
    {
        KLUserDefaults defaults(domain);
        defaults.setValue(QStringLiteral("KLWindowTabs"), QVariantList{TabRecord(), TabRecord()});
        defaults.setValue(QStringLiteral("record"), TabRecord());
        defaults.setValue(QStringLiteral("looksLikeOne"), QStringLiteral("@Variant(\\0\\0\\0\\tCal)"));
        defaults.setValue(QStringLiteral("count"), 7);
        ASSERT_TRUE(defaults.sync());
    }
    const QString path = PathOf(domain);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sound = file.readAll();
    file.close();
    EXPECT_EQ(WithoutDamagedValues(sound, nullptr), sound);

    Write(path, sound + "broken=@Variant(\\0\\0\\0\\tCal)\n=@Variant(\\0\\0\\0\\tCal)\n");
    KLUserDefaults defaults(domain);
    EXPECT_FALSE(defaults.contains(QStringLiteral("broken")));
    EXPECT_EQ(defaults.array(QStringLiteral("KLWindowTabs")).size(), 2);
    EXPECT_EQ(defaults.dictionary(QStringLiteral("record")), TabRecord());
    EXPECT_EQ(defaults.string(QStringLiteral("looksLikeOne")), QStringLiteral("@Variant(\\0\\0\\0\\tCal)"));
    EXPECT_EQ(defaults.integer(QStringLiteral("count")), 7);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.front().contains(u"broken"));
}

TEST_F(DamagedSettingsTest, AFileOfDamageAloneIsLeftEmpty) {
    QStringList dropped;
    EXPECT_EQ(
        WithoutDamagedValues(
            "[General]\nKLWindowTabs=@Variant(\\0\\0\\0\\tCal)\n=@Variant(\\0\\0\\0\\tCal)\n", &dropped),
        QByteArray());
    dropped.sort();
    EXPECT_EQ(dropped, (QStringList{QString(), QStringLiteral("KLWindowTabs")}));
}

// Qt's lookup drops leading, trailing and doubled slashes, so an entry named
// that way (as every entry under a "[" or "[]" header is) is never handed
// out by value(), yet Qt reads its value with the rest of the file.
TEST(SettingsValueCheck, AnEntryQtsLookupCannotReachLeavesTheFileWhateverItHolds) {
    struct Case {
        const char* header;
        const char* name;
        QByteArray value;
        const char* dropped;  // the key Qt's reader gives the entry
    };
    const QByteArray damaged = "@Variant(\\0\\0\\0\\tCal)";
    const QByteArray sound = "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\a)";
    const Case cases[] = {
        {"[", "x", damaged, "/x"},          {"[]", "x", damaged, "/x"},
        {"[ ]", "x", damaged, "/x"},        {"[/]", "x", damaged, "//x"},
        {"[a/]", "x", damaged, "a//x"},     {"[abc", "x", damaged, "abc/x"},  // unterminated: a plain section
        {"[General]", "/x", damaged, "/x"}, {"[General]", "a//b", damaged, "a//b"},
        {"[General]", "x/", damaged, "x/"}, {"[", "x", sound, "/x"},  // sound, but out of the check's reach
    };
    for (const Case& c : cases) {
        const QByteArray text = QByteArray("[General]\nkept=7\nrecord=") + sound + "\n" + c.header + "\n" +
                                c.name + "=" + c.value + "\n";
        SCOPED_TRACE(text.toStdString());
        QStringList dropped;
        const QByteArray cleaned = WithoutDamagedValues(text, &dropped);
        EXPECT_EQ(dropped, QStringList{QString::fromLatin1(c.dropped)});
        // Read only once the damage is gone: Qt would reserve 36 GB for it.
        ASSERT_FALSE(cleaned.contains("Cal)"));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cleaned.conf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cleaned);
        file.close();
        QSettings settings(path, QSettings::IniFormat);
        EXPECT_EQ(settings.allKeys(), (QStringList{QStringLiteral("kept"), QStringLiteral("record")}));
        EXPECT_EQ(settings.value(QStringLiteral("kept")).toInt(), 7);
        EXPECT_EQ(settings.value(QStringLiteral("record")), QVariant(7));
    }
}

}  // namespace
