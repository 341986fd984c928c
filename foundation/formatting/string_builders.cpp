/*
 * Formats printf-like text from a list of QVariant arguments. FormatWithArguments copies plain
 * text, has ReadConversion parse what follows a "%", and sends the value to FormatNumber, which
 * rebuilds a C format for snprintf, or to FormatText, which pads the text itself. One
 * ArgumentCursor serves both the parsing and the values: a "*" takes its argument before the value
 * does, so a conversion must be read completely before its value is taken.
 */
#include "foundation/formatting/string_builders.h"

#include <cstdio>
#include <string>

namespace {

struct Conversion {
    QString flags;
    int width = -1;
    int precision = -1;
    QString length;
    QChar type;
    int position = -1;  // 1-based argument position, -1 for the next one
};

// Keeps a reference to the list, which must therefore outlive the cursor.
class ArgumentCursor {
  public:
    explicit ArgumentCursor(const QList<QVariant>& arguments) : arguments_(arguments) {}
    QVariant take(int position) {
        // A numbered position does not move next_, so in "%2$@ %@" the second conversion takes the
        // first argument. Past the end the invalid QVariant reads as 0 or as empty text.
        const int index = position > 0 ? position - 1 : next_++;
        return index >= 0 && index < arguments_.size() ? arguments_[index] : QVariant();
    }

  private:
    const QList<QVariant>& arguments_;
    int next_ = 0;
};

int ReadNumber(QStringView format, qsizetype& i) {
    int value = 0;
    // The bound keeps value from overflowing: it ends at 999999 at most, and further digits stay
    // in the format.
    while (i < format.size() && format[i].isDigit() && value < 100000) {
        value = value * 10 + format[i].digitValue();
        ++i;
    }
    return value;
}

// Reads a conversion after its '%'; false when the format ends inside it.
bool ReadConversion(QStringView format, qsizetype& i, ArgumentCursor& cursor, Conversion& c) {
    const qsizetype start = i;
    // Leading digits are a position only if "$" follows. Otherwise i goes back, so that in "%05d"
    // the 0 is read as a flag and the 5 as the width.
    if (i < format.size() && format[i].isDigit()) {
        const int number = ReadNumber(format, i);
        if (i < format.size() && format[i] == u'$') {
            c.position = number;
            ++i;
        } else {
            i = start;
        }
    }
    while (i < format.size() && QStringView(u"-+ #0'").contains(format[i])) {
        c.flags += format[i++];
    }
    if (i < format.size() && format[i] == u'*') {
        ++i;
        c.width = static_cast<int>(cursor.take(-1).toLongLong());
        // As in C, a negative "*" width means left alignment in the positive width.
        if (c.width < 0) {
            c.flags += u'-';
            c.width = -c.width;
        }
    } else if (i < format.size() && format[i].isDigit()) {
        c.width = ReadNumber(format, i);
    }
    if (i < format.size() && format[i] == u'.') {
        ++i;
        if (i < format.size() && format[i] == u'*') {
            ++i;
            // A negative precision counts as not given, because the formatting functions test for
            // 0 or more.
            c.precision = static_cast<int>(cursor.take(-1).toLongLong());
        } else {
            // A "." without digits gives precision 0.
            c.precision = ReadNumber(format, i);
        }
    }
    while (i < format.size() && QStringView(u"hlqztjL").contains(format[i])) {
        c.length += format[i++];
    }
    if (i >= format.size()) {
        return false;
    }
    c.type = format[i++];
    return true;
}

QString Pad(QString text, const Conversion& c) {
    // Width is counted in UTF-16 units and never shortens the text.
    if (c.width > text.size()) {
        const QString padding(c.width - text.size(), QLatin1Char(' '));
        text = c.flags.contains(u'-') ? text + padding : padding + text;
    }
    return text;
}

QString FormatNumber(const Conversion& c, const QVariant& value) {
    std::string conversion = "%" + c.flags.toStdString();
    if (c.width >= 0) {
        conversion += std::to_string(c.width);
    }
    if (c.precision >= 0) {
        conversion += "." + std::to_string(c.precision);
    }
    char buffer[512];
    const char type = static_cast<char>(c.type.toLatin1());
    // The type letter must match the C type passed to snprintf. Integers are therefore fetched as
    // 64 bits and printed with "ll", whatever length the format gave.
    if (QStringView(u"fFeEgGaA").contains(c.type)) {
        std::snprintf(buffer, sizeof buffer, (conversion + type).c_str(), value.toDouble());
    } else if (QStringView(u"di").contains(c.type)) {
        std::snprintf(buffer, sizeof buffer, (conversion + "lld").c_str(), value.toLongLong());
    } else if (c.type == u'p') {
        // Pointers have a fixed form that ignores flags, width and precision.
        std::snprintf(buffer, sizeof buffer, "0x%llx", value.toULongLong());
    } else {
        std::snprintf(buffer, sizeof buffer, (conversion + "ll" + type).c_str(), value.toULongLong());
    }
    return QString::fromLatin1(buffer);
}

QString FormatText(const Conversion& c, const QVariant& value) {
    QString text;
    if (QStringView(u"cC").contains(c.type)) {
        const uint code = static_cast<uint>(value.toULongLong());
        // Code 0 gives empty text instead of a NUL character; padding still applies.
        text = code ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1) : QString();
    } else {
        text = value.toString();
        // Precision limits "s" and "S" to that many UTF-16 units; "@" is left whole.
        if (c.precision >= 0 && c.type != u'@') {
            text.truncate(c.precision);
        }
    }
    return Pad(text, c);
}

}  // namespace

QString FormatWithArguments(QStringView format, const QList<QVariant>& arguments) {
    QString result;
    ArgumentCursor cursor(arguments);
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar ch = format[i++];
        if (ch != u'%') {
            result += ch;
            continue;
        }
        // Remembers where the "%" stands, so that the directive can be copied as written.
        const qsizetype conversionStart = i - 1;
        Conversion c;
        if (!ReadConversion(format, i, cursor, c)) {
            // A conversion cut off by the end is kept as text: "100%" stays "100%".
            result += format.mid(conversionStart);
            break;
        }
        if (c.type == u'%') {
            result += u'%';
        } else if (QStringView(u"diuoxXfFeEgGaAp").contains(c.type)) {
            result += FormatNumber(c, cursor.take(c.position));
        } else if (QStringView(u"cCsS@").contains(c.type)) {
            result += FormatText(c, cursor.take(c.position));
        } else {
            // An unknown type takes no value, so the next conversion still gets it.
            result += format.mid(conversionStart, i - conversionStart);
        }
    }
    return result;
}

void AppendCharactersToString(QString* string, const char16_t* units, uint32_t count) {
    if (!string || !units || count == 0) {
        return;
    }
    // The length comes from count, so units needs no terminator.
    string->append(QStringView(units, count));
}
