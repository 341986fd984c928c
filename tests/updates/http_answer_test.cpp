/*
 * Feeds HttpAnswer whole and broken HTTP answers and checks the state, fault, status and body it
 * reports. The table of AnswerCase values drives one parameterised test, which sends each case
 * through ReadInPieces at several piece sizes, so a parser that depends on where the input was cut
 * fails. A separate test covers a header that never ends, which a fixed list of bytes cannot
 * express.
 */
#include "updates/http_answer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One input with its expected result. Bytes may run past the end of the answer, as in "hello and
// more" with a length of 5, where only "hello" may come out as body.
struct AnswerCase {
    const char* name;
    QByteArray bytes;
    // Needed for bodies without a length, which only the close completes, and for answers that
    // break off.
    bool closed;  // the connection closes after the bytes
    HttpAnswer::State state;
    HttpAnswer::Fault fault;
    // Zero means the status is not compared, for faults that strike before a final status is
    // settled.
    int status;
    QByteArray body;
};

// GoogleTest finds this by argument lookup and prints the name in failures instead of a dump of
// the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// The body limit given to each parser. The cases over it use 1001 bytes, one too many; the chunk
// size 3e9 is hexadecimal for the same 1001.
constexpr int64_t kCap = 1000;

struct Read {
    HttpAnswer::State state;
    HttpAnswer::Fault fault;
    int status;
    QByteArray body;
};

// Plays the network: adds the bytes piece by piece and takes the body out after each one. It does
// not stop when the answer completes or fails, so later pieces also check that a finished answer
// keeps its result. The piece size must be positive or the loop would not advance.
Read ReadInPieces(const AnswerCase& c, qsizetype pieceSize) {
    HttpAnswer answer(kCap);
    QByteArray body;
    for (qsizetype at = 0; at < c.bytes.size(); at += pieceSize) {
        // The last piece is usually shorter: 10 bytes in pieces of 7 are cut into 7 and 3, and
        // sliced() must not reach past the end.
        answer.add(QByteArrayView(c.bytes).sliced(at, std::min(pieceSize, c.bytes.size() - at)));
        body += answer.takeBody();
    }
    // The end is reported only after the last byte, since it decides between a complete body and
    // one that ended early.
    if (c.closed) {
        answer.end();
    }
    body += answer.takeBody();
    return {answer.state(), answer.fault(), answer.status(), body};
}

class HttpAnswerTest : public testing::TestWithParam<AnswerCase> {};

// However the bytes are cut into pieces, the answer reads the same.
TEST_P(HttpAnswerTest, ReadsTheSameInAnyPieces) {
    const AnswerCase& c = GetParam();
    for (const qsizetype pieceSize :
         {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), c.bytes.size()}) {
        // The last size in the list is the whole input at once. The lower bound of 1 keeps an
        // empty input from giving a step of zero.
        const Read read = ReadInPieces(c, std::max<qsizetype>(pieceSize, 1));
        EXPECT_EQ(read.state, c.state) << "pieces of " << pieceSize;
        EXPECT_EQ(read.fault, c.fault) << "pieces of " << pieceSize;
        if (c.status != 0) {
            EXPECT_EQ(read.status, c.status) << "pieces of " << pieceSize;
        }
        // What a failed answer handed on before its fault is thrown away.
        if (c.state == HttpAnswer::State::Complete) {
            EXPECT_EQ(read.body.toStdString(), c.body.toStdString()) << "pieces of " << pieceSize;
        }
    }
}

using State = HttpAnswer::State;
using Fault = HttpAnswer::Fault;

// Half the bound for the value alone, plus name and line end, so one such header fits and two
// together pass the bound.
const QByteArray kBigHeader = "X-Big: " + QByteArray(HttpAnswer::kMaxHeaderBytes / 2, 'b') + "\r\n";

