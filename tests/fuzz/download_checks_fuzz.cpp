// What a server says of a download: the digest published beside the file,
// read for a plain name, and the length its header declares. A digest read is
// always 32 bytes; a declared length is never negative, and a short run of
// digits reads as its value.
#include "tests/fuzz/fuzz_support.h"
#include "updates/download_checks.h"

#include <algorithm>

namespace {

void CheckDigest(const QByteArray& text) {
    for (const char* name : {"pennyroll_123.deb", ""}) {
        const std::optional<QByteArray> digest = PublishedDigest(text, QString::fromLatin1(name));
        if (digest && digest->size() != 32) {
            fuzz_support::Fail("a digest that is not 32 bytes");
        }
    }
}

void CheckLength(const QByteArray& header) {
    const std::optional<int64_t> length = DeclaredLength(header);
    if (!length) {
        return;
    }
    if (*length < 0) {
        fuzz_support::Fail("a negative declared length");
    }
    const QByteArray digits = header.trimmed();
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (digits.size() <= 18 && (!ok || value != *length)) {
        fuzz_support::Fail("a declared length that is not its digits' value");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::StartApplication();
    const QByteArray bytes = fuzz_support::Bytes(data, size);
    CheckDigest(bytes);
    CheckLength(bytes);
    return 0;
}
