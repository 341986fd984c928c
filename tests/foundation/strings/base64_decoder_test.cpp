#include "foundation/strings/base64_decoder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(Base64Decoder, DecodesCompleteAndShortGroups) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"},
        {"TQ==", "M"},
        {"TQ", "M"},
        {"T", ""},
        {"", ""},
        {"TWFu\r\nTWFu\nTQ", "ManManM"},
        {"TWE=garbage !", "Ma"},
        {"////", "\xff\xff\xff"},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const auto& c : cases) {
        const std::optional<QByteArray> data = NewDataFromBase64String(QString::fromLatin1(c.text));
        ASSERT_TRUE(data.has_value()) << c.text;
        EXPECT_EQ(*data, QByteArray(c.bytes)) << c.text;
    }
}

TEST(Base64Decoder, RefusesCharactersOutsideTheAlphabet) {
    for (const char* text :
         {"TW Fu", " TWFu", "TWFu ", "TW\tFu", "TW-u", "TW_u", "TW*u", "TW\x7f", "TW\xc3\xa9"}) {
        EXPECT_EQ(NewDataFromBase64String(QString::fromUtf8(text)), std::nullopt) << text;
    }
}

TEST(Base64Decoder, DecodesLongText) {
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i) {
        bytes.append(static_cast<char>(i * 7));
    }
    const QString text = QString::fromLatin1(bytes.toBase64(QByteArray::Base64Encoding));
    EXPECT_EQ(NewDataFromBase64String(text), bytes);
}

}  // namespace
