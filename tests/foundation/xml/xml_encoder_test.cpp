/*
 * Pins down, byte for byte, the text that KLXmlEncoder writes, and checks that KLXmlDecoder can
 * read it back. A test drives an encoder through a run of calls and compares the whole output, so
 * a changed tab, newline or escape fails it. Attributes are given before the tag that carries
 * them, and the encoder holds them until that tag is written. Opening and closing tags move a
 * level that sets the indent of what follows. Later tests cover output joined from fragments, SVG
 * output and insertion at an earlier point.
 */
#include "foundation/xml/xml_encoder.h"

#include "foundation/xml/xml_decoder.h"

#include "tests/foundation/xml/xml_test_support.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Ends with its own newline, so expected text appended to it starts at the first column of the
// second line.
const QString kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"_qs;

TEST(XmlEncoder, StartsWithTheDeclarationLine) {
    KLXmlEncoder encoder;
    EXPECT_EQ(encoder.xml(), kDeclaration);
    // The declaration alone still counts as empty; isEmpty() turns false only once an element is
    // written.
    EXPECT_TRUE(encoder.isEmpty());
    encoder.openAndCloseTag(u"a"_qs);
    EXPECT_FALSE(encoder.isEmpty());
}

TEST(XmlEncoder, WritesTheOneLayout) {
    KLXmlEncoder encoder(4096);
    // Both attributes come before openTag because they wait for the next tag, and they appear in
    // the order they were added.
    encoder.addAttribute(u"version"_qs, int64_t(1));
    encoder.addAttribute(u"sub"_qs, int64_t(1));
    encoder.openTag(u"pennyroll"_qs);
    encoder.addTag(u"amount"_qs, u"123"_qs);
    encoder.addTag(u"memo"_qs, u""_qs);
    encoder.openTag(u"accounts"_qs);
    encoder.addAttribute(u"type"_qs, u"checking"_qs);
    encoder.openTag(u"account"_qs);
    // Nothing was written inside this element, so its end tag joins the start tag on one line. The
    // accounts element does have children, so its end tag goes on a line of its own, indented by
    // one tab.
    encoder.closeTag(u"account"_qs);
    encoder.addTagWithLongNumber(u"balance"_qs, -5);
    encoder.closeTag(u"accounts"_qs);
    encoder.closeTag(u"pennyroll"_qs);
    EXPECT_EQ(encoder.xml(), kDeclaration +
                                 u"<pennyroll version=\"1\" sub=\"1\">\n"
                                 u"\t<amount>123</amount>\n"
                                 u"\t<memo/>\n"
                                 u"\t<accounts>\n"
                                 u"\t\t<account type=\"checking\"></account>\n"
                                 u"\t\t<balance>-5</balance>\n"
                                 u"\t</accounts>\n"
                                 u"</pennyroll>\n"_qs);
    EXPECT_EQ(encoder.level(), 0u);
}

// Children written by fragments at the open element's level, placed between
// the parent's pieces, give the text of one encoder writing everything; an
// element whose children were all written elsewhere closes on its own line.
TEST(XmlEncoder, FragmentsJoinedAreTheTextOfOnePass) {
    // Writes the rows from first up to but not including last, numbered by i, so the ranges 0 to 2
    // and 2 to 5 together produce the same rows as 0 to 5. Each row holds escaped text, a
    // non-ASCII letter and an empty container, the parts where joined pieces could differ from a
    // single pass.
    auto writeChildren = [](KLXmlEncoder& encoder, int first, int last) {
        for (int i = first; i < last; ++i) {
            encoder.addAttribute(u"seq"_qs, int64_t(i));
            encoder.openTag(u"row"_qs);
            encoder.addTag(u"desc"_qs, u"<a> & \u00E9"_qs);
            encoder.openTag(u"empty"_qs);
            encoder.closeTag(u"empty"_qs);
            encoder.closeTag(u"row"_qs);
        }
    };
    KLXmlEncoder onePass;
    onePass.openTag(u"doc"_qs);
    onePass.openTag(u"rows"_qs);
    writeChildren(onePass, 0, 5);
    onePass.closeTag(u"rows"_qs);
    onePass.closeTag(u"doc"_qs);

    KLXmlEncoder frame;
    frame.openTag(u"doc"_qs);
    frame.openTag(u"rows"_qs);
    // Taken while both elements are open, so it holds the declaration and the two start tags. The
    // tail is later cut off at this length, which works only if closing the tags leaves these
    // bytes unchanged.
    const QByteArray head = frame.utf8();
    // A fragment starts at the frame's level, here 2, so its rows are indented as children of the
    // open element. It writes no declaration, since the head already has one. The two fragments
    // get different second arguments, and the joined text must not depend on that.
    KLXmlEncoder first = KLXmlEncoder::fragment(frame.level(), 0);
    KLXmlEncoder second = KLXmlEncoder::fragment(frame.level(), 64);
    writeChildren(first, 0, 2);
    writeChildren(second, 2, 5);
    // The frame never saw the rows go by, so without this call it would treat the element as
    // childless and close it in the one-line form. It must come before the matching closeTag.
    frame.noteChildrenWritten();
    frame.closeTag(u"rows"_qs);
    frame.closeTag(u"doc"_qs);
    const QByteArray tail = frame.utf8().sliced(head.size());
    EXPECT_EQ(head + first.takeUtf8() + second.takeUtf8() + tail, onePass.utf8());
    // takeUtf8() hands over the fragment's text and leaves the fragment empty.
    EXPECT_TRUE(first.utf8().isEmpty());
}

