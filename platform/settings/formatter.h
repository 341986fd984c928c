#pragma once

#include <QString>
#include <QTextCharFormat>
#include <QVariant>

#include <cstdint>
#include <optional>

// A text with the character attributes it is drawn with.
struct KLAttributedText {
    QString text;
    QTextCharFormat attributes;
};

// Turns the value of a field or cell into text, and typed text back into a
// value. Values are boxed in QVariant; "no value" is an invalid QVariant.
class KLFormatter {
  public:
    virtual ~KLFormatter() = default;

    // The text of the value, or nothing when the value cannot be shown.
    virtual std::optional<QString> stringForObjectValue(const QVariant& value) const = 0;
    // On success stores the value of the text and answers true; on failure answers
    // false and, when errorDescription is given, stores why.
    virtual bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const = 0;
    // The text of stringForObjectValue with the attributes, or nothing when there is no text.
    virtual std::optional<KLAttributedText> attributedStringForObjectValue(
        const QVariant& value, const QTextCharFormat& defaultAttributes) const;

  protected:
    // Stores the description when asked for one; answers false, for getObjectValue.
    static bool refuse(QString* errorDescription, const QString& description);
};

// The integer value of a boxed number (a fraction cut off toward zero), or of
// a text read leniently as the platform reads numbers; nothing for other values.
std::optional<int64_t> IntegerValueOf(const QVariant& value);
