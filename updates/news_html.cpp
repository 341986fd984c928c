#include "updates/news_html.h"

#include "updates/html_tokenizer.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Emphasis nested deeper than this is read as text of the emphasis around it,
// so that a tag costs at most this much however the page nests them.
constexpr size_t kMaxOpenEmphasis = 32;
// A run of text with no place to break it gets one after this many
// characters: the view lays a line out in time growing with the square of
// the longest such run, so one long enough would freeze the window.
constexpr qsizetype kMaxUnbrokenRun = 256;
constexpr QChar kBreakOpportunity(0x200b);
// The view lays out a run of one format at a cost of its own, many times a
// character's: past this many changes of emphasis the rest of the page is
// plain text, however its tags go on.
constexpr int kMaxFormatChanges = 10000;
// At most one empty line stands between two lines of text.
constexpr qsizetype kMaxLineEnds = 2;
// Of what the page holds, the view is given this much at most: it lays the
// whole text out at once on the main thread. A news page of hundreds of
// items stays well within both.
constexpr qsizetype kMaxShownCharacters = 200000;
constexpr qsizetype kMaxShownLines = 5000;
// No script stacks more marks on one letter; past these the rest of a run
// of marks (or of the controls and format characters that join a character
// as marks do) is not shown: the view would take seconds for a long one.
constexpr int kMaxMarksInARow = 32;
// Marks the line that ends a page cut short.
constexpr int kRestLineProperty = QTextFormat::UserProperty + 0x4e52;

enum class Role {
    Ignored,  // read as if it were not there: links, spans, pictures, forms…
    Block,    // stands on lines of its own
    Heading,  // a block, bold and larger
    Pre,      // a block whose white space is kept
    Break,    // ends the line
    Cell,     // a table's cell: the cells of a row stand on its line, a tab apart
    Hidden,   // its content is no text of the page
    Emphasis,
};

enum class Emphasis { Bold, Italic, Underline, StrikeOut, Fixed, Raised, Lowered, Smaller, Larger };

struct ElementRole {
    Role role = Role::Ignored;
    Emphasis emphasis = Emphasis::Bold;
    int headingLevel = 0;
};

ElementRole RoleOf(QStringView name) {
    struct Named {
        const char* name;
        ElementRole role;
    };
    static const Named kElements[] = {
        {"p", {Role::Block}},
        {"div", {Role::Block}},
        {"li", {Role::Block}},
        {"dt", {Role::Block}},
        {"dd", {Role::Block}},
        {"ul", {Role::Block}},
        {"ol", {Role::Block}},
        {"dl", {Role::Block}},
        {"blockquote", {Role::Block}},
        {"table", {Role::Block}},
        {"caption", {Role::Block}},
        {"tr", {Role::Block}},
        {"td", {Role::Cell}},
        {"th", {Role::Cell}},
        {"section", {Role::Block}},
        {"article", {Role::Block}},
        {"header", {Role::Block}},
        {"footer", {Role::Block}},
        {"main", {Role::Block}},
        {"nav", {Role::Block}},
        {"aside", {Role::Block}},
        {"address", {Role::Block}},
        {"figure", {Role::Block}},
        {"figcaption", {Role::Block}},
        {"center", {Role::Block}},
        {"hr", {Role::Block}},
        {"body", {Role::Block}},
        {"h1", {Role::Heading, Emphasis::Bold, 1}},
        {"h2", {Role::Heading, Emphasis::Bold, 2}},
        {"h3", {Role::Heading, Emphasis::Bold, 3}},
        {"h4", {Role::Heading, Emphasis::Bold, 4}},
        {"h5", {Role::Heading, Emphasis::Bold, 5}},
        {"h6", {Role::Heading, Emphasis::Bold, 6}},
        {"pre", {Role::Pre}},
        {"listing", {Role::Pre}},
        {"xmp", {Role::Pre}},
        {"plaintext", {Role::Pre}},
        {"br", {Role::Break}},
        {"title", {Role::Hidden}},
        {"script", {Role::Hidden}},
        {"style", {Role::Hidden}},
        {"template", {Role::Hidden}},
        {"textarea", {Role::Hidden}},
        {"noscript", {Role::Hidden}},
        {"iframe", {Role::Hidden}},
        {"noembed", {Role::Hidden}},
        {"noframes", {Role::Hidden}},
        {"b", {Role::Emphasis, Emphasis::Bold}},
        {"strong", {Role::Emphasis, Emphasis::Bold}},
        {"i", {Role::Emphasis, Emphasis::Italic}},
        {"em", {Role::Emphasis, Emphasis::Italic}},
        {"cite", {Role::Emphasis, Emphasis::Italic}},
        {"var", {Role::Emphasis, Emphasis::Italic}},
        {"dfn", {Role::Emphasis, Emphasis::Italic}},
        {"u", {Role::Emphasis, Emphasis::Underline}},
        {"ins", {Role::Emphasis, Emphasis::Underline}},
        {"s", {Role::Emphasis, Emphasis::StrikeOut}},
        {"strike", {Role::Emphasis, Emphasis::StrikeOut}},
        {"del", {Role::Emphasis, Emphasis::StrikeOut}},
        {"code", {Role::Emphasis, Emphasis::Fixed}},
        {"tt", {Role::Emphasis, Emphasis::Fixed}},
        {"kbd", {Role::Emphasis, Emphasis::Fixed}},
        {"samp", {Role::Emphasis, Emphasis::Fixed}},
        {"sup", {Role::Emphasis, Emphasis::Raised}},
        {"sub", {Role::Emphasis, Emphasis::Lowered}},
        {"small", {Role::Emphasis, Emphasis::Smaller}},
        {"big", {Role::Emphasis, Emphasis::Larger}},
    };
    for (const Named& element : kElements) {
        if (name == QLatin1StringView(element.name)) {
            return element.role;
        }
    }
    return {};
}

