#pragma once

#include <QString>

// The maker's support e-mail address and web site are settings of the
// application, never built into the code; these are their keys and the
// values used while a setting is missing or unusable.
inline constexpr const char kSupportEmailKey[] = "kl.supportEmail";
inline constexpr const char kWebSiteKey[] = "kl.webSite";
inline constexpr const char kDefaultSupportEmail[] = "support@harrowmint.com";
inline constexpr const char kDefaultWebSite[] = "https://www.harrowmint.com";

// The support address; the default unless the setting holds an address.
QString SupportEmailAddress();
// The web site: an HTTPS address without a trailing slash; the default
// unless the setting holds one.
QString WebSiteAddress();
// The web site's host name ("www.harrowmint.com").
QString WebSiteHostName();
