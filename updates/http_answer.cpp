/*
 * Parses an HTTP/1.1 answer piece by piece, so its bytes may be cut anywhere between calls. add()
 * gathers the head until a blank line ends it, then startBody() picks how the body ends: by a
 * length, by chunks or by the connection's close. Body bytes wait in body_ until takeBody()
 * empties it, while bodyLength_ keeps the running total for the cap. end() must follow the close,
 * since a body with no framing completes only there. The first fault sets the state to Failed,
 * after which further bytes are counted but not read.
 */
#include "updates/http_answer.h"

#include "updates/download_checks.h"

#include <algorithm>
#include <utility>

namespace {

constexpr QByteArrayView kHttpPrefix = "HTTP/";
// A chunk's size line: a few hex digits and perhaps an extension.
constexpr int64_t kMaxChunkSizeLine = 1024;
// Fifteen hex digits stay below 2^60, so a size fits int64_t and leaves room to add the body
// length. Leading zeros count as digits.
constexpr qsizetype kMaxChunkSizeDigits = 15;

bool IsInterim(int status) {
    return status >= 100 && status < 200;
}

bool HasNoBody(int status) {
    return status == 204 || status == 304;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A line may end in "\r\n" or in "\n" alone; callers cut at '\n' and this drops the rest.
QByteArrayView WithoutCr(QByteArrayView line) {
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// "HTTP/1.x SSS", then nothing or a blank and the reason.
std::optional<int> StatusOf(QByteArrayView line) {
    // The size test comes first so that the indexing stays in range. In "HTTP/1.1 200 OK" the
    // minor version is at 7, a blank at 8, the status at 9 to 11 and a blank at 12.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !IsDigit(line[7]) || line[8] != ' ' ||
        (line.size() > 12 && line[12] != ' ')) {
        return std::nullopt;
    }
    int status = 0;
    for (const char c : line.sliced(9, 3)) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        status = status * 10 + (c - '0');
    }
    return status;
}

// Reads the hex digits before any ';', so "1a;name=x" gives 26. An empty size is refused rather
// than read as 0, which would end the body.
std::optional<int64_t> ChunkSize(QByteArrayView line) {
    const qsizetype extension = line.indexOf(';');
    const QByteArray digits = (extension < 0 ? line : line.first(extension)).toByteArray().trimmed();
    if (digits.isEmpty() || digits.size() > kMaxChunkSizeDigits) {
        return std::nullopt;
    }
    bool ok = false;
    const int64_t size = digits.toLongLong(&ok, 16);
    // toLongLong() accepts a leading sign, which a chunk size may not have.
    if (!ok || digits.startsWith('+') || digits.startsWith('-')) {
        return std::nullopt;
    }
    return size;
}

}  // namespace

void HttpAnswer::add(QByteArrayView data) {
    bytesAdded_ += data.size();
    if (state_ == State::Head) {
        addToHead(data);
    } else if (state_ == State::Body) {
        addToBody(data);
    }
    // Bytes after a complete answer belong to no answer.
}

// Only a body framed by the close may end here; one with a length or chunks would already be
// Complete had it all arrived. An answer that is Complete or Failed stays as it is.
void HttpAnswer::end() {
    if (state_ == State::Head || (state_ == State::Body && framing_ != Framing::UntilClose)) {
        fail(Fault::EndedEarly);
    } else if (state_ == State::Body) {
        state_ = State::Complete;
    }
}

std::optional<QByteArray> HttpAnswer::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers_) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// Leaves bodyLength_ alone, so taking the body often does not raise the cap.
QByteArray HttpAnswer::takeBody() {
    return std::exchange(body_, QByteArray());
}

