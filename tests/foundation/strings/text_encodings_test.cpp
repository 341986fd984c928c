/*
 * Tests how bytes become text: by a named encoding, by guessing, as ASCII, as Mac Roman and as
 * UTF-8. The guess goes by a leading UTF-16 byte-order mark, then takes the bytes as UTF-8 if they
 * are valid, and otherwise reads them as Mac Roman. The last test holds the UTF-8 reader to
 * keeping U+FEFF, which many decoders drop at the start.
 */
#include "foundation/strings/text_encodings.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncodings, NamesAreFoundIgnoringCase) {
    EXPECT_EQ(identifyStringEncoding(QStringLiteral("UTF-8")), TextEncoding::Utf8);
    EXPECT_EQ(identifyStringEncoding(QStringLiteral("Shift_JIS")), TextEncoding::ShiftJis);
    EXPECT_EQ(identifyStringEncoding(QStringLiteral("windows-1254")), TextEncoding::Windows1254);
    // Case is ignored but spelling is not: without its hyphen the name is unknown.
    EXPECT_EQ(identifyStringEncoding(QStringLiteral("utf8")), TextEncoding::None);
    EXPECT_EQ(identifyStringEncoding(QString()), TextEncoding::None);
}

TEST(TextEncodings, DataOfUnknownEncoding) {
    // The UTF-16 rows give their length because the data contains zero bytes, at which the
    // constructor would otherwise stop. The first literal is split because a hexadecimal escape
    // would go on into the "a" that follows.
    const struct {
        QByteArray data;
        QString text;
        TextEncoding encoding;
    } cases[] = {
        {QByteArray("\xFF\xFE"
                    "a\0\xE9\0",
                    6),
         QStringLiteral("a\u00E9"), TextEncoding::Utf16LittleEndian},
        {QByteArray("\xFE\xFF\0a\x20\xAC", 6), QStringLiteral("a\u20AC"), TextEncoding::Utf16BigEndian},
        {QByteArray("caf\xC3\xA9"), QStringLiteral("caf\u00E9"), TextEncoding::Utf8},
        {QByteArray("caf\x8E \xA5"), QStringLiteral("caf\u00E9 \u2022"), TextEncoding::MacRoman},
        {QByteArray("\xFF"), QStringLiteral("\u02C7"), TextEncoding::MacRoman},
        {QByteArray(), QString(), TextEncoding::Utf8},
    };
    for (const auto& c : cases) {
        // Beginning with None shows that the encoding is reported for each row, even for empty
        // data, which counts as UTF-8.
        TextEncoding encoding = TextEncoding::None;
        const std::optional<QString> text = initWithDataInUnknownFormat(c.data, QString(), &encoding);
        ASSERT_TRUE(text) << c.data.toHex().constData();
        EXPECT_EQ(*text, c.text) << c.data.toHex().constData();
        EXPECT_EQ(encoding, c.encoding) << c.data.toHex().constData();
    }
}

TEST(TextEncodings, AsciiAndMacRomanBytes) {
    EXPECT_EQ(stringWithASCIIString("abc"), QStringLiteral("abc"));
    // A byte above 0x7F is no ASCII and becomes the replacement character; it is not read as
    // Latin-1.
    EXPECT_EQ(stringWithASCIIString("a\xE9"), QStringLiteral("a\uFFFD"));
    EXPECT_TRUE(stringWithASCIIString(nullptr).isEmpty());
    EXPECT_EQ(stringWithMacString("\x80\xDB\xF0\xD2\xD3"), QStringLiteral("\u00C4\u20AC\uF8FF\u201C\u201D"));
    EXPECT_TRUE(stringWithMacString(nullptr).isEmpty());
}

// Every U+FEFF comes back as a character, at the start as anywhere else.
TEST(TextEncodings, Utf8TextKeepsEveryZeroWidthNoBreakSpace) {
    // The rows begin with up to three marks, so dropping even one of them shows. In the last row
    // the invalid byte behind the mark turns into U+FFFD without affecting the mark.
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray(), QString()},
        {QByteArray("Ac"), QStringLiteral("Ac")},
        {QByteArray("\xEF\xBB\xBF"
                    "Ac"),
         QStringLiteral("\uFEFFAc")},
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"), QStringLiteral("\uFEFF\uFEFF")},
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF"
                    "caf\xC3\xA9"),
         QStringLiteral("\uFEFF\uFEFF\uFEFFcaf\u00E9")},
        {QByteArray("a\xEF\xBB\xBF"), QStringLiteral("a\uFEFF")},
        {QByteArray("\xEF\xBB\xBF\xFF"), QStringLiteral("\uFEFF\uFFFD")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8Text(c.bytes), c.text) << c.bytes.toHex().toStdString();
    }
}

}  // namespace
