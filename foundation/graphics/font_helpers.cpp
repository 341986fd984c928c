/*
 * Measures text in a font and makes the default user font, whose family is looked up once and then
 * shared by later calls.
 */
#include "foundation/graphics/font_helpers.h"

#include <QFontDatabase>
#include <QFontMetricsF>

QSizeF SizeOfTextInFont(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    if (text.isEmpty()) {
        // An empty text has no width but still takes the height of a line.
        return QSizeF(0, metrics.height());
    }
    return metrics.size(Qt::TextExpandTabs, text);
}

QFont DefaultUserFontOfSize(double points) {
    static const QString userFontName = [] {
        const QString preferred = QStringLiteral("Helvetica Neue");
        if (QFontDatabase::hasFamily(preferred)) {
            return preferred;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    QFont font(userFontName);
    font.setPointSizeF(points);
    return font;
}
