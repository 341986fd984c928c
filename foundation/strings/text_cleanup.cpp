#include "foundation/strings/text_cleanup.h"

#include "foundation/strings/char_types.h"

#include <QChar>

#include <algorithm>

namespace {

constexpr int64_t kDefaultExcerptLength = 100;

bool IsControl(char32_t c) {
    return QChar::category(c) == QChar::Other_Control;
}

// U+FFFE, U+FFFF and a surrogate without its pair (a code point of its own
// only when unpaired) are no text: XML cannot hold them, so a text that kept
// them would not read back as it was written.
bool IsNoCharacter(char32_t c) {
    return c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF);
}

bool Dropped(char32_t c) {
    return IsControl(c) || IsNoCharacter(c);
}

// By UTF-16 unit: a surrogate here may be half of a pair, which stays.
bool Trimmable(char16_t c) {
    return IsSpace(c) || IsControl(c) || c == 0xFFFE || c == 0xFFFF;
}

char32_t CodePointAt(const QString& string, qsizetype at, qsizetype* units) {
    const QChar high = string[at];
    if (high.isHighSurrogate() && at + 1 < string.size() && string[at + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(high, string[at + 1]);
    }
    *units = 1;
    return high.unicode();
}

QString Trimmed(const QString& string) {
    qsizetype start = 0;
    qsizetype end = string.size();
    while (start < end && Trimmable(string[start].unicode())) {
        ++start;
    }
    while (end > start && Trimmable(string[end - 1].unicode())) {
        --end;
    }
    return string.mid(start, end - start);
}

class Tidier {
  public:
    Tidier(bool keepLineBreaks, bool stripPunctuation)
        : keepLineBreaks_(keepLineBreaks), stripPunctuation_(stripPunctuation) {}

    void add(const QString& string, qsizetype at, qsizetype units, char32_t c) {
        if (IsLineBreak(c)) {
            addLineBreak();
        } else if (IsSpace(c)) {
            addSpace();
        } else if (!Dropped(c) && !(stripPunctuation_ && IsPunctuation(c))) {
            result_.append(string.constData() + at, units);
            previous_ = kOther;
        }
    }

    // Dropped punctuation can leave a blank at either end.
    QString result() const { return Trimmed(result_); }

  private:
    enum Previous { kOther, kSpace, kLineBreak };

    void addLineBreak() {
        if (!keepLineBreaks_) {
            // Merged with the blanks around it, as a second cleaning would.
            addSpace();
        } else if (previous_ != kLineBreak) {
            result_.append(QLatin1Char('\n'));
            previous_ = kLineBreak;
        }
    }

    void addSpace() {
        if (previous_ != kSpace) {
            result_.append(QLatin1Char(' '));
            previous_ = kSpace;
        }
    }

    bool keepLineBreaks_;
    bool stripPunctuation_;
    Previous previous_ = kOther;
    QString result_;
};

// Going back from the key over its word and the word before it.
qsizetype ExcerptStart(const QString& string, qsizetype key) {
    int spacesMet = 0;
    bool inSpaces = false;
    for (qsizetype at = std::min(key, string.size()) - 1; at >= 0; --at) {
        const char16_t c = string[at].unicode();
        if (IsLineBreak(c)) {
            return at + 1;
        }
        const bool space = IsSpace(c);
        if (space && !inSpaces && ++spacesMet == 2) {
            return at + 1;
        }
        inSpaces = space;
    }
    return 0;
}

qsizetype ExcerptEnd(const QString& string, qsizetype from) {
    for (qsizetype at = std::max<qsizetype>(from, 0); at < string.size(); ++at) {
        if (IsLineBreak(string[at].unicode())) {
            return at;
        }
    }
    return string.size();
}

// The last white space within maxLength of the start, or -1.
qsizetype LastSpaceWithin(const QString& string, qsizetype start, qsizetype maxLength) {
    for (qsizetype at = start + maxLength; at > start; --at) {
        if (at < string.size() && IsSpace(string[at].unicode())) {
            return at;
        }
    }
    return -1;
}

}  // namespace

std::optional<QString> cleanUp(const QString& string, bool keepLineBreaks, bool stripPunctuation) {
    const QString trimmed = Trimmed(string);
    Tidier tidier(keepLineBreaks, stripPunctuation);
    qsizetype units = 1;
    for (qsizetype at = 0; at < trimmed.size(); at += units) {
        // The code point first: it sets how many units it takes.
        const char32_t c = CodePointAt(trimmed, at, &units);
        tidier.add(trimmed, at, units, c);
    }
    const QString result = tidier.result();
    return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
}

QString extract(const QString& string, int64_t keyPosition, int64_t keyLength, int64_t maxLength,
                bool stripPunctuation) {
    const qsizetype key = qsizetype(std::clamp<int64_t>(keyPosition, 0, string.size()));
    const qsizetype keyEnd = qsizetype(std::clamp<int64_t>(keyPosition + keyLength, key, string.size()));
    const qsizetype limit = maxLength > 0 ? qsizetype(maxLength) : kDefaultExcerptLength;
    const qsizetype start = ExcerptStart(string, key);
    qsizetype end = ExcerptEnd(string, keyEnd);
    if (end - start > limit) {
        const qsizetype space = LastSpaceWithin(string, start, limit);
        end = space < keyEnd ? start + limit : space;
    }
    return cleanUp(string.mid(start, end - start), false, stripPunctuation).value_or(QString());
}
