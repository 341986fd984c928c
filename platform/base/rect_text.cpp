/*
 * Turns a rectangle into text such as {{1.5, 2}, {30, 40}} and back, using the shortest digits
 * that restore each double exactly.
 */
#include "platform/base/rect_text.h"

#include <QLocale>
#include <QRegularExpression>

#include <array>

namespace {

QString NumberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

QString StringFromRect(const QRectF& rect) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(NumberText(rect.x()), NumberText(rect.y()), NumberText(rect.width()), NumberText(rect.height()));
}

QRectF RectFromString(const QString& text) {
    static const QRegularExpression number(QStringLiteral("[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    std::array<double, 4> values = {0, 0, 0, 0};
    size_t count = 0;
    // Only numbers are looked for, so braces and commas don't matter. Missing ones stay 0 and a
    // fifth is ignored.
    for (auto it = number.globalMatch(text); it.hasNext() && count < values.size();) {
        values[count++] = it.next().captured(0).toDouble();
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}
