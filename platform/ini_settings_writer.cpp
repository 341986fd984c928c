#include "platform/ini_settings_writer.h"

#include "platform/foreign_settings_value.h"
#include "platform/ini_settings_reader.h"
#include "platform/settings_value_check.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <utility>

namespace ini_settings {
namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsHexDigit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

QByteArray HexCode(char16_t c) {
    return "\\x" + QByteArray::number(uint(c), 16);
}

// A name with "/" as "\", letters, digits, "_", "-" and "." as they are,
// and every other character as %XX or %UXXXX.
QByteArray EscapedName(QStringView name) {
    QByteArray escaped;
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            escaped += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.') {
            escaped += char(c);
        } else if (c <= 0xFF) {
            escaped += '%' + QByteArray::number(uint(c), 16).toUpper().rightJustified(2, '0');
        } else {
            escaped += "%U" + QByteArray::number(uint(c), 16).toUpper().rightJustified(4, '0');
        }
    }
    return escaped;
}

QByteArray SectionHeader(const QString& section) {
    if (section.isEmpty()) {
        return "[General]";
    }
    const QByteArray name = EscapedName(section);
    // A group named like the top level's header is told apart by a "%".
    return name.compare("general", Qt::CaseInsensitive) == 0 ? "[%" + name + "]" : "[" + name + "]";
}

// The C escape of a character, or 0 when it has none.
char EscapeLetter(char16_t c) {
    switch (c) {
        case '\0':
            return '0';
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\f':
            return 'f';
        case '\n':
            return 'n';
        case '\r':
            return 'r';
        case '\t':
            return 't';
        case '\v':
            return 'v';
        case '"':
            return '"';
        case '\\':
            return '\\';
        default:
            return 0;
    }
}

// One text as a value: controls escaped, UTF-8 otherwise, except in the
// byte forms, which keep to ASCII; a hex digit after a numeric escape is
// escaped too, so that it cannot join it. Quoted when it holds ";", ","
// or "=", or starts or ends with a blank.
QByteArray EscapedText(const QString& text) {
    const bool bytes =
        text.startsWith(u"@ByteArray(") || text.startsWith(u"@Variant(") || text.startsWith(u"@DateTime(");
    QByteArray escaped;
    QString plain;
    const auto flushPlain = [&] {
        escaped += plain.toUtf8();
        plain.clear();
    };
    bool quoted = false;
    bool afterCode = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        quoted = quoted || c == ';' || c == ',' || c == '=';
        const char letter = EscapeLetter(c);
        // A U+FEFF that starts a plain run would be dropped by Qt's reader.
        if ((afterCode && IsHexDigit(c)) || (!letter && (c <= 0x1F || (bytes && c >= 0x7F))) ||
            c == kByteOrderMark) {
            flushPlain();
            escaped += HexCode(c);
            afterCode = true;
        } else if (letter) {
            flushPlain();
            escaped += '\\';
            escaped += letter;
            afterCode = c == '\0';
        } else {
            plain += qc;
            afterCode = false;
        }
    }
    flushPlain();
    if (quoted || escaped.startsWith(' ') || escaped.endsWith(' ')) {
        return '"' + escaped + '"';
    }
    return escaped;
}

// A value as one text, with "@" forms for what is not a text or a number;
// nothing for a structured value the reader would refuse.
std::optional<QString> ValueText(const QVariant& value) {
    if (value.typeId() == qMetaTypeId<ForeignSettingsValue>()) {
        return value.value<ForeignSettingsValue>().text;
    }
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return QStringLiteral("@Invalid()");
        case QMetaType::QByteArray:
            return QStringLiteral("@ByteArray(") + QLatin1StringView(value.toByteArray()) + u')';
        case QMetaType::QString:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
        case QMetaType::Float:
        case QMetaType::Double: {
            const QString text = value.toString();
            if (text.contains(QChar::Null)) {
                return QStringLiteral("@String(") + text + u')';
            }
            return text.startsWith(u'@') ? u'@' + text : text;
        }
        case QMetaType::QRect: {
            const QRect r = value.toRect();
            return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
        }
        case QMetaType::QSize:
            return QString::asprintf("@Size(%d %d)", value.toSize().width(), value.toSize().height());
        case QMetaType::QPoint:
            return QString::asprintf("@Point(%d %d)", value.toPoint().x(), value.toPoint().y());
        default: {
            QByteArray stream;
            QDataStream writer(&stream, QIODevice::WriteOnly);
            writer.setVersion(QDataStream::Qt_4_0);
            writer << value;
            if (!settings_check::IsSoundVariantStream(stream)) {
                return std::nullopt;
            }
            return QStringLiteral("@Variant(") + QLatin1StringView(stream) + u')';
        }
    }
}

// A string list, and a list of any other length than one, is written as
// its elements joined by commas; an empty one as "@Invalid()", which reads
// back as no list.
std::optional<QByteArray> EscapedValue(const QVariant& value) {
    const bool list = value.typeId() == QMetaType::QStringList ||
                      (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        const std::optional<QString> text = ValueText(value);
        return text ? std::optional(EscapedText(*text)) : std::nullopt;
    }
    const QVariantList elements = value.toList();
    if (elements.isEmpty()) {
        return QByteArray("@Invalid()");
    }
    QByteArrayList texts;
    for (const QVariant& element : elements) {
        const std::optional<QString> text = ValueText(element);
        if (!text) {
            return std::nullopt;
        }
        texts.append(EscapedText(*text));
    }
    return texts.join(", ");
}

}  // namespace

QByteArray WriteIniText(const QVariantMap& values, QStringList* leftOut) {
    // Entries by the group of their first level; the top level's is empty
    // and comes first.
    QMap<QString, QList<std::pair<QString, QByteArray>>> sections;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A key the reader would refuse is not written.
        const std::optional<QByteArray> value =
            it.key().size() > kMaxKeyLength ? std::nullopt : EscapedValue(it.value());
        if (!value) {
            if (leftOut) {
                leftOut->append(it.key());
            }
            continue;
        }
        const qsizetype slash = it.key().indexOf(u'/');
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        sections[section].append({it.key().sliced(slash + 1), *value});
    }
    QByteArray text;
    for (auto section = sections.begin(); section != sections.end(); ++section) {
        if (!text.isEmpty()) {
            text += '\n';
        }
        text += SectionHeader(section.key()) + '\n';
        for (const auto& [name, value] : section.value()) {
            text += EscapedName(name) + '=' + value + '\n';
        }
    }
    return text;
}

}  // namespace ini_settings
