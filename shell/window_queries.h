#pragma once

// The window questions of the toolbar are those of application_windows.h;
// this name stays only for the files that still include it.
#include "shell/application_windows.h"
