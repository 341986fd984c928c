/*
 * Tests the checks that decide, before Qt decodes it, whether a serialized QVariant is one of the
 * program's own values, a value of another program to be kept undecoded, or damage. Most streams
 * are made with QDataStream and then cut short or nested; others are spelled out byte by byte to
 * hold counts or types Qt itself would not write. The own and foreign checks exclude each other in
 * the tests that call both, and decoding succeeds only for streams of the first kind.
 */
#include "platform/settings/settings_value_check.h"

#include "tests/platform/settings_samples.h"

#include <gtest/gtest.h>

#include <QBitArray>
#include <QColor>
#include <QDataStream>
#include <QDateTime>
#include <QFont>
#include <QIODevice>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QPoint>
#include <QPolygon>
#include <QPolygonF>
#include <QSizeF>
#include <QUrl>
#include <QUuid>

namespace {

using settings_check::DecodedVariantStream;
using settings_check::IsSoundForeignVariantStream;
using settings_check::IsSoundVariantStream;
using settings_samples::TabRecord;

// A value as Qt writes it inside "@Variant(...)".
QByteArray StreamOf(const QVariant& value) {
    // The version has to be set before the value is written, since it governs the layout. In this
    // one a list is a four-byte type followed by a four-byte count, the form the hand-written
    // streams below also use.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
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
        // The added bracket is the one that closes "@Variant(...)"; a byte left over after a
        // complete value must not count as damage.
        EXPECT_TRUE(IsSoundVariantStream(StreamOf(value) + ")")) << value.typeName();
    }
}

TEST(SettingsValueCheck, CountsBeyondTheStreamAndCutStreamsAreDamage) {
    // A list said to hold 1,130,458,153 variants: Qt would reserve 36 GB for it.
    EXPECT_FALSE(IsSoundVariantStream(QByteArray("\0\0\0\tCal)", 8)));
    // Type 11 with a count of 2,147,483,647 and no bytes after it, so the count has to be held
    // against what is left before room is made for it.
    EXPECT_FALSE(IsSoundVariantStream(QByteArray("\0\0\0\x0b\x7f\xff\xff\xff", 8)));  // string list
    // The length is in bytes and a UTF-16 unit takes two, so 3 can't be right; besides, only two
    // bytes follow.
    EXPECT_FALSE(IsSoundVariantStream(QByteArray("\0\0\0\x0a\0\0\0\x03zz", 10)));     // odd string length
    EXPECT_FALSE(IsSoundVariantStream(QByteArray("\0\0\0\x7f\0\0\0\x01x", 9)));       // a type by name
    const QByteArray whole = StreamOf(QVariantList{TabRecord()});
    // Cuts at each place short of the end, the empty stream included, so the cut falls within
    // types, counts, keys and values in turn.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        EXPECT_FALSE(IsSoundVariantStream(whole.left(length))) << length;
    }
}

// Nesting deeper than the program's own values is another program's: kept as
// it stands, never decoded, however deep and whatever follows the depth the
// walk follows.
TEST(SettingsValueCheck, NestingDeeperThanTheProgramsIsAnotherProgramsValue) {
    // One level is a list (type 9) holding one element, and that element is the next level.
    const QByteArray level("\0\0\0\x09\0\0\0\x01", 8);
    const struct {
        int levels;
        bool ours;
    } depths[] = {{32, true}, {33, true}, {34, false}, {40, false}, {5000, false}};
    for (const auto& depth : depths) {
        SCOPED_TRACE(depth.levels);
        // The innermost list is empty and counts as a level itself: for 33 levels, 32 copies stand
        // before it. That is the deepest still taken as the program's own; 34 is foreign. The 5000
        // levels make a stream of 40,000 bytes.
        const QByteArray deep = level.repeated(depth.levels - 1) + StreamOf(QVariantList{});
        EXPECT_EQ(IsSoundVariantStream(deep), depth.ours);
        EXPECT_EQ(IsSoundForeignVariantStream(deep), !depth.ours);
        EXPECT_EQ(DecodedVariantStream(deep).has_value(), depth.ours);
    }
}

// Kinds other programs store, alone and inside lists and maps: sound with
// every byte their kind takes, damage when cut anywhere, never decoded.
TEST(SettingsValueCheck, KindsOfOtherProgramsAreSoundWholeAndDamageCut) {
    const QVariant values[] = {
        QFont(QStringLiteral("Sans"), 12),
        QUrl(QStringLiteral("https://example.org/")),
        QSizeF(1.5, 2),
        QLineF(1, 2, 3, 4),
        QVariantMap{{QStringLiteral("c"), QColor(1, 2, 3)}},
        QVariantList{QPoint(1, 2)},
        QVariantList{QDateTime(QDate(2026, 1, 2), QTime(3, 4))},
        QPolygon({QPoint(1, 2), QPoint(3, 4)}),
        QPolygonF({QPointF(1, 2)}),
        QPen(QColor(Qt::green), 2.5),
        QUuid(QStringLiteral("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}")),
        QBitArray(10, true),
        QVariant::fromValue(QVariantPair{1, QColor(Qt::red)}),
    };
    for (const QVariant& value : values) {
        SCOPED_TRACE(value.typeName());
        const QByteArray whole = StreamOf(value);
        EXPECT_TRUE(IsSoundForeignVariantStream(whole));
        // Being whole is not enough to count as the program's own: these kinds pass the foreign
        // check alone, and so are not decoded below.
        EXPECT_FALSE(IsSoundVariantStream(whole));
        EXPECT_EQ(DecodedVariantStream(whole), std::nullopt);
        for (qsizetype length = 0; length < whole.size(); ++length) {
            EXPECT_FALSE(IsSoundForeignVariantStream(whole.left(length))) << length;
        }
    }
}

TEST(SettingsValueCheck, OnlyWhatQtCanReadIsTakenForAnotherProgramsValue) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // Kept as Qt reads it, though the walk does not follow an image's bytes.
    EXPECT_TRUE(IsSoundForeignVariantStream(StreamOf(QVariantList{image, 1})));
    const struct {
        const char* what;
        QByteArray stream;
    } damaged[] = {
        {"a type Qt does not know", QByteArray("\0\0\0\x3f\0\0\0\0", 8)},
        {"a type by a name Qt does not know", QByteArray("\0\0\0\x7f\0\0\0\x02x\0", 10)},
        {"a polygon of more points than bytes", QByteArray("\0\0\0\x47\x7f\xff\xff\xff", 8)},
        {"a map holding a cut colour", QByteArray("\0\0\0\x08\0\0\0\x01\0\0\0\x02\0c\0\0\0\x43\x01", 17)},
    };
    for (const auto& stream : damaged) {
        EXPECT_FALSE(IsSoundForeignVariantStream(stream.stream)) << stream.what;
        // Damage must fail both checks; failing only one would let it pass as the other kind of
        // value.
        EXPECT_FALSE(IsSoundVariantStream(stream.stream)) << stream.what;
    }
}

TEST(SettingsValueCheck, OnlyASoundStreamIsDecoded) {
    const QVariant record(TabRecord());
    EXPECT_EQ(DecodedVariantStream(StreamOf(record) + ")"), record);
    // A stored invalid value decodes to a result that holds an invalid QVariant, which differs
    // from no result at all, the answer for damage and for empty input below.
    EXPECT_EQ(DecodedVariantStream(StreamOf(QVariant())), QVariant());
    EXPECT_EQ(DecodedVariantStream(QByteArray("\0\0\0\tCal)", 8)), std::nullopt);
    EXPECT_EQ(DecodedVariantStream(QByteArray()), std::nullopt);
}

}  // namespace
