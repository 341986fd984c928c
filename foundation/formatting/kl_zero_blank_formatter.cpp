/*
 * Converts between text and doubles in the formatter's locale, with empty text and 0 standing for
 * each other. The QVariant overload parses through the double overload, so both accept the same
 * text and report the same error.
 */
#include "foundation/formatting/kl_zero_blank_formatter.h"

bool KLZeroBlankFormatter::getObjectValue(double* value, const QString& string,
                                          QString* errorDescription) const {
    if (string.isEmpty()) {
        *value = 0.0;
        return true;
    }
    bool ok = false;
    const double number = locale_.toDouble(string, &ok);
    if (!ok) {
        return refuse(errorDescription, QStringLiteral("Invalid number"));
    }
    *value = number;
    return true;
}

bool KLZeroBlankFormatter::getObjectValue(QVariant* value, const QString& string,
                                          QString* errorDescription) const {
    double number = 0.0;
    if (!getObjectValue(&number, string, errorDescription)) {
        return false;
    }
    // With a null value the text is still parsed and checked, but nothing is stored.
    if (value) {
        *value = number;
    }
    return true;
}

std::optional<QString> KLZeroBlankFormatter::stringForObjectValue(const QVariant& value) const {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || number == 0.0) {
        return QString();
    }
    return locale_.toString(number, 'f', QLocale::FloatingPointShortest);
}
