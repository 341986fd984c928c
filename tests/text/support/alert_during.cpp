/*
 * Runs a call that may block in a modal alert, while a timer polls for that alert, records its
 * text and closes it so that the call can return.
 */
#include "tests/text/support/alert_during.h"

#include "shell/services/alert_controller.h"

#include <QApplication>
#include <QTimer>

QString AlertDuring(const std::function<void()>& call) {
    QString shown;
    QTimer poll;
    int attempts = 0;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* alert = qobject_cast<KLAlertController*>(QApplication::activeModalWidget());
        if (alert) {
            shown = alert->message() + u'|' + alert->moreInfo();
            alert->done(0);
        }
        // At 10 ms a tick, polling gives up after 501 tries, about five seconds.
        if (alert || ++attempts > 500) {
            poll.stop();
            // Never leave a modal window behind for the next test.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        }
    });
    poll.start();
    call();
    poll.stop();
    return shown;
}
