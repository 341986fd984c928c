/*
 * Finds the newest build of one product on a downloaded HTML page and tells whether it beats the
 * running version. CheckForNewVersion decodes the bytes, walks the start tags, cleans the href of
 * each "a" tag and passes it to CandidateVersion, which turns a file name into a version or
 * rejects it. The highest version wins; a page that can't be decoded or holds no match ends with a
 * failureReason and success left false.
 */
#include "updates/version_check.h"

#include "updates/html_tokenizer.h"

#include <QStringDecoder>

namespace {

constexpr qsizetype kExtensionLength = 4;
constexpr qsizetype kMinVersionDigits = 3;
constexpr qsizetype kMaxVersionDigits = 9;

// ASCII digits only: CandidateVersion subtracts u'0' from what passes here, which would give wrong
// numbers for digits of other scripts.
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// ".deb" when the link holds it, else ".zip"; the first occurrence must end
// the link.
bool EndsWithExtension(QStringView link) {
    // "a.deb.zip" is refused: ".deb" is found at 1, not at 9 - 4 = 5, and ".zip" is never tried.
    for (QLatin1StringView extension : {QLatin1StringView(".deb"), QLatin1StringView(".zip")}) {
        const qsizetype at = link.indexOf(extension);
        if (at >= 0) {
            return at == link.size() - kExtensionLength;
        }
    }
    return false;
}

// The link as a browser's address parser takes it: without the blanks and
// control characters at either end, and without the tabs and line feeds inside.
QString ParsedLink(QString link) {
    link.removeIf([](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; });
    qsizetype from = 0;
    qsizetype to = link.size();
    while (from < to && link[from].unicode() <= u' ') {
        ++from;
    }
    while (to > from && link[to - 1].unicode() <= u' ') {
        --to;
    }
    return link.sliced(from, to - from);
}

std::optional<QString> DecodedUtf8(const QByteArray& page) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily, so storing the result as a QString makes it run before hasError()
    // is asked.
    QString text = decoder.decode(page);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<AppVersion> CandidateVersion(QStringView link, QStringView productKey) {
    if (!EndsWithExtension(link)) {
        return std::nullopt;
    }
    const qsizetype underscore = link.indexOf(u'_');
    if (underscore < 0 || link.first(underscore).compare(productKey, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    // The length can't go negative: the link ends with an extension, which has no underscore, so
    // the underscore lies before it.
    const QStringView digits = link.sliced(underscore + 1, link.size() - underscore - 1 - kExtensionLength);
    if (digits.size() < kMinVersionDigits || digits.size() > kMaxVersionDigits) {
        return std::nullopt;
    }
    for (const QChar c : digits) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
    }
    // "1205" gives 1, 2 and 5. Nine digits leave at most seven for the patch, which fits an int.
    return AppVersion{digits[0].unicode() - u'0', digits[1].unicode() - u'0', digits.sliced(2).toInt()};
}

VersionCheckResult CheckForNewVersion(const QByteArray& page, QStringView productKey,
                                      const AppVersion& running) {
    VersionCheckResult result;
    const std::optional<QString> text = DecodedUtf8(page);
    if (!text) {
        result.failureReason = QStringLiteral("The downloads page is not UTF-8 text.");
        return result;
    }
    std::optional<QString> bestLink;
    // Read as a browser reads the page, so that a link in a comment or a
    // script is none.
    HtmlTokenizer tokens(*text);
    for (HtmlToken token = tokens.next(); token.kind != HtmlToken::Kind::End; token = tokens.next()) {
        if (token.kind != HtmlToken::Kind::StartTag || token.name != u"a") {
            continue;
        }
        const HtmlAttribute* href = HtmlAttributeNamed(token, QLatin1StringView("href"));
        if (!href) {
            continue;
        }
        const QString link = ParsedLink(HtmlAttributeText(href->value));
        const std::optional<AppVersion> version = CandidateVersion(link, productKey);
        // The first match is taken whatever its version, so bestVersion's initial value never
        // competes.
        if (version && (!bestLink || *version > result.bestVersion)) {
            result.bestVersion = *version;
            bestLink = link;
        }
    }
    if (!bestLink) {
        result.failureReason = QStringLiteral("The downloads page offers no version of this application.");
        return result;
    }
    // Success with no newerFileName means the running version is up to date.
    result.success = true;
    if (result.bestVersion > running) {
        result.newerFileName = bestLink;
    }
    return result;
}
