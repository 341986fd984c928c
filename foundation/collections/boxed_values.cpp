/*
 * Boxes context integers and selectors into variants and unboxes them again; integers are
 * converted on the way out, while a selector must match its type exactly.
 */
#include "foundation/collections/boxed_values.h"

QVariant numberWithContext(int64_t context) {
    return QVariant::fromValue(static_cast<qlonglong>(context));
}

int64_t contextValue(const QVariant& number) {
    return number.toLongLong();
}

QVariant valueWithSelector(const KLSelector& selector) {
    return QVariant::fromValue(selector);
}

KLSelector selectorValue(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<KLSelector>()) {
        return value.value<KLSelector>();
    }
    return KLSelector{QByteArrayLiteral("invalidValueNotASelector")};
}
