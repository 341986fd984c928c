/*
 * Keeps a drag's values in one append-only list. The typed setters all end in setValue() and the
 * typed getters start from valueForType(), so a single search order decides which value stands for
 * a type. The list and the types announced through declareTypes() are separate, and neither is
 * checked against the other.
 */
#include "shell/services/drag_pasteboard.h"

#include <QUuid>

std::unique_ptr<KLDragPasteboard> KLDragPasteboard::dragPasteboard() {
    const QString name =
        QStringLiteral("KLDragPasteboard-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return std::unique_ptr<KLDragPasteboard>(new KLDragPasteboard(name));
}

void KLDragPasteboard::declareTypes(const QStringList& types, const void*) {
    declaredTypes_ = types;
}

void KLDragPasteboard::setValue(const QVariant& value, const QString& type) {
    types_.push_back(Entry{value, type});
    ++changeCount_;
}

QVariant KLDragPasteboard::valueForType(const QString& type) const {
    // Searching from the back lets the newest entry win: after "a" and then "b" under one type,
    // this finds "b".
    for (auto it = types_.rbegin(); it != types_.rend(); ++it) {
        if (it->type == type) {
            return it->data;
        }
    }
    return {};
}

bool KLDragPasteboard::setData(const QByteArray& data, const QString& type) {
    setValue(data, type);
    return true;
}

bool KLDragPasteboard::setPropertyList(const QVariant& propertyList, const QString& type) {
    setValue(propertyList, type);
    return true;
}

bool KLDragPasteboard::setString(const QString& string, const QString& type) {
    setValue(string, type);
    return true;
}

std::optional<QByteArray> KLDragPasteboard::dataForType(const QString& type) const {
    const QVariant value = valueForType(type);
    // The exact kind is compared because QVariant would otherwise convert, and a stored string
    // would come back as UTF-8 bytes.
    if (value.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return value.toByteArray();
}

std::optional<QString> KLDragPasteboard::stringForType(const QString& type) const {
    const QVariant value = valueForType(type);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

QStringList KLDragPasteboard::writableTypes() const {
    QStringList types;
    for (const Entry& entry : types_) {
        types << entry.type;
    }
    return types;
}
