#include "platform/settings/formatter.h"

#include "platform/settings/user_defaults.h"

std::optional<KLAttributedText> KLFormatter::attributedStringForObjectValue(
    const QVariant& value, const QTextCharFormat& defaultAttributes) const {
    std::optional<QString> text = stringForObjectValue(value);
    if (!text) {
        return std::nullopt;
    }
    return KLAttributedText{std::move(*text), defaultAttributes};
}

bool KLFormatter::refuse(QString* errorDescription, const QString& description) {
    if (errorDescription) {
        *errorDescription = description;
    }
    return false;
}

std::optional<int64_t> IntegerValueOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Double:
        case QMetaType::Float:
            return VariantToInteger(value);
        default:
            return std::nullopt;
    }
}
