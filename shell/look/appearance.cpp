#include "shell/look/appearance.h"

#include "foundation/environment/kernel.h"

// The kernel's flag follows the system appearance; tests and previews may
// set it directly.
bool ShellDarkMode() {
    return g_darkMode != 0;
}

void SetShellDarkMode(bool dark) {
    g_darkMode = dark ? 1 : 0;
}
