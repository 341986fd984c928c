// The downloads page as the update check reads it, against an old and a
// new running version: a newer file it names must be one of this
// application's, of the best version, and newer than the one running.
#include "tests/fuzz/fuzz_support.h"
#include "updates/version_check.h"

namespace {

const QString kProduct = QStringLiteral("pennyroll");

void Check(const QByteArray& page, const AppVersion& running) {
    const VersionCheckResult result = CheckForNewVersion(page, kProduct, running);
    if (!result.success) {
        if (result.newerFileName || result.failureReason.isEmpty()) {
            fuzz_support::Fail("a failed check offers a file or gives no reason");
        }
        return;
    }
    if (!result.newerFileName) {
        return;
    }
    const std::optional<AppVersion> offered = CandidateVersion(*result.newerFileName, kProduct);
    if (!offered || !(*offered == result.bestVersion) || !(running < *offered)) {
        fuzz_support::Fail("the newer file is not the best version, or not newer");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::StartApplication();
    const QByteArray page = fuzz_support::Bytes(data, size);
    for (const char* running : {"1.0.0", "9.9.999"}) {
        const std::optional<AppVersion> version = ParseRunningVersion(QString::fromLatin1(running));
        if (!version) {
            fuzz_support::Fail("a running version that can't be read");
        }
        Check(page, *version);
    }
    (void)CandidateVersion(QString::fromUtf8(page), kProduct);
    return 0;
}
