#include "updates/news_html.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Emphasis nested deeper than this is read as text of the emphasis around it,
// so that a tag costs at most this much however the page nests them.
constexpr size_t kMaxOpenEmphasis = 32;
// No element or character reference the reader knows has a longer name.
constexpr qsizetype kMaxNameLength = 16;
// A run of text with no place to break it gets one after this many
// characters: the view lays a line out in time growing with the square of
// the longest such run, so one long enough would freeze the window.
constexpr qsizetype kMaxUnbrokenRun = 256;
constexpr QChar kBreakOpportunity(0x200b);
// The view lays out a run of one format at a cost of its own, many times a
// character's: past this many changes of emphasis the rest of the page is
// plain text, however its tags go on.
constexpr int kMaxFormatChanges = 10000;

enum class Role {
    Ignored,  // read as if it were not there: links, spans, pictures, forms…
    Block,    // stands on lines of its own
    Heading,  // a block, bold and larger
    Pre,      // a block whose white space is kept
    Break,    // ends the line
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
        {"td", {Role::Block}},
        {"th", {Role::Block}},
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
        {"br", {Role::Break}},
        {"title", {Role::Hidden}},
        {"script", {Role::Hidden}},
        {"style", {Role::Hidden}},
        {"template", {Role::Hidden}},
        {"textarea", {Role::Hidden}},
        {"noscript", {Role::Hidden}},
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

bool IsHtmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsNameChar(QChar c) {
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// Just after the tag's ">"; -1 when the page ends inside the tag. A quote
// opens a value only after "=", as a browser reads it.
qsizetype TagEnd(QStringView html, qsizetype at) {
    QChar quote;
    bool afterEquals = false;
    for (qsizetype i = at; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            quote = c == quote ? QChar() : quote;
        } else if (c == u'>') {
            return i + 1;
        } else if ((c == u'"' || c == u'\'') && afterEquals) {
            quote = c;
            afterEquals = false;
        } else if (c == u'=') {
            afterEquals = true;
        } else if (!IsHtmlSpace(c)) {
            afterEquals = false;
        }
    }
    return -1;
}

std::optional<char32_t> NamedReference(QStringView name) {
    static const std::pair<const char*, char32_t> kNames[] = {
        {"amp", U'&'},     {"lt", U'<'},      {"gt", U'>'},      {"quot", U'"'},    {"apos", U'\''},
        {"nbsp", 0xa0},    {"copy", 0xa9},    {"reg", 0xae},     {"trade", 0x2122}, {"hellip", 0x2026},
        {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201c},
        {"rdquo", 0x201d}, {"laquo", 0xab},   {"raquo", 0xbb},   {"bull", 0x2022},  {"middot", 0xb7},
        {"euro", 0x20ac},  {"pound", 0xa3},   {"yen", 0xa5},     {"cent", 0xa2},    {"deg", 0xb0},
        {"times", 0xd7},   {"divide", 0xf7},  {"sect", 0xa7},    {"para", 0xb6},    {"shy", 0xad},
        {"eacute", 0xe9},  {"egrave", 0xe8},  {"agrave", 0xe0},  {"uuml", 0xfc},    {"ouml", 0xf6},
        {"auml", 0xe4},    {"szlig", 0xdf},   {"ccedil", 0xe7},  {"ntilde", 0xf1},  {"iexcl", 0xa1},
        {"iquest", 0xbf},  {"frac12", 0xbd},  {"plusmn", 0xb1},  {"rarr", 0x2192},  {"larr", 0x2190},
    };
    for (const auto& [known, value] : kNames) {
        if (name == QLatin1StringView(known)) {
            return value;
        }
    }
    return std::nullopt;
}

// The character a reference "&…;" at `at` stands for, and its length;
// nothing when it is no reference this reader knows (its "&" is then text).
std::optional<std::pair<char32_t, qsizetype>> CharacterReference(QStringView html, qsizetype at) {
    const qsizetype limit = std::min(html.size(), at + kMaxNameLength + 3);
    const qsizetype semicolon = html.sliced(0, limit).indexOf(u';', at + 1);
    if (semicolon < 0) {
        return std::nullopt;
    }
    const QStringView name = html.sliced(at + 1, semicolon - at - 1);
    const qsizetype length = semicolon + 1 - at;
    if (name.startsWith(u'#')) {
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        bool ok = false;
        const uint value = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok) {
            return std::nullopt;
        }
        const bool valid = value > 0 && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff);
        return std::pair{valid ? char32_t(value) : char32_t(0xfffd), length};
    }
    if (const std::optional<char32_t> value = NamedReference(name)) {
        return std::pair{*value, length};
    }
    return std::nullopt;
}

// Puts the page's text into the document as it is read, one run of text of a
// single format at a time.
class NewsTextBuilder {
  public:
    explicit NewsTextBuilder(QTextDocument* document) : cursor_(document) {
        cursor_.setPosition(document->characterCount() - 1);
        lineHasText_ = !cursor_.block().text().isEmpty();
        // Outside an edit block each insertion lays its whole paragraph out
        // again, which makes a paragraph of many runs cost the square of them.
        cursor_.beginEditBlock();
    }

