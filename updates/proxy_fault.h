#pragma once

#include <QString>

#include <optional>

// What went wrong with the proxy of a fetch, in plain words, from what
// libcurl reports and the environment it took the proxy from.

// The variable libcurl takes the proxy of an HTTPS address from, as it reads
// them ("https_proxy", then "HTTPS_PROXY", "all_proxy", "ALL_PROXY"; an empty
// one counts as unset), and its value.
struct ProxySetting {
    QString variable;
    QString value;
};
std::optional<ProxySetting> ProxySettingForHttps();

// The setting as a message names it: its variable and value, the value
// without any password.
QString ProxySettingText();

// What follows "The proxy setting " when libcurl can't use the value: a
// value it can't read, or a kind of proxy it does not speak.
QString UnusableProxyText(bool unsupportedKind);

// Why the server can't be reached when the proxy's name can't be found.
QString UnfoundProxyText();

// The host and port libcurl could not connect to, when they are not the
// address's own: a proxy's, which libcurl names in its error text.
std::optional<QString> UnreachedProxy(const char* errorText, const QString& host, int port);

// Why the proxy refused the tunnel to the server.
QString ProxyRefusal(long status);
