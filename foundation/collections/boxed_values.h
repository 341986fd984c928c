#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVariant>

#include <cstdint>

// A selector is the name of an action, as the responder chain dispatches it.
struct KLSelector {
    QByteArray name;
    bool operator==(const KLSelector&) const = default;
};
Q_DECLARE_METATYPE(KLSelector)

// A signed 64-bit context word boxed as a number.
QVariant numberWithContext(int64_t context);
int64_t contextValue(const QVariant& number);

// A selector boxed as a value of its own type.
QVariant valueWithSelector(const KLSelector& selector);
// The selector when the value holds exactly one, else the selector named
// "invalidValueNotASelector".
KLSelector selectorValue(const QVariant& value);
