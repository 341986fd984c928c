/*
 * Converts the print font and page setup to bytes for the user defaults and back, and supplies the
 * default page setup. A font is kept as Qt's own description, a page layout as a compact JSON
 * record in points. Reading checks each part of the record and gives nothing if one fails, leaving
 * the caller to choose a default. Default margins and the test for printable room are shared by
 * reading and by the default layout's callers, so both must work on the paper as it is turned.
 */
#include "register/prefs/print_settings_archive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPageSize>
#include <QPrinterInfo>

#include <cmath>

namespace {

// Larger than any paper a printer takes: 10 m in points.
constexpr double kLargestLength = 28346.0;

// Marks a record whose margins are the user's: earlier releases stored the
// print settings' quarter inch, which never reached the page, and their
// records print with the default margins.
const QString kMarginsChosenKey = QStringLiteral("marginsChosen");

// QFont::toString writes at least family, size, pixel size, style hint,
// weight, style, underline, strike-out, fixed pitch and a reserved field;
// fewer fields (a bare family name, say) are not a stored description.
constexpr qsizetype kFontDescriptionFields = 10;

// Text or a missing value fails as it is not a number. Zero passes, because a margin may be zero;
// paper sizes need a further check.
bool IsLength(const QJsonValue& value) {
    const double length = value.toDouble(-1.0);
    return value.isDouble() && std::isfinite(length) && length >= 0.0 && length <= kLargestLength;
}

std::optional<QPageSize> PageSizeFromJson(const QJsonObject& record) {
    const QJsonValue id = record.value(QStringLiteral("pageSize"));
    // toInt(-1) gives -1 for a fraction such as 3.5, so only whole numbers within the enumeration
    // reach the cast below.
    if (!id.isDouble() || id.toInt(-1) < 0 || id.toInt(-1) > QPageSize::LastPageSize) {
        return std::nullopt;
    }
    const auto sizeId = static_cast<QPageSize::PageSizeId>(id.toInt());
    // A standard size is rebuilt from its id alone; the stored width and height count only for a
    // custom size.
    if (sizeId != QPageSize::Custom) {
        return QPageSize(sizeId);
    }
    const QJsonValue width = record.value(QStringLiteral("width"));
    const QJsonValue height = record.value(QStringLiteral("height"));
    if (!IsLength(width) || !IsLength(height) || width.toDouble() <= 0.0 || height.toDouble() <= 0.0) {
        return std::nullopt;
    }
    const QPageSize size(QSizeF(width.toDouble(), height.toDouble()), QPageSize::Point);
    return size.isValid() ? std::optional<QPageSize>(size) : std::nullopt;
}

std::optional<QMarginsF> MarginsFromJson(const QJsonValue& value) {
    const QJsonArray margins = value.toArray();
    // A value that is not an array reads as an empty one and is refused here. The order is left,
    // top, right, bottom, as PageLayoutToData writes it.
    if (margins.size() != 4) {
        return std::nullopt;
    }
    for (const QJsonValue& margin : margins) {
        if (!IsLength(margin)) {
            return std::nullopt;
        }
    }
    return QMarginsF(margins[0].toDouble(), margins[1].toDouble(), margins[2].toDouble(),
                     margins[3].toDouble());
}

std::optional<QPageLayout::Orientation> OrientationFromJson(const QJsonValue& value) {
    // Compares whole JSON values instead of calling toInt, which would turn a missing orientation
    // into 0, the value of Portrait.
    if (value == QJsonValue(int(QPageLayout::Portrait))) {
        return QPageLayout::Portrait;
    }
    if (value == QJsonValue(int(QPageLayout::Landscape))) {
        return QPageLayout::Landscape;
    }
    return std::nullopt;
}

QPageSize DefaultPageSize() {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull() && printer.defaultPageSize().isValid()) {
        return printer.defaultPageSize();
    }
    // Reached without a default printer or without a valid size from it. Only the US system gets
    // Letter; the UK imperial system gets A4.
    const bool usesLetter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageSize(usesLetter ? QPageSize::Letter : QPageSize::A4);
}

}  // namespace

