// Bytes read as a server's answer, whole and cut into pieces: however they
// are cut, the answer reads the same, and it never hands on more body than
// its cap or its declared length.
#include "tests/fuzz/fuzz_support.h"
#include "updates/http_answer.h"

#include <algorithm>
#include <cstdio>

namespace {

struct Read {
    HttpAnswer::State state;
    HttpAnswer::Fault fault;
    int status;
    QByteArray body;
    bool operator==(const Read&) const = default;
};

Read ReadAnswer(QByteArrayView bytes, int64_t cap, qsizetype pieceSize, bool closes) {
    HttpAnswer answer(cap);
    QByteArray body;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        answer.add(bytes.sliced(at, std::min(pieceSize, bytes.size() - at)));
        body += answer.takeBody();
        if (body.size() > cap) {
            fuzz_support::Fail("the answer handed on more body than its cap");
        }
    }
    if (closes) {
        answer.end();
    }
    body += answer.takeBody();
    if (answer.state() == HttpAnswer::State::Complete && answer.declaredLength() &&
        body.size() > *answer.declaredLength()) {
        fuzz_support::Fail("the answer handed on more body than it declared");
    }
    return {answer.state(), answer.fault(), answer.headComplete() ? answer.status() : 0, body};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte picks the body cap and whether the connection closes, the second the piece size.
    const int64_t cap = int64_t(data[0] & 0x7f) * 64;
    const qsizetype pieceSize = 1 + (data[1] & 0x1f);
    const bool closes = data[0] & 0x80;
    const QByteArray bytes = fuzz_support::Bytes(data + 2, size - 2);
    const Read whole = ReadAnswer(bytes, cap, bytes.size() + 1, closes);
    const Read inPieces = ReadAnswer(bytes, cap, pieceSize, closes);
    // A failed answer's body is thrown away, so only what it ends in must agree.
    const bool same = whole.state == HttpAnswer::State::Failed
                          ? whole.state == inPieces.state && whole.fault == inPieces.fault
                          : whole == inPieces;
    if (!same) {
        std::fprintf(stderr,
                     "whole: state %d fault %d status %d body %lld; in pieces of %lld: state %d fault %d "
                     "status %d body %lld\n",
                     int(whole.state), int(whole.fault), whole.status, (long long)whole.body.size(),
                     (long long)pieceSize, int(inPieces.state), int(inPieces.fault), inPieces.status,
                     (long long)inPieces.body.size());
        fuzz_support::Fail("the answer reads differently when its bytes are cut");
    }
    return 0;
}