// A name given as its UTF-8 bytes writes as the same name given as a string;
// the text is the file's bytes.
TEST(XmlEncoder, NamesAsBytesWriteAsStrings) {
    const QString value = u"Caf\u00E9 & Co"_qs;
    KLXmlEncoder byString;
    byString.addAttribute(u"seq"_qs, int64_t(3));
    byString.openTag(u"r\u00E9sum\u00E9"_qs);
    byString.addTag(u"desc"_qs, value);
    byString.addTagWithLongNumber(u"amount"_qs, -12);
    byString.closeTag(u"r\u00E9sum\u00E9"_qs);
    // The name has 6 characters but 8 bytes in UTF-8, as each accented letter takes two, so a
    // mix-up of character and byte counts would show here.
    const QByteArray resume = u"r\u00E9sum\u00E9"_qs.toUtf8();
    KLXmlEncoder byBytes;
    byBytes.addAttribute(KLXmlName(QByteArrayView("seq")), int64_t(3));
    byBytes.openTag(KLXmlName(resume));
    byBytes.addTag(KLXmlName(QByteArrayView("desc")), value);
    byBytes.addTagWithLongNumber(KLXmlName(QByteArrayView("amount")), -12);
    byBytes.closeTag(KLXmlName(resume));
    EXPECT_EQ(byBytes.utf8(), byString.utf8());
    EXPECT_EQ(byString.xml(), kDeclaration +
                                  u"<r\u00E9sum\u00E9 seq=\"3\">\n\t<desc>Caf\u00E9 &amp; Co</desc>\n"
                                  u"\t<amount>-12</amount>\n</r\u00E9sum\u00E9>\n"_qs);
    EXPECT_EQ(byString.utf8(), byString.xml().toUtf8());
}

TEST(XmlEncoder, ContainerWithoutChildrenStandsOnOneLine) {
    KLXmlEncoder encoder;
    encoder.openTag(u"accounts"_qs);
    encoder.closeTag(u"accounts"_qs);
    EXPECT_EQ(encoder.xml(), kDeclaration + u"<accounts></accounts>\n"_qs);
}

TEST(XmlEncoder, TextElements) {
    // Empty text and absent text differ: an empty string gives a self-closing element, while
    // nullopt gives no element at all. The emoji joined by a zero-width joiner must pass through
    // whole, surrogate pairs included.
    const struct {
        std::optional<QString> text;
        QString expected;
    } cases[] = {
        {u""_qs, u"<memo/>\n"_qs},
        {std::nullopt, u""_qs},
        {u"Tom & Jerry <3 \"x\""_qs, u"<memo>Tom &amp; Jerry &lt;3 &quot;x&quot;</memo>\n"_qs},
        {u"caf\u00E9 \U0001F469\u200D\U0001F4BB"_qs,
         u"<memo>caf\u00E9 \U0001F469\u200D\U0001F4BB</memo>\n"_qs},
    };
    for (const auto& c : cases) {
        KLXmlEncoder encoder;
        encoder.addTag(u"memo"_qs, c.text);
        EXPECT_EQ(encoder.xml(), kDeclaration + c.expected);
    }
    KLXmlEncoder encoder;
    // Without a name there is no element to write, so the value is dropped too.
    encoder.addTag(QString(), u"x"_qs);
    EXPECT_EQ(encoder.xml(), kDeclaration);
}

TEST(XmlEncoder, NumbersKeepTheirWidth) {
    KLXmlEncoder encoder;
    // addTag keeps only the low 32 bits of a number: 5000000000 minus 4294967296 is 705032704.
    // addTagWithLongNumber keeps all 64 bits, so callers with large values need that one. Small
    // negative numbers such as -42 come out the same either way.
    encoder.addTag(u"n"_qs, int64_t(5000000000));
    encoder.addTagWithLongNumber(u"n"_qs, int64_t(5000000000));
    encoder.addTag(u"n"_qs, int64_t(-42));
    encoder.addTagWithLongNumber(u"n"_qs, std::numeric_limits<int64_t>::min());
    encoder.addTag(u"n"_qs, int64_t(0));
    EXPECT_EQ(encoder.xml(), kDeclaration +
                                 u"<n>705032704</n>\n<n>5000000000</n>\n<n>-42</n>\n"
                                 u"<n>-9223372036854775808</n>\n<n>0</n>\n"_qs);
}

