/*
 * Exercises a pull parser for XML: a decoder is created from a text, bytes or a file, each
 * getNextTag moves one step, and the accessors describe the step just made. Names are turned into
 * numeric keys through a table shared by the whole class, which the test fixture installs before
 * and removes after each test, or through a table of the decoder's own. Later tests cover
 * skipping, looking ahead and merging mixed content, then truncated, damaged and very large input.
 * Several compare complete step lists, so a change to levels, keys or error offsets shows up in
 * many places at once.
 */
#include "foundation/xml/xml_decoder.h"

#include "tests/support/test_environment.h"

#include "tests/foundation/xml/xml_test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

#include <vector>

namespace {

// The declaration with its line break is 39 characters long, so a body put behind it begins at
// offset 0x27. The offsets in the expected errors count from the start of the whole text.
const QString kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"_qs;

// A name that is not in the table reads as key 0, so 0 must not be given to a name here. Several
// tests write these numbers out in their expected steps.
KLXmlKeyTablePtr RegisterVocabulary() {
    auto table = std::make_shared<KLXmlKeyTable>();
    table->insert(u"account"_qs, 1);
    table->insert(u"accounts"_qs, 2);
    table->insert(u"amount"_qs, 3);
    table->insert(u"memo"_qs, 26);
    table->insert(u"pennyroll"_qs, 32);
    table->insert(u"trans"_qs, 41);
    table->insert(u"transactions"_qs, 42);
    table->insert(u"type"_qs, 43);
    return table;
}

// The table is static state of the decoder class. A new one for each test keeps names that a test
// inserts, such as "memorandum" or "n0", from reaching the next.
class XmlDecoderTest : public ::testing::Test {
  protected:
    void SetUp() override { KLXmlDecoder::setClassKeyDecoder(RegisterVocabulary()); }
    void TearDown() override { KLXmlDecoder::setClassKeyDecoder(nullptr); }

    // A refused text gives a null pointer. It is only recorded as a failure here, because the
    // ASSERT macros need a void function, so callers assert the pointer again before they use it.
    static std::unique_ptr<KLXmlDecoder> Decoder(const QString& body) {
        auto decoder = KLXmlDecoder::create(kDeclaration + body);
        EXPECT_TRUE(decoder) << body.toStdString();
        return decoder;
    }
};

// A copy of what the decoder tells about one step, so that it outlives the next one. The defaulted
// comparison covers each member, which lets whole vectors of steps be compared.
struct Step {
    QString tag;
    int32_t key;
    bool start;
    bool end;
    int64_t level;
    std::optional<QString> value;

    bool operator==(const Step&) const = default;
};

// GoogleTest finds this function by its name and parameter types and uses it in failure messages.
// The quotes tell an empty value from none.
void PrintTo(const Step& s, std::ostream* os) {
    *os << "{" << s.tag.toStdString() << " key " << s.key << (s.start ? " start" : "")
        << (s.end ? " end" : "") << " level " << s.level << " value "
        << (s.value ? "\"" + s.value->toStdString() + "\"" : "none") << "}";
}

// The loop ends in the same way at the end of the text and at an error, so a caller who cares has
// to ask error() afterwards.
std::vector<Step> AllSteps(KLXmlDecoder& decoder) {
    std::vector<Step> steps;
    while (decoder.getNextTag()) {
        steps.push_back({decoder.xmlTag(), decoder.key(), decoder.startTag(), decoder.endTag(),
                         decoder.level(), decoder.value()});
    }
    return steps;
}

TEST_F(XmlDecoderTest, AcceptsOnlyTextsThatBeginWithADeclarationOrSvg) {
    // White space, comments, a doctype and a byte-order mark may come before the declaration,
    // anything else may not. The ">" of the entity inside the doctype must not be taken for the
    // end of the doctype. Without a declaration only an svg root is accepted.
    const struct {
        QString text;
        bool accepted;
    } cases[] = {
        {kDeclaration + u"<a/>"_qs, true},
        {u"  \n\t"_qs + kDeclaration + u"<a/>"_qs, true},
        {u"<!-- note -->\n<!DOCTYPE x [<!ENTITY y \"z\">]>"_qs + kDeclaration + u"<a/>"_qs, true},
        {u"\uFEFF"_qs + kDeclaration + u"<a/>"_qs, true},
        {u"<svg width=\"1\"></svg>"_qs, true},
        {u"junk"_qs + kDeclaration + u"<a/>"_qs, false},
        {u"<pennyroll version=\"1\"></pennyroll>"_qs, false},
        {u"<!-- never closed "_qs + kDeclaration, false},
        {u""_qs, false},
        {u" \n\t "_qs, false},
        {u"\uFEFF"_qs, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KLXmlDecoder::create(c.text) != nullptr, c.accepted) << c.text.toStdString();
    }
}

TEST_F(XmlDecoderTest, SvgTextStartsSvgMode) {
    auto decoder = KLXmlDecoder::create(u"<svg width=\"1\" height=\"2\">\n\t<g>  </g>\n</svg>\n"_qs);
    ASSERT_TRUE(decoder);
    // In SVG mode the name is known before the first step, and that step then reports the same
    // element.
    EXPECT_EQ(decoder->xmlTag(), u"svg"_qs);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->xmlTag(), u"svg"_qs);
    // Names and values alternate in the order they were written. Outside SVG mode this list is
    // absent, as a later test shows.
    EXPECT_EQ(decoder->orderedAttributes(), QStringList({u"width"_qs, u"1"_qs, u"height"_qs, u"2"_qs}));
    // White space before the first child is no value in SVG mode.
    EXPECT_FALSE(decoder->value().has_value());
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->xmlTag(), u"g"_qs);
    // The element is opened and closed in one step. Its two spaces are no value here, while a
    // register text keeps such spaces.
    EXPECT_TRUE(decoder->endTag());
    EXPECT_FALSE(decoder->value().has_value());
}

