#pragma once

#include <chrono>

// The end of a quit that can't ask, off the main thread: whatever holds the
// main thread then (long work in an event's handler, the application's
// teardown), a thread of its own ends the process by the signal once the
// patience has passed. Started only once all that such a quit keeps is kept.
namespace quit_watchdog {

// How long the watchdog's log line may take before the process ends
// without it: a log file whose lock another copy of the program holds must
// not hold the end too.
inline constexpr std::chrono::milliseconds kLogPatience{200};

// Ends the process by the signal (KLQuitSignals::endBySignal) once
// `patience` has passed, saying so in the log. It can't be called off; a
// second call changes nothing. Where no thread can be made, the process
// ends at once.
void start(int signalNumber, std::chrono::milliseconds patience);

}  // namespace quit_watchdog