TEST(XmlEncoder, AttributesBelongToTheNextTagOnly) {
    KLXmlEncoder encoder;
    // Empty and absent attribute values are both left out, but the number 0 is written. Numeric
    // attributes are cut to 32 bits just as addTag does.
    encoder.addAttribute(u"empty"_qs, u""_qs);
    encoder.addAttribute(u"missing"_qs, std::nullopt);
    encoder.addAttribute(u"seq"_qs, int64_t(0));
    encoder.addAttribute(u"big"_qs, int64_t(5000000000));
    encoder.addAttribute(u"name"_qs, u"a\"b&c"_qs);
    encoder.addTag(u"desc"_qs, u"x"_qs);
    // The pending attributes were used up by the previous tag, so this one has none.
    encoder.addTag(u"desc"_qs, u"y"_qs);
    EXPECT_EQ(encoder.xml(), kDeclaration +
                                 u"<desc seq=\"0\" big=\"705032704\" name=\"a&quot;b&amp;c\">x</desc>\n"
                                 u"<desc>y</desc>\n"_qs);
}

TEST(XmlEncoder, SafeValuesAreNotEscaped) {
    KLXmlEncoder encoder;
    // Given a value, openTag writes the complete element, end tag included, and needs no closeTag;
    // the next element therefore starts at the margin again. Passing true puts the value in as
    // ready-made markup, so the caller must supply well-formed text.
    encoder.openTag(u"raw"_qs, u"<b/>"_qs, true);
    encoder.openTag(u"text"_qs, u"<b/>"_qs, false);
    EXPECT_EQ(encoder.xml(), kDeclaration + u"<raw><b/></raw>\n<text>&lt;b/&gt;</text>\n"_qs);
}

TEST(XmlEncoder, NestedElementsIndentAndLineUp) {
    KLXmlEncoder encoder;
    encoder.openTag(u"a"_qs);
    encoder.openTag(u"b"_qs);
    encoder.openTag(u"c"_qs);
    // Writes a self-closing element and leaves the level alone, so the following closeTag still
    // matches the element c.
    encoder.openAndCloseTag(u"d"_qs);
    encoder.closeTag(u"c"_qs);
    encoder.closeTag(u"b"_qs);
    encoder.closeTag(u"a"_qs);
    EXPECT_EQ(encoder.xml(), kDeclaration + u"<a>\n\t<b>\n\t\t<c>\n\t\t\t<d/>\n\t\t</c>\n\t</b>\n</a>\n"_qs);
}

TEST(XmlEncoder, ClosingMoreThanWasOpenedKeepsLevelZero) {
    KLXmlEncoder encoder;
    // The unmatched end tag is still written, but the level stays at 0, so the next element is not
    // indented.
    encoder.closeTag(u"x"_qs);
    EXPECT_EQ(encoder.level(), 0u);
    encoder.addTag(u"y"_qs, u"1"_qs);
    EXPECT_EQ(encoder.xml(), kDeclaration + u"</x>\n<y>1</y>\n"_qs);
}

TEST(XmlEncoder, SvgModeHasNamespaceOnTheFirstElementOnly) {
    KLXmlEncoder encoder = KLXmlEncoder::forSvg();
    // SVG output has no declaration, so it is an empty string until the first tag. The namespace
    // goes ahead of the caller's own attributes.
    EXPECT_TRUE(encoder.xml().isEmpty());
    encoder.addAttribute(u"width"_qs, int64_t(10));
    encoder.openTag(u"svg"_qs);
    encoder.openAndCloseTag(u"rect"_qs);
    encoder.closeTag(u"svg"_qs);
    EXPECT_EQ(encoder.xml(),
              u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\">\n\t<rect/>\n</svg>\n"_qs);
}

