#include "foundation/xml_scan.h"

#include <QChar>

namespace xml_scan {

namespace {

// Character classes as the platform's character sets sort them: 0 other,
// 1 upper-case letter, 2 lower-case letter, 3 decimal digit, 4 white space or
// line break, 5 punctuation or symbol, 6 control or format character.
int CharClassOf(char16_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) {
        return 4;
    }
    switch (QChar(c).category()) {
        case QChar::Letter_Lowercase:
            return 2;
        case QChar::Letter_Uppercase:
        case QChar::Letter_Titlecase:
            return 1;
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return 4;
        case QChar::Number_DecimalDigit:
            return 3;
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            return 5;
        case QChar::Other_Control:
        case QChar::Other_Format:
            return 6;
        default:
            return 0;
    }
}

uint8_t FlagsOfClass(int type) {
    switch (type) {
        case 1:
        case 2:
            return kLetter | kNameStart | kNameChar | kAttrChar;
        case 3:
            return kDigit | kNameChar | kAttrChar;
        case 4:
            return kSpace;
        default:
            return 0;
    }
}

std::array<uint8_t, 256> MakeCharFlags() {
    std::array<uint8_t, 256> flags{};
    for (int c = 0; c < 256; ++c) {
        flags[c] = FlagsOfClass(CharClassOf(char16_t(c)));
    }
    flags['_'] |= kNameStart | kNameChar | kAttrChar;
    flags[':'] |= kNameStart | kNameChar | kAttrChar;
    flags['-'] |= kNameChar | kAttrChar;
    flags['.'] |= kNameChar;
    return flags;
}

}  // namespace

const std::array<uint8_t, 256> kCharFlags = MakeCharFlags();

uint8_t FlagsOfWide(char16_t c) {
    return FlagsOfClass(CharClassOf(c));
}

bool IsAllSpace(QStringView text) {
    for (const QChar c : text) {
        if (!IsSpace(c.unicode())) {
            return false;
        }
    }
    return true;
}

}  // namespace xml_scan
