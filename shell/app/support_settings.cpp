#include "shell/app/support_settings.h"

#include "platform/user_defaults.h"

#include <QUrl>

QString SupportEmailAddress() {
    const QString value = KLUserDefaults::standard().string(QString::fromLatin1(kSupportEmailKey)).trimmed();
    return value.contains(QLatin1Char('@')) ? value : QString::fromLatin1(kDefaultSupportEmail);
}

QString WebSiteAddress() {
    QString value = KLUserDefaults::standard().string(QString::fromLatin1(kWebSiteKey)).trimmed();
    while (value.endsWith(QLatin1Char('/'))) {
        value.chop(1);
    }
    const QUrl url(value, QUrl::StrictMode);
    // Only a web page may be opened from the menu.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        return QString::fromLatin1(kDefaultWebSite);
    }
    return value;
}

QString WebSiteHostName() {
    return QUrl(WebSiteAddress()).host();
}