void HttpAnswer::addToHead(QByteArrayView data) {
    head_ += data;
    while (state_ == State::Head) {
        // Compares as many bytes as have arrived, so a lone "HT" passes for now and a wrong first
        // byte fails at once, without waiting for a blank line.
        const qsizetype prefix = std::min(head_.size(), kHttpPrefix.size());
        if (QByteArrayView(head_).first(prefix) != kHttpPrefix.first(prefix)) {
            fail(Fault::NotHttp);
            return;
        }
        const std::optional<qsizetype> end = headEnd();
        if (!end || headBytes_ + *end > kMaxHeaderBytes) {
            // Without an end in sight the whole buffer counts as head. With one past the limit,
            // the buffer is at least that long, so this test holds too.
            if (headBytes_ + head_.size() > kMaxHeaderBytes) {
                fail(Fault::HeaderTooLarge);
            }
            return;
        }
        headBytes_ += *end;
        if (!parseHead(*end)) {
            fail(Fault::NotHttp);
            return;
        }
        head_.remove(0, *end);
        searched_ = 0;
        // After an interim answer the state is still Head, so the loop goes on to the next head,
        // which may already be in head_.
        if (!IsInterim(status_)) {
            // The bytes after the head are the body's first. They move into their own array
            // because fail() clears head_ while they may still be in use.
            const QByteArray rest = std::exchange(head_, QByteArray());
            startBody();
            if (state_ == State::Body) {
                addToBody(rest);
            }
        }
    }
}

// Stepping back two bytes finds a blank line split between calls: if head_ ended in "\n\r" and
// "\n" arrives now, the search must start at the first '\n' again.
std::optional<qsizetype> HttpAnswer::headEnd() {
    // Only the new bytes are searched, so a header that trickles costs no more than one sent at once.
    for (qsizetype at = head_.indexOf('\n', std::max<qsizetype>(0, searched_ - 2)); at >= 0;
         at = head_.indexOf('\n', at + 1)) {
        if (at + 1 < head_.size() && head_[at + 1] == '\n') {
            return at + 2;
        }
        if (at + 2 < head_.size() && head_[at + 1] == '\r' && head_[at + 2] == '\n') {
            return at + 3;
        }
    }
    searched_ = head_.size();
    return std::nullopt;
}

bool HttpAnswer::parseHead(qsizetype length) {
    // Drops an interim answer's headers, so that they don't mix with the final ones.
    headers_.clear();
    const QByteArrayView head = QByteArrayView(head_).first(length);
    qsizetype start = head.indexOf('\n');
    const std::optional<int> status = StatusOf(WithoutCr(head.first(start)));
    if (!status) {
        return false;
    }
    status_ = *status;
    for (++start; start < length;) {
        const qsizetype newline = head.indexOf('\n', start);
        const QByteArrayView line = WithoutCr(head.sliced(start, newline - start));
        start = newline + 1;
        if (!line.isEmpty() && !addHeaderLine(line)) {
            return false;
        }
    }
    return true;
}

