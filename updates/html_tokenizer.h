#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// A page's HTML cut into the tokens a browser's tokenizer cuts it into: text
// (with its character references read), start tags with their attributes,
// and end tags. Comments, declarations ("<!DOCTYPE …>") and processing
// instructions end where a browser ends them ("<!-->" is a whole comment, "</ p>"
// a bogus one, "</>" nothing) and give no token; a tag the page ends inside
// gives none either. The content of script, style and the other elements
// whose content holds no tags (title, textarea, xmp, iframe, …) is one text
// token, up to that element's end tag; after <plaintext> the rest is text.
// Every token costs time in proportion to its length.

struct HtmlAttribute {
    QStringView name;   // lower case only when the page writes it so; see HtmlAttributeNamed
    QStringView value;  // as written, its references still to read (HtmlAttributeText)
};

struct HtmlToken {
    enum class Kind { Text, StartTag, EndTag, End };
    Kind kind = Kind::End;
    // Text: the characters. Refers to the page or to the tokenizer, until the next token.
    QStringView text;
    // Tags: the name in lower case, its first kMaxHtmlTagName + 1 characters only.
    QString name;
    std::vector<HtmlAttribute> attributes;  // a start tag's, the first kMaxHtmlAttributes
    bool selfClosing = false;
};

// No element name the readers know is longer.
inline constexpr qsizetype kMaxHtmlTagName = 16;
inline constexpr size_t kMaxHtmlAttributes = 32;

class HtmlTokenizer {
  public:
    explicit HtmlTokenizer(QStringView html) : html_(html) {}

    // The next token; End at the page's end, and every time after.
    HtmlToken next();

  private:
    // How the text from at_ on is read: as tags and text, as the content of
    // an element that holds no tags (its references read or not), or all as text.
    enum class Content { Tags, Raw, RawWithReferences, Plain };
    enum class Opening { Token, Skipped, Text };

    Opening readMarkup(HtmlToken* token);
    bool readTag(qsizetype nameStart, HtmlToken* token);
    void enterContent(const QString& element);
    void skipComment(qsizetype from);
    void skipPast(QChar c, qsizetype from);
    HtmlToken text(qsizetype end, bool stopAtTags, bool readReferences);

    QStringView html_;
    qsizetype at_ = 0;
    Content content_ = Content::Tags;
    qsizetype rawEnd_ = 0;  // where the content of an element that holds no tags ends
    char16_t reference_[4] = {};
};

// YES for the characters HTML counts as white space.
bool IsHtmlSpace(QChar c);

// The attribute of the name (ASCII letters in any case) a browser keeps: the first.
const HtmlAttribute* HtmlAttributeNamed(const HtmlToken& tag, QLatin1StringView name);

// An attribute's value with its character references read.
QString HtmlAttributeText(QStringView value);
