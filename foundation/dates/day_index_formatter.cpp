/*
 * Turns day indexes into field text and typed text back into day indexes, leaving the date forms
 * themselves to FormatDayIndex and ParseIntoDayIndex.
 */
#include "foundation/dates/day_index_formatter.h"

#include "foundation/dates/day_index.h"

std::optional<QString> KLDayIndexFormatter::stringForObjectValue(const QVariant& value) const {
    // A value that yields no integer counts as day 0, no date.
    const auto day = static_cast<DayIndex>(IntegerValueOf(value).value_or(0));
    if (day != 0) {
        return FormatDayIndex(day, false);
    }
    return blankUnknown_ ? QString() : QStringLiteral("<Unknown>");
}

bool KLDayIndexFormatter::getObjectValue(QVariant* value, const QString& string,
                                         QString* errorDescription) const {
    QString reason;
    const DayIndex day = ParseIntoDayIndex(string, &reason);
    // The reason tells failure, not the day: "?" also gives 0, but as a valid entry for no date.
    if (!reason.isNull()) {
        return refuse(
            errorDescription,
            QStringLiteral("The value you entered, \"%1\", is not a valid date: %2.").arg(string, reason));
    }
    // A null value pointer makes this a check only.
    if (value) {
        *value = QVariant::fromValue(static_cast<qint64>(day));
    }
    return true;
}

std::optional<KLAttributedText> KLDayIndexFormatter::attributedStringForObjectValue(
    const QVariant& value, const QTextCharFormat& defaultAttributes) const {
    QString text = stringForObjectValue(value).value_or(QString());
    // Reached for day 0 when blankUnknown_ is set.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return KLAttributedText{std::move(text), defaultAttributes};
}
