/*
 * Splits a page into text, start tags and end tags, one for each call, dropping comments and
 * declarations on the way. The position at_ only moves forward, and content_ says how the
 * characters there are read: as markup, as raw text up to rawEnd_, or as plain text to the page's
 * end. A start tag such as "script" or "title" changes that mode, and reaching rawEnd_ changes it
 * back, so the end tag is read as markup again. Two free functions then look up a tag's attributes
 * and decode their values, which the tokenizer leaves as the page wrote them.
 */
#include "updates/html_tokenizer.h"

#include "updates/html_character_references.h"

#include <algorithm>

// Just these five characters separate the parts of a tag. QChar::isSpace() would also accept
// others, such as the no-break space, which belong to a name or value here.
bool IsHtmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

namespace {

bool IsAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Leaves letters outside ASCII alone, so the Kelvin sign, which Unicode lowers to "k", never
// matches a "k" in a name.
QChar AsciiLower(QChar c) {
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

bool EqualsAsciiCaseless(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// The elements whose content is text up to their end tag, as a browser
// with scripts on reads them.
bool HoldsRawText(QStringView name) {
    // The names are compared exactly, so the caller must pass the lower-case name that readTag()
    // builds.
    for (const char16_t* raw :
         {u"script", u"style", u"xmp", u"iframe", u"noembed", u"noframes", u"noscript"}) {
        if (name == QStringView(raw)) {
            return true;
        }
    }
    return false;
}

bool HoldsTextWithReferences(QStringView name) {
    return name == u"title" || name == u"textarea";
}

}  // namespace

// Loops only over what gives no token: skipped markup, and the switch from raw text back to tags.
// Each turn either moves at_ forward or changes content_ to Tags, so the loop ends.
HtmlToken HtmlTokenizer::next() {
    HtmlToken token;
    while (at_ < html_.size()) {
        switch (content_) {
            case Content::Plain:
                return text(html_.size(), false, false);
            case Content::Raw:
            case Content::RawWithReferences:
                if (at_ < rawEnd_) {
                    return text(rawEnd_, false, content_ == Content::RawWithReferences);
                }
                // at_ now stands on the "<" of the end tag that enterContent() found, and the next
                // turn reads it as a tag.
                content_ = Content::Tags;
                break;
            case Content::Tags:
                if (html_[at_] != u'<') {
                    return text(html_.size(), true, true);
                }
                switch (readMarkup(&token)) {
                    case Opening::Token:
                        return token;
                    case Opening::Skipped:
                        break;
                    case Opening::Text:
                        // A "<" that opens nothing; what follows it is read anew.
                        token.text = html_.sliced(at_++, 1);
                        token.kind = HtmlToken::Kind::Text;
                        return token;
                }
                break;
        }
    }
    return token;
}

HtmlTokenizer::Opening HtmlTokenizer::readMarkup(HtmlToken* token) {
    const qsizetype start = at_;
    const qsizetype size = html_.size();
    // Past the page's end this is a null character, which matches no case below, so a "<" that
    // ends the page comes out as text.
    const QChar first = start + 1 < size ? html_[start + 1] : QChar();
    if (first == u'!') {
        if (html_.sliced(start + 2).startsWith(u"--")) {
            skipComment(start + 4);
        } else {
            skipPast(u'>', start + 2);  // a declaration, or a bogus comment
        }
        return Opening::Skipped;
    }
    if (first == u'?') {
        skipPast(u'>', start + 2);
        return Opening::Skipped;
    }
    if (first == u'/') {
        const QChar second = start + 2 < size ? html_[start + 2] : QChar();
        if (start + 2 >= size) {
            token->kind = HtmlToken::Kind::Text;
            token->text = html_.sliced(start);
            at_ = size;
            return Opening::Token;
        }
        if (IsAsciiLetter(second)) {
            token->kind = HtmlToken::Kind::EndTag;
            return readTag(start + 2, token) ? Opening::Token : Opening::Skipped;
        }
        // "</>" disappears whole. With any other character that is no letter, as in "</3>",
        // everything up to the next ">" is dropped like a comment.
        if (second == u'>') {
            at_ = start + 3;
        } else {
            skipPast(u'>', start + 2);
        }
        return Opening::Skipped;
    }
    if (IsAsciiLetter(first)) {
        token->kind = HtmlToken::Kind::StartTag;
        if (!readTag(start + 1, token)) {
            return Opening::Skipped;
        }
        // Must follow readTag(), which has put the name in lower case and at_ just after the ">",
        // where the content begins. A self-closing tag gets no exception: the content after
        // "<script/>" is raw text too.
        enterContent(token->name);
        return Opening::Token;
    }
    return Opening::Text;
}

// Reads the tag from its name on; NO when the page ends inside it.
bool HtmlTokenizer::readTag(qsizetype nameStart, HtmlToken* token) {
    const qsizetype size = html_.size();
    qsizetype i = nameStart;
    while (i < size && !IsHtmlSpace(html_[i]) && html_[i] != u'/' && html_[i] != u'>') {
        // The rest of an overlong name is stepped over without being kept, so it takes no memory
        // and the tag's end is still found.
        if (i - nameStart <= kMaxHtmlTagName) {
            token->name += AsciiLower(html_[i]);
        }
        ++i;
    }
    for (;;) {
        while (i < size && IsHtmlSpace(html_[i])) {
            ++i;
        }
        if (i >= size) {
            at_ = size;
            return false;
        }
        if (html_[i] == u'>') {
            at_ = i + 1;
            return true;
        }
        if (html_[i] == u'/') {
            // Set anew at each slash, so only one directly before the ">" counts in the end.
            token->selfClosing = i + 1 < size && html_[i + 1] == u'>';
            ++i;
            continue;
        }
        // An attribute's name: its first character may be anything, "=" too.
        const qsizetype name = i++;
        while (i < size && !IsHtmlSpace(html_[i]) && html_[i] != u'/' && html_[i] != u'>' &&
               html_[i] != u'=') {
            ++i;
        }
        HtmlAttribute attribute{html_.sliced(name, i - name), {}};
        // White space may stand on both sides of the "=". When no "=" follows, the attribute keeps
        // an empty value and the next turn starts another one, as with "disabled checked".
        while (i < size && IsHtmlSpace(html_[i])) {
            ++i;
        }
        if (i < size && html_[i] == u'=') {
            ++i;
            while (i < size && IsHtmlSpace(html_[i])) {
                ++i;
            }
            if (i < size && (html_[i] == u'"' || html_[i] == u'\'')) {
                // A quoted value runs to the same quote mark, so a ">" or the other quote mark
                // inside it does not end the tag.
                const qsizetype close = html_.indexOf(html_[i], i + 1);
                if (close < 0) {
                    at_ = size;
                    return false;
                }
                attribute.value = html_.sliced(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype value = i;
                // A slash does not end an unquoted value: in "href=a/>" the value is "a/" and the
                // tag is not self-closing.
                while (i < size && !IsHtmlSpace(html_[i]) && html_[i] != u'>') {
                    ++i;
                }
                attribute.value = html_.sliced(value, i - value);
            }
        }
        // The attributes of end tags and those past the cap are still parsed, because their quoted
        // values may hold a ">", but they are not kept.
        if (token->kind == HtmlToken::Kind::StartTag && token->attributes.size() < kMaxHtmlAttributes) {
            token->attributes.push_back(attribute);
        }
    }
}

// After a start tag of an element that holds no tags its content runs to
// the first end tag of its name, whatever it holds.
void HtmlTokenizer::enterContent(const QString& element) {
    if (element == u"plaintext") {
        content_ = Content::Plain;
        return;
    }
    const bool references = HoldsTextWithReferences(element);
    if (!references && !HoldsRawText(element)) {
        return;
    }
    content_ = references ? Content::RawWithReferences : Content::Raw;
    const QString closing = QStringLiteral("</") + element;
    for (qsizetype from = at_;;) {
        const qsizetype end = html_.indexOf(closing, from, Qt::CaseInsensitive);
        const qsizetype after = end + closing.size();
        if (end < 0) {
            // Without an end tag the rest of the page is the element's content.
            rawEnd_ = html_.size();
            return;
        }
        // The name must end here too: "</scripts" does not close a "script", and the search goes
        // on behind its "</".
        if (after >= html_.size() || IsHtmlSpace(html_[after]) || html_[after] == u'/' ||
            html_[after] == u'>') {
            rawEnd_ = end;
            return;
        }
        from = end + 2;
    }
}

// From just after "<!--": the comment ends at "-->" or "--!>", or at once at
// "<!-->" and "<!--->"; at the page's end when it is never ended.
void HtmlTokenizer::skipComment(qsizetype from) {
    const qsizetype size = html_.size();
    if (from < size && html_[from] == u'>') {
        at_ = from + 1;
        return;
    }
    if (from + 1 < size && html_[from] == u'-' && html_[from + 1] == u'>') {
        at_ = from + 2;
        return;
    }
    for (qsizetype i = from;;) {
        const qsizetype dashes = html_.indexOf(u"--", i);
        if (dashes < 0) {
            at_ = size;
            return;
        }
        qsizetype k = dashes + 2;
        // Takes the whole run of dashes, so "--->" ends the comment as "-->" does. When neither
        // ending follows, the search resumes after the run and no dash is looked at twice.
        while (k < size && html_[k] == u'-') {
            ++k;
        }
        if (k < size && html_[k] == u'>') {
            at_ = k + 1;
            return;
        }
        if (k + 1 < size && html_[k] == u'!' && html_[k + 1] == u'>') {
            at_ = k + 2;
            return;
        }
        i = k;
    }
}

void HtmlTokenizer::skipPast(QChar c, qsizetype from) {
    const qsizetype end = from < html_.size() ? html_.indexOf(c, from) : -1;
    at_ = end < 0 ? html_.size() : end + 1;
}

// The text from at_ on, up to `end`, a "<" when it may open a tag, or a
// character reference, which is a token of its own.
HtmlToken HtmlTokenizer::text(qsizetype end, bool stopAtTags, bool readReferences) {
    HtmlToken token;
    token.kind = HtmlToken::Kind::Text;
    // A reference can't reach past `end`: that is the page's end or the "<" of an end tag, and no
    // reference contains a "<".
    if (readReferences && html_[at_] == u'&') {
        if (const auto reference = ReadHtmlCharacterReference(html_, at_, HtmlReferencePlace::Text)) {
            // The characters are copied because `reference` is gone after this block; reference_
            // holds them until the next reference overwrites it.
            std::copy_n(reference->text, reference->textLength, reference_);
            token.text = QStringView(reference_, reference->textLength);
            at_ += reference->length;
            return token;
        }
    }
    // The first character is taken unseen, so the call always moves forward. In "a & b" the first
    // text is "a "; the "&" is no reference and starts the second, "& b".
    qsizetype i = at_ + 1;
    while (i < end && !(readReferences && html_[i] == u'&') && !(stopAtTags && html_[i] == u'<')) {
        ++i;
    }
    token.text = html_.sliced(at_, i - at_);
    at_ = i;
    return token;
}

// When a name is repeated the first attribute wins, as in browsers. The pointer leads into the
// tag's own list and is good only while that list is unchanged; it is null when no name matches.
const HtmlAttribute* HtmlAttributeNamed(const HtmlToken& tag, QLatin1StringView name) {
    const QString wanted = name.toString();
    for (const HtmlAttribute& attribute : tag.attributes) {
        if (EqualsAsciiCaseless(attribute.name, wanted)) {
            return &attribute;
        }
    }
    return nullptr;
}

// Decodes once, from left to right, and never reads its own output again: "&amp;lt;" becomes
// "&lt;", not "<".
QString HtmlAttributeText(QStringView value) {
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'&') {
            if (const auto reference = ReadHtmlCharacterReference(value, i, HtmlReferencePlace::Attribute)) {
                text += reference->characters();
                // One less than the length, since the loop's own step adds the last one.
                i += reference->length - 1;
                continue;
            }
        }
        text += value[i];
    }
    return text;
}
