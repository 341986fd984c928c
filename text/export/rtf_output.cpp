/*
 * Appends what the RTF writer puts out to state.out and looks after the colour table. A control
 * word sets needSpace, and plain text after it pays with one blank, while escapes and literals
 * that end the word clear the flag. Groups are counted in depth, and closing one puts writtenChars
 * back to the paragraph's base. Colours must be registered before they are used, because
 * IndexForColor answers 0 for one it cannot find.
 */
#include "text/export/rtf_keywords.h"
#include "text/export/rtf_writer_state.h"
#include "text/export/style_parts.h"

#include <cmath>
#include <cstring>

// Appending literals, control words and escaped text to the writer's output,
// and the colour table.

namespace {

constexpr char16_t kHexCharacters[] = u"0123456789abcdef";

void AppendHexEscape(QString& out, uint32_t byte) {
    out += u'\\';
    out += u'\'';
    out += QChar(kHexCharacters[(byte >> 4) & 0xF]);
    out += QChar(kHexCharacters[byte & 0xF]);
}

void AppendUnicodeEscape(RtfWriterState& state, char16_t unit) {
    // Takes one UTF-16 unit, so a character outside the basic plane goes out as two escapes.
    EmitControlAndValue(state, RtfKey("u"), int64_t(unit));
}

// The word written for a special character, 0 for none.
uint32_t WordForCharacter(char16_t c) {
    switch (c) {
        case 0x0009:
            return RtfKey("tab");
        case 0x2013:
            return RtfKey("endash");
        case 0x2014:
            return RtfKey("emdash");
        case 0x2018:
            return RtfKey("lquote");
        case 0x2019:
            return RtfKey("rquote");
        case 0x201C:
            return RtfKey("ldblquote");
        case 0x201D:
            return RtfKey("rdblquote");
        case 0x2022:
            return RtfKey("bullet");
        case 0x2028:
            return RtfKey("line");
        default:
            return 0;
    }
}

bool IsPlain(char16_t c) {
    return c >= 0x20 && c <= 0x7F && c != u'\\' && c != u'{' && c != u'}';
}

}  // namespace

void AppendLiteral(RtfWriterState& state, QStringView text) {
    if (text.isEmpty()) {
        return;
    }
    state.out += text;
    // These endings already finish the control word before them; after any other, needSpace stays
    // as it was.
    const QChar last = text.back();
    if (last == u' ' || last == u'}' || last == u'\n') {
        state.needSpace = false;
    }
}

void AppendLiteral(RtfWriterState& state, std::string_view text) {
    AppendLiteral(state, QString::fromLatin1(text.data(), qsizetype(text.size())));
}

void EmitControlWord(RtfWriterState& state, uint32_t wordIndex) {
    // Index 0 stands for no word, so a look-up that failed writes nothing.
    if (wordIndex == 0 || wordIndex >= kRtfKeyCount) {
        return;
    }
    if (wordIndex == RtfKey("par")) {
        // The word itself rather than backslash and line feed: the same to
        // RTF, but some readers drop the short form.
        AppendLiteral(state, u"\\par\n");
        return;
    }
    state.out += u'\\';
    const std::string_view word = g_rtfKeyInfos[wordIndex].word;
    state.out += QLatin1StringView(word.data(), qsizetype(word.size()));
    state.needSpace = true;
}

void EmitControlAndValue(RtfWriterState& state, uint32_t wordIndex, int64_t value, uint32_t format) {
    if (wordIndex == 0) {
        return;
    }
    EmitControlWord(state, wordIndex);
    switch (format) {
        case 2:  // toggle
            // Switching on is the bare word, switching off adds 0, as in b and b0.
            if (value == 0) {
                state.out += u'0';
            }
            return;
        case 3:
            // Here the bare word stands for zero and any other value adds 1.
            if (value != 0) {
                state.out += u'1';
            }
            return;
        case 15:
            state.out += QString::number(EmuToTwips(value));
            return;
        default:
            state.out += QString::number(value);
            return;
    }
}

void OpenGroup(RtfWriterState& state) {
    AppendLiteral(state, u"{");
    ++state.depth;
}

