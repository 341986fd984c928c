/*
 * Pins down escaping and unescaping with tables of input and expected text, then chains the two to
 * show that the second undoes the first. Escaping turns four markup characters into named entities
 * and each forbidden UTF-16 unit into a space; unescaping goes over the text once. The checks are
 * EXPECT, so a failing row prints its input and the rows after it still run.
 */
#include "foundation/xml/xml_text_escaping.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlEscaping, EscapesMarkupAndReplacesOnlyForbiddenCharacters) {
    // A surrogate without its partner counts as forbidden: U+D800, a, U+DC00 comes out as space,
    // a, space.
    const struct {
        QString text;
        QString escaped;
    } cases[] = {
        {QStringLiteral("a<b & \"w\" it's >"), QStringLiteral("a&lt;b &amp; &quot;w&quot; it's &gt;")},
        {QStringLiteral("a\u0001b\tc\nd\re"), QStringLiteral("a b\tc\nd\re")},
        {QStringLiteral("x\uFFFEy\uFFFF"), QStringLiteral("x y ")},
        {QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00), QStringLiteral(" a ")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(createEscapedStringForHtml(c.text), c.escaped) << c.text.toStdString();
    }
}

TEST(XmlEscaping, KeepsFormatCharactersAndEmoji) {
    const QString kept[] = {
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 family"),
        QStringLiteral("co\u00ADop"),
        QStringLiteral("\u200Fabc\u202A\u202C\u2066x\u2069"),
        QStringLiteral("\uFEFFbom \u200Bzw \u0085next"),
        QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E007F"),
    };
    for (const QString& text : kept) {
        EXPECT_EQ(createEscapedStringForHtml(text), text) << text.toStdString();
    }
}

TEST(XmlUnescaping, ReplacesKnownEntitiesAndDropsOthers) {
    // Decoded text isn't read again, so &amp;lt; gives &lt; and not <. Numeric references drop
    // like unknown names, which leaves only t of &#233;t&#xE9;.
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"a&lt;b&gt;c", "a<b>c"},
        {"&quot;x&quot; &apos;y&apos;", "\"x\" 'y'"},
        {"fish &amp; chips", "fish & chips"},
        {"&amp;lt;", "&lt;"},
        {"a&nbsp;b", "a b"},
        {"&copy; 2024", " 2024"},
        {"&#233;t&#xE9;", "t"},
        {"R & D", "R & D"},
        {"a&b<c;", "a&b<c;"},
        {"tail &amp", "tail &amp"},
        {"&verylongentityname; &lt;", "&verylongentityname; <"},
        {"&unterminated entity text goes on", "&unterminated entity text goes on"},
        {"&;", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(createUnescapedStringForHtml(QString::fromUtf8(c.text)), QString::fromUtf8(c.result))
            << c.text;
    }
}

TEST(XmlUnescaping, UndoesEscaping) {
    // The text's own &lt; goes out as &amp;lt; and comes back as &lt;, not <.
    const QString text = QStringLiteral("<memo a=\"1\"> & it's \U0001F600 &lt;");
    EXPECT_EQ(createUnescapedStringForHtml(createEscapedStringForHtml(text)), text);
}

}  // namespace