// Each name becomes part of a test name, so it must be unique and made of letters and digits.
// Chunk sizes are hexadecimal: in "Chunks", 5 covers "hello" and a covers the ten bytes of ",
// chunks!!", while the extension after the semicolon and the trailer leave no trace in the body.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpAnswerTest,
    testing::Values(
        AnswerCase{"Length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more", false,
                   State::Complete, Fault::None, 200, "hello"},
        AnswerCase{"BareLineEnds", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", false, State::Complete,
                   Fault::None, 200, "ok"},
        AnswerCase{"UntilClose", "HTTP/1.1 200 OK\r\n\r\nall of it", true, State::Complete, Fault::None, 200,
                   "all of it"},
        AnswerCase{
            "Chunks",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5;x=y\r\nhello\r\na\r\n, chunks!!\r\n"
            "0\r\nX-Trailer: t\r\n\r\n",
            false, State::Complete, Fault::None, 200, "hello, chunks!!"},
        AnswerCase{"InterimAnswers",
                   "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: <x>\r\n\r\n"
                   "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                   false, State::Complete, Fault::None, 200, "ok"},
        AnswerCase{"FoldedHeader", "HTTP/1.1 200 OK\r\nX-A: a\r\n  b\r\nContent-Length: 2\r\n\r\nok", false,
                   State::Complete, Fault::None, 200, "ok"},
        AnswerCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", false, State::Complete, Fault::None, 204,
                   ""},
        AnswerCase{"NotHttp", "NOT HTTP AT ALL\r\n\r\n", false, State::Failed, Fault::NotHttp, 0, ""},
        AnswerCase{"BadStatus", "HTTP/1.1 20 OK\r\n\r\n", false, State::Failed, Fault::NotHttp, 0, ""},
        AnswerCase{"LineWithoutColon", "HTTP/1.1 200 OK\r\nno colon\r\n\r\n", false, State::Failed,
                   Fault::NotHttp, 0, ""},
        AnswerCase{"OtherCoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nxx", false,
                   State::Failed, Fault::NotHttp, 200, ""},
        AnswerCase{"BadChunkSize", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\n", false,
                   State::Failed, Fault::NotHttp, 200, ""},
        AnswerCase{"ChunkWithoutEnd", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokX\r\n",
                   false, State::Failed, Fault::NotHttp, 200, ""},
        AnswerCase{"ChunkOverTheCap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e9\r\n", false,
                   State::Failed, Fault::TooLarge, 200, ""},
        AnswerCase{"LengthOverTheCap", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n", false,
                   State::Failed, Fault::TooLarge, 200, ""},
        AnswerCase{"BodyOverTheCap", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(1001, 'x'), false, State::Failed,
                   Fault::TooLarge, 200, ""},
        AnswerCase{"TwoLengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok", false,
                   State::Failed, Fault::InvalidLength, 200, ""},
        AnswerCase{"NegativeLength", "HTTP/1.1 200 OK\r\nContent-Length: -2\r\n\r\nok", false, State::Failed,
                   Fault::InvalidLength, 200, ""},
        AnswerCase{"ClosedInTheHead", "HTTP/1.1 200 OK\r\nContent-Le", true, State::Failed, Fault::EndedEarly,
                   0, ""},
        AnswerCase{"ClosedInTheBody", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", true, State::Failed,
                   Fault::EndedEarly, 200, ""},
        AnswerCase{"ClosedInTheChunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n",
                   true, State::Failed, Fault::EndedEarly, 200, ""},
        AnswerCase{"HeaderJustUnderTheBound",
                   "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Big: " +
                       QByteArray(HttpAnswer::kMaxHeaderBytes - 100, 'b') + "\r\n\r\nok",
                   false, State::Complete, Fault::None, 200, "ok"},
        // Interim answers and trailers count towards the one bound.
        AnswerCase{
            "HeadersOverTheBoundInInterimAnswers",
            "HTTP/1.1 103 Early Hints\r\n" + kBigHeader + "\r\nHTTP/1.1 200 OK\r\n" + kBigHeader + "\r\n",
            false, State::Failed, Fault::HeaderTooLarge, 0, ""},
        AnswerCase{"HeadersOverTheBoundInTrailers",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + kBigHeader + "\r\n0\r\n" +
                       kBigHeader + "\r\n",
                   false, State::Failed, Fault::HeaderTooLarge, 200, ""}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// A header that never ends is given up as soon as it passes the bound, and no more of it is kept.
TEST(HttpAnswerBoundTest, AnEndlessHeaderFailsAtTheBound) {
    HttpAnswer answer(kCap);
    answer.add("HTTP/1.1 200 OK\r\n");
    int64_t added = 0;
    // The second condition ends the loop even if the parser never gives up, so a broken bound
    // shows as a failed check and not as a hang.
    while (answer.state() == HttpAnswer::State::Head && added < 10 * HttpAnswer::kMaxHeaderBytes) {
        answer.add("X-More: yes\r\n");
        // The length of the line just added, with its two line end bytes.
        added += 13;
    }
    EXPECT_EQ(answer.fault(), HttpAnswer::Fault::HeaderTooLarge);
    // The status line is not in this sum. Its 17 bytes outweigh one 13-byte line, so when they
    // count towards the bound, the line that crosses it still leaves the sum below.
    EXPECT_LE(added, HttpAnswer::kMaxHeaderBytes);
}

}  // namespace
