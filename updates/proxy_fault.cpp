/*
 * Puts the proxy trouble of a fetch into phrases for messages, without touching the network. The
 * environment is read afresh whenever the setting is named, so a text tells the setting as it
 * stands at that moment. The texts for an unusable and an unfound proxy share ProxySettingText(),
 * while the other two work from an error text or a status alone.
 */
#include "updates/proxy_fault.h"

#include "foundation/strings/address_text.h"

#include <QRegularExpression>

std::optional<ProxySetting> ProxySettingForHttps() {
    for (const char* variable : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            return ProxySetting{QString::fromLatin1(variable), value};
        }
    }
    return std::nullopt;
}

QString ProxySettingText() {
    const std::optional<ProxySetting> setting = ProxySettingForHttps();
    if (!setting) {
        return QStringLiteral("of the environment");
    }
    return QStringLiteral("%1 (\"%2\")").arg(setting->variable, AddressWithoutPassword(setting->value));
}

QString UnusableProxyText(bool unsupportedKind) {
    const QString why = unsupportedKind ? QStringLiteral("only http, https and socks proxies are supported.")
                                        : QStringLiteral("it is not a valid proxy address.");
    return QStringLiteral("%1 can't be used: %2").arg(ProxySettingText(), why);
}

QString UnfoundProxyText() {
    return QStringLiteral("the name of the proxy in %1 can't be found.").arg(ProxySettingText());
}

// An error that starts "Failed to connect to gate port 3128 after" gives "gate:3128" when the
// server asked for is another host or port. When both are the server's own, or the text is worded
// otherwise, there is no proxy to name and the result is empty.
std::optional<QString> UnreachedProxy(const char* errorText, const QString& host, int port) {
    static const QRegularExpression connect(QStringLiteral("^Failed to connect to (\\S+) port (\\d+) "));
    const QRegularExpressionMatch match = connect.match(QString::fromUtf8(errorText));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString unreached = match.captured(1);
    const int unreachedPort = match.captured(2).toInt();
    if (unreached.compare(host, Qt::CaseInsensitive) == 0 && unreachedPort == port) {
        return std::nullopt;
    }
    return QStringLiteral("%1:%2").arg(unreached).arg(unreachedPort);
}

QString ProxyRefusal(long status) {
    if (status == 407) {
        return QStringLiteral("the proxy asks for a user name and password that it accepts (status 407).");
    }
    return QStringLiteral("the proxy answered with status %1.").arg(status);
}
