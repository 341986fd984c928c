#include "updates/page_charset.h"

#include "updates/html_tokenizer.h"

#include <QString>

#include <utility>

namespace {

// Where the label was found: a page that names UTF-16 can't be UTF-16, for
// its tags were read as ASCII; a header may name it.
enum class LabelSource { Header, Page };

// The decoder of a label as browsers read it; invalid for one this system
// does not read.
QStringDecoder LabelDecoder(QStringView label, LabelSource source) {
    const QByteArray name = label.trimmed().toLatin1();
    if (name.isEmpty()) {
        return {};
    }
    QStringDecoder decoder(name.constData());
    const QByteArray canonical = QByteArray(decoder.isValid() ? decoder.name() : "").toLower();
    static const std::pair<const char*, const char*> kBrowsersNames[] = {
        {"iso-8859-1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"iso-8859-9", "windows-1254"},
        {"gb2312", "GBK"},
    };
    for (const auto& [known, browsers] : kBrowsersNames) {
        if (canonical == known) {
            return QStringDecoder(browsers);
        }
    }
    if (canonical.startsWith("utf-32")) {
        return {};
    }
    if (canonical.startsWith("utf-16")) {
        if (source == LabelSource::Page) {
            return QStringDecoder(QStringConverter::Utf8);
        }
        // Without a byte order mark browsers read plain "UTF-16" as little-endian.
        return QStringDecoder(canonical == "utf-16be" ? QStringConverter::Utf16BE
                                                      : QStringConverter::Utf16LE);
    }
    return decoder;
}

// The label a <meta> declares: its charset, or the charset in the content of
// an http-equiv="Content-Type".
std::optional<QStringView> MetaLabel(const HtmlToken& meta) {
    if (const HtmlAttribute* charset = HtmlAttributeNamed(meta, QLatin1StringView("charset"))) {
        return charset->value;
    }
    const HtmlAttribute* equiv = HtmlAttributeNamed(meta, QLatin1StringView("http-equiv"));
    const HtmlAttribute* content = HtmlAttributeNamed(meta, QLatin1StringView("content"));
    if (!equiv || !content ||
        equiv->value.trimmed().compare(QLatin1StringView("content-type"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return CharsetOfContentType(content->value);
}

// The page's tags are ASCII in every charset a page may declare, so they are
// read with each byte as a character of its own.
std::optional<QStringDecoder> DeclaredByMeta(const QByteArray& page) {
    const QString bytes = QString::fromLatin1(page);
    HtmlTokenizer tokens(bytes);
    for (HtmlToken token = tokens.next(); token.kind != HtmlToken::Kind::End; token = tokens.next()) {
        if (token.kind != HtmlToken::Kind::StartTag || token.name != u"meta") {
            continue;
        }
        if (const std::optional<QStringView> label = MetaLabel(token)) {
            QStringDecoder decoder = LabelDecoder(*label, LabelSource::Page);
            if (decoder.isValid()) {
                return decoder;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

QStringDecoder PageDecoder(const QByteArray& page, QByteArrayView contentType) {
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(page)) {
        return QStringDecoder(*marked);
    }
    const QString type = QString::fromLatin1(contentType);
    if (const std::optional<QStringView> label = CharsetOfContentType(type)) {
        QStringDecoder decoder = LabelDecoder(*label, LabelSource::Header);
        if (decoder.isValid()) {
            return decoder;
        }
    }
    if (std::optional<QStringDecoder> declared = DeclaredByMeta(page)) {
        return std::move(*declared);
    }
    return QStringDecoder(QStringConverter::Utf8);
}

std::optional<QStringView> CharsetOfContentType(QStringView contentType) {
    const QStringView text = contentType;
    for (qsizetype from = 0;;) {
        const qsizetype found = text.indexOf(QLatin1StringView("charset"), from, Qt::CaseInsensitive);
        if (found < 0) {
            return std::nullopt;
        }
        qsizetype at = found + 7;
        while (at < text.size() && IsHtmlSpace(text[at])) {
            ++at;
        }
        if (at >= text.size() || text[at] != u'=') {
            from = at;
            continue;
        }
        ++at;
        while (at < text.size() && IsHtmlSpace(text[at])) {
            ++at;
        }
        if (at >= text.size()) {
            return std::nullopt;
        }
        if (text[at] == u'"' || text[at] == u'\'') {
            const qsizetype close = text.indexOf(text[at], at + 1);
            if (close < 0) {
                return std::nullopt;
            }
            return text.sliced(at + 1, close - at - 1);
        }
        qsizetype end = at;
        while (end < text.size() && !IsHtmlSpace(text[end]) && text[end] != u';') {
            ++end;
        }
        return text.sliced(at, end - at);
    }
}