// Where the character at `at` starts: one back from the second half of a pair.
qsizetype PairStart(const QString& line, qsizetype at) {
    return at > 0 && line[at].isLowSurrogate() && line[at - 1].isHighSurrogate() ? at - 1 : at;
}

// The character that starts at `at`, of one half or the two halves of a pair.
char32_t CodePointAt(const QString& line, qsizetype at) {
    if (line[at].isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(line[at], line[at + 1]);
    }
    return line[at].unicode();
}

// What line breaking reads as part of the character before it: marks, and
// controls and format characters too (invisible, but not to the rules).
bool JoinsTheCharacterBefore(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
            return true;
        case QChar::Other_Control:
            return !IsHtmlSpace(QChar(char16_t(c)));
        default:
            return false;
    }
}

// Where to cut a run with no place to break it that starts at `last`: before
// the character that the marks, controls or format characters at the
// allowance's end belong to (cut from it they would be read as a letter of
// their own, which can take a place to break after them away); between two
// characters as the user sees them, never inside one, unless one alone is
// longer than the allowance (then between two of its code points).
qsizetype CutOfRun(const QString& line, qsizetype last, QTextBoundaryFinder* characters) {
    const qsizetype limit = last + kMaxUnbrokenRun;
    qsizetype cut = PairStart(line, limit);
    while (cut > last + kMaxUnbrokenRun / 2 && JoinsTheCharacterBefore(CodePointAt(line, cut))) {
        cut = PairStart(line, cut - 1);
    }
    characters->setPosition(cut);
    if (characters->isAtBoundary()) {
        return cut;
    }
    const qsizetype before = characters->toPreviousBoundary();
    return before > last ? before : limit - (line[limit].isLowSurrogate() ? 1 : 0);
}

bool IsRegionalIndicator(const QString& line, qsizetype at) {
    return at >= 0 && at + 1 < line.size() && line[at] == QChar(0xd83c) && line[at + 1] >= QChar(0xdde6) &&
           line[at + 1] <= QChar(0xddff);
}

// The places between the flags (pairs of regional indicators) of a run of
// them longer than kMaxUnbrokenRun: the view loses its own places to break
// such a run once it cuts the run for drawing between the two halves of a
// flag, and lays the rest of it out on one line, so each gets an invisible
// break. In time linear in the line's length, each run measured once.
class FlagRuns {
  public:
    explicit FlagRuns(const QString& line) : line_(line) {}