TEST_F(XmlDecoderTest, StepsThroughARegisterText) {
    auto decoder = Decoder(
        u"<pennyroll version=\"1\">\n"
        u"\t<trans>\n"
        u"\t\t<amount>123</amount>\n"
        u"\t\t<memo/>\n"
        u"\t\t<memo></memo>\n"
        u"\t\t<memo>  </memo>\n"
        u"\t\t<other>x</other>\n"
        u"\t</trans>\n"
        u"</pennyroll>\n"_qs);
    ASSERT_TRUE(decoder);
    // An element that holds only text is a single step with both start and end set, and its level
    // is the one after closing: amount opens level 3 inside trans and closes it again, so it
    // reports 2. An element with children takes two steps, trans with 2 at the start and 1 at the
    // end. An empty element has no value, but one of two spaces has them as its value.
    const std::vector<Step> expected = {
        {u"pennyroll"_qs, 32, true, false, 1, u"\n\t"_qs},
        {u"trans"_qs, 41, true, false, 2, u"\n\t\t"_qs},
        {u"amount"_qs, 3, true, true, 2, u"123"_qs},
        {u"memo"_qs, 26, true, true, 2, std::nullopt},
        {u"memo"_qs, 26, true, true, 2, std::nullopt},
        {u"memo"_qs, 26, true, true, 2, u"  "_qs},
        {u"other"_qs, 0, true, true, 2, u"x"_qs},
        {u"trans"_qs, 41, false, true, 1, std::nullopt},
        {u"pennyroll"_qs, 32, false, true, 0, std::nullopt},
    };
    EXPECT_EQ(AllSteps(*decoder), expected);
    EXPECT_TRUE(decoder->isDone());
    EXPECT_FALSE(decoder->error().has_value());
    // Asking again after the end is allowed and goes on giving false.
    EXPECT_FALSE(decoder->getNextTag());
}

TEST_F(XmlDecoderTest, ReadsNamesAndTextsBeyondAscii) {
    // The body mixes one-unit and two-unit characters in names, attributes and text. The line
    // separator before the end of r counts as white space between elements, so it raises no error.
    auto decoder = Decoder(
        u"<r>\u00A0<\u00E9t\u00E9 n\u00E4me=\"\u20AC\">Caf\u00E9 \U0001F37A &amp; \u00E9</\u00E9t\u00E9>"
        u"\u2028</r>\u00E9"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->value(), u"\u00A0"_qs);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->xmlTag(), u"\u00E9t\u00E9"_qs);
    EXPECT_TRUE(decoder->endTag());
    EXPECT_EQ(decoder->stringAttributeForTag(u"n\u00E4me"_qs), u"\u20AC"_qs);
    EXPECT_EQ(decoder->value(), u"Caf\u00E9 \U0001F37A & \u00E9"_qs);
    EXPECT_EQ(decoder->valueView(), u"Caf\u00E9 \U0001F37A & \u00E9"_qs);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->xmlTag(), u"r"_qs);
    EXPECT_EQ(decoder->level(), 0);
    // The last character is never read as the start of anything.
    EXPECT_FALSE(decoder->getNextTag());
    EXPECT_FALSE(decoder->error().has_value());
}

// Only the text's own leading mark is a byte-order mark; a U+FEFF that begins
// an element's text, a piece of it or an attribute is a character like any
// other, and is read back as written.
TEST_F(XmlDecoderTest, KeepsAZeroWidthNoBreakSpaceWhereverATextBeginsWithIt) {
    const QString mark = u"\uFEFF"_qs;
    // The last row puts a mark at the start of a CDATA section and of the text behind it, since
    // each piece is decoded separately and could lose its own.
    const struct {
        QString body;
        QString value;
    } texts[] = {
        {u"<memo>\uFEFFAc</memo>"_qs, mark + u"Ac"_qs},
        {u"<memo>\uFEFF\uFEFF</memo>"_qs, mark + mark},
        {u"<memo>\uFEFF\u00E9</memo>"_qs, mark + u"\u00E9"_qs},
        {u"<memo>\uFEFF&amp;</memo>"_qs, mark + u"&"_qs},
        {u"<memo>a<![CDATA[\uFEFFb]]>\uFEFFc</memo>"_qs, u"a"_qs + mark + u"b"_qs + mark + u"c"_qs},
    };
    for (const auto& t : texts) {
        auto decoder = Decoder(u"<r>"_qs + t.body + u"</r>\n"_qs);
        ASSERT_TRUE(decoder);
        // The first step opens r and the second reaches the element under test; many tests below
        // begin with the same pair.
        ASSERT_TRUE(decoder->getNextTag());
        ASSERT_TRUE(decoder->getNextTag());
        EXPECT_EQ(decoder->value(), t.value) << t.body.toStdString();
        EXPECT_EQ(decoder->valueView(), t.value) << t.body.toStdString();
    }

    auto decoder = Decoder(u"<r><x a=\"\uFEFFv\" b=\"\uFEFF&lt;\"/></r>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->stringAttributeForTag(u"a"_qs), mark + u"v"_qs);
    EXPECT_EQ(decoder->stringAttributeForTag(u"b"_qs), mark + u"<"_qs);
}

TEST_F(XmlDecoderTest, ReadsNumbersOverTheirFullWidth) {
    // The first amount needs more than 32 bits. Reading stops at the first character that is no
    // digit, so "12x" gives 12, and an element without a value gives 0.
    auto decoder = Decoder(u"<r><amount>-2200000123456</amount><amount>12x</amount><amount/></r>"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->integerValue(), -2200000123456);
    EXPECT_EQ(decoder->longValue(), -2200000123456);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->integerValue(), 12);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->integerValue(), 0);
}

TEST_F(XmlDecoderTest, SyntaxErrorsStopReadingWithTheFirstError) {
    const struct {
        QString body;
        QString error;
    } cases[] = {
        {u"<a x = \"1\"/>"_qs, u"this is not a valid XML file (offset 0x2b)"_qs},
        {u"<a x= \"1\"/>"_qs, u"this is not a valid XML file (offset 0x2b)"_qs},
        {u"<a x=1/>"_qs, u"this is not a valid XML file (offset 0x2b)"_qs},
        {u"<a _x=\"1\"/>"_qs, u"this is not a valid XML file (offset 0x2a)"_qs},
        {u"<p>a<b/>c</p>"_qs, u"this is not a valid XML file (offset 0x2f)"_qs},
        {u"<1a/>"_qs, u"this is not a valid XML file (offset 0x28)"_qs},
        {u"< a/>"_qs, u"this is not a valid XML file (offset 0x28)"_qs},
        {u"<a>x</a >\n"_qs, u"this is not a valid XML file (offset 0x2f)"_qs},
        {u"<a><![CDATA[never closed</a>\n"_qs, u"malformed CDATA at offset 0x2a"_qs},
        {u"<a>text that never ends"_qs, u"this is not a valid XML file (offset 0x3e)"_qs},
        {u"<a/>\n<!-- open comment after the root\n"_qs, u"this is not a valid XML file (offset 0x2c)"_qs},
        // Offsets count UTF-16 units: two for a character beyond U+FFFF.
        {u"<p>\u00E9\U0001F37A<b/>c</p>"_qs, u"this is not a valid XML file (offset 0x31)"_qs},
        {u"<p>\u20AC</p\u00A0>\n"_qs, u"this is not a valid XML file (offset 0x2f)"_qs},
    };
    for (const auto& c : cases) {
        auto decoder = Decoder(c.body);
        ASSERT_TRUE(decoder);
        // The steps before the fault do not matter here, so the loop only runs the decoder into
        // it.
        while (decoder->getNextTag()) {
        }
        EXPECT_EQ(decoder->error(), c.error) << c.body.toStdString();
        EXPECT_TRUE(decoder->isDone());
        // A further call neither resumes reading nor replaces the error that was found first.
        EXPECT_FALSE(decoder->getNextTag());
        EXPECT_EQ(decoder->error(), c.error);
    }
}

