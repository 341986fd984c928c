#include "platform/settings_value_check.h"

#include <QDataStream>

#include <cstdint>

namespace settings_check {
namespace {

// Type numbers of a version 4.0 variant stream.
enum StreamType : uint32_t {
    kInvalid = 0,
    kBool = 1,
    kInt = 2,
    kUInt = 3,
    kLongLong = 4,
    kULongLong = 5,
    kDouble = 6,
    kChar = 7,
    kMap = 8,
    kList = 9,
    kString = 10,
    kStringList = 11,
    kByteArray = 12,
    kDate = 14,
    kTime = 15,
    kDateTime = 16,
    kHash = 28,
    kColor = 67,
    kLong = 129,
    kShort = 130,
    kSignedChar = 131,
    kULong = 132,
    kUShort = 133,
    kUChar = 134,
    kFloat = 135,
    kSChar = 137,
};

constexpr uint32_t kNullLength = 0xFFFFFFFF;
// Deeper nesting than any stored value; Qt's reader recurses once a level.
constexpr int kMaxDepth = 32;

class StreamWalk {
  public:
    explicit StreamWalk(const QByteArray& stream) : data_(stream) {}

    bool variant(int depth) {
        uint32_t type = 0;
        if (depth > kMaxDepth || !number(&type)) {
            return false;
        }
        return value(type, depth);
    }

  private:
    bool value(uint32_t type, int depth) {
        switch (type) {
            case kInvalid:  // an invalid variant carries an empty string
            case kString:
                return string();
            case kBool:
            case kSignedChar:
            case kUChar:
            case kSChar:
                return skip(1);
            case kChar:
            case kShort:
            case kUShort:
                return skip(2);
            case kInt:
            case kUInt:
            case kFloat:
                return skip(4);
            case kLongLong:
            case kULongLong:
            case kDouble:
            case kLong:
            case kULong:
                return skip(8);
            case kByteArray:
                return bytes();
            case kStringList:
                return list(4, [this] { return string(); });
            case kList:
                return list(4, [this, depth] { return variant(depth + 1); });
            case kMap:
            case kHash:
                return list(8, [this, depth] { return string() && variant(depth + 1); });
            default:
                return false;
        }
    }

    // A count, then that many entries, each taking at least `least` bytes:
    // Qt reserves room for the count before it reads one entry.
    template <typename Entry>
    bool list(qsizetype least, Entry entry) {
        uint32_t count = 0;
        if (!number(&count) || qsizetype(count) > remaining() / least) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (!entry()) {
                return false;
            }
        }
        return true;
    }

    bool string() {
        uint32_t length = 0;
        if (!number(&length)) {
            return false;
        }
        return length == kNullLength || (length % 2 == 0 && skip(length));
    }

    bool bytes() {
        uint32_t length = 0;
        if (!number(&length)) {
            return false;
        }
        return length == kNullLength || skip(length);
    }

  public:
    // A stream of the kind with the bytes it takes: the foreign kinds of a
    // version 4.0 variant stream, or a version 5.6 date and time.
    bool foreignVariant() {
        uint32_t type = 0;
        if (!number(&type)) {
            return false;
        }
        switch (type) {
            case kDate:
            case kTime:
                return skip(4);
            case kDateTime:
                return skip(4 + 4 + 1);
            case kColor:  // colour model, alpha, red, green, blue, padding
                return skip(1 + 5 * 2);
            default:
                return false;
        }
    }

    bool dateTime() {
        // A variant of version 5.6: its type and null flag; then the Julian
        // day, the milliseconds and the kind of time: local time, UTC, an offset
        // after it, or a time zone's name.
        constexpr qsizetype kNullFlag = 1;
        constexpr qsizetype kDateAndTime = 8 + 4;
        uint32_t type = 0;
        if (!number(&type) || type != kDateTime || !skip(kNullFlag + kDateAndTime) || remaining() < 1) {
            return false;
        }
        const auto timeKind = static_cast<int8_t>(data_[at_]);
        at_ += 1;
        switch (timeKind) {
            case Qt::LocalTime:
            case Qt::UTC:
                return true;
            case Qt::OffsetFromUTC:
                return skip(4);
            case Qt::TimeZone:
                return string();
            default:
                return false;
        }
    }

  private:
    bool number(uint32_t* number) {
        if (remaining() < 4) {
            return false;
        }
        const auto* at = reinterpret_cast<const uint8_t*>(data_.constData() + at_);
        *number = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
        at_ += 4;
        return true;
    }

    bool skip(qsizetype count) {
        if (count > remaining()) {
            return false;
        }
        at_ += count;
        return true;
    }

    qsizetype remaining() const { return data_.size() - at_; }

    const QByteArray& data_;
    qsizetype at_ = 0;
};

}  // namespace

bool IsSoundVariantStream(const QByteArray& stream) {
    return StreamWalk(stream).variant(0);
}

bool IsSoundForeignVariantStream(const QByteArray& stream) {
    return StreamWalk(stream).foreignVariant();
}

bool IsSoundDateTimeStream(const QByteArray& stream) {
    return StreamWalk(stream).dateTime();
}

std::optional<QVariant> DecodedVariantStream(const QByteArray& stream) {
    if (!IsSoundVariantStream(stream)) {
        return std::nullopt;
    }
    QDataStream reader(stream);
    reader.setVersion(QDataStream::Qt_4_0);
    QVariant value;
    reader >> value;
    return value;
}

}  // namespace settings_check
