#include "platform/settings/settings_value_check.h"

#include <QDataStream>

#include <QMetaType>

#include <algorithm>
#include <cstdint>

namespace settings_check {
namespace {

// Type numbers of a version 4.0 variant stream: the kinds this program
// stores, then the kinds other programs may store.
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
    kHash = 28,
    kLong = 129,
    kShort = 130,
    kSignedChar = 131,
    kULong = 132,
    kUShort = 133,
    kUChar = 134,
    kFloat = 135,
    kSChar = 137,

    kBitArray = 13,
    kDate = 14,
    kTime = 15,
    kDateTime = 16,
    kUrl = 17,
    kLocale = 18,
    kRect = 19,
    kRectF = 20,
    kSize = 21,
    kSizeF = 22,
    kLine = 23,
    kLineF = 24,
    kPoint = 25,
    kPointF = 26,
    kEasingCurve = 29,
    kFont = 64,
    kPixmap = 65,
    kBrush = 66,
    kColor = 67,
    kPalette = 68,
    kIcon = 69,
    kImage = 70,
    kPolygon = 71,
    kRegion = 72,
    kBitmap = 73,
    kCursor = 74,
    kSizePolicy = 75,
    kKeySequence = 76,
    kPen = 77,
    kTextLength = 78,
    kTextFormat = 79,
    kTransform = 81,
    kMatrix4x4 = 82,
    kVector2D = 83,
    kVector3D = 84,
    kVector4D = 85,
    kQuaternion = 86,
    kUserType = 127,
    kRegularExpression = 141,
    kJsonValue = 142,
    kJsonObject = 143,
    kJsonArray = 144,
    kJsonDocument = 145,
    kByteArrayList = 146,
};

constexpr uint32_t kNullLength = 0xFFFFFFFF;
// Deeper nesting than any value this program stores; Qt's reader recurses
// once a level. A value nested deeper is not followed: another program's, it
// is kept as it stands.
constexpr int kMaxDepth = 32;
// A version 4.0 stream writes a qreal as a double, a float of a vector as 4 bytes.
constexpr qsizetype kReal = 8;
constexpr qsizetype kColorBytes = 1 + 5 * 2;  // model, alpha, red, green, blue, padding
// The font's point size, pixel size, style hint, strategy, weight and bits after its family.
constexpr qsizetype kFontTail = kReal + 4 + 1 + 1 + 2 + 1;
constexpr qsizetype kMaxKeys = 4;
constexpr int kBitmapCursor = 24;
constexpr int kFirstGradientBrush = 15;

// The bytes a kind of a fixed size takes; -1 for the others.
qsizetype FixedSize(uint32_t type) {
    switch (type) {
        case kDate:
        case kTime:
            return 4;
        case kDateTime:
            return 4 + 4 + 1;
        case kRect:
        case kLine:
            return 4 * 4;
        case kRectF:
        case kLineF:
            return 4 * kReal;
        case kSize:
        case kPoint:
            return 2 * 4;
        case kSizeF:
        case kPointF:
            return 2 * kReal;
        case kColor:
            return kColorBytes;
        case kTextLength:
            return 4 + kReal;
        case kTransform:
            return 9 * kReal;
        case kMatrix4x4:
            return 16 * 4;
        case kVector2D:
            return 2 * 4;
        case kVector3D:
            return 3 * 4;
        case kVector4D:
        case kQuaternion:
            return 4 * 4;
        default:
            return -1;
    }
}

// Kinds Qt reads whose bytes this walk does not follow: images, palettes,
// curves and JSON. A stream that holds one is another program's and is kept
// as it stands, never decoded.
bool IsUnfollowedKind(uint32_t type) {
    switch (type) {
        case kEasingCurve:
        case kPixmap:
        case kPalette:
        case kIcon:
        case kImage:
        case kRegion:
        case kBitmap:
        case kSizePolicy:
        case kTextFormat:
        case kJsonValue:
        case kJsonObject:
        case kJsonArray:
        case kJsonDocument:
            return true;
        default:
            return false;
    }
}

// What a walk found so far. The order matters: a value is of the worst kind
// among its parts.
enum class Found { kOurs, kForeign, kUnfollowed, kBroken };

Found Worse(Found a, Found b) {
    return std::max(a, b);
}

Found OursIf(bool sound) {
    return sound ? Found::kOurs : Found::kBroken;
}

Found ForeignIf(bool sound) {
    return sound ? Found::kForeign : Found::kBroken;
}

class StreamWalk {
  public:
    explicit StreamWalk(const QByteArray& stream) : data_(stream) {}

