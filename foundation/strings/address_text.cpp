#include "foundation/strings/address_text.h"

#include <QUrl>

namespace {

bool IsSchemeCharacter(QChar c, bool first) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return letter || (!first && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
}

// Where the authority begins: after "scheme://" or a leading "//"; else at
// the start, as in a proxy value written "user:password@host:port".
qsizetype AuthorityStart(const QString& address) {
    qsizetype i = 0;
    while (i < address.size() && IsSchemeCharacter(address[i], i == 0)) {
        ++i;
    }
    if (i > 0 && address.mid(i, 3) == QLatin1String("://")) {
        return i + 3;
    }
    return address.startsWith(QLatin1String("//")) ? 2 : 0;
}

qsizetype AuthorityEnd(const QString& address, qsizetype start) {
    for (qsizetype i = start; i < address.size(); ++i) {
        if (address[i] == u'/' || address[i] == u'?' || address[i] == u'#') {
            return i;
        }
    }
    return address.size();
}

}  // namespace

QString AddressWithoutPassword(const QString& address) {
    const qsizetype start = AuthorityStart(address);
    const qsizetype end =
        QUrl(address, QUrl::StrictMode).isValid() ? AuthorityEnd(address, start) : address.size();
    const qsizetype at = end > start ? address.lastIndexOf(u'@', end - 1) : -1;
    if (at < start) {
        return address;
    }
    const qsizetype colon = address.indexOf(u':', start);
    if (colon < 0 || colon > at) {
        return address;
    }
    return address.left(colon) + address.mid(at);
}
