#pragma once

#include <QString>

// The maker's support e-mail address and web site are settings of the
// application, never built into the code: the application's settings file
// (resources/settings/application.ini) holds them, and the same keys in the
// user's settings take precedence.
inline constexpr const char kSupportEmailKey[] = "kl.supportEmail";
inline constexpr const char kWebSiteKey[] = "kl.webSite";

// The value of the application's settings file under the key.
QString ApplicationSetting(const char* key);

// The support address: the user's setting when it holds an address, else
// the application's.
QString SupportEmailAddress();
// The web site, an HTTPS address without a trailing slash: the user's
// setting when it holds one, else the application's (a refused setting is
// logged, once).
QString WebSiteAddress();
// The web site's host name ("www.harrowmint.com").
QString WebSiteHostName();
