#include "shell/app/support_settings.h"

#include "platform/user_defaults.h"

#include <QSettings>
#include <QUrl>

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

// Only a web page may be opened from the menu.
QString WebPage(const QString& text) {
    QString value = text.trimmed();
    while (value.endsWith(QLatin1Char('/'))) {
        value.chop(1);
    }
    const QUrl url(value, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() ? value
                                                                                            : QString();
}

QString UserSetting(const char* key) {
    return KLUserDefaults::standard().string(QString::fromLatin1(key));
}

}  // namespace

QString ApplicationSetting(const char* key) {
    InitSettingsResources();
    const QSettings settings(QStringLiteral(":/settings/application.ini"), QSettings::IniFormat);
    return settings.value(QString::fromLatin1(key)).toString();
}

QString SupportEmailAddress() {
    const QString own = EmailAddress(UserSetting(kSupportEmailKey));
    return own.isEmpty() ? EmailAddress(ApplicationSetting(kSupportEmailKey)) : own;
}

QString WebSiteAddress() {
    const QString own = WebPage(UserSetting(kWebSiteKey));
    return own.isEmpty() ? WebPage(ApplicationSetting(kWebSiteKey)) : own;
}

QString WebSiteHostName() {
    return QUrl(WebSiteAddress()).host();
}
