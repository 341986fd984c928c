// What a recovery copy says of itself, read from its info file the way a
// launch reads it: anything read writes back to a text that reads the same,
// and a copy without contents always tells what was left out or why the
// changes could not be kept.
#include "shell/documents/recovery_copies.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::StartApplication();
    const std::optional<RecoveryInfo> info = DecodeRecoveryInfo(fuzz_support::Bytes(data, size));
    if (!info) {
        return 0;
    }
    if (DecodeRecoveryInfo(EncodeRecoveryInfo(*info)) != info) {
        fuzz_support::Fail("a recovery copy's info reads differently once written again");
    }
    if (info->contentsName.isEmpty() && info->leftOut.isEmpty() && info->unkept.isEmpty()) {
        fuzz_support::Fail("a recovery copy keeps nothing");
    }
    return 0;
}