TEST_F(XmlDecoderTest, MissingDeclarationEndIsAnError) {
    // The text begins like a declaration, which is enough for create. That its "?>" is absent is
    // noticed only by the first step, which reports the offset where the declaration begins.
    auto decoder = KLXmlDecoder::create(u"<?xml version=\"1.0\" <a/>\n"_qs);
    ASSERT_TRUE(decoder);
    EXPECT_FALSE(decoder->getNextTag());
    EXPECT_EQ(decoder->error(), u"this is not a valid XML file (offset 0x0)"_qs);
}

TEST_F(XmlDecoderTest, TextAndCdataSectionsAlternate) {
    auto decoder = Decoder(u"<memo>x<![CDATA[<b> &amp;]]>y &amp; z<![CDATA[]]></memo>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    // The pieces are joined without separators. References are decoded in the plain pieces only,
    // so the "&amp;" inside the CDATA section stays as written while the one behind it becomes
    // "&".
    EXPECT_EQ(decoder->value(), u"x<b> &amp;y & z"_qs);
    EXPECT_TRUE(decoder->endTag());
    EXPECT_EQ(decoder->level(), 0);
}

TEST_F(XmlDecoderTest, ValuesAndAttributesHaveTheirReferencesDecoded) {
    auto decoder = Decoder(
        u"<memo a=\"&#38;lt;\" b='&#x1F600;'>&#65;&#x41;&#x41 &lt;b&gt; &#38;lt; &#; &#x1F600;</memo>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    // Decoding is a single pass: "&#38;lt;" gives "&lt;" and is not decoded again to "<". The
    // reference without a semicolon takes the space behind it as its end, so that space is gone
    // from the value, and "&#;" has no digits and stays as it is.
    EXPECT_EQ(decoder->value(), u"AAA<b> &lt; &#; \U0001F600"_qs);
    EXPECT_EQ(decoder->stringAttributeForTag(u"a"_qs), u"&lt;"_qs);
    EXPECT_EQ(decoder->stringAttributeForTag(u"b"_qs), u"\U0001F600"_qs);
    EXPECT_EQ(KLXmlDecoder::decodeEscapes(u"&#38;lt;"_qs), u"&lt;"_qs);
}

TEST_F(XmlDecoderTest, AttributesInEitherQuote) {
    auto decoder = Decoder(
        u"<account type='checking' seq=\"7\" type=\"savings\" empty=\"\">\n\t<memo/>\n</account>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_TRUE(decoder->tagHasAttributes());
    // The name occurs twice in the tag, and the later value wins.
    EXPECT_EQ(decoder->stringAttributeForTag(u"type"_qs), u"savings"_qs);
    EXPECT_EQ(decoder->stringAttributeForTag(u"empty"_qs), u""_qs);
    // An attribute that is not there gives no value, which differs from one written as empty. As
    // an integer the absent one reads as 0.
    EXPECT_FALSE(decoder->stringAttributeForTag(u"none"_qs).has_value());
    EXPECT_EQ(decoder->integerAttributeForTag(u"seq"_qs), 7);
    EXPECT_EQ(decoder->integerAttributeForTag(u"none"_qs), 0);
    EXPECT_FALSE(decoder->orderedAttributes().has_value());
    ASSERT_TRUE(decoder->getNextTag());
    // Attributes belong to one step and must not linger from the element before.
    EXPECT_FALSE(decoder->tagHasAttributes());
}

TEST_F(XmlDecoderTest, NumericTagsAndSpacedAttributeNamesOnRequest) {
    auto decoder = Decoder(u"<r><1st>a</1st><x my name=\"v\"/></r>\n"_qs);
    ASSERT_TRUE(decoder);
    // Both forms are errors by default and have to be allowed before the step that meets them.
    decoder->setAllowNumericTags(true);
    decoder->setAllowSpaceInAttr(true);
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->xmlTag(), u"1st"_qs);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->stringAttributeForTag(u"my name"_qs), u"v"_qs);
}

TEST_F(XmlDecoderTest, UnregisteredEndTagClosesUnregisteredElement) {
    auto decoder = Decoder(u"<r><foo>1</bar></r>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_TRUE(decoder->getNextTag());
    // The closing name differs from the opening one, but both have key 0, and an end tag is
    // matched by key. The element is therefore complete in one step without an error.
    EXPECT_EQ(decoder->key(), 0);
    EXPECT_TRUE(decoder->endTag());
    EXPECT_EQ(decoder->level(), 1);
}

TEST_F(XmlDecoderTest, OwnKeyTableComesBeforeTheClassWideOne) {
    auto own = std::make_shared<KLXmlKeyTable>();
    own->insert(u"amount"_qs, 1003);
    auto decoder = Decoder(u"<r><amount>1</amount><amount>2</amount><amount>3</amount></r>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->key(), 3);
    // The own table is asked first from the next step on; the key of the current step was already
    // looked up in the class-wide one.
    decoder->setKeyDecoder(own);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->key(), 1003);
    // A table that changes between steps is looked up anew.
    own->insert(u"amount"_qs, 2003);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->key(), 2003);
}

// Names are remembered between steps; a name that shares the beginning of
// the one that came last time must still be read whole.
TEST_F(XmlDecoderTest, RepeatedAndSimilarNamesAreReadExactly) {
    // The longer name goes into the table of the class, which the fixture replaces after this
    // test.
    KLXmlDecoder::classKeyDecoder()->insert(u"memorandum"_qs, 28);
    auto decoder = Decoder(
        u"<r>\n"
        u"<trans><memo>1</memo><type>a</type></trans>\n"
        u"<trans><memorandum>2</memorandum><type>b</type></trans>\n"
        u"<trans><memo>3</memo><types>c</types></trans>\n"
        u"<trans><memo>4</memorandum></trans>\n"
        u"</r>\n"_qs);
    ASSERT_TRUE(decoder);
    std::vector<QString> seen;
    while (decoder->getNextTag()) {
        // A leading slash marks a step that only closes. Values are trimmed, so the line break
        // inside r shows as an empty value and "-" stands for none.
        seen.push_back(
            QStringLiteral("%1%2:%3=%4")
                .arg(decoder->endTag() && !decoder->startTag() ? u"/"_qs : QString(), decoder->xmlTag())
                .arg(decoder->key())
                .arg(decoder->value().value_or(u"-"_qs).trimmed()));
    }
    // For <memo>4</memorandum> the keys 26 and 28 differ, so the end tag does not complete the
    // memo step but becomes a step of its own. It still closes the element and is no error.
    const std::vector<QString> expected = {
        u"r:0="_qs,        u"trans:41=-"_qs, u"memo:26=1"_qs,       u"type:43=a"_qs,
        u"/trans:41=-"_qs, u"trans:41=-"_qs, u"memorandum:28=2"_qs, u"type:43=b"_qs,
        u"/trans:41=-"_qs, u"trans:41=-"_qs, u"memo:26=3"_qs,       u"types:0=c"_qs,
        u"/trans:41=-"_qs, u"trans:41=-"_qs, u"memo:26=4"_qs,       u"/memorandum:28=-"_qs,
        u"/trans:41=-"_qs, u"/r:0=-"_qs,
    };
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(decoder->error().has_value());
}

// More distinct names than the decoder keeps at hand are looked up one by one.
TEST_F(XmlDecoderTest, ManyDistinctNames) {
    QString body = u"<r>"_qs;
    for (int i = 0; i < 400; ++i) {
        body += u"<n%1>%1</n%1>"_qs.arg(i);
        // Keys start at 5000, so they cannot be mistaken for the index that the element holds as
        // its value.
        KLXmlDecoder::classKeyDecoder()->insert(u"n%1"_qs.arg(i), 5000 + i);
    }
    auto decoder = Decoder(body + u"<n7>again</n7></r>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(decoder->getNextTag());
        EXPECT_EQ(decoder->xmlTag(), u"n%1"_qs.arg(i));
        EXPECT_EQ(decoder->key(), 5000 + i);
        EXPECT_EQ(decoder->integerValue(), i);
        EXPECT_TRUE(decoder->endTag());
    }
    ASSERT_TRUE(decoder->getNextTag());
    // The name n7 returns after hundreds of others and must still give 5000 + 7, whether or not it
    // is still among the remembered ones.
    EXPECT_EQ(decoder->key(), 5007);
    EXPECT_EQ(decoder->value(), u"again"_qs);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->level(), 0);
}