    bool needsBreak(qsizetype at) {
        if (!IsRegionalIndicator(line_, at - 2) || !IsRegionalIndicator(line_, at)) {
            return false;
        }
        if (at >= end_) {
            start_ = at - 2;
            while (IsRegionalIndicator(line_, start_ - 2)) {
                start_ -= 2;
            }
            for (end_ = at; IsRegionalIndicator(line_, end_);) {
                end_ += 2;
            }
        }
        return end_ - start_ > kMaxUnbrokenRun;
    }

  private:
    const QString& line_;
    qsizetype start_ = 0;
    qsizetype end_ = 0;
};

// Where a run of text longer than kMaxUnbrokenRun with no place to break it
// by Unicode's rules of line breaking (as the view breaks lines) needs one
// (CutOfRun), and the places between the flags of a long run of them.
std::vector<qsizetype> MissingBreaks(const QString& line) {
    std::vector<qsizetype> breaks;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, line);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line);
    FlagRuns flags(line);
    qsizetype last = 0;
    for (qsizetype next = lines.toNextBoundary(); last < line.size();
         next = next < 0 ? next : lines.toNextBoundary()) {
        const qsizetype opportunity = next < 0 ? line.size() : next;
        // Blanks at a line's end take no room on it.
        qsizetype runEnd = opportunity;
        while (runEnd > last && line[runEnd - 1] == u' ') {
            --runEnd;
        }
        while (runEnd - last > kMaxUnbrokenRun) {
            const qsizetype cut = CutOfRun(line, last, &characters);
            breaks.push_back(cut);
            last = cut;
        }
        if (next >= 0 && flags.needsBreak(next)) {
            breaks.push_back(next);
        }
        last = opportunity;
    }
    return breaks;
}

void AddMissingBreaks(QTextDocument* document, QTextBlock from) {
    QTextCursor cursor(document);
    for (QTextBlock block = from; block.isValid(); block = block.next()) {
        if (block.length() <= kMaxUnbrokenRun) {
            continue;
        }
        const std::vector<qsizetype> breaks = MissingBreaks(block.text());
        // From the end, so that the places before stay where they are.
        for (auto at = breaks.crbegin(); at != breaks.crend(); ++at) {
            cursor.setPosition(block.position() + int(*at));
            cursor.insertText(QString(kBreakOpportunity));
        }
    }
}

void InsertRestLine(QTextCursor* cursor, bool onNewLine) {
    QTextBlockFormat marked;
    marked.setProperty(kRestLineProperty, true);
    if (onNewLine) {
        cursor->insertBlock(marked, QTextCharFormat());
    } else {
        cursor->setBlockFormat(marked);
    }
    cursor->insertText(QStringLiteral("The rest of the news is on the web site."), QTextCharFormat());
}

// Puts the page's text into the document as it is read, one run of text of a
// single format at a time.
class NewsTextBuilder {
  public:
    explicit NewsTextBuilder(QTextDocument* document) : document_(document), cursor_(document) {
        cursor_.setPosition(document->characterCount() - 1);
        first_ = cursor_.block();
        lineHasText_ = !cursor_.block().text().isEmpty();
        // Outside an edit block each insertion lays its whole paragraph out
        // again, which makes a paragraph of many runs cost the square of them.
        cursor_.beginEditBlock();
    }

    // YES once the view is given all it can be: the rest of the page is left out.
    bool full() const { return full_; }

    void text(QStringView text) {
        if (!hidden_.isEmpty()) {
            return;
        }
        for (qsizetype i = 0; i < text.size() && !full_; ++i) {
            // A browser reads a carriage return, alone or before a line feed, as a line feed.
            QChar c = text[i];
            const bool afterReturn = std::exchange(afterReturn_, c == u'\r');
            if (c == u'\n' && afterReturn) {
                continue;
            }
            c = c == u'\r' ? QChar(u'\n') : c;
            // A browser drops the line feed right after <pre>.
            const bool preStart = std::exchange(preStart_, false);
            if (preDepth_ > 0 && c == u'\n') {
                if (!preStart) {
                    newLine(true);
                }
            } else if (IsHtmlSpace(c) && preDepth_ == 0) {
                spacePending_ = !cellStart_ && (onTextLine() || !pending_.isEmpty());
            } else {
                // The two halves of a pair are one character.
                const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
                character(pair ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode());
                i += pair ? 1 : 0;
            }
        }
    }

