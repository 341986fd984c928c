#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <cstdint>
#include <optional>

// One HTTP/1.1 answer read as its bytes arrive. Whatever the server sends,
// it keeps at most kMaxHeaderBytes of header (interim answers and chunk
// trailers count too) plus the body bytes not yet taken, and never more than
// the body cap of body in all.
class HttpAnswer {
  public:
    enum class State { Head, Body, Complete, Failed };
    enum class Fault {
        None,
        NotHttp,         // not an HTTP answer, or one whose framing is broken
        HeaderTooLarge,  // more than kMaxHeaderBytes of header
        InvalidLength,   // a "Content-Length" that is no length, or two of them
        TooLarge,        // a body, sent or declared, over the cap
        EndedEarly,      // the connection closed inside the answer
    };
    static constexpr int64_t kMaxHeaderBytes = 64 * 1024;

    explicit HttpAnswer(int64_t bodyCap) : bodyCap_(bodyCap) {}

    void add(QByteArrayView data);
    // The connection closed.
    void end();

    State state() const { return state_; }
    Fault fault() const { return fault_; }
    // The final head arrived (a body fault may follow it).
    bool headComplete() const { return headComplete_; }
    // --- The head, once complete
    int status() const { return status_; }
    // The value of the header of that name (lower case); the first when repeated.
    std::optional<QByteArray> header(QByteArrayView name) const;
    std::optional<int64_t> declaredLength() const { return declaredLength_; }
    // The body bytes that arrived since the last call.
    QByteArray takeBody();
    int64_t bytesAdded() const { return bytesAdded_; }

  private:
    enum class Framing { Length, Chunked, UntilClose };
    enum class ChunkPart { Size, Data, DataEnd, Trailer };

    void addToHead(QByteArrayView data);
    // The head's length with its blank line, or nothing while it is incomplete.
    std::optional<qsizetype> headEnd();
    // The status and header lines of head_'s first bytes; NO when they are not HTTP.
    bool parseHead(qsizetype length);
    bool addHeaderLine(QByteArrayView line);
    void startBody();
    void addToBody(QByteArrayView data);
    void addChunked(QByteArrayView data);
    // Takes bytes into line_ up to its end (failing past the limit); YES with a whole line.
    bool takeLine(QByteArrayView* data, int64_t limit, Fault tooLong);
    void takeChunkSizeLine();
    void takeTrailerLine();
    void acceptBody(QByteArrayView data);
    void fail(Fault fault);

    const int64_t bodyCap_;
    State state_ = State::Head;
    Fault fault_ = Fault::None;
    int64_t bytesAdded_ = 0;
    // Head bytes of this answer and of the interim answers before it.
    int64_t headBytes_ = 0;
    QByteArray head_;
    qsizetype searched_ = 0;  // of head_, for its end
    bool headComplete_ = false;
    int status_ = 0;
    QList<QPair<QByteArray, QByteArray>> headers_;
    std::optional<int64_t> declaredLength_;
    Framing framing_ = Framing::UntilClose;
    ChunkPart chunkPart_ = ChunkPart::Size;
    int64_t chunkLeft_ = 0;
    QByteArray line_;
    bool lineDone_ = false;
    int64_t bodyLength_ = 0;
    QByteArray body_;
};