TEST_F(XmlDecoderTest, ClassWideTableTakesKeysOnlyOnceSet) {
    KLXmlDecoder::setClassKeyDecoder(nullptr);
    // Without a class-wide table the key is dropped; the call does not create one.
    KLXmlDecoder::addDecoderKey(7, u"amount"_qs);
    EXPECT_FALSE(KLXmlDecoder::classKeyDecoder());

    KLXmlDecoder::setClassKeyDecoder(std::make_shared<KLXmlKeyTable>());
    KLXmlDecoder::addDecoderKey(7, u"amount"_qs);
    // A second key for the same name replaces the first.
    KLXmlDecoder::addDecoderKey(8, u"amount"_qs);
    EXPECT_EQ(KLXmlDecoder::classKeyDecoder()->key(u"amount"_qs), 8u);
}

TEST_F(XmlDecoderTest, DecodesValuesAgainstTablesAndWordLists) {
    auto decoder = Decoder(u"<r><type>Memo</type><type>memo</type><type/></r>\n"_qs);
    ASSERT_TRUE(decoder);
    const QString words[] = {u"none"_qs, u"amount"_qs, u"MEMO"_qs};
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_TRUE(decoder->getNextTag());
    // Looking up a value in the key table respects case, so "Memo" is unknown and gives 0 while
    // "memo" below gives 26.
    EXPECT_EQ(decoder->decodeValue(), 0);
    // A word list ignores case and gives the index of the match, here 2 for "MEMO". No match gives
    // 0 too, the same as the first word, so the first entry of a list has to be the one that suits
    // an unknown value.
    EXPECT_EQ(decoder->decodeValueFromValues(words), 2);
    EXPECT_EQ(decoder->decodeValueFromValues({}), 0);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->decodeValue(), 26);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->decodeValueFromValues(words), 0);
    EXPECT_EQ(KLXmlDecoder::decodeValue(u"Amount"_qs, words), 1);
    EXPECT_EQ(KLXmlDecoder::decodeValue(u"nothing"_qs, words), 0);
}

