#pragma once

#include <QString>

// The maker's support e-mail address and web site are settings of the
// application, never built into the code: the application's settings file
// (resources/settings/application.ini) holds them, the same keys in the
// administrator's system-wide settings take precedence, and the user's over
// both. A value that can't be used gives way to the one below it.
inline constexpr const char kSupportEmailKey[] = "kl.supportEmail";
inline constexpr const char kWebSiteKey[] = "kl.webSite";

// The value of the application's settings file under the key.
QString ApplicationSetting(const char* key);

class KLUserDefaults;

// The support address: the first setting that holds an address.
QString SupportEmailAddress();
QString SupportEmailAddressIn(const KLUserDefaults& defaults);
// The web site, an HTTPS address without a trailing slash: the first
// setting that holds one (the highest refused setting is logged, once).
QString WebSiteAddress();
QString WebSiteAddressIn(const KLUserDefaults& defaults);
// The web site's host name ("www.harrowmint.com").
QString WebSiteHostName();