    void element(const QString& name, bool closing) {
        const ElementRole role = RoleOf(name);
        if (!hidden_.isEmpty()) {
            if (name == hidden_) {
                hiddenDepth_ += closing ? -1 : 1;
                hidden_ = hiddenDepth_ == 0 ? QString() : hidden_;
            }
            return;
        }
        preStart_ = false;
        switch (role.role) {
            case Role::Block:
                newLine(false);
                cells_ = 0;
                break;
            case Role::Break:
                // A browser reads </br> as <br>.
                newLine(true);
                break;
            case Role::Cell:
                if (!closing) {
                    cell();
                }
                break;
            case Role::Pre:
                newLine(false);
                preDepth_ = closing ? std::max(0, preDepth_ - 1) : preDepth_ + 1;
                preStart_ = !closing;
                closing ? close(name) : open(name, {Role::Emphasis, Emphasis::Fixed});
                break;
            case Role::Heading:
                newLine(false);
                closing ? close(name) : open(name, role);
                break;
            case Role::Emphasis:
                closing ? close(name) : open(name, role);
                break;
            case Role::Hidden:
                if (!closing) {
                    hidden_ = name;
                    hiddenDepth_ = 1;
                }
                break;
            case Role::Ignored:
                break;
        }
    }

    void finish() {
        flush();
        if (full_) {
            InsertRestLine(&cursor_, lineHasText_);
        }
        AddMissingBreaks(document_, first_);
        cursor_.endEditBlock();
    }

  private:
    struct Open {
        QString name;
        ElementRole role;
    };

    // One character, of one half or both halves of a pair, so that no half is left alone.
    void character(char32_t c) {
        if (shown_ >= kMaxShownCharacters) {
            full_ = true;
            return;
        }
        marksInRow_ = JoinsTheCharacterBefore(c) ? marksInRow_ + 1 : 0;
        if (marksInRow_ > kMaxMarksInARow) {
            return;
        }
        if (spacePending_) {
            pending_ += u' ';
            spacePending_ = false;
            ++shown_;
        }
        cellStart_ = false;
        if (QChar::requiresSurrogates(c)) {
            pending_ += QChar(QChar::highSurrogate(c));
            pending_ += QChar(QChar::lowSurrogate(c));
            shown_ += 2;
        } else {
            pending_ += Shown(QChar(char16_t(c)));
            ++shown_;
        }
    }

    // The document reads a few characters as its own marks of frames,
    // objects and paragraphs; in the page's text they are only characters.
    static QChar Shown(QChar c) {
        switch (c.unicode()) {
            case 0xfdd0:
            case 0xfdd1:
            case 0xfffc:
                return QChar(0xfffd);
            case 0x2028:
            case 0x2029:
                return QChar(u' ');
            default:
                return c;
        }
    }

    // Line ends wait for the text after them, so that none trails the page.
    void flush() {
        if (pending_.isEmpty()) {
            return;
        }
        for (; lineEnds_ > 0; --lineEnds_) {
            if (++lines_ >= kMaxShownLines) {
                full_ = true;
                pending_.clear();
                lineEnds_ = 0;
                return;
            }
            cursor_.insertBlock();
            lineHasText_ = false;
        }
        cursor_.insertText(pending_, format_);
        lineHasText_ = true;
        pending_.clear();
    }

    bool onTextLine() const { return lineHasText_ && lineEnds_ == 0; }

    // A line break ends the line even when it is empty; a block's edge only
    // ends a line that holds text. Empty lines in a row stand as one.
    void newLine(bool always) {
        flush();
        spacePending_ = false;
        cellStart_ = false;
        if (always) {
            lineEnds_ = std::min(lineEnds_ + 1, kMaxLineEnds);
        } else if (onTextLine()) {
            lineEnds_ = 1;
        }
    }