TEST(XmlEncoder, InsertionWritesAtTheSavedPoint) {
    KLXmlEncoder encoder;
    encoder.openTag(u"root"_qs);
    // Remembers both the position and the level, here 1, just after the root's start tag.
    encoder.saveInsertionPoint();
    encoder.addTag(u"later"_qs, u"2"_qs);
    encoder.openTag(u"deeper"_qs);
    encoder.addTag(u"inner"_qs, u"3"_qs);
    // Goes back to the saved point although a deeper element is open, so the level drops from 2 to
    // 1 and the new element is indented as a child of root. endInsertion() puts the level back to
    // 2, which the closing tags below rely on.
    encoder.beginInsertion();
    EXPECT_EQ(encoder.level(), 1u);
    encoder.addTag(u"first"_qs, u"1"_qs);
    encoder.endInsertion();
    EXPECT_EQ(encoder.level(), 2u);
    encoder.closeTag(u"deeper"_qs);
    encoder.closeTag(u"root"_qs);
    EXPECT_EQ(encoder.xml(), kDeclaration +
                                 u"<root>\n\t<first>1</first>\n\t<later>2</later>\n"
                                 u"\t<deeper>\n\t\t<inner>3</inner>\n\t</deeper>\n</root>\n"_qs);
    EXPECT_FALSE(encoder.savedTail().has_value());
}

TEST(XmlEncoder, InsertionNeedsASavedPointAndNoInsertionUnderWay) {
    KLXmlEncoder encoder;
    // With no saved point, beginInsertion and endInsertion change nothing, and the element is
    // written at the end as usual.
    encoder.beginInsertion();
    encoder.addTag(u"a"_qs, u"1"_qs);
    encoder.endInsertion();
    EXPECT_EQ(encoder.xml(), kDeclaration + u"<a>1</a>\n"_qs);

    encoder.saveInsertionPoint();
    encoder.addTag(u"b"_qs, u"2"_qs);
    // Drops the saved point, so the next beginInsertion has nowhere to go back to. Otherwise c
    // would land between a and b instead of after b.
    encoder.cancelInsertion();
    encoder.beginInsertion();
    encoder.addTag(u"c"_qs, u"3"_qs);
    EXPECT_EQ(encoder.xml(), kDeclaration + u"<a>1</a>\n<b>2</b>\n<c>3</c>\n"_qs);
}

// What the encoder writes, the decoder reads back unchanged; characters XML
// cannot hold come back as spaces.
TEST(XmlEncoder, TextSurvivesARoundTrip) {
    // Text that already looks like an entity must come back literally, so its ampersands are
    // escaped and decoded exactly once. The tab and the carriage return with line feed must
    // survive in the attribute too, where standard XML parsing would turn raw ones into spaces.
    // The bell character is not allowed in XML 1.0 and is read back as a space.
    const struct {
        QString written;
        QString read;
    } cases[] = {
        {u"Tom & Jerry's <\"shop\">"_qs, u"Tom & Jerry's <\"shop\">"_qs},
        {u"&amp; &#65; &lt;"_qs, u"&amp; &#65; &lt;"_qs},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467 family"_qs,
         u"\U0001F468\u200D\U0001F469\u200D\U0001F467 family"_qs},
        {u"\U0001F1E9\U0001F1EA \u2764\uFE0F \u05E9\u05DC\u05D5\u05DD\u200F co\u00ADop"_qs,
         u"\U0001F1E9\U0001F1EA \u2764\uFE0F \u05E9\u05DC\u05D5\u05DD\u200F co\u00ADop"_qs},
        {u"  two\tlines\r\nend  "_qs, u"  two\tlines\r\nend  "_qs},
        {u"bell"_qs + QChar(0x07) + u"!"_qs, u"bell !"_qs},
        {u"]]> <![CDATA[ x"_qs, u"]]> <![CDATA[ x"_qs},
    };
    for (const auto& c : cases) {
        KLXmlEncoder encoder;
        encoder.addAttribute(u"a"_qs, c.written);
        encoder.openTag(u"root"_qs);
        encoder.addTag(u"memo"_qs, c.written);
        encoder.closeTag(u"root"_qs);

        auto decoder = KLXmlDecoder::create(encoder.xml());
        ASSERT_TRUE(decoder);
        // Moves to the root's start tag; its attribute is read before the next step moves on to
        // memo.
        ASSERT_TRUE(decoder->getNextTag());
        EXPECT_EQ(decoder->stringAttributeForTag(u"a"_qs), c.read);
        ASSERT_TRUE(decoder->getNextTag());
        EXPECT_EQ(decoder->xmlTag(), u"memo"_qs);
        EXPECT_EQ(decoder->value(), c.read);
        // One getNextTag() call yields memo's value and its end together, so the next call goes
        // straight to the root's end tag, where the level is back to 0.
        EXPECT_TRUE(decoder->endTag());
        ASSERT_TRUE(decoder->getNextTag());
        EXPECT_EQ(decoder->level(), 0);
        EXPECT_FALSE(decoder->getNextTag());
        // Shows that getNextTag() returned false because the input was finished, not because
        // parsing failed.
        EXPECT_FALSE(decoder->error().has_value());
    }
}

}  // namespace