TEST_F(XmlDecoderTest, DecodesAttributeAgainstWordList) {
    auto decoder = Decoder(u"<account type=\"Savings\"/>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    const QString words[] = {u"checking"_qs, u"savings"_qs};
    EXPECT_EQ(decoder->decodeAttribute(u"type"_qs, words), 1);
    EXPECT_EQ(decoder->decodeAttribute(u"none"_qs, words), 0);
}

TEST_F(XmlDecoderTest, CoalescesMixedContent) {
    // The texts of the element and its descendants are joined with one space between the pieces,
    // and a space already there is not doubled. In "x<i>y<b>z</b></i>w" each of the four letters
    // is a piece of its own, hence "x y z w".
    const struct {
        QString body;
        QString value;
    } cases[] = {
        {u"<p>a<b/>c</p>\n"_qs, u"a c"_qs},
        {u"<p>a <i>b</i> c</p>\n"_qs, u"a b c"_qs},
        {u"<p>Tom <b>and</b>&amp; Jerry</p>\n"_qs, u"Tom and & Jerry"_qs},
        {u"<p>x<i>y<b>z</b></i>w</p>\n"_qs, u"x y z w"_qs},
    };
    for (const auto& c : cases) {
        auto decoder = Decoder(u"<root k=\"v\">"_qs + c.body + u"<after/></root>\n"_qs);
        ASSERT_TRUE(decoder);
        ASSERT_TRUE(decoder->getNextTag());
        ASSERT_TRUE(decoder->getNextTag());
        // The call has to come while the decoder stands on the opening step of p. Stepping on
        // instead would stop with an error at text that follows a child, as in "<p>a<b/>c</p>".
        decoder->coalesceMixedContent();
        EXPECT_EQ(decoder->value(), c.value) << c.body.toStdString();
        EXPECT_EQ(decoder->xmlTag(), u"p"_qs);
        // Afterwards p looks like an element that held only text: start and end are both set and
        // the level is that of its parent, so the next step is the sibling.
        EXPECT_TRUE(decoder->startTag());
        EXPECT_TRUE(decoder->endTag());
        EXPECT_EQ(decoder->level(), 1);
        ASSERT_TRUE(decoder->getNextTag());
        EXPECT_EQ(decoder->xmlTag(), u"after"_qs);
    }
}

TEST_F(XmlDecoderTest, LooksAheadWithoutMoving) {
    auto decoder = Decoder(u"<r>\n<amount>5</amount><memo x=\"1\">m</memo></r>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_TRUE(decoder->getNextTag());
    QHash<QString, QString> attributes;
    std::optional<QString> value;
    // Gives the name of the next element and fills in its attributes and value. The checks after
    // it show that tag, value and key of the current step are as they were, and that the next real
    // step still reaches memo.
    EXPECT_EQ(decoder->followingTagWithAttributes(&attributes, &value), u"memo"_qs);
    EXPECT_EQ(attributes.value(u"x"_qs), u"1"_qs);
    EXPECT_EQ(value, u"m"_qs);
    EXPECT_EQ(decoder->xmlTag(), u"amount"_qs);
    EXPECT_EQ(decoder->value(), u"5"_qs);
    EXPECT_EQ(decoder->key(), 3);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->xmlTag(), u"memo"_qs);
}

TEST_F(XmlDecoderTest, SkipsAndRestoresAnElement) {
    auto decoder = Decoder(u"<r>\n<trans>\n<amount>1</amount>\n</trans>\n<memo>after</memo>\n</r>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_EQ(decoder->xmlTag(), u"trans"_qs);
    // The decoder jumps to the end tag of trans, with the level already lowered to 1. The returned
    // map holds what is needed to come back.
    const QVariantMap bookmark = decoder->skipTag();
    EXPECT_TRUE(decoder->endTag());
    EXPECT_EQ(decoder->level(), 1);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->value(), u"after"_qs);

    // The way back works even after further steps have been read. It restores the place just
    // behind the opening of trans, at level 2, so its children are read as if nothing had been
    // skipped.
    decoder->unskipTag(bookmark);
    EXPECT_EQ(decoder->level(), 2);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->xmlTag(), u"amount"_qs);
}

TEST_F(XmlDecoderTest, SkipsForwardToAStartTag) {
    auto decoder = Decoder(u"<r><a>1</a><memo>m</memo></r>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    // The element a is passed over. The decoder stops on the opening of memo at level 2, where an
    // ordinary step would have gone on to its end and reported 1.
    EXPECT_TRUE(decoder->skipToTag(u"memo"_qs));
    EXPECT_EQ(decoder->key(), 26);
    EXPECT_EQ(decoder->level(), 2);
    // The search only goes forward, and without a match it runs to the end of the text and gives
    // false.
    EXPECT_FALSE(decoder->skipToTag(u"trans"_qs));
}

TEST_F(XmlDecoderTest, ExtractsTheSourceOfAnElement) {
    auto decoder = Decoder(u"<r>\n<trans>\n<amount>1</amount>\n</trans>\n<memo/>\n</r>\n"_qs);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_TRUE(decoder->getNextTag());
    // The element is returned as it stands in the source, including the white space inside it, and
    // reading continues behind its end tag.
    EXPECT_EQ(decoder->extractTag(), u"<trans>\n<amount>1</amount>\n</trans>"_qs);
    EXPECT_EQ(decoder->level(), 1);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->xmlTag(), u"memo"_qs);
    // This element was already closed within its own step, so there is nothing left to extract.
    EXPECT_FALSE(decoder->extractTag().has_value());
}

// Every cut of a document ends in a clean stop or an error, never in a read
// past the end of the text.
TEST_F(XmlDecoderTest, EveryTruncationStopsCleanly) {
    const QString text =
        kDeclaration +
        u"<!-- c -->\n<pennyroll version='1'>\n\t<memo a=\"&amp;\">x&#65;<![CDATA[y]]></memo>\n"
        u"\t<trans><amount>1</amount></trans>\n\t<e/>\n</pennyroll>\n"_qs;
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        // Short cuts end before the declaration can be recognised and are refused, which is a
        // valid outcome too.
        auto decoder = KLXmlDecoder::create(text.first(cut));
        if (!decoder) {
            continue;
        }
        int steps = 0;
        while (decoder->getNextTag()) {
            // The text has far fewer steps than this, so the limit turns a decoder that no longer
            // advances into a failure instead of a hang.
            ASSERT_LT(++steps, 100) << cut;
        }
        // An error has to go together with being done; a decoder that reports one and would still
        // read on fails here.
        EXPECT_TRUE(decoder->isDone() || !decoder->error()) << cut;
    }
}

// Damaged texts (characters replaced, dropped or doubled at random, with a
// fixed seed) end in a clean stop or an error; a sanitizer build checks that
// nothing is read outside the text.
TEST_F(XmlDecoderTest, DamagedTextsStopCleanly) {
    const QString text =
        kDeclaration +
        u"<pennyroll version=\"1\" sub='1'>\n\t<memo a=\"&amp;&#x1F600;\">x<![CDATA[y]]>z</memo>\n"
        u"\t<trans><amount>-1</amount><memo/></trans>\n\t<!-- c -->\n</pennyroll>\n"_qs;
    // Mostly characters that mean something in markup, so that a single replacement is likely to
    // open, close or break a construct.
    const char16_t alphabet[] = u"<>/=\"'&#;![]-? \n\tax1CDAT\uFEFF";
    uint32_t seed = 12345;
    // A small generator of its own gives the same damage on every platform and run, so a failing
    // text can be reproduced. The lowest eight bits are dropped because they repeat in short
    // cycles in a generator of this kind. The bound n must not be 0.
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 3000; ++round) {
        QString damaged = text;
        for (int edits = 1 + int(next(4)); edits > 0; --edits) {
            // One to four edits remove at most twelve characters, so the size cannot reach 0 here.
            const qsizetype at = next(uint32_t(damaged.size()));
            switch (next(3)) {
                case 0:
                    // The division turns bytes into characters, and the 1 taken off leaves out the
                    // terminating zero.
                    damaged[at] = QChar(alphabet[next(sizeof(alphabet) / 2 - 1)]);
                    break;
                case 1:
                    damaged.remove(at, 1 + next(3));
                    break;
                default:
                    damaged.insert(at, damaged.mid(at, 1 + next(5)));
                    break;
            }
        }
        // Each text is read twice, plainly and with mixed content merged at every element left
        // open, since merging runs through the markup on its own path.
        for (const bool coalesce : {false, true}) {
            auto decoder = KLXmlDecoder::create(damaged);
            if (!decoder) {
                continue;
            }
            int steps = 0;
            while (decoder->getNextTag()) {
                ASSERT_LT(++steps, 200) << damaged.toStdString();
                if (coalesce && decoder->startTag() && !decoder->endTag()) {
                    decoder->coalesceMixedContent();
                }
                // The results do not matter; reading them makes the decoder touch the text its
                // positions refer to.
                decoder->integerValue();
                decoder->value();
            }
        }
    }
}

