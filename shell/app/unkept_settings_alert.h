#pragma once

#include "platform/settings/unkept_settings_notice.h"

// Tells the user in an alert, on a later turn of the event loop, that the
// settings can't be kept; the launch hands it to the platform's notice
// (SetUnkeptSettingsNotice) once the first window is up. Safe from any thread.
void ShowUnkeptSettingsAlert(const UnkeptSettings& unkept);
