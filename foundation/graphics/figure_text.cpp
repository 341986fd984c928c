/*
 * Measures numbers and replaces those too wide for their space. One function gives a width to
 * reserve for a form of number, and the other decides from the actual text.
 */
#include "foundation/graphics/figure_text.h"

#include <cmath>

namespace {

QChar WidestDigit(const QFontMetricsF& metrics) {
    QChar widest = u'0';
    double most = metrics.horizontalAdvance(widest);
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        const double width = metrics.horizontalAdvance(QChar(digit));
        if (width > most) {
            most = width;
            widest = digit;
        }
    }
    return widest;
}

}  // namespace

double WidestFiguresWidth(const QString& text, const QFontMetricsF& metrics) {
    const QChar widest = WidestDigit(metrics);
    QString figures = text;
    for (QChar& c : figures) {
        // Signs and separators keep their own width: if 8 is the widest digit, "1,204" is measured
        // as "8,888".
        if (c >= u'0' && c <= u'9') {
            c = widest;
        }
    }
    return metrics.horizontalAdvance(figures);
}

QString FiguresOrMarker(const QString& text, const QFontMetricsF& metrics, double width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const double mark = metrics.horizontalAdvance(u'#');
    // A width of 50 and a mark of 8 give 6 marks. The tests also avoid dividing by a zero mark
    // width.
    const qsizetype count = mark > 0 && width > mark ? qsizetype(std::floor(width / mark)) : 1;
    QString marker(count, u'#');
    // Kerning may widen a row of marks a little beyond their count.
    while (marker.size() > 1 && metrics.horizontalAdvance(marker) > width) {
        marker.chop(1);
    }
    return marker;
}
