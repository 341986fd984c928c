#include "shell/app/support_settings.h"

#include "foundation/logging/log_entry.h"
#include "foundation/strings/address_text.h"
#include "platform/settings/user_defaults.h"

#include <QSettings>
#include <QStringList>
#include <QUrl>

#include <mutex>

// Outside any namespace: the resource initialiser is declared where it is used.
static void InitSettingsResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(settings);
        return true;
    }();
    (void)done;
}

namespace {

QString EmailAddress(const QString& text) {
    const QString value = text.trimmed();
    return value.contains(QLatin1Char('@')) ? value : QString();
}

// Why the text is no web page that the menu may open; empty when it is one.
QString WebPageRefusal(const QUrl& url) {
    if (!url.isValid()) {
        return QStringLiteral("it is not a valid address");
    }
    if (url.scheme() != QLatin1String("https")) {
        return QStringLiteral("only https addresses are used");
    }
    return url.host().isEmpty() ? QStringLiteral("it names no host") : QString();
}

// Only a web page may be opened from the menu: the address without trailing
// slashes, else empty with why through refusal (left empty for an empty text).
QString WebPage(const QString& text, QString* refusal = nullptr) {
    QString value = text.trimmed();
    while (value.endsWith(QLatin1Char('/'))) {
        value.chop(1);
    }
    if (value.isEmpty()) {
        return QString();
    }
    const QString reason = WebPageRefusal(QUrl(value, QUrl::StrictMode));
    if (reason.isEmpty()) {
        return value;
    }
    if (refusal) {
        *refusal = reason;
    }
    return QString();
}

// A refused setting is logged once, not at every use; once the setting is
// used or gone, a later refusal is logged again. The log goes to support:
// without the setting's password.
void NoteRefusedWebSite(const QString& refused, const QString& reason, const QString& used) {
    static std::mutex* mutex = new std::mutex;
    static QString* lastRefused = new QString;
    std::lock_guard lock(*mutex);
    if (refused == *lastRefused) {
        return;
    }
    *lastRefused = refused;
    if (!refused.isEmpty()) {
        LogString(QStringLiteral("Ignoring the web site setting \"%1\" (\"%2\"): %3. Using \"%4\" instead.")
                      .arg(QString::fromLatin1(kWebSiteKey), AddressWithoutPassword(refused), reason, used));
    }
}

// The user's value, the administrator's below it, then the maker's.
QStringList SettingLayers(const KLUserDefaults& defaults, const char* key) {
    const QString name = QString::fromLatin1(key);
    return {defaults.string(name), defaults.systemString(name), ApplicationSetting(key)};
}

}  // namespace

QString ApplicationSetting(const char* key) {
    InitSettingsResources();
    const QSettings settings(QStringLiteral(":/settings/application.ini"), QSettings::IniFormat);
    return settings.value(QString::fromLatin1(key)).toString();
}

QString SupportEmailAddress() {
    return SupportEmailAddressIn(KLUserDefaults::standard());
}

QString SupportEmailAddressIn(const KLUserDefaults& defaults) {
    for (const QString& setting : SettingLayers(defaults, kSupportEmailKey)) {
        if (const QString address = EmailAddress(setting); !address.isEmpty()) {
            return address;
        }
    }
    return QString();
}

QString WebSiteAddress() {
    return WebSiteAddressIn(KLUserDefaults::standard());
}

QString WebSiteAddressIn(const KLUserDefaults& defaults) {
    QString refused;
    QString refusal;
    QString site;
    for (const QString& setting : SettingLayers(defaults, kWebSiteKey)) {
        QString why;
        site = WebPage(setting, &why);
        if (!site.isEmpty()) {
            break;
        }
        if (refusal.isEmpty() && !why.isEmpty()) {
            refused = setting;
            refusal = why;
        }
    }
    NoteRefusedWebSite(refused, refusal, site);
    return site;
}

QString WebSiteHostName() {
    return QUrl(WebSiteAddress()).host();
}
