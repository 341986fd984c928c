#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace testing_support {

// Takes the addresses of one scheme handed to the desktop instead of a
// browser, mail program, file manager or installer, while it lives.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    explicit UrlCatcher(const QString& scheme);
    ~UrlCatcher() override;

    QList<QUrl> urls;

  public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }

  private:
    QString scheme_;
};

}  // namespace testing_support
