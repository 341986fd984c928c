/*
 * Rings the toolkit's beep and counts the calls in one plain counter.
 */
#include "platform/base/system_beep.h"

#include <QApplication>

namespace {

uint64_t g_beepCount = 0;

}  // namespace

void SystemBeep() {
    ++g_beepCount;
    QApplication::beep();
}

uint64_t SystemBeepCount() {
    return g_beepCount;
}
