/*
 * Checks how figures are measured and cut down to a width, using the metrics of real fonts and no
 * fixed pixel numbers. One test compares a form written with zeros against numbers of the same
 * shape. The other gives a number widths around its own and expects the number itself or a run of
 * # marks.
 */
#include "foundation/graphics/figure_text.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QList>

namespace {

// A proportional font and a monospaced one: digits of different widths and
// of one width.
QList<QFont> TestFonts() {
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPixelSize(14);
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPixelSize(17);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(12);
    return {sans, serif, mono};
}

TEST(FigureText, TheWidestFormHoldsEveryNumberOfThatForm) {
    for (const QFont& font : TestFonts()) {
        const QFontMetricsF metrics(font);
        // The zeros stand for any digit, so $1,111.11 and $8,888.88 must both fit, even in a font
        // where 1 and 8 differ in width.
        const double widest = WidestFiguresWidth(QStringLiteral("$0,000.00"), metrics);
        for (const char* number : {"$1,111.11", "$8,888.88", "$4,703.29", "$0,000.00", "$9,999.99"}) {
            EXPECT_LE(metrics.horizontalAdvance(QString::fromLatin1(number)), widest)
                << font.family().toStdString() << " " << number;
        }
    }
}

TEST(FigureText, ANumberShowsWholeOrAsMarksThatFit) {
    for (const QFont& font : TestFonts()) {
        const QFontMetricsF metrics(font);
        const QString number = QStringLiteral("$1,234,567.89");
        const double width = metrics.horizontalAdvance(number);
        EXPECT_EQ(FiguresOrMarker(number, metrics, width), number);
        EXPECT_EQ(FiguresOrMarker(number, metrics, width + 10), number);
        // Half a pixel too little already turns the whole number into marks. A width of 1.0 may
        // hold no mark at all, yet one must still come back, so the fit is checked only from two
        // marks on.
        for (const double narrower : {width - 0.5, width / 2, metrics.horizontalAdvance(u'#') * 1.5, 1.0}) {
            const QString marker = FiguresOrMarker(number, metrics, narrower);
            EXPECT_FALSE(marker.isEmpty());
            EXPECT_EQ(marker, QString(marker.size(), u'#')) << narrower;
            if (marker.size() > 1) {
                EXPECT_LE(metrics.horizontalAdvance(marker), narrower);
                EXPECT_GT(metrics.horizontalAdvance(marker + u'#'), narrower) << "the marks fill the width";
            }
        }
    }
}

}  // namespace