    Found variant(int depth) {
        if (depth > kMaxDepth) {
            return Found::kUnfollowed;
        }
        uint32_t type = 0;
        if (!number(&type)) {
            return Found::kBroken;
        }
        return value(type, depth);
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
    Found value(uint32_t type, int depth) {
        switch (type) {
            case kInvalid:  // an invalid variant carries an empty string
            case kString:
                return OursIf(string());
            case kBool:
            case kSignedChar:
            case kUChar:
            case kSChar:
                return OursIf(skip(1));
            case kChar:
            case kShort:
            case kUShort:
                return OursIf(skip(2));
            case kInt:
            case kUInt:
            case kFloat:
                return OursIf(skip(4));
            case kLongLong:
            case kULongLong:
            case kDouble:
            case kLong:
            case kULong:
                return OursIf(skip(8));
            case kByteArray:
                return OursIf(bytes());
            case kStringList:
                return list(4, [this] { return OursIf(string()); });
            case kList:
                return list(4, [this, depth] { return variant(depth + 1); });
            case kMap:
            case kHash:
                return list(8, [this, depth] { return string() ? variant(depth + 1) : Found::kBroken; });
            default:
                return foreignValue(type, depth);
        }
    }

    Found foreignValue(uint32_t type, int depth) {
        if (const qsizetype size = FixedSize(type); size >= 0) {
            return ForeignIf(skip(size));
        }
        if (IsUnfollowedKind(type)) {
            return Found::kUnfollowed;
        }
        switch (type) {
            case kUrl:
                return ForeignIf(bytes());
            case kLocale:
                return ForeignIf(string());
            case kRegularExpression:  // the pattern and its options
                return ForeignIf(string() && skip(4));
            case kFont:  // the family, then sizes, hints and flags
                return ForeignIf(string() && skip(kFontTail));
            case kBitArray:
                return ForeignIf(bitArray());
            case kPolygon:
                return foreignList(2 * 4, [this] { return skip(2 * 4); });
            case kByteArrayList:
                return foreignList(4, [this] { return bytes(); });
            case kKeySequence:
                return ForeignIf(keySequence());
            case kCursor:
                return cursor();
            case kBrush:
                return brush();
            case kPen:
                return pen();
            case kUserType:
                return userType(depth);
            default:
                return Found::kBroken;
        }
    }

    // A kind stored by its registered name; the kinds whose names Qt's own
    // writer uses at this version are followed, any other that Qt knows is not.
    Found userType(int depth) {
        uint32_t length = 0;
        if (!number(&length) || length == kNullLength || qsizetype(length) > remaining()) {
            return Found::kBroken;
        }
        QByteArrayView name(data_.constData() + at_, length);
        at_ += length;
        if (name.endsWith('\0')) {
            name.chop(1);
        }
        if (name == "QUuid") {
            return ForeignIf(skip(16));
        }
        if (name == "QPolygonF") {
            return foreignList(2 * kReal, [this] { return skip(2 * kReal); });
        }
        if (name == "QVariantPair") {
            const Found first = variant(depth + 1);
            return first >= Found::kUnfollowed ? first
                                               : Worse(Worse(first, variant(depth + 1)), Found::kForeign);
        }
        const QMetaType known = QMetaType::fromName(name);
        return known.isValid() && known.hasRegisteredDataStreamOperators() ? Found::kUnfollowed
                                                                           : Found::kBroken;
    }

    bool bitArray() {
        uint32_t bits = 0;
        return number(&bits) && skip((qsizetype(bits) + 7) / 8);
    }

    // The count of keys, then up to four of them; Qt reads no more.
    bool keySequence() {
        uint32_t count = 0;
        return number(&count) && skip(std::min<qsizetype>(count, kMaxKeys) * 4);
    }

    Found cursor() {
        constexpr qsizetype kShape = 2;
        if (remaining() < kShape) {
            return Found::kBroken;
        }
        const int shape = int16_t(uint16_t(uint8_t(data_[at_])) << 8 | uint8_t(data_[at_ + 1]));
        at_ += kShape;
        // A cursor of its own bitmaps carries images.
        return shape == kBitmapCursor ? Found::kUnfollowed : Found::kForeign;
    }

    // Its style and colour; a gradient or a texture follows them.
    Found brush() {
        if (remaining() < 1) {
            return Found::kBroken;
        }
        const int style = uint8_t(data_[at_]);
        at_ += 1;
        if (!skip(kColorBytes)) {
            return Found::kBroken;
        }
        return style >= kFirstGradientBrush ? Found::kUnfollowed : Found::kForeign;
    }

    // Its style, width, brush, miter limit and dashes.
    Found pen() {
        if (!skip(1 + kReal)) {
            return Found::kBroken;
        }
        const Found filling = brush();
        if (filling != Found::kForeign) {
            return filling;
        }
        if (!skip(kReal)) {
            return Found::kBroken;
        }
        return foreignList(kReal, [this] { return skip(kReal); });
    }

    // A count, then that many entries, each taking at least `least` bytes:
    // Qt reserves room for the count before it reads one entry.
    template <typename Entry>
    Found list(qsizetype least, Entry entry) {
        uint32_t count = 0;
        if (!number(&count) || qsizetype(count) > remaining() / least) {
            return Found::kBroken;
        }
        Found found = Found::kOurs;
        // Past an entry the walk does not follow, the rest is not walked.
        for (uint32_t i = 0; i < count && found < Found::kUnfollowed; ++i) {
            found = Worse(found, entry());
        }
        return found;
    }

    template <typename Entry>
    Found foreignList(qsizetype least, Entry entry) {
        return Worse(list(least, [&entry] { return OursIf(entry()); }), Found::kForeign);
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
        if (count < 0 || count > remaining()) {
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
    return StreamWalk(stream).variant(0) == Found::kOurs;
}

bool IsSoundForeignVariantStream(const QByteArray& stream) {
    const Found found = StreamWalk(stream).variant(0);
    return found == Found::kForeign || found == Found::kUnfollowed;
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
