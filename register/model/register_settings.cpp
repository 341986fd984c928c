/*
 * Keeps the settings in a function-local static, built at the first call.
 */
#include "register/model/register_settings.h"

RegisterSettings& registerSettings() {
    static RegisterSettings settings;
    return settings;
}
