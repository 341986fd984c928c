#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <type_traits>

// A string built from a printf-style format with the "%@" object conversion:
// flags, width, precision ("*" too), positions ("%2$@"), the length modifiers
// h, hh, l, ll, q, z, t, j and L, and the conversions d i u o x X c C s S @
// f F e E g G a A p %. A missing argument formats as 0 or the empty string.
QString FormatWithArguments(QStringView format, const QList<QVariant>& arguments);

inline QVariant FormatArgument(const QVariant& value) {
    return value;
}
inline QVariant FormatArgument(const QString& value) {
    return value;
}
inline QVariant FormatArgument(const char* value) {
    return QString::fromUtf8(value);
}
inline QVariant FormatArgument(const void* value) {
    return QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<quintptr>(value)));
}
template <typename T>
requires std::is_arithmetic_v<T> QVariant FormatArgument(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else if constexpr (std::is_signed_v<T>) {
        return static_cast<qlonglong>(value);
    } else {
        return static_cast<qulonglong>(value);
    }
}

template <typename... Args>
QString NewStringWithFormat(QStringView format, const Args&... arguments) {
    return FormatWithArguments(format, QList<QVariant>{FormatArgument(arguments)...});
}

// Appends count UTF-16 units; a count of 0 appends nothing.
void AppendCharactersToString(QString* string, const char16_t* units, uint32_t count);
