#include "foundation/strings/foreign_digits.h"

#include <gtest/gtest.h>

namespace {

// Every digit of a script is named by it, not only its zero; digits beyond
// the 16-bit range are read as whole characters.
TEST(ForeignDigits, NameTheScriptOfTheFirstForeignDigit) {
    const struct {
        const char16_t* text;
        const char* expected;  // null: none
    } cases[] = {
        {u"", nullptr},
        {u"$1,234.50", nullptr},
        {u"\u00b2\u00bd", nullptr},  // a superscript and a fraction are no digits
        {u"\uff15", "full-width digits"},
        {u"\uff10\uff19", "full-width digits"},
        {u"12\u0665", "Arabic-Indic digits"},
        {u"\u0660", "Arabic-Indic digits"},
        {u"\u06f9", "extended Arabic-Indic digits"},
        {u"\u096b", "Devanagari digits"},
        {u"\u0966", "Devanagari digits"},
        {u"\u096f", "Devanagari digits"},
        {u"\u09eb", "Bengali digits"},
        {u"\u0e55", "Thai digits"},
        {u"\u096b\u0665", "Devanagari digits"},
        {u"1.\uff15\u096b", "full-width digits"},
        {u"\U0001D7D3", "digits of another script"},
        {u"\u1c55", "digits of another script"},
        // A lone surrogate is no digit.
        {u"\xd835", nullptr},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString name = ForeignDigitsName(text);
        if (c.expected) {
            EXPECT_EQ(name, QString::fromUtf8(c.expected)) << text.toStdString();
        } else {
            EXPECT_TRUE(name.isNull()) << text.toStdString() << ": " << name.toStdString();
        }
    }
}

}  // namespace
