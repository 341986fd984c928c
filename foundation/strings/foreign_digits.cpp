#include "foundation/strings/foreign_digits.h"

#include "foundation/strings/char_types.h"

#include <QChar>

#include <algorithm>
#include <iterator>

namespace {

struct DigitScript {
    char32_t zero;
    const char* name;
};

// The scripts whose digits a keyboard or an input method commonly types,
// by their zero; their digits follow it in order.
constexpr DigitScript kDigitScripts[] = {
    {0x0660, "Arabic-Indic digits"}, {0x06F0, "extended Arabic-Indic digits"},
    {0x07C0, "N\u2019Ko digits"},    {0x0966, "Devanagari digits"},
    {0x09E6, "Bengali digits"},      {0x0A66, "Gurmukhi digits"},
    {0x0AE6, "Gujarati digits"},     {0x0B66, "Oriya digits"},
    {0x0BE6, "Tamil digits"},        {0x0C66, "Telugu digits"},
    {0x0CE6, "Kannada digits"},      {0x0D66, "Malayalam digits"},
    {0x0E50, "Thai digits"},         {0x0ED0, "Lao digits"},
    {0x0F20, "Tibetan digits"},      {0x1040, "Myanmar digits"},
    {0x17E0, "Khmer digits"},        {0x1810, "Mongolian digits"},
    {0xFF10, "full-width digits"},
};

QString NameOfDigit(char32_t c) {
    const char32_t zero = c - char32_t(QChar::digitValue(c));
    const auto* found = std::find_if(std::begin(kDigitScripts), std::end(kDigitScripts),
                                     [zero](const DigitScript& script) { return script.zero == zero; });
    return found != std::end(kDigitScripts) ? QString::fromUtf8(found->name)
                                            : QStringLiteral("digits of another script");
}

}  // namespace

QString ForeignDigitsName(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (QChar::isDigit(c) && !IsAsciiDigit(c)) {
            return NameOfDigit(c);
        }
    }
    return QString();
}
