/*
 * Tests the check of serialized variants from both sides. Streams that Qt itself writes must be
 * accepted and decode to an equal value; those with impossible counts, missing bytes or too deep a
 * nesting must be refused. StreamOf supplies the genuine bytes, and the damaged ones are written
 * by hand or made by cutting or wrapping genuine ones.
 */
#include "platform/settings_value_check.h"

#include "tests/platform/settings_samples.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>

namespace {

using settings_check::DecodedVariantStream;
using settings_check::IsSoundVariantStream;
using settings_samples::TabRecord;

// A value as Qt writes it inside "@Variant(...)".
QByteArray StreamOf(const QVariant& value) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The version fixes the byte layout: at Qt_4_0 the value follows its four-byte type number
    // directly, as the hand-written streams below assume.
    stream.setVersion(QDataStream::Qt_4_0);
    stream << value;
    return bytes;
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
    // Every proper prefix has to fail, the empty one included.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        EXPECT_FALSE(IsSoundVariantStream(whole.left(length))) << length;
    }
    QByteArray deep = StreamOf(QVariantList{});
    for (int i = 0; i < 40; ++i) {
        // Each layer is a list truthfully said to hold one value, so nothing but the depth, 41
        // lists in all, can get it refused.
        deep = QByteArray("\0\0\0\x09\0\0\0\x01", 8) + deep;
    }
    EXPECT_FALSE(IsSoundVariantStream(deep));
}

TEST(SettingsValueCheck, OnlyASoundStreamIsDecoded) {
    const QVariant record(TabRecord());
    EXPECT_EQ(DecodedVariantStream(StreamOf(record) + ")"), record);
    // A stored null variant is a decoded result, distinct from the std::nullopt that answers a
    // refused stream.
    EXPECT_EQ(DecodedVariantStream(StreamOf(QVariant())), QVariant());
    EXPECT_EQ(DecodedVariantStream(QByteArray("\0\0\0\tCal)", 8)), std::nullopt);
    EXPECT_EQ(DecodedVariantStream(QByteArray()), std::nullopt);
}

}  // namespace
