/*
 * Lays out, measures and draws text that has one font and paragraph style, using Qt's text layout.
 * The measuring and drawing methods each build a temporary TextLayouts, whose constructor splits
 * the text into paragraphs and places their lines, so the same text and width give the same lines
 * whether measured or drawn. Bounded widths first lose the right indent. The drawing methods save
 * the painter before changing its pen, font or clip and restore it afterwards. The free functions
 * at the end build such a text and replace words in it.
 */
#include "foundation/graphics/attributed_text.h"

#include "platform/look/system_colors.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <limits>
#include <memory>
#include <vector>

namespace {

Qt::Alignment AlignmentOfCode(int32_t code) {
    switch (code) {
        case kAlignmentCenter:
            return Qt::AlignHCenter;
        case kAlignmentRight:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

// The modes that don't wrap, Clip included, keep each paragraph on one line.
bool Wraps(LineBreakMode mode) {
    return mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap;
}

// nullopt means the text is never shortened: wrapping modes start new lines, and a Clip line runs
// on until the painter's clip cuts it.
std::optional<Qt::TextElideMode> ElideModeOf(LineBreakMode mode) {
    switch (mode) {
        case LineBreakMode::TruncateHead:
            return Qt::ElideLeft;
        case LineBreakMode::TruncateTail:
            return Qt::ElideRight;
        case LineBreakMode::TruncateMiddle:
            return Qt::ElideMiddle;
        default:
            return std::nullopt;
    }
}

QStringList Paragraphs(const QString& text) {
    // "\r\n" comes first so that the pair counts as one break, not two. Empty parts are kept:
    // "a\n\nb" gives three paragraphs, and an empty text gives one empty paragraph.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\u2028\u2029]"));
    return text.split(breaks);
}

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// The laid-out lines of every paragraph, top down from y = 0, in a width
// (unbounded: one line per paragraph at its natural width).
class TextLayouts {
  public:
    TextLayouts(const AttributedText& text, double width) {
        const std::optional<Qt::TextElideMode> elide = ElideModeOf(text.breakMode);
        const bool bounded = width != kUnbounded;
        // An unbounded layout has no real right edge, so centring or right alignment would push
        // the text far away from x = 0.
        QTextOption option(bounded ? text.alignment : Qt::AlignLeft);
        option.setWrapMode(!bounded || !Wraps(text.breakMode) ? QTextOption::NoWrap
                           : text.breakMode == LineBreakMode::WordWrap
                               ? QTextOption::WrapAtWordBoundaryOrAnywhere
                               : QTextOption::WrapAnywhere);
        const QFontMetricsF metrics(text.font);
        for (const QString& paragraph : Paragraphs(text.text)) {
            // Shortening happens before layout and for each paragraph separately, so the layout
            // holds the text with its ellipsis already in place.
            const QString shown = bounded && elide ? metrics.elidedText(paragraph, *elide, width) : paragraph;
            // A QTextLayout can't be copied or moved, so the vector owns pointers and can still
            // grow.
            auto& layout = layouts_.emplace_back(std::make_unique<QTextLayout>(shown, text.font));
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLeadingIncluded(true);
                // Setting the width is what lays the line out, so the height and natural width
                // read below are valid only after it. The unbounded case needs a finite number,
                // hence the very large width.
                line.setLineWidth(bounded ? width : std::numeric_limits<qreal>::max() / 4);
                line.setPosition(QPointF(0, height_));
                height_ += line.height();
                naturalWidth_ = std::max(naturalWidth_, line.naturalTextWidth());
            }
            layout->endLayout();
            // The last paragraph gets its space too, so the total height includes it.
            height_ += text.spaceAfter;
        }
    }

    // The width is that of the widest line, not the width laid out in, so neither alignment nor
    // free space at the side counts.
    QSizeF size() const { return {naturalWidth_, height_}; }

    QStringList lines() const {
        QStringList texts;
        for (const auto& layout : layouts_) {
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // The line's offsets index the layout's own text, which may be the shortened one,
                // not the original paragraph.
                texts.append(layout->text().mid(line.textStart(), line.textLength()));
            }
        }
        return texts;
    }

    void draw(QPainter& painter, QPointF origin) const {
        for (const auto& layout : layouts_) {
            // One origin serves all the layouts, because the line positions already include the
            // height of the paragraphs above.
            layout->draw(&painter, origin);
        }
    }

    // How far the first line's baseline stands below where `ascent` puts it.
    double baselineDrop(double ascent) const {
        // Without a first line there is nothing to shift.
        if (layouts_.empty() || layouts_.front()->lineCount() == 0) {
            return 0.0;
        }
        const QTextLine first = layouts_.front()->lineAt(0);
        // If a fallback font gives the first line an ascent of 18 where 12 is expected, the drop
        // is 6. It is negative when the line's ascent is the smaller one.
        return first.y() + first.ascent() - ascent;
    }

  private:
    std::vector<std::unique_ptr<QTextLayout>> layouts_;
    double height_ = 0.0;
    double naturalWidth_ = 0.0;
};

// Changes the painter's state, so callers save it first. The layouts carry the font but no colour,
// which they take from the pen.
void ApplyPen(QPainter& painter, const AttributedText& text, bool darkMode) {
    painter.setPen(text.textColor(darkMode));
    painter.setFont(text.font);
}

}  // namespace

