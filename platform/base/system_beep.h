#pragma once

#include <cstdint>

// The system beep that answers a request the program cannot carry out. Every
// beep is counted, so that a test can tell whether a failure was answered by
// one.
void SystemBeep();
// The number of beeps since the process started.
uint64_t SystemBeepCount();