// A text of many megabytes read while giving its memory back steps exactly as
// one read whole, and a fault near its end is reported at the same offset.
TEST_F(XmlDecoderTest, ReleasingTheReadTextChangesNoStep) {
    QString body = u"<pennyroll>\n"_qs;
    for (int i = 0; i < 60000; ++i) {
        body +=
            u"\t<trans>\n\t\t<amount>%1</amount>\n\t\t<memo>Caf\u00E9 \U0001F37A &amp; %2</memo>\n"
            u"\t\t<type a=\"\u20AC\"/>\n\t</trans>\n"_qs.arg(i)
                .arg(i % 7);
    }
    // The second ending has an attribute value without quotes. Its offset comes out the same only
    // if the characters already given back are still counted.
    for (const QString& ending : {u"</pennyroll>\n"_qs, u"<bad x=1/>\n</pennyroll>\n"_qs}) {
        auto whole = Decoder(body + ending);
        auto released = Decoder(body + ending);
        ASSERT_TRUE(whole && released);
        // Set before the first step, so the whole text is read in this way.
        released->setReleasesReadText(true);
        EXPECT_EQ(AllSteps(*released), AllSteps(*whole));
        EXPECT_EQ(released->error(), whole->error());
        EXPECT_EQ(released->level(), whole->level());
    }
}

// Makes line breaks and tabs visible, which keeps a trace on one line and lets the expected
// strings be written plainly.
QString Escaped(QStringView text) {
    return text.toString().replace(u'\n', u"\\n"_qs).replace(u'\t', u"\\t"_qs).replace(u'\r', u"\\r"_qs);
}

// Every step of a text in one line: name:key, "<" for a start and ">" for
// an end, the level and the value; then the error and the last level.
QString Trace(const QString& body, bool numericTags = false) {
    // Does not go through the Decoder helper, because a refused text is an ordinary result here
    // and is written as "null".
    auto decoder = KLXmlDecoder::create(kDeclaration + body);
    if (!decoder) {
        return u"null"_qs;
    }
    decoder->setAllowNumericTags(numericTags);
    QStringList steps;
    while (decoder->getNextTag()) {
        steps.append(
            u"%1:%2%3%4%5=%6"_qs.arg(decoder->xmlTag())
                .arg(decoder->key())
                .arg(decoder->startTag() ? u"<"_qs : QString(), decoder->endTag() ? u">"_qs : QString())
                .arg(decoder->level())
                .arg(decoder->hasValue() ? Escaped(decoder->valueView()) : u"-"_qs));
    }
    // The last entry holds the error or "ok" and the level reached, so a text that just stops
    // differs from one that was read to its end.
    steps.append(u"!%1 %2"_qs.arg(decoder->error().value_or(u"ok"_qs)).arg(decoder->level()));
    return steps.join(u' ');
}