void CloseGroup(RtfWriterState& state) {
    if (state.depth == 0) {
        return;
    }
    AppendLiteral(state, u"}");
    --state.depth;
    // The brace drops the group's formatting, so the text after it is back at the paragraph's
    // base.
    state.writtenChars = state.paraBaseChars;
}

void CloseAllGroups(RtfWriterState& state) {
    while (state.depth > 0) {
        CloseGroup(state);
    }
}

void EmitEscapedText(RtfWriterState& state, QStringView text) {
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype run = i;
        while (run < text.size() && IsPlain(text[run].unicode())) {
            ++run;
        }
        if (run > i) {
            // Without the blank, the word tab followed by the text le would read as table. Readers
            // swallow this one blank, so it adds nothing to the text.
            if (state.needSpace) {
                state.out += u' ';
                state.needSpace = false;
            }
            state.out += text.mid(i, run - i);
            i = run;
            continue;
        }
        const char16_t c = text[i++].unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            // The backslash of the escape ends any word before it, and text may follow directly.
            state.out += u'\\';
            state.out += QChar(c);
            state.needSpace = false;
        } else if (c == 0x0000 || c == 0x0001) {
            // knot marks
        } else if (c == 0x000A) {
            EmitControlWord(state, RtfKey("par"));
        } else if (const uint32_t word = WordForCharacter(c)) {
            EmitControlWord(state, word);
        } else if (c < 0x20) {
            AppendHexEscape(state.out, c);
            state.needSpace = false;
        } else if (c == 0x00A0) {
            state.out += u"\\~";
            state.needSpace = false;
        } else if (c == 0x2011) {
            state.out += u"\\_";
            state.needSpace = false;
        } else {
            AppendUnicodeEscape(state, c);
        }
    }
}

void EmitName(RtfWriterState& state, QStringView name) {
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            state.out += u'\\';
            state.out += ch;
        } else if (c == u';') {
            // A semicolon ends a name in the RTF tables, so one inside it goes out as \'3b.
            AppendHexEscape(state.out, c);
        } else if (c < 0x20 || c > 0x7E) {
            // \uN of a name is followed by a blank, so that a digit or a
            // letter after it stays part of the name
            state.out += QStringLiteral("\\u%1 ").arg(uint32_t(c));
        } else {
            state.out += ch;
        }
    }
    state.needSpace = false;
}

int32_t EmuToTwips(int64_t emu) {
    // A point is 12700 EMU or 20 twips, so 25400 gives 40. The fraction is cut towards zero: 1000
    // gives 1.
    return int32_t(std::trunc(float(emu) / 12700.0f * 20.0f));
}

// --- Colours

namespace {

int64_t FindColor(const RtfWriterState& state, Kolor kolor) {
    if (!state.colors) {
        return -1;
    }
    const int64_t count = state.colors->count();
    for (int64_t i = 0; i < count; ++i) {
        Kolor entry;
        state.colors->getEntry(&entry, i);
        if (entry == kolor) {
            return i;
        }
    }
    return -1;
}

}  // namespace

void RegisterColor(RtfWriterState& state, Kolor kolor, bool allowNone) {
    if (!state.colors) {
        return;
    }
    // A colour that is not visible is stored as 0 when allowed, and otherwise left out.
    if (!IsVisibleKolor(kolor)) {
        if (!allowNone) {
            return;
        }
        kolor = 0;
    }
    // A colour already present is not added again, so FindColor has one entry to find.
    if (FindColor(state, kolor) < 0) {
        state.colors->addEntry(&kolor);
    }
}

uint32_t IndexForColor(const RtfWriterState& state, Kolor kolor) {
    // Maps an invisible colour to 0 just as RegisterColor does, or the two would not meet.
    const int64_t index = FindColor(state, IsVisibleKolor(kolor) ? kolor : 0);
    return index < 0 ? 0 : uint32_t(index);
}

void RegisterCharProps(RtfWriterState& state, const CharProps& props) {
    // A font index beyond the table is ignored; otherwise its entry becomes 1 to mark the font as
    // used.
    if (state.fontsUsed && props.font < state.fontsUsed->count()) {
        const uint32_t used = 1;
        state.fontsUsed->replaceEntryAtIndex(props.font, &used);
    }
    RegisterColor(state, props.color, true);
    RegisterColor(state, props.backColor, false);
}
