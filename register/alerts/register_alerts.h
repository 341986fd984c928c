#pragma once

#include "register/model/register_alert_text.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// How the register tells the user about refused input and asks its few
// questions: the modal KLAlert, unless a handler is installed (tests, or work
// without a window). A handler gets the message, the explanation and the
// button titles (empty for a single OK button) and answers the index of the
// button used, 0 for the first.
using RegisterAlertHandler =
    std::function<int64_t(const QString& message, const QString& moreInfo, const QStringList& buttons)>;

// Replaces the handler, answering the one before; an empty one restores the
// modal alert.
RegisterAlertHandler SetRegisterAlertHandler(RegisterAlertHandler handler);

int64_t GiveRegisterAlert(const QString& message, const QString& moreInfo, const QStringList& buttons = {});
// How many alerts and questions were given since launch: a caller compares
// the counts before and after its work to know whether it told the user
// anything.
uint64_t RegisterAlertsGiven();
// The alert the model described.
int64_t GiveRegisterAlert(const RegisterAlertText& alert);

// "Invalid amount value." for an amount the user entered that cannot be
// used, with the text as entered and the reason.
void GiveInvalidAmountAlert(const QString& text, const QString& reason);