QColor AttributedText::textColor(bool darkMode) const {
    return color.isValid() ? color : NamedSystemColor(SystemColorRole::Text, darkMode);
}

QSizeF AttributedText::size() const {
    return TextLayouts(*this, kUnbounded).size();
}

QStringList AttributedText::linesForWidth(double width) const {
    // An indent wider than the width gives 0, never a negative layout width.
    return TextLayouts(*this, std::max(width - rightIndent, 0.0)).lines();
}

QSizeF AttributedText::boundingSize(double width) const {
    return TextLayouts(*this, std::max(width - rightIndent, 0.0)).size();
}

void AttributedText::drawAtPoint(QPainter& painter, QPointF topLeft, bool darkMode) const {
    painter.save();
    ApplyPen(painter, *this, darkMode);
    // With no bound, the text is neither wrapped nor shortened, whatever its break mode, and its
    // alignment is ignored.
    TextLayouts(*this, kUnbounded).draw(painter, topLeft);
    painter.restore();
}

void AttributedText::drawInRect(QPainter& painter, const QRectF& rect, bool darkMode) const {
    painter.save();
    // Intersecting keeps a narrower clip the caller has set. The clip covers the whole rectangle,
    // while the layout leaves out the right indent.
    painter.setClipRect(rect, Qt::IntersectClip);
    ApplyPen(painter, *this, darkMode);
    TextLayouts(*this, std::max(rect.width() - rightIndent, 0.0)).draw(painter, rect.topLeft());
    painter.restore();
}

void AttributedText::drawOnFontBaseline(QPainter& painter, const QRectF& rect, bool darkMode) const {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    ApplyPen(painter, *this, darkMode);
    const TextLayouts layouts(*this, std::max(rect.width() - rightIndent, 0.0));
    const double drop = layouts.baselineDrop(QFontMetricsF(font).ascent());
    // Moving the origin up by the drop puts the first baseline at the font's own ascent. Later
    // lines move by the same amount and keep their spacing.
    layouts.draw(painter, rect.topLeft() - QPointF(0.0, drop));
    painter.restore();
}

AttributedText attributedStringFromString(const QString& string, const std::optional<QFont>& font,
                                          int32_t alignment, const QColor& color, LineBreakMode breakMode,
                                          double spaceAfter, double rightIndent) {
    AttributedText text;
    text.text = string;
    text.font = font ? *font : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    text.color = color;
    text.alignment = AlignmentOfCode(alignment);
    text.breakMode = breakMode;
    text.spaceAfter = spaceAfter;
    text.rightIndent = rightIndent;
    return text;
}

AttributedText attributedStringFromString(const QString& string, const std::optional<QFont>& font,
                                          int32_t alignment, const QColor& color, LineBreakMode breakMode,
                                          double spaceAfter) {
    return attributedStringFromString(string, font, alignment, color, breakMode, spaceAfter, 0.0);
}

AttributedText attributedStringFromString(const QString& string, const std::optional<QFont>& font,
                                          int32_t alignment, const QColor& color) {
    return attributedStringFromString(string, font, alignment, color, LineBreakMode::TruncateTail, 0.0, 0.0);
}

int64_t replace(AttributedText& text, const QString& find, const QString& replacement, bool ignoreCase) {
    // An empty string is found at every position, so the loop below would never end.
    if (find.isEmpty()) {
        return 0;
    }
    const Qt::CaseSensitivity sensitivity = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    int64_t count = 0;
    for (qsizetype at = text.text.indexOf(find, 0, sensitivity); at >= 0;
         at = text.text.indexOf(find, at, sensitivity)) {
        text.text.replace(at, find.size(), replacement);
        // Searching goes on after the inserted text. Replacing "a" by "aa" in "aba" gives "aaba",
        // then "aabaa", with a count of 2; searching from the match again would not stop.
        at += replacement.size();
        ++count;
    }
    return count;
}

std::optional<AttributedText> stringByReplacing(const AttributedText& text, const QString& find,
                                                const QString& replacement, bool ignoreCase, int64_t* count) {
    AttributedText copy = text;
    const int64_t replaced = replace(copy, find, replacement, ignoreCase);
    if (count) {
        *count = replaced;
    }
    // The number of matches decides, not a difference in the text: replacing "a" by "a" still
    // returns a copy.
    if (replaced == 0) {
        return std::nullopt;
    }
    return copy;
}