bool HttpAnswer::addHeaderLine(QByteArrayView line) {
    if (line.startsWith(' ') || line.startsWith('\t')) {
        // A folded line continues the value above it.
        if (headers_.isEmpty()) {
            return false;
        }
        // "a" followed by the line "  b" becomes "a b".
        headers_.last().second += ' ' + line.toByteArray().trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    // Refuses a line without a colon, an empty name, and a blank inside or after the name, as in
    // "Content-Length : 5".
    if (colon <= 0 || line.first(colon).contains(' ') || line.first(colon).contains('\t')) {
        return false;
    }
    headers_.append(
        {line.first(colon).toByteArray().toLower(), line.sliced(colon + 1).toByteArray().trimmed()});
    return true;
}

void HttpAnswer::startBody() {
    headComplete_ = true;
    state_ = State::Body;
    // These statuses end at the blank line, whatever length or coding their headers name.
    if (HasNoBody(status_)) {
        state_ = State::Complete;
        return;
    }
    if (const std::optional<QByteArray> coding = header("transfer-encoding")) {
        // Only the identity of the bytes was asked for, so chunks are the one coding.
        if (coding->toLower() != "chunked") {
            fail(Fault::NotHttp);
        }
        framing_ = Framing::Chunked;
        return;
    }
    // Counted here because header() shows just the first of repeated headers. With none, framing_
    // keeps its default, UntilClose.
    const auto lengths = std::count_if(headers_.begin(), headers_.end(),
                                       [](const auto& pair) { return pair.first == "content-length"; });
    if (lengths == 0) {
        return;
    }
    declaredLength_ = lengths == 1 ? DeclaredLength(*header("content-length")) : std::nullopt;
    if (!declaredLength_) {
        fail(Fault::InvalidLength);
    } else if (*declaredLength_ > bodyCap_) {
        fail(Fault::TooLarge);
    } else {
        framing_ = Framing::Length;
        if (*declaredLength_ == 0) {
            state_ = State::Complete;
        }
    }
}

void HttpAnswer::addToBody(QByteArrayView data) {
    switch (framing_) {
        case Framing::Chunked:
            addChunked(data);
            return;
        case Framing::Length:
            // Bytes past the declared length are dropped: with 10 declared and 8 read, a piece of
            // 5 gives 2.
            acceptBody(data.first(std::min<int64_t>(data.size(), *declaredLength_ - bodyLength_)));
            if (state_ == State::Body && bodyLength_ == *declaredLength_) {
                state_ = State::Complete;
            }
            return;
        case Framing::UntilClose:
            acceptBody(data);
            return;
    }
}

// Each turn uses up some of data or changes the state. "5\r\nhello\r\n0\r\n\r\n" goes Size (5),
// Data (hello), DataEnd (empty line), Size (0), Trailer (empty line), Complete.
void HttpAnswer::addChunked(QByteArrayView data) {
    while (state_ == State::Body && !data.isEmpty()) {
        switch (chunkPart_) {
            case ChunkPart::Size:
                if (takeLine(&data, kMaxChunkSizeLine, Fault::NotHttp)) {
                    takeChunkSizeLine();
                }
                break;
            case ChunkPart::Data: {
                const QByteArrayView piece = data.first(std::min<int64_t>(data.size(), chunkLeft_));
                data = data.sliced(piece.size());
                chunkLeft_ -= piece.size();
                acceptBody(piece);
                if (chunkLeft_ == 0) {
                    chunkPart_ = ChunkPart::DataEnd;
                }
                break;
            }
            case ChunkPart::DataEnd:
                if (takeLine(&data, 1, Fault::NotHttp)) {
                    if (!line_.isEmpty()) {
                        fail(Fault::NotHttp);
                    }
                    chunkPart_ = ChunkPart::Size;
                }
                break;
            case ChunkPart::Trailer:
                if (takeLine(&data, kMaxHeaderBytes - headBytes_, Fault::HeaderTooLarge)) {
                    takeTrailerLine();
                }
                break;
        }
    }
}

bool HttpAnswer::takeLine(QByteArrayView* data, int64_t limit, Fault tooLong) {
    // The finished line stays in line_ for the caller to read and is cleared when the next one
    // starts.
    if (lineDone_) {
        line_.clear();
        lineDone_ = false;
    }
    const qsizetype newline = data->indexOf('\n');
    const QByteArrayView part = newline < 0 ? *data : data->first(newline);
    *data = newline < 0 ? QByteArrayView() : data->sliced(newline + 1);
    line_ += part;
    // The extra byte leaves room for the '\r', which is not yet cut off.
    if (line_.size() > limit + 1) {
        fail(tooLong);
        return false;
    }
    if (newline < 0) {
        return false;
    }
    if (line_.endsWith('\r')) {
        line_.chop(1);
    }
    lineDone_ = true;
    return true;
}

void HttpAnswer::takeChunkSizeLine() {
    const std::optional<int64_t> size = ChunkSize(line_);
    if (!size) {
        fail(Fault::NotHttp);
    } else if (*size == 0) {
        chunkPart_ = ChunkPart::Trailer;
    } else if (bodyLength_ + *size > bodyCap_) {
        fail(Fault::TooLarge);
    } else {
        chunkLeft_ = *size;
        chunkPart_ = ChunkPart::Data;
    }
}

void HttpAnswer::takeTrailerLine() {
    if (line_.isEmpty()) {
        state_ = State::Complete;
        return;
    }
    // Two bytes stand for the line's end, so trailers use up what the head left of
    // kMaxHeaderBytes.
    headBytes_ += line_.size() + 2;
}

void HttpAnswer::acceptBody(QByteArrayView data) {
    // A piece that would pass the cap is refused whole; what was accepted before can still be
    // taken.
    if (bodyLength_ + data.size() > bodyCap_) {
        fail(Fault::TooLarge);
        return;
    }
    bodyLength_ += data.size();
    body_ += data;
}

void HttpAnswer::fail(Fault fault) {
    // Keeps the first fault, which is the cause of what follows.
    if (state_ == State::Failed) {
        return;
    }
    state_ = State::Failed;
    fault_ = fault;
    head_.clear();
    line_.clear();
}
