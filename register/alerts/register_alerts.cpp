/*
 * Sends the register's alerts to the installed handler or, without one, to the shared KLAlert, and
 * counts them. The other ways of giving an alert end in the GiveRegisterAlert that takes three
 * texts, so the handler and the count cover them too.
 */
#include "register/alerts/register_alerts.h"

#include "shell/services/alert.h"

#include <utility>

namespace {

RegisterAlertHandler& CurrentHandler() {
    static RegisterAlertHandler handler;
    return handler;
}

uint64_t g_alertsGiven = 0;

}  // namespace

RegisterAlertHandler SetRegisterAlertHandler(RegisterAlertHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}

int64_t GiveRegisterAlert(const QString& message, const QString& moreInfo, const QStringList& buttons) {
    // Counted before the alert is given, so a handler already finds its own alert in the count.
    ++g_alertsGiven;
    if (const RegisterAlertHandler& handler = CurrentHandler()) {
        return handler(message, moreInfo, buttons);
    }
    return KLAlert::sharedInstance().giveAlertMessage(message, moreInfo, buttons);
}

uint64_t RegisterAlertsGiven() {
    return g_alertsGiven;
}

int64_t GiveRegisterAlert(const RegisterAlertText& alert) {
    return GiveRegisterAlert(alert.message, alert.moreInfo, alert.buttons);
}

void GiveInvalidAmountAlert(const QString& text, const QString& reason) {
    GiveRegisterAlert(InvalidAmountAlert(text, reason));
}
