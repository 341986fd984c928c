/*
 * Builds the flag table behind the inline character tests and classifies wider characters on
 * demand. Both go through FlagsOfClass, but the punctuation flags exist in the table alone.
 */
#include "foundation/xml_scan.h"

#include "foundation/char_types.h"

namespace xml_scan {

namespace {

uint8_t FlagsOfClass(CharType type) {
    switch (type) {
        case CharType::UpperCase:
        case CharType::LowerCase:
            return kLetter | kNameStart | kNameChar | kAttrChar;
        case CharType::Digit:
            return kDigit | kNameChar | kAttrChar;
        case CharType::Space:
            return kSpace;
        default:
            return 0;
    }
}

std::array<uint8_t, 256> MakeCharFlags() {
    std::array<uint8_t, 256> flags{};
    for (int c = 0; c < 256; ++c) {
        flags[c] = FlagsOfClass(TypeOfChar(char16_t(c)));
    }
    // Added on top of the class flags. The dot gets no kAttrChar, so it passes a name test but
    // fails an attribute one.
    flags['_'] |= kNameStart | kNameChar | kAttrChar;
    flags[':'] |= kNameStart | kNameChar | kAttrChar;
    flags['-'] |= kNameChar | kAttrChar;
    flags['.'] |= kNameChar;
    return flags;
}

}  // namespace

const std::array<uint8_t, 256> kCharFlags = MakeCharFlags();

uint8_t FlagsOfWide(char16_t c) {
    return FlagsOfClass(TypeOfChar(c));
}

// Empty text counts as all space, since no character fails the test.
bool IsAllSpace(QStringView text) {
    for (const QChar c : text) {
        if (!IsSpace(c.unicode())) {
            return false;
        }
    }
    return true;
}

}  // namespace xml_scan
