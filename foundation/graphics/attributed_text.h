#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QPainter;

// How a line that does not fit is broken or shortened (the platform's
// numbering, kept for stored values).
enum class LineBreakMode : int32_t {
    WordWrap = 0,
    CharWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5,
};

// The framework's alignment codes; any other code aligns left.
inline constexpr int32_t kAlignmentLeft = 100;
inline constexpr int32_t kAlignmentCenter = 101;
inline constexpr int32_t kAlignmentRight = 102;

// A text in one font, colour and paragraph style, as labels, cells, the status
// line and printing draw it.
struct AttributedText {
    QString text;
    QFont font;
    QColor color;  // invalid: the desktop's text colour when drawn
    Qt::Alignment alignment = Qt::AlignLeft;
    LineBreakMode breakMode = LineBreakMode::TruncateTail;
    double spaceAfter = 0.0;   // after each paragraph, in points
    double rightIndent = 0.0;  // kept free at the right edge, in points

    QColor textColor(bool darkMode) const;
    // One line per paragraph at its natural width, as drawn at a point.
    QSizeF size() const;
    // The lines as laid out in a width: wrapped, or shortened with "…".
    QStringList linesForWidth(double width) const;
    QSizeF boundingSize(double width) const;
    void drawAtPoint(QPainter& painter, QPointF topLeft, bool darkMode) const;
    // Laid out in the rectangle less the right indent, clipped to it.
    void drawInRect(QPainter& painter, const QRectF& rect, bool darkMode) const;
    // As drawInRect, with the first line's baseline at the font's ascent below
    // the rectangle's top, however tall the fonts its characters fall back to
    // (a CJK font's taller ascent would push the line down out of its band).
    void drawOnFontBaseline(QPainter& painter, const QRectF& rect, bool darkMode) const;
};

// No font means the system font at its standard size; an invalid colour the
// text colour.
AttributedText attributedStringFromString(const QString& string, const std::optional<QFont>& font,
                                          int32_t alignment, const QColor& color, LineBreakMode breakMode,
                                          double spaceAfter, double rightIndent);
AttributedText attributedStringFromString(const QString& string, const std::optional<QFont>& font,
                                          int32_t alignment, const QColor& color, LineBreakMode breakMode,
                                          double spaceAfter);
// Truncates the tail, no space after, no right indent: the form labels use.
AttributedText attributedStringFromString(const QString& string, const std::optional<QFont>& font,
                                          int32_t alignment, const QColor& color);

// Replaces every occurrence in place, never inside inserted text; the number of
// replacements.
int64_t replace(AttributedText& text, const QString& find, const QString& replacement, bool ignoreCase);
// The same on a copy; nullopt (and a count of 0) when nothing was found.
std::optional<AttributedText> stringByReplacing(const AttributedText& text, const QString& find,
                                                const QString& replacement, bool ignoreCase,
                                                int64_t* count = nullptr);
