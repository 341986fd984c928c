#include "register/alerts/register_alerts.h"

#include "shell/services/alert.h"

#include <utility>

namespace {

RegisterAlertHandler& CurrentHandler() {
    static RegisterAlertHandler handler;
    return handler;
}

}  // namespace

void SetRegisterAlertHandler(RegisterAlertHandler handler) {
    CurrentHandler() = std::move(handler);
}

int64_t GiveRegisterAlert(const QString& message, const QString& moreInfo, const QStringList& buttons) {
    if (const RegisterAlertHandler& handler = CurrentHandler()) {
        return handler(message, moreInfo, buttons);
    }
    return KLAlert::sharedInstance().giveAlertMessage(message, moreInfo, buttons);
}

int64_t GiveRegisterAlert(const RegisterAlertText& alert) {
    return GiveRegisterAlert(alert.message, alert.moreInfo, alert.buttons);
}

void GiveInvalidAmountAlert(const QString& text, const QString& reason) {
    GiveRegisterAlert(InvalidAmountAlert(text, reason));
}
