/*
 * Writes a rectangle as four numbers in nested braces and reads one back by looking for numbers
 * alone, so whatever stands between them merely separates.
 */
#include "register/rect_text.h"

#include "platform/lenient_number.h"

#include <array>

namespace {

QString NumberText(double value) {
    // Sixteen significant digits write 0.1 as "0.1"; seventeen would give 0.10000000000000001.
    return QString::number(value, 'g', 16);
}

bool StartsNumber(QStringView text, qsizetype i) {
    const QChar c = text[i];
    if (c.isDigit()) {
        return true;
    }
    const bool signOrPoint = c == u'-' || c == u'+' || c == u'.';
    // A sign or point with no digit or point after it is skipped, so "- 5" reads as 5.
    return signOrPoint && i + 1 < text.size() && (text[i + 1].isDigit() || text[i + 1] == u'.');
}

// A sign continues a number only right after an exponent letter: "1e-5" is one number, while "1-2"
// is 1 and then -2.
qsizetype EndOfNumber(QStringView text, qsizetype i) {
    ++i;
    while (i < text.size() &&
           (text[i].isDigit() || text[i] == u'.' || text[i] == u'e' || text[i] == u'E' ||
            ((text[i] == u'-' || text[i] == u'+') && (text[i - 1] == u'e' || text[i - 1] == u'E')))) {
        ++i;
    }
    return i;
}

}  // namespace

QString StringFromRect(const QRectF& rect) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(NumberText(rect.x()), NumberText(rect.y()), NumberText(rect.width()), NumberText(rect.height()));
}

QRectF RectFromString(QStringView text) {
    std::array<double, 4> values{};
    size_t count = 0;
    for (qsizetype i = 0; i < text.size() && count < values.size();) {
        if (!StartsNumber(text, i)) {
            ++i;
            continue;
        }
        const qsizetype end = EndOfNumber(text, i);
        values[count++] = LenientDouble(text.sliced(i, end - i));
        i = end;
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}
