#pragma once

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QStyle;
class QStyleOptionViewItem;
class QTextLayout;
class QWidget;

// Paints a table cell of one line of text, or of none, as the desktop style
// paints an item view cell, from text laid out once: laying out and shaping a cell's text on
// every paint was most of a repaint. A layout is kept by every input it
// depends on (the text, the font, the text's box, its alignment and
// direction), so a kept one is the one a fresh layout would give. Cells the
// style would draw otherwise (a check box, an icon, a cut or wrapped text,
// an editor) are left to the style.
class PRCellTextPainter {
  public:
    PRCellTextPainter();
    ~PRCellTextPainter();
    PRCellTextPainter(const PRCellTextPainter&) = delete;
    PRCellTextPainter& operator=(const PRCellTextPainter&) = delete;

    // Paints the cell whose option initStyleOption filled; false, with
    // nothing painted, when the style has to paint it.
    bool paint(QPainter* painter, const QStyleOptionViewItem& cell, const QStyle* style,
               const QWidget* widget);
    // The box a cell's text is set in: the cell less the style's margins.
    static QRect textBox(const QStyleOptionViewItem& cell, const QStyle* style, const QWidget* widget);
    // How many laid-out texts are kept.
    qsizetype keptCount() const { return laid_.size(); }

  private:
    struct Key {
        QString text;
        QFont font;
        int width;
        int height;
        int alignment;
        int direction;
        qreal dpi;
        bool operator==(const Key& other) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed);

    // The text laid out in its box, drawn at the offset from the box's
    // corner; no layout when the text does not fit one line of the box.
    struct Laid {
        std::shared_ptr<QTextLayout> layout;
        QPointF offset;
    };

    static bool isPlainCell(const QStyleOptionViewItem& cell, const QStyle* style);
    static void paintPanel(QPainter* painter, const QStyleOptionViewItem& cell, const QStyle* style,
                           const QWidget* widget);
    static void paintFocus(QPainter* painter, const QStyleOptionViewItem& cell, const QStyle* style,
                           const QWidget* widget);
    const Laid& laidOut(Key key);

    QHash<Key, Laid> laid_;
};