    void text(QStringView text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'&') {
                if (const auto reference = CharacterReference(text, i)) {
                    characters(QString::fromUcs4(&reference->first, 1));
                    i += reference->second - 1;
                    continue;
                }
            }
            // A browser drops the line feed right after <pre>.
            const bool preStart = std::exchange(preStart_, false);
            if (preDepth_ > 0 && (c == u'\n' || c == u'\r')) {
                if (c == u'\n' && !preStart) {
                    newLine(true);
                }
                preStart_ = preStart && c == u'\r';
            } else if (IsHtmlSpace(c) && preDepth_ == 0) {
                spacePending_ = onTextLine() || !pending_.isEmpty();
            } else {
                character(c);
            }
        }
    }

    void element(QStringView name, bool closing) {
        const ElementRole role = RoleOf(name);
        preStart_ = false;
        switch (role.role) {
            case Role::Block:
                newLine(false);
                break;
            case Role::Break:
                if (!closing) {
                    newLine(true);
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
            case Role::Ignored:
                break;
        }
    }

    void finish() {
        flush();
        cursor_.endEditBlock();
    }

  private:
    struct Open {
        QString name;
        ElementRole role;
    };

    void character(QChar c) {
        if (spacePending_) {
            pending_ += u' ';
            spacePending_ = false;
            unbrokenRun_ = 0;
        }
        if (c.isSpace()) {
            unbrokenRun_ = 0;
        } else if (++unbrokenRun_ > kMaxUnbrokenRun) {
            pending_ += kBreakOpportunity;
            unbrokenRun_ = 1;
        }
        pending_ += Shown(c);
    }

    void characters(const QString& text) {
        for (const QChar c : text) {
            character(c);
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
            cursor_.insertBlock();
            lineHasText_ = false;
        }
        cursor_.insertText(pending_, format_);
        lineHasText_ = true;
        pending_.clear();
    }

    bool onTextLine() const { return lineHasText_ && lineEnds_ == 0; }

    // A line break ends the line even when it is empty; a block's edge only
    // ends a line that holds text.
    void newLine(bool always) {
        flush();
        spacePending_ = false;
        unbrokenRun_ = 0;
        if (always) {
            ++lineEnds_;
        } else if (onTextLine()) {
            lineEnds_ = 1;
        }
    }

    void open(QStringView name, const ElementRole& role) {
        if (open_.size() == kMaxOpenEmphasis) {
            return;
        }
        flush();
        open_.push_back({name.toString(), role});
        updateFormat();
    }

    // The nearest open element of the name goes, with all opened inside it.
    void close(QStringView name) {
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

    QTextCursor cursor_;
    QTextCharFormat format_;
    QString pending_;
    std::vector<Open> open_;
    int preDepth_ = 0;
    bool preStart_ = false;  // just after a <pre> tag
    qsizetype lineEnds_ = 0;
    qsizetype unbrokenRun_ = 0;
    int formatChanges_ = 0;
    bool lineHasText_ = false;
    bool spacePending_ = false;
};

// The lower-case name at `at`, when it is one of at most kMaxNameLength
// letters and digits starting with a letter; its length in *length.
QString ElementName(QStringView html, qsizetype at, qsizetype* length) {
    qsizetype end = at;
    while (end < html.size() && IsNameChar(html[end])) {
        ++end;
    }
    *length = end - at;
    if (*length == 0 || !IsAsciiLetter(html[at])) {
        return {};
    }
    return *length > kMaxNameLength ? QStringLiteral("-") : html.sliced(at, *length).toString().toLower();
}

// Where the hidden element's content ends: at its end tag, or the page's end.
qsizetype HiddenEnd(QStringView html, qsizetype from, const QString& name) {
    const qsizetype end = html.indexOf(QStringLiteral("</") + name, from, Qt::CaseInsensitive);
    return end < 0 ? html.size() : end;
}

}  // namespace

void AppendNewsHtml(QStringView html, QTextDocument* document) {
    NewsTextBuilder builder(document);
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype tag = html.indexOf(u'<', at);
        builder.text(html.sliced(at, (tag < 0 ? html.size() : tag) - at));
        if (tag < 0) {
            break;
        }
        at = tag;
        if (html.sliced(at).startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", at + 4);
            at = end < 0 ? html.size() : end + 3;
            continue;
        }
        const bool closing = at + 1 < html.size() && html[at + 1] == u'/';
        qsizetype nameLength = 0;
        const QString name = ElementName(html, at + 1 + (closing ? 1 : 0), &nameLength);
        const bool declaration = at + 1 < html.size() && (html[at + 1] == u'!' || html[at + 1] == u'?');
        if (name.isEmpty() && !declaration) {
            builder.text(u"<");
            ++at;
            continue;
        }
        const qsizetype end = TagEnd(html, at + 1);
        if (end < 0) {
            break;  // the page ends inside the tag
        }
        at = end;
        if (declaration) {
            continue;
        }
        builder.element(name, closing);
        if (!closing && RoleOf(name).role == Role::Hidden) {
            at = HiddenEnd(html, at, name);
        }
    }
    builder.finish();
}
