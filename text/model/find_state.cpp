/*
 * Holds the one find state of the process and turns caret codes in a find or replace string into
 * characters or knot codes. TranslateCodes works on the given string alone and leaves the state
 * untouched; setFindString limits what is stored.
 */
#include "text/model/find_state.h"

namespace {

// The knot code of "^" + c; 0 for no knot code.
char16_t KnotCode(char16_t c) {
    switch (c) {
        case u'g':
            return kFindPictureCode;
        case u'c':
            return kFindCheckboxCode;
        case u'd':
            return kFindDividerCode;
        case u'>':
            return kFindLinkCode;
        default:
            return 0;
    }
}

// The character "^" + c stands for; 0 for none.
char16_t CaretCharacter(char16_t c) {
    switch (c) {
        case u'p':
            return u'\n';
        case u't':
            return u'\t';
        case u'l':
            return 0x2028;
        case u'm':
            return 0x000B;
        case u'n':
            return 0x000C;
        case u'-':
            return 0x00AD;
        case u'^':
            return u'^';
        default:
            return 0;
    }
}

}  // namespace

FindState& FindState::shared() {
    // Never deleted, so it stays usable while other static objects are torn down at exit.
    static FindState* state = new FindState;
    return *state;
}

void FindState::setFindString(std::optional<QString> text) {
    if (text && text->size() > kMaxFindLength) {
        // With a high half at unit 254 its partner would be cut off, so only 254 units stay.
        const bool splitsPair = text->at(kMaxFindLength - 1).isHighSurrogate();
        text->truncate(splitsPair ? kMaxFindLength - 1 : kMaxFindLength);
    }
    findString_ = std::move(text);
}

void FindState::forgetKnotFind() {
    if (findType == kFindBookmarkReferences || (findType == kFindPictures && !(knotIndex & 1))) {
        findType = kFindNothing;
    }
    // 1 makes the next picture find ask for every picture, not just those of value 0.
    knotIndex = 1;
}

void TranslateCodes(QString& text, bool isFind) {
    if (text.size() < 2) {
        return;
    }
    const bool wholeCode = isFind && text.size() == 2;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'^') {
            continue;
        }
        const char16_t code = text[i + 1].unicode();
        if (const char16_t c = CaretCharacter(code)) {
            // The new character is not read again: "^^p" ends as the text "^p".
            text.replace(i, 2, QChar(c));  // the scan goes on after it
        } else if (const char16_t knot = KnotCode(code)) {
            if (wholeCode) {
                text = QString(QChar(knot));
                return;
            }
            text.remove(i, 2);
            // Another code may have slid into this place, as in "^g^p", so the same index is read
            // again.
            --i;
        }
    }
}
