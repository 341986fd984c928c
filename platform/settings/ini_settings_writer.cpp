#include "platform/settings/ini_settings_writer.h"

#include "platform/settings/foreign_settings_value.h"
#include "platform/settings/ini_settings_reader.h"
#include "platform/settings/settings_value_check.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <type_traits>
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
// and every other character as %XX or %UXXXX. A "/" that ends the name is
// "%2F": a "\" there would take the "=" after it into the name.
QByteArray EscapedName(QStringView name) {
    QByteArray escaped;
    for (qsizetype at = 0; at < name.size(); ++at) {
        const char16_t c = name[at].unicode();
        if (c == '/' && at + 1 < name.size()) {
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

// A text as one value: "@String()" for one that holds a NUL, "@" doubled
// at its start.
QString TextOfString(const QString& text) {
    if (text.contains(QChar::Null)) {
        return QStringLiteral("@String(") + text + u')';
    }
    return text.startsWith(u'@') ? u'@' + text : text;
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
        case QMetaType::Double:
            return TextOfString(value.toString());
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

// The elements of a list joined by commas, each escaped straight into the
// text: a list read from a file of commas holds millions of elements, and a
// text or a copy of each would cost many times the file. NO for an element
// the reader would refuse.
template <typename Element>
bool AppendElements(QByteArray* text, const QList<Element>& elements) {
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0) {
            *text += ", ";
        }
        std::optional<QString> element;
        if constexpr (std::is_same_v<Element, QString>) {
            element = TextOfString(elements[i]);
        } else {
            element = ValueText(elements[i]);
        }
        if (!element) {
            return false;
        }
        *text += EscapedText(*element);
    }
    return true;
}

// Appends the value's text. A string list, and a list of any other length
// than one, is written as its elements joined by commas; an empty one as
// "@Invalid()", which reads back as no list. NO for a value the reader would
// refuse.
bool AppendValue(QByteArray* text, const QVariant& value) {
    const bool strings = value.typeId() == QMetaType::QStringList;
    if (strings || value.typeId() == QMetaType::QVariantList) {
        // Both share the list the value holds.
        const QStringList stringList = strings ? value.toStringList() : QStringList();
        const QVariantList list = strings ? QVariantList() : value.toList();
        if (stringList.isEmpty() && list.isEmpty()) {
            *text += "@Invalid()";
            return true;
        }
        if (strings) {
            return AppendElements(text, stringList);
        }
        if (list.size() != 1) {
            return AppendElements(text, list);
        }
    }
    const std::optional<QString> single = ValueText(value);
    if (single) {
        *text += EscapedText(*single);
    }
    return single.has_value();
}

// The section a key is written under: the group before its first slash.
// A key with a slash first (kept as a hand-edited file spelled it, where no
// lookup finds it) stands whole at the top level, as "\x": under the top
// level's header its slash would be lost, and the key found.
QString SectionOf(const QString& key) {
    const qsizetype slash = key.indexOf(u'/');
    return slash <= 0 ? QString() : key.left(slash);
}

QStringView NameInSection(const QString& key) {
    const qsizetype slash = key.indexOf(u'/');
    return slash <= 0 ? QStringView(key) : QStringView(key).sliced(slash + 1);
}

}  // namespace

QByteArray WriteIniText(const QVariantMap& values, QStringList* leftOut) {
    // Entries by the group of their first level; the top level's is empty
    // and comes first.
    QMap<QString, QList<QVariantMap::const_iterator>> sections;
    QStringList refused;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A key the reader would refuse is not written.
        if (it.key().size() > kMaxKeyLength) {
            refused.append(it.key());
            continue;
        }
        sections[SectionOf(it.key())].append(it);
    }
    QByteArray text;
    for (auto section = sections.begin(); section != sections.end(); ++section) {
        const qsizetype sectionStart = text.size();
        if (!text.isEmpty()) {
            text += '\n';
        }
        text += SectionHeader(section.key()) + '\n';
        bool written = false;
        for (const QVariantMap::const_iterator& entry : section.value()) {
            const qsizetype entryStart = text.size();
            text += EscapedName(NameInSection(entry.key())) + '=';
            if (!AppendValue(&text, entry.value())) {
                text.truncate(entryStart);
                refused.append(entry.key());
                continue;
            }
            text += '\n';
            written = true;
        }
        // A section of entries left out alone is no section.
        if (!written) {
            text.truncate(sectionStart);
        }
    }
    if (leftOut) {
        refused.sort();
        *leftOut += refused;
    }
    return text;
}

}  // namespace ini_settings
