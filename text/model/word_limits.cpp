/*
 * Finds where words and sentences begin and end around a cp. The word walkers sort characters into
 * classes and read them through a fetch callback, so they work on a document or another buffer
 * alike; WordStart and WordLimit bind them to a document and a pane. Both walkers track the run
 * they are in with letters, started and runClass, and stop where it changes. The sentence
 * functions read the document directly, SentenceStart and SentenceLimit within cp's paragraph, and
 * count the blanks after a sentence as part of it.
 */
#include "text/model/word_limits.h"

#include "foundation/strings/char_types.h"
#include "text/model/doc_record.h"
#include "text/model/knot_records.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"

#include <algorithm>

namespace {

// Word classes: those of TypeOfChar, with the low line a letter.
constexpr int kNoClass = -1;
constexpr int kUpper = 1;
constexpr int kLower = 2;
constexpr int kDigit = 3;
constexpr int kWhite = 4;
constexpr int kPunctuation = 5;

// The cast relies on the constants above having the values of CharType. With the low line as a
// letter, foo_bar is one word.
int WordClass(char16_t c) {
    return c == u'_' ? kLower : int(TypeOfChar(c));
}

bool IsLetter(int cls) {
    return cls == kUpper || cls == kLower;
}

// A range test that holds only while upper, lower and digit keep the neighbouring values 1 to 3.
bool IsLetterOrDigit(int cls) {
    return cls >= kUpper && cls <= kDigit;
}

bool IsNewline(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool IsApostrophe(char16_t c) {
    return c == u'\'' || c == 0x2019;
}

bool IsBlank(char16_t c) {
    return TypeOfChar(c) == CharType::Space;
}

bool IsClosingQuote(char16_t c) {
    return c == u'"' || c == u'\'' || c == 0x201D || c == 0x2019;
}

struct WordReader {
    WordCharFetcher fetch;
    const void* context;
    int32_t low;
    int32_t high;

    // The class of a neighbour; none outside [low, high). A mark is a letter.
    int neighbourClass(int32_t cp) const {
        if (cp < low || cp >= high) {
            return kNoClass;
        }
        bool mark = false;
        const char16_t c = fetch(cp, context, &mark);
        return mark ? kLower : WordClass(c);
    }

    // Whether the character at cp keeps the letters on both sides one word.
    bool joins(int32_t cp, char16_t c) const {
        // So don't, 3.5 and 1,000 are one word each, while a.b is three. Both neighbours must fit,
        // so an apostrophe at a word's edge is not taken in.
        if (IsApostrophe(c)) {
            return IsLetter(neighbourClass(cp - 1)) && IsLetter(neighbourClass(cp + 1));
        }
        if (c == u'.' || c == u',') {
            return neighbourClass(cp - 1) == kDigit && neighbourClass(cp + 1) == kDigit;
        }
        if (c == 0x00AD) {
            return IsLetterOrDigit(neighbourClass(cp - 1)) && IsLetterOrDigit(neighbourClass(cp + 1));
        }
        return false;
    }
};

// A knot mark reads as a letter in sentences, so a sentence runs on through
// a picture or a link mark.
char16_t SentenceChar(DocRecord* doc, int32_t cp) {
    const char16_t c = CharacterAt(doc, cp);
    return c == kBeginMark || c == kParaMark ? u'a' : c;
}

bool IsTerminator(char16_t c) {
    return c == u'.' || c == u'!' || c == u'?';
}

bool IsSentenceBreak(char16_t c) {
    return c == u'\t' || c == u'\n' || c == 0x0B || c == 0x0C || c == u'\r' || c == 0x2028;
}

// Where a sentence would start after the boundary character at i; kNoCp
// when i is no boundary. When only closing quotes follow up to high, high.
int32_t CandidateAfterBoundary(DocRecord* doc, int32_t i, int32_t high) {
    const char16_t c = SentenceChar(doc, i);
    if (IsSentenceBreak(c)) {
        return i + 1;
    }
    if (!IsTerminator(c)) {
        return kNoCp;
    }
    // The last character has no follower in the range, so a newline is assumed and a terminator
    // there counts as a boundary.
    const char16_t next = i >= high - 1 ? u'\n' : SentenceChar(doc, i + 1);
    // In Go." He the terminator is at 2 and the quote at 3, so the candidate is 4, and
    // StartOfSentence skips the blank to 5. After quotes no blank is asked for; a bare terminator
    // needs one, so 3.5 holds no boundary.
    if (IsClosingQuote(next) || next == u')') {
        int32_t candidate = i + 2;
        while (candidate < high && IsClosingQuote(SentenceChar(doc, candidate))) {
            ++candidate;
        }
        return std::min(candidate, high);
    }
    return IsBlank(next) ? i + 1 : kNoCp;
}

}  // namespace

// The context must be a DocRecord. A mark yields a letter along with the flag, so a caller that
// ignores the flag reads on through it.
char16_t FetchWordChar(int32_t cp, const void* context, bool* isMark) {
    const char16_t c = *DocumentTextPtr(static_cast<const DocRecord*>(context), cp);
    *isMark = c == kBeginMark || c == kParaMark;
    return *isMark ? u'a' : c;
}

// Walks back from cp, first over blanks, until the run it is in changes: in foo!! cp 4 passes the
// marks at 4 and 3, meets the o at 2 and returns 3. fetch must accept each index from cp down to
// 0, as low and high bound only the neighbour lookups.
int32_t StartOfWord(int32_t cp, int32_t low, int32_t high, WordCharFetcher fetch, const void* context) {
    if (cp < 0) {
        return cp + 1;
    }
    const WordReader reader{fetch, context, low, high};
    bool letters = false;
    bool started = false;
    int runClass = kNoClass;
    for (int32_t i = cp; i >= 0; --i) {
        const bool first = i == cp;
        bool mark = false;
        const char16_t c = fetch(i, context, &mark);
        if (mark) {
            return first ? i : i + 1;
        }
        const int cls = WordClass(c);
        // An apostrophe ending a word joins only where the walk began.
        const bool joins = (letters || first || !IsApostrophe(c)) && reader.joins(i, c);
        if (IsLetterOrDigit(cls) || joins) {
            if (started) {
                return i + 1;
            }
            letters = true;
            continue;
        }
        if (cls == kWhite) {
            if (IsNewline(c)) {
                return first ? i : i + 1;
            }
            if (letters) {
                return i + 1;
            }
            // Tabs form a run only when the walk starts on one; a tab met after blanks or
            // punctuation ends the walk just behind it.
            if (c == u'\t') {
                if (started ? runClass != kWhite : !first) {
                    return i + 1;
                }
                started = true;
                runClass = kWhite;
                continue;
            }
            if (started) {
                return i + 1;
            }
            // From inside the blanks after a word the word is that word.
            continue;
        }
        if ((started && runClass != cls) || letters) {
            return i + 1;
        }
        started = true;
        runClass = cls;
    }
    return 0;
}

// Walks forward to the first character that no longer belongs. With two blanks between foo and
// bar, the answer from 0 is 3, or 5 with withBlanks; from the blank at 3 it is 5 either way, since
// a run of blanks ends at the next word.
int32_t EndOfWord(int32_t cp, int32_t low, int32_t high, WordCharFetcher fetch, bool withBlanks,
                  const void* context) {
    if (cp >= high) {
        return cp;
    }
    const WordReader reader{fetch, context, low, high};
    bool letters = false;
    bool blanks = false;
    bool started = false;
    bool runTookBlank = false;
    int runClass = kNoClass;
    for (int32_t p = cp; p < high; ++p) {
        const bool first = p == cp;
        bool mark = false;
        const char16_t c = fetch(p, context, &mark);
        if (mark) {
            return first ? p + 1 : p;  // a mark is a word of its own
        }
        const int cls = WordClass(c);
        // Tab runs are excepted because they also set blanks, and so end at the tests further
        // down.
        if (started && runClass != kWhite && cls != runClass && cls != kWhite) {
            return p;
        }
        if (IsLetterOrDigit(cls) || reader.joins(p, c)) {
            if (blanks) {
                return p;
            }
            letters = true;
            continue;
        }
        if (cls == kWhite) {
            if (letters && !withBlanks) {
                return p;
            }
            if (IsNewline(c)) {
                return first ? p + 1 : p;
            }
            if (c == u'\t') {
                if (!started) {
                    if (!first) {
                        return p;
                    }
                    // A run of tabs is a word of blanks: what follows it ends it.
                    started = true;
                    runClass = kWhite;
                    blanks = true;
                } else if (runClass != kWhite) {
                    return p;
                }
                continue;
            }
            if (started && runClass == kWhite) {
                return p;
            }
            // A punctuation run takes in one blank whatever withBlanks says: !! followed by one
            // blank or by two gives 3 from 0.
            if (started && runClass == kPunctuation) {
                if (runTookBlank) {
                    return p;
                }
                runTookBlank = true;
                continue;
            }
            blanks = true;
            continue;
        }
        if (letters || blanks) {
            return p;
        }
        started = true;
        runClass = cls;
    }
    return high;
}

int32_t WordLimit(DocRecord* doc, PaneRecord* pane, int32_t cp, bool withBlanks) {
    DocRange range;
    GetPaneRange(doc, pane ? pane : CurrentPane(doc), &range);
    // The pane's last unit stays outside the walk, so a cp on or past it comes back unchanged.
    return EndOfWord(cp, range.start, range.end - 1, FetchWordChar, withBlanks, doc);
}

int32_t WordStart(DocRecord* doc, PaneRecord* pane, int32_t cp) {
    DocRange range;
    GetPaneRange(doc, pane ? pane : CurrentPane(doc), &range);
    return StartOfWord(cp, range.start, range.end - 1, FetchWordChar, doc);
}

// Goes back from boundary to boundary. In Hi. Go with cp 3, the blank, the full stop at 2 gives 3
// and skipping blanks makes it 4; that lies after cp, so the walk goes on and ends at low. From cp
// 4 the same boundary is accepted.
int32_t StartOfSentence(int32_t cp, int32_t low, int32_t high, DocRecord* doc) {
    for (int32_t i = std::min(cp, high - 1); i >= low; --i) {
        int32_t candidate = CandidateAfterBoundary(doc, i, high);
        if (candidate == kNoCp) {
            continue;
        }
        while (candidate < high) {
            const char16_t c = SentenceChar(doc, candidate);
            if (!IsBlank(c) || IsNewline(c)) {
                break;
            }
            ++candidate;
        }
        // A start after cp belongs to a later sentence: look further back.
        if (candidate <= cp) {
            return candidate;
        }
    }
    return low;
}

int32_t SentenceStart(DocRecord* doc, int32_t cp) {
    DocRange para;
    FetchParaProps(doc, nullptr, cp, &para, nullptr);
    return StartOfSentence(cp, para.start, para.end, doc);
}

int32_t SentenceLimit(DocRecord* doc, int32_t cp) {
    DocRange para;
    FetchParaProps(doc, nullptr, cp, &para, nullptr);
    const char16_t last = CharacterAt(doc, para.end - 1);
    const int32_t limit = last == u'\r' || last == u'\n' ? para.end - 1 : para.end;
    cp = std::clamp(cp, para.start, std::max(para.start, limit));
    // The blanks after a sentence belong to it.
    while (cp > para.start && IsBlank(CharacterAt(doc, cp)) && !IsNewline(CharacterAt(doc, cp))) {
        --cp;
    }
    const int32_t scanStart = cp;
    bool terminated = false;
    bool quoted = false;
    int32_t end = kNoCp;
    for (int32_t p = scanStart; p < limit && end == kNoCp; ++p) {
        const char16_t c = SentenceChar(doc, p);
        if (IsTerminator(c)) {
            terminated = true;
        } else if (IsClosingQuote(c) || c == u')' || c == u'>' || c == u']') {
            // Quotes and brackets leave terminated as it is, so the blank after Go." still ends
            // the sentence. Ordinary characters clear it, so in 3.5 km the 5 cancels the point
            // before the blank comes.
            quoted = terminated;
        } else if (c == u'\t' || c == u'\n' || c == u'\r') {
            end = p + 1;
        } else if (c == 0x0B || c == 0x0C || c == 0x2028) {
            end = p == scanStart ? p + 1 : p;  // never stuck at the break itself
        } else if (terminated && IsBlank(c)) {
            end = IsNewline(c) ? p : p + 1;
        } else {
            terminated = false;
        }
    }
    if (end == kNoCp) {
        return limit;
    }
    if (quoted) {
        // Closing quotes standing at the end are taken in too. This loop may pass limit and reach
        // para.end, which is then returned at once.
        while (end < para.end && IsClosingQuote(CharacterAt(doc, end))) {
            ++end;
        }
        if (end >= para.end) {
            return para.end;
        }
    }
    while (end < limit) {
        const char16_t c = CharacterAt(doc, end);
        // A newline is not skipped as a blank, since the scan above has already settled on which
        // side of a break the sentence ends.
        if (!IsBlank(c) || IsNewline(c)) {
            break;
        }
        ++end;
    }
    return end;
}
