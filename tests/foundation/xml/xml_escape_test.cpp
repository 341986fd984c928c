#include "foundation/xml/xml_escape.h"

#include "tests/foundation/xml/xml_test_support.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

TEST(XmlEscape, ReplacesOnlyWhatXmlCannotHold) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u"a<b & \"c\" 'd' >"_qs, u"a&lt;b &amp; &quot;c&quot; 'd' &gt;"_qs},
        {u"tab\tline\ncr\r"_qs, u"tab\tline\ncr\r"_qs},
        {u"x"_qs + QChar(0x01) + QChar(0x1F) + u"y"_qs, u"x  y"_qs},
        // Joiners, soft hyphens, bidi marks and other format characters stay.
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs, u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs},
        {u"co\u00ADop \u200Fabc\u200E \u2060 \uFEFF \u200B"_qs,
         u"co\u00ADop \u200Fabc\u200E \u2060 \uFEFF \u200B"_qs},
        {u"\u0085\u007F\u009F"_qs, u"\u0085\u007F\u009F"_qs},
        {u"a\uFFFEb\uFFFFc"_qs, u"a b c"_qs},
        {u"lone "_qs + QChar(0xD83D) + u" high "_qs + QChar(0xDE00) + u" low"_qs, u"lone   high   low"_qs},
        {u""_qs, u""_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeXmlText(c.text), c.expected) << c.text.toStdString();
        EXPECT_EQ(XmlEscapedLength(c.text), c.expected.size()) << c.text.toStdString();
    }
}

// Written straight as UTF-8, a text gives the bytes of the escaped string's
// conversion, or unescaped of the string's own; long runs of plain ASCII are
// written eight at a time, so each case stands at several places of one.
TEST(XmlEscape, WritesUtf8AsTheStringsConversion) {
    const QString cases[] = {
        u"a<b & \"c\" 'd' >"_qs,
        u"tab\tline\ncr\r"_qs + QChar(0x01) + QChar(0x7F),
        u"caf\u00E9 \u20AC \U0001F468\u200D\U0001F469 \u05E9\u05DC"_qs,
        u"a\uFFFEb\uFFFFc"_qs,
        u"lone "_qs + QChar(0xD83D) + u" high "_qs + QChar(0xDE00) + u" low"_qs,
        u"ends high "_qs + QChar(0xD83D),
        u""_qs,
    };
    for (const QString& text : cases) {
        for (qsizetype lead : {0, 1, 7, 8, 9, 16}) {
            const QString placed = QString(lead, u'x') + text + QString(lead % 5, u'y');
            for (const bool escape : {true, false}) {
                QByteArray written(placed.size() * kMaxXmlUtf8BytesPerUnit, '\0');
                written.truncate(WriteXmlUtf8(placed, written.data(), escape) - written.constData());
                EXPECT_EQ(written, escape ? EscapeXmlText(placed).toUtf8() : placed.toUtf8())
                    << placed.toStdString() << (escape ? " escaped" : "");
            }
        }
    }
}

TEST(XmlEscape, DecodesReferencesInOnePass) {
    const struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"&#65;", u"A"},
        {u"&#x41;", u"A"},
        {u"&#x41 B", u"AB"},
        {u"&#x4a;&#X4A;", u"J&#X4A;"},
        {u"&lt;b&gt;", u"<b>"},
        {u"&quot;&apos;&amp;&nbsp;.", u"\"'& ."},
        // The text a reference stands for is never read again.
        {u"&#38;lt;", u"&lt;"},
        {u"&amp;amp;", u"&amp;"},
        {u"&amp;#65;", u"&#65;"},
        // Beyond U+FFFF as a surrogate pair.
        {u"&#x1F600;", u"\U0001F600"},
        {u"&#128512;", u"\U0001F600"},
        {u"&#x10FFFF;", u"\U0010FFFF"},
        // Invalid references stay as they are.
        {u"&#;", u"&#;"},
        {u"&#x;", u"&#x;"},
        {u"&#12a;", u"&#12a;"},
        {u"&#xZZ;", u"&#xZZ;"},
        {u"&#0;", u"&#0;"},
        {u"&#xD800;", u"&#xD800;"},
        {u"&#x110000;", u"&#x110000;"},
        {u"&#99999999999999999999;", u"&#99999999999999999999;"},
        {u"end &#65", u"end &#65"},
        // Named entities: unknown ones of entity size are dropped, others stay.
        {u"a&copy;b", u"ab"},
        {u"a & b", u"a & b"},
        {u"R&D&amp;", u"R&D&"},
        {u"&averyveryverylongname;", u"&averyveryverylongname;"},
        {u"&lt", u"&lt"},
        {u"&", u"&"},
        {u"no references", u"no references"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(DecodeXmlReferences(text), QString::fromUtf16(c.expected)) << text.toStdString();
    }
}

TEST(XmlEscape, EscapedTextDecodesToItself) {
    const QString text = u"<a href=\"x\">&amp; \U0001F600 &#38;</a>"_qs;
    EXPECT_EQ(DecodeXmlReferences(EscapeXmlText(text)), text);
}

}  // namespace