    // A row's cells after its first stand a tab after the one before, as a
    // browser copies them.
    void cell() {
        spacePending_ = false;
        if (cells_++ > 0) {
            pending_ += u'\t';
            ++shown_;
            cellStart_ = true;
        }
    }

    void open(const QString& name, const ElementRole& role) {
        if (open_.size() == kMaxOpenEmphasis) {
            return;
        }
        flush();
        open_.push_back({name, role});
        updateFormat();
    }

    // The nearest open element of the name goes, with all opened inside it.
    void close(const QString& name) {
        for (size_t i = open_.size(); i-- > 0;) {
            if (open_[i].name == name) {
                flush();
                open_.resize(i);
                updateFormat();
                return;
            }
        }
    }

    void updateFormat() {
        if (++formatChanges_ > kMaxFormatChanges) {
            format_ = QTextCharFormat();
            return;
        }
        QTextCharFormat format;
        int sizeAdjustment = 0;
        for (const Open& element : open_) {
            sizeAdjustment += Apply(element.role, &format);
        }
        if (sizeAdjustment != 0) {
            format.setProperty(QTextFormat::FontSizeAdjustment, std::clamp(sizeAdjustment, -2, 3));
        }
        format_ = format;
    }
    // Sets the emphasis into the format; answers its change of font size.
    static int Apply(const ElementRole& role, QTextCharFormat* format) {
        if (role.role == Role::Heading) {
            format->setFontWeight(QFont::Bold);
            return 4 - role.headingLevel;
        }
        switch (role.emphasis) {
            case Emphasis::Bold:
                format->setFontWeight(QFont::Bold);
                break;
            case Emphasis::Italic:
                format->setFontItalic(true);
                break;
            case Emphasis::Underline:
                format->setFontUnderline(true);
                break;
            case Emphasis::StrikeOut:
                format->setFontStrikeOut(true);
                break;
            case Emphasis::Fixed:
                format->setFontFixedPitch(true);
                format->setFontFamilies({QStringLiteral("monospace")});
                break;
            case Emphasis::Raised:
                format->setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                break;
            case Emphasis::Lowered:
                format->setVerticalAlignment(QTextCharFormat::AlignSubScript);
                break;
            case Emphasis::Smaller:
                return -1;
            case Emphasis::Larger:
                return 1;
        }
        return 0;
    }

    QTextDocument* document_;
    QTextCursor cursor_;
    QTextBlock first_;  // the block the page's text starts in
    QTextCharFormat format_;
    QString pending_;
    std::vector<Open> open_;
    QString hidden_;  // the element whose content is no text of the page
    int hiddenDepth_ = 0;
    int preDepth_ = 0;
    bool preStart_ = false;  // just after a <pre> tag
    bool afterReturn_ = false;
    qsizetype lineEnds_ = 0;
    qsizetype cells_ = 0;     // of the row
    bool cellStart_ = false;  // just after the tab before a cell
    qsizetype shown_ = 0;
    qsizetype lines_ = 0;
    int marksInRow_ = 0;
    bool full_ = false;
    int formatChanges_ = 0;
    bool lineHasText_ = false;
    bool spacePending_ = false;
};

}  // namespace

void AppendNewsHtml(QStringView html, QTextDocument* document) {
    NewsTextBuilder builder(document);
    HtmlTokenizer tokens(html);
    for (HtmlToken token = tokens.next(); token.kind != HtmlToken::Kind::End && !builder.full();
         token = tokens.next()) {
        if (token.kind == HtmlToken::Kind::Text) {
            builder.text(token.text);
        } else {
            builder.element(token.name, token.kind == HtmlToken::Kind::EndTag);
        }
    }
    builder.finish();
}

bool IsNewsRestLine(const QTextBlock& block) {
    return block.blockFormat().boolProperty(kRestLineProperty);
}

void AppendNewsRestLine(QTextDocument* document) {
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    InsertRestLine(&cursor, !cursor.block().text().isEmpty());
}