// The layout this program writes, and texts that differ from it by a little:
// each step, value, level and error as the general reading of markup gives.
TEST_F(XmlDecoderTest, RegisterLayoutAndItsNearMissesStepsExactly) {
    // Shares key 3 with "amount", so that "<amount>3</also>" is closed by another name with the
    // same key and stays a single step.
    KLXmlDecoder::classKeyDecoder()->insert(u"also"_qs, 3);
    // An entry such as "memo:26<>2=x" reads: name memo, key 26, opened and closed in one step,
    // level 2 afterwards, value x. White space before ">" is accepted in an opening tag and is an
    // error in a closing one. A comment between text and end tag splits the element into two
    // steps, "memo:26<2=c" and "memo:26>1=-". An end tag that fits no open element lowers the
    // level by one without an error, which is why "</r>" after two open memos leaves 2.
    const struct {
        const char16_t* body;
        const char16_t* steps;
    } cases[] = {
        // The layout itself, then references, CDATA, comments and attributes among its steps.
        {u"<r>\n\t<trans>\n\t\t<amount>-5</amount>\n\t\t<memo>x</memo>\n\t</"
         u"trans>\n\t<trans>\n\t\t<amount>7</amount>\n"
         u"\t\t<memo>y</memo>\n\t</trans>\n</r>\n",
         u"r:0<1=\\n\\t trans:41<2=\\n\\t\\t amount:3<>2=-5 memo:26<>2=x trans:41>1=- trans:41<2=\\n\\t\\t "
         u"amount:3<>2=7 memo:26<>2=y trans:41>1=- r:0>0=- !ok 0"},
        {u"<r><memo>a</memo><memo>a&amp;b</memo><memo>&lt;</memo><memo>&#65;x</memo><memo>c</memo></r>",
         u"r:0<1=- memo:26<>1=a memo:26<>1=a&b memo:26<>1=< memo:26<>1=Ax memo:26<>1=c r:0>0=- !ok 0"},
        {u"<r><memo>a</memo><memo><![CDATA[<b>]]></memo><memo>p<![CDATA[q]]>r</memo><memo>s</memo></r>",
         u"r:0<1=- memo:26<>1=a memo:26<>1=<b> memo:26<>1=pqr memo:26<>1=s r:0>0=- !ok 0"},
        {u"<r><memo>a</memo><!-- c --><memo>b</memo><memo>c<!-- d --></memo><memo>e</memo></r>",
         u"r:0<1=- memo:26<>1=a memo:26<>1=b memo:26<2=c memo:26>1=- memo:26<>1=e r:0>0=- !ok 0"},
        {u"<r><memo>a</memo><memo k=\"v\">b</memo><memo>c</memo><memo k='w'/><memo/><memo></memo></r>",
         u"r:0<1=- memo:26<>1=a memo:26<>1=b memo:26<>1=c memo:26<>1=- memo:26<>1=- memo:26<>1=- r:0>0=- !ok "
         u"0"},
        // White space of other kinds, in and around names.
        {u"<r>\r\n <memo>a</memo>\v<memo>b</memo>\u00A0<memo>c</memo>\u2003<memo>d</memo>\f</r>",
         u"r:0<1=\\r\\n  memo:26<>1=a memo:26<>1=b memo:26<>1=c memo:26<>1=d r:0>0=- !ok 0"},
        {u"<r><memo>a</memo><memo >b</memo ><memo>c</memo></r>",
         u"r:0<1=- memo:26<>1=a memo:26<>1=b !this is not a valid XML file (offset 0x47) 1"},
        {u"<r><memo>a</memo><memo>b</memo\n><memo>c</memo></r>",
         u"r:0<1=- memo:26<>1=a memo:26<>1=b !this is not a valid XML file (offset 0x46) 1"},
        {u"<r><memo>a</memo><memo\t>b</memo><memo>\n</memo><memo> x </memo><memo>c</memo></r>",
         u"r:0<1=- memo:26<>1=a memo:26<>1=b memo:26<>1=\\n memo:26<>1= x  memo:26<>1=c r:0>0=- !ok 0"},
        // Names one byte off the one expected, or beyond ASCII, and closing tags of other names.
        {u"<r><memo>1</memo><memp>2</memp><memo>3</memo><mem>4</mem><memos>5</memos><memo>6</memox></r>",
         u"r:0<1=- memo:26<>1=1 memp:0<>1=2 memo:26<>1=3 mem:0<>1=4 memos:0<>1=5 memo:26<2=6 memox:0>1=- "
         u"r:0>0=- !ok 0"},
        {u"<r><memo>1</memo><memo>2</memO><amount>3</also><amount>4</type></r>",
         u"r:0<1=- memo:26<>1=1 memo:26<2=2 memO:0>1=- amount:3<>1=3 amount:3<2=4 type:43>1=- r:0>0=- !ok 0"},
        {u"<r><caf\u00E9>1</caf\u00E9><caf\u00E9>\u20AC2</caf\u00E9><memo>\U0001F600</memo><memo>\u00E9</"
         u"memo></r>",
         u"r:0<1=- caf\u00E9:0<>1=1 caf\u00E9:0<>1=\u20AC2 memo:26<>1=\U0001F600 memo:26<>1=\u00E9 r:0>0=- "
         u"!ok 0"},
        {u"<r><memo>1</memo><_m>2</_m><memo>3</memo><m-.:>4</m-.:><m-.:>5</m-.:><memo>6</memo></r>",
         u"r:0<1=- memo:26<>1=1 _m:0<>1=2 memo:26<>1=3 m-.::0<>1=4 m-.::0<>1=5 memo:26<>1=6 r:0>0=- !ok 0"},
        {u"<r><memo>1</memo><memo>2</memo><1a>3</1a></r>",
         u"r:0<1=- memo:26<>1=1 memo:26<>1=2 !this is not a valid XML file (offset 0x47) 1"},
        {u"<r><thirteenchars>1</thirteenchars><thirteenchars>2</thirteenchars><fourteen_chars>3</"
         u"fourteen_chars>"
         u"<fourteen_chars>4</fourteen_chars><fourteen_chars>\n<thirteenchars/></fourteen_chars></r>",
         u"r:0<1=- thirteenchars:0<>1=1 thirteenchars:0<>1=2 fourteen_chars:0<>1=3 fourteen_chars:0<>1=4 "
         u"fourteen_chars:0<2=\\n thirteenchars:0<>2=- fourteen_chars:0>1=- r:0>0=- !ok 0"},
        // Faults right after steps of the layout.
        {u"<r><memo>1</memo><memo>2</memo><memo>3<memo>4</r>",
         u"r:0<1=- memo:26<>1=1 memo:26<>1=2 memo:26<2=3 memo:26<3=4 r:0>2=- !ok 2"},
        {u"<r><memo>1</memo><memo>2</memo></memo x></r>",
         u"r:0<1=- memo:26<>1=1 memo:26<>1=2 !this is not a valid XML file (offset 0x4c) 1"},
        {u"<r><memo>1</memo><memo>2</memo><memo>3</memo",
         u"r:0<1=- memo:26<>1=1 memo:26<>1=2 memo:26<>1=3 !ok 1"},
        {u"<r><memo>1</memo><memo>2</memo><memo>3",
         u"r:0<1=- memo:26<>1=1 memo:26<>1=2 !this is not a valid XML file (offset 0x4d) 1"},
        {u"<r><memo>1</memo><memo>2</memo><memo>\u00E9\u00E9&bad",
         u"r:0<1=- memo:26<>1=1 memo:26<>1=2 !this is not a valid XML file (offset 0x52) 1"},
        {u"<r><memo>1</memo><memo>2</memo><?pi?><memo>3</memo></r>",
         u"r:0<1=- memo:26<>1=1 memo:26<>1=2 !this is not a valid XML file (offset 0x47) 1"},
        {u"<r><memo>1</memo><memo>2</memo>&amp;<memo>3</memo>x<memo>4</memo></r>",
         u"r:0<1=- memo:26<>1=1 memo:26<>1=2 memo:26<>1=3 !this is not a valid XML file (offset 0x59) 1"},
        {u"<r><memo>1</memo><memo>2</memo>< memo>3</memo></r>",
         u"r:0<1=- memo:26<>1=1 memo:26<>1=2 !this is not a valid XML file (offset 0x47) 1"},
    };
    for (const auto& c : cases) {
        const QString body = QString::fromUtf16(c.body);
        EXPECT_EQ(Trace(body), QString::fromUtf16(c.steps)) << body.toStdString();
    }
    // Names that begin with a digit follow the same pattern of steps once they are allowed;
    // without the option the table above expects an error for them.
    EXPECT_EQ(Trace(u"<r><1a>2</1a><1a>3</1a><1a/></r>"_qs, true),
              u"r:0<1=- 1a:0<>1=2 1a:0<>1=3 1a:0<>1=- r:0>0=- !ok 0"_qs);
}

