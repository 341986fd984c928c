#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: one offscreen application for the process,
// made at the first input, and the input as bytes.
namespace fuzz_support {

void StartApplication();
// Ends it, for a clean exit after a replay.
void StopApplication();

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Stops the run as a finding: libFuzzer keeps the input, the replay names it.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz_support

// The entry every target defines, called once an input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
