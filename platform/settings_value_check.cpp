#include "platform/settings_value_check.h"

#include <QDataStream>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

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
    kHash = 28,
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

constexpr char kVariantPrefix[] = "@Variant(";

// A name for "@Variant(" that Qt reads as plain text, absent from the file.
QByteArray MarkerFor(const QByteArray& text) {
    QByteArray marker = "@KLUncheckedVariant(";
    for (int n = 0; text.contains(marker); ++n) {
        marker = "@KLUncheckedVariant" + QByteArray::number(n) + "(";
    }
    return marker;
}

// Every structured value renamed, so that Qt unescapes it as text without
// reading the stream; "@@Variant(" is a string that only looks like one.
QByteArray Marked(const QByteArray& text, const QByteArray& marker) {
    QByteArray marked;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(kVariantPrefix); at >= 0; at = text.indexOf(kVariantPrefix, at + 1)) {
        if (at > 0 && text[at - 1] == '@') {
            continue;
        }
        marked += text.mid(from, at - from) + marker;
        from = at + qsizetype(sizeof(kVariantPrefix) - 1);
    }
    return marked + text.mid(from);
}

// Whether one value, as Qt's reader would take it, is safe to read.
bool IsSoundValue(const QString& text, const QString& marker) {
    if (!text.startsWith(marker) || !text.endsWith(u')')) {
        return true;
    }
    return IsSoundVariantStream(text.mid(marker.size()).toLatin1());
}

// Whether Qt's lookup finds the entry under the name Qt's reader gave it.
// Lookups drop leading, trailing and doubled slashes, which a name gets under
// a header such as "[" or "[]"; the value of such an entry is never handed
// out, so it cannot be checked, yet Qt reads it with the rest of the file.
bool IsReachableKey(const QString& key) {
    return !key.isEmpty() && !key.startsWith(u'/') && !key.endsWith(u'/') && !key.contains(u"//");
}

bool IsSoundEntry(const QVariant& value, const QString& marker) {
    if (value.typeId() == QMetaType::QString) {
        return IsSoundValue(value.toString(), marker);
    }
    for (const QVariant& element : value.toList()) {
        if (!IsSoundValue(element.toString(), marker)) {
            return false;
        }
    }
    return true;
}

// A checked entry as Qt's reader gives it, its streams read as Qt reads them.
QVariant Restored(const QVariant& value, const QString& marker) {
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& element : list) {
            element = Restored(element, marker);
        }
        return list;
    }
    const QString text = value.toString();
    if (value.typeId() != QMetaType::QString || !text.startsWith(marker) || !text.endsWith(u')')) {
        return value;
    }
    QByteArray bytes = text.mid(marker.size()).toLatin1();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    QVariant restored;
    stream >> restored;
    return restored;
}

}  // namespace

bool IsSoundVariantStream(const QByteArray& stream) {
    return StreamWalk(stream).variant(0);
}

QByteArray WithoutDamagedValues(const QByteArray& iniText, QStringList* dropped) {
    if (!iniText.contains(kVariantPrefix)) {
        return iniText;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        return iniText;
    }
    const QByteArray marker = MarkerFor(iniText);
    const QString markedPath = folder.filePath(QStringLiteral("marked.conf"));
    {
        QFile file(markedPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(Marked(iniText, marker)) < 0) {
            return iniText;
        }
    }
    const QString textMarker = QString::fromLatin1(marker);
    QSettings marked(markedPath, QSettings::IniFormat);
    QStringList damaged;
    for (const QString& key : marked.allKeys()) {
        if (!IsReachableKey(key) || !IsSoundEntry(marked.value(key), textMarker)) {
            damaged.append(key);
        }
    }
    if (damaged.isEmpty()) {
        return iniText;
    }
    // The sound entries written afresh by Qt, as it would at its next save.
    const QString cleanPath = folder.filePath(QStringLiteral("clean.conf"));
    {
        QSettings clean(cleanPath, QSettings::IniFormat);
        for (const QString& key : marked.allKeys()) {
            if (!damaged.contains(key)) {
                clean.setValue(key, Restored(marked.value(key), textMarker));
            }
        }
        clean.sync();
    }
    if (dropped) {
        *dropped = damaged;
    }
    // Qt writes no file when nothing is left.
    QFile file(cleanPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace settings_check