// Every cut of a text in the layout: the steps of all of them, summed up in
// one figure, are those of the general reading of markup.
TEST_F(XmlDecoderTest, EveryCutOfTheRegisterLayoutStepsExactly) {
    const QString body =
        u"<r>\n\t<trans>\n\t\t<amount>-5</amount>\n\t\t<memo>\u00E9</memo>\n\t</"
        u"trans>\n\t<trans>\n\t\t<amount>7</amount>\n"
        u"\t\t<memo>y</memo>\n\t</trans>\n</r>\n"_qs;
    QString all;
    // Starts with an empty body and ends with the full one, so the text breaks off once at each
    // position, inside names, values and tags alike.
    for (qsizetype cut = 0; cut <= body.size(); ++cut) {
        all += Trace(body.first(cut)) + u'\n';
    }
    // The digest covers the complete traces, so it also changes with the format Trace writes, the
    // wording of errors, the key numbers or the length of the declaration. On a failure the traces
    // are printed, as the digest alone does not tell which cut differs.
    EXPECT_EQ(QCryptographicHash::hash(all.toUtf8(), QCryptographicHash::Sha1).toHex(),
              QByteArray("60d28c8d6ab8c34120f697582e3498c047cc0016"))
        << all.toStdString();
}

TEST_F(XmlDecoderTest, ForceDoneEndsReading) {
    auto decoder = Decoder(u"<r><a/></r>\n"_qs);
    ASSERT_TRUE(decoder);
    // Called before any step: the decoder counts as done although nothing has been read, and the
    // elements in the text are no longer delivered.
    decoder->forceDone();
    EXPECT_TRUE(decoder->isDone());
    EXPECT_FALSE(decoder->getNextTag());
}

class XmlDecoderFileTest : public XmlDecoderTest {
  protected:
    // Each call writes to the same path and replaces what was there. The file is closed, and so
    // flushed, when the function returns and before a decoder opens it.
    QString WriteFile(const QByteArray& bytes) {
        const QString path = QDir(testing_support::TestHome()).filePath(u"register.xml"_qs);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(XmlDecoderFileTest, ReadsUtf8FilesWithOrWithoutByteOrderMark) {
    // The mark comes before the declaration and must neither stop the file from being accepted nor
    // show up in a value.
    for (const QByteArray& prefix : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        KLError error;
        auto decoder = KLXmlDecoder::createWithFile(
            WriteFile(prefix + kDeclaration.toUtf8() + "<memo>caf\xC3\xA9 \xF0\x9F\x98\x80</memo>\n"),
            &error);
        ASSERT_TRUE(decoder);
        ASSERT_TRUE(decoder->getNextTag());
        EXPECT_EQ(decoder->value(), u"caf\u00E9 \U0001F600"_qs);
    }
}

// A file large enough to be read and checked in parts: all its steps are
// read, and a bad byte in its last part makes it no UTF-8.
TEST_F(XmlDecoderFileTest, ReadsALargeFileWhole) {
    QByteArray body;
    for (int i = 0; i < 200000; ++i) {
        body += "\t<trans>\n\t\t<amount>" + QByteArray::number(i) +
                "</amount>\n\t\t<memo>caf\xC3\xA9</memo>\n\t</trans>\n";
    }
    const QByteArray text = kDeclaration.toUtf8() + "<r>\n" + body + "</r>\n";
    // Keeps the premise of the test: the text has to stay above 8 MiB, or it might be read in one
    // piece.
    ASSERT_GT(text.size(), 8 << 20);
    auto decoder = KLXmlDecoder::createWithFile(WriteFile(text));
    ASSERT_TRUE(decoder);
    int64_t amounts = 0;
    int64_t sum = 0;
    while (decoder->getNextTag()) {
        // Key 3 is "amount"; the other steps of each entry are passed over.
        if (decoder->key() == 3) {
            ++amounts;
            sum += decoder->integerValue();
        }
    }
    EXPECT_FALSE(decoder->error().has_value());
    EXPECT_EQ(amounts, 200000);
    // The numbers 0 to 199999 add up to 19999900000, which does not fit into 32 bits. The sum
    // shows a lost, repeated or misread amount that the count alone could hide.
    EXPECT_EQ(sum, int64_t(199999) * 200000 / 2);

    QByteArray damaged = text;
    // This replaces the "a" in the last "</trans>". The byte C3 has to be followed by a
    // continuation byte, and the "n" behind it is none.
    damaged[damaged.size() - 10] = '\xC3';
    KLError error;
    EXPECT_FALSE(KLXmlDecoder::createWithFile(WriteFile(damaged), &error));
    EXPECT_EQ(error.code, 261);
}

TEST_F(XmlDecoderFileTest, ReportsWhyAFileCannotBeRead) {
    KLError missing;
    // The error carries the system's own code in the POSIX domain, so a caller can tell an absent
    // file from one in the wrong format.
    EXPECT_FALSE(KLXmlDecoder::createWithFile(u"/nonexistent/file.HMpennyroll"_qs, &missing));
    EXPECT_EQ(missing.domain, QString::fromLatin1(kPosixErrorDomain));
    EXPECT_EQ(missing.code, ENOENT);

    KLError notXml;
    // The file is readable and valid UTF-8 but does not begin like XML, which gives an error of a
    // different domain with a reason for the user.
    EXPECT_FALSE(KLXmlDecoder::createWithFile(WriteFile("plain text\n"), &notXml));
    EXPECT_EQ(notXml.domain, u"NSOSStatusErrorDomain"_qs);
    EXPECT_EQ(notXml.code, 0);
    EXPECT_EQ(notXml.failureReason, u"I don't understand the file format"_qs);

    KLError earlier;
    // An error the caller has already filled in is kept, so the first cause is not covered by a
    // later one.
    earlier.domain = u"Earlier"_qs;
    EXPECT_FALSE(KLXmlDecoder::createWithFile(WriteFile("plain text\n"), &earlier));
    EXPECT_EQ(earlier.domain, u"Earlier"_qs);

    KLError notUtf8;
    // C3 announces a two-byte character, but "(" cannot be its second byte. Only the presence of a
    // reason is checked, not its wording.
    EXPECT_FALSE(KLXmlDecoder::createWithFile(WriteFile(kDeclaration.toUtf8() + "<a>\xC3(</a>\n"), &notUtf8));
    EXPECT_FALSE(notUtf8.failureReason.isEmpty());
    // Bytes in memory are held to the same rule as a file, and the error argument may be left out.
    EXPECT_FALSE(KLXmlDecoder::createWithData(kDeclaration.toUtf8() + "<a>\xFF</a>\n"));
    EXPECT_TRUE(KLXmlDecoder::createWithData(kDeclaration.toUtf8() + "<a/>\n"));
}

}  // namespace