QByteArray FontToData(const QFont& font) {
    return font.toString().toUtf8();
}

std::optional<QFont> FontFromData(const QByteArray& data) {
    const QString description = QString::fromUtf8(data);
    QFont font;
    // The field count comes first because fromString also accepts a bare family name. The size
    // check turns away fonts sized in pixels, whose point size is -1.
    if (description.split(QLatin1Char(',')).size() < kFontDescriptionFields ||
        !font.fromString(description) || font.family().isEmpty() || font.pointSizeF() <= 0.0) {
        return std::nullopt;
    }
    return font;
}

QByteArray PageLayoutToData(const QPageLayout& layout) {
    const QSizeF size = layout.pageSize().size(QPageSize::Point);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    const QJsonObject record{
        {QStringLiteral("pageSize"), int(layout.pageSize().id())},
        {QStringLiteral("width"), size.width()},
        {QStringLiteral("height"), size.height()},
        {QStringLiteral("orientation"), int(layout.orientation())},
        {QStringLiteral("margins"),
         QJsonArray{margins.left(), margins.top(), margins.right(), margins.bottom()}},
        {kMarginsChosenKey, true},
    };
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::optional<QPageLayout> PageLayoutFromData(const QByteArray& data) {
    // Data that is not JSON gives an empty object, in which the lookups below fail, so damaged and
    // empty data need no separate test.
    const QJsonObject record = QJsonDocument::fromJson(data).object();
    const std::optional<QPageSize> size = PageSizeFromJson(record);
    const std::optional<QPageLayout::Orientation> orientation =
        OrientationFromJson(record.value(QStringLiteral("orientation")));
    std::optional<QMarginsF> margins = MarginsFromJson(record.value(QStringLiteral("margins")));
    if (!size || !orientation || !margins) {
        return std::nullopt;
    }
    // A missing marker also differs from true. The stored margins are replaced here, yet they must
    // still have been readable to get this far.
    if (record.value(kMarginsChosenKey) != QJsonValue(true)) {
        margins = DefaultPrintMarginsFor(*size, *orientation);
    }
    const QPageLayout layout(*size, *orientation, *margins, QPageLayout::Point);
    if (!layout.isValid() || !HasRoomToPrint(layout)) {
        return std::nullopt;
    }
    return layout;
}

QMarginsF DefaultPrintMargins() {
    return QMarginsF(54.0, 54.0, 54.0, 36.0);
}

// Scales the default margins down on paper narrower than upright A5, which is 420 points wide: at
// 210 points the factor is 0.5, giving 27, 27, 27 and 18.
QMarginsF DefaultPrintMarginsFor(const QPageSize& size, QPageLayout::Orientation orientation) {
    const QSizeF paper = size.size(QPageSize::Point);
    // Landscape turns the paper, so its height becomes the width: A5 on its side is 595 points
    // wide and keeps the full margins.
    const double width = orientation == QPageLayout::Landscape ? paper.height() : paper.width();
    const double fullMarginsWidth = QPageSize(QPageSize::A5).size(QPageSize::Point).width();
    // The negated comparisons also catch a width that is not a number, and a zero width gets full
    // margins instead of none.
    if (!(width < fullMarginsWidth) || !(width > 0.0)) {
        return DefaultPrintMargins();
    }
    return DefaultPrintMargins() * (width / fullMarginsWidth);
}

QPageLayout DefaultPrintLayout() {
    const QPageSize size = DefaultPageSize();
    return QPageLayout(size, QPageLayout::Landscape, DefaultPrintMarginsFor(size, QPageLayout::Landscape),
                       QPageLayout::Point);
}

bool HasRoomToPrint(const QPageLayout& layout) {
    // fullRect follows the orientation: landscape A4 is 842 by 595 points, and the default margins
    // leave 734 by 505. Both directions must reach the least length.
    const QSizeF paper = layout.fullRect(QPageLayout::Point).size();
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    return paper.width() - margins.left() - margins.right() >= kLeastPrintableLength &&
           paper.height() - margins.top() - margins.bottom() >= kLeastPrintableLength;
}
