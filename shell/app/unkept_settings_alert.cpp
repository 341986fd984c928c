/*
 * Builds the explanation at once and queues the alert to the application object's thread.
 */
#include "shell/app/unkept_settings_alert.h"

#include "shell/services/alert.h"

#include <QCoreApplication>

void ShowUnkeptSettingsAlert(const UnkeptSettings& unkept) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return;
    }
    // Captured by value below, because unkept may be gone when the queued call runs.
    const QString explanation = UnkeptSettingsExplanation(unkept);
    QMetaObject::invokeMethod(
        application,
        [explanation] { KLAlert::sharedInstance().giveAlertMessage(UnkeptSettingsTitle(), explanation); },
        Qt::QueuedConnection);
}
