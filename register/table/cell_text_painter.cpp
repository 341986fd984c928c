#include "register/table/cell_text_painter.h"

#include "foundation/strings/char_types.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include <cstring>

namespace {

// Enough for the cells of a few screens of rows; past it the texts are laid
// out afresh.
constexpr qsizetype kKeptLayouts = 4096;

// The styles whose item view cells are the common style's own; any other
// style, a style sheet or a proxy paints its cells itself.
bool PaintsCommonCells(const QStyle* style) {
    const char* name = style->metaObject()->className();
    return std::strcmp(name, "QFusionStyle") == 0 || std::strcmp(name, "QWindowsStyle") == 0 ||
           std::strcmp(name, "QCommonStyle") == 0;
}

bool BreaksLines(const QString& text) {
    for (const QChar c : text) {
        if (IsLineBreak(c.unicode())) {
            return true;
        }
    }
    return false;
}

// The resolution a layout made without a device shapes for.
qreal LayoutDpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) {
        return 96;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 0;
}

}  // namespace

size_t qHash(const PRCellTextPainter::Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.font, key.width, key.height, key.alignment, key.direction, key.dpi);
}

PRCellTextPainter::PRCellTextPainter() = default;
PRCellTextPainter::~PRCellTextPainter() = default;

bool PRCellTextPainter::isPlainCell(const QStyleOptionViewItem& cell, const QStyle* style) {
    constexpr auto kDrawnApart = QStyleOptionViewItem::HasCheckIndicator |
                                 QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
    // With the decoration shown selected the text's box is the whole cell.
    return !(cell.features & kDrawnApart) && !(cell.state & QStyle::State_Editing) &&
           cell.showDecorationSelected &&
           (cell.decorationPosition == QStyleOptionViewItem::Left ||
            cell.decorationPosition == QStyleOptionViewItem::Right) &&
           PaintsCommonCells(style) && !BreaksLines(cell.text);
}

void PRCellTextPainter::paintPanel(QPainter* painter, const QStyleOptionViewItem& cell, const QStyle* style,
                                   const QWidget* widget) {
    // The panel of a cell neither selected nor hovered shows only its own
    // background; Fusion works out its frame colours for every panel it draws.
    if ((cell.state & (QStyle::State_Selected | QStyle::State_MouseOver)) ||
        cell.backgroundBrush.style() != Qt::NoBrush) {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    }
}

const PRCellTextPainter::Laid& PRCellTextPainter::laidOut(Key key) {
    if (const auto found = laid_.constFind(key); found != laid_.cend()) {
        return found.value();
    }
    if (laid_.size() >= kKeptLayouts) {
        laid_.clear();
    }
    const auto direction = Qt::LayoutDirection(key.direction);
    const auto alignment = Qt::Alignment(key.alignment);
    auto layout = std::make_shared<QTextLayout>(key.text, key.font);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(direction);
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    layout->setTextOption(option);
    // Keeps the shaped glyphs past the layout, for every later paint.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(key.width);
        line.setPosition(QPointF(0, 0));
    }
    const bool more = layout->createLine().isValid();
    layout->endLayout();
    Laid laid;
    if (line.isValid() && !more && line.naturalTextWidth() <= key.width) {
        // Set in its box by the height of its bounds, as the style sets it.
        const QRect box(0, 0, key.width, key.height);
        const QSize size = layout->boundingRect().size().toSize();
        laid.offset = QPointF(0, QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment, size, box).top());
        laid.layout = std::move(layout);
    }
    return *laid_.insert(std::move(key), std::move(laid));
}

// The frame of the current cell, as the common style draws it over the cell.
void PRCellTextPainter::paintFocus(QPainter* painter, const QStyleOptionViewItem& cell, const QStyle* style,
                                   const QWidget* widget) {
    if (!(cell.state & QStyle::State_HasFocus)) {
        return;
    }
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(cell);
    focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &cell, widget);
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    const QPalette::ColorGroup group =
        cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    focus.backgroundColor = cell.palette.color(
        group, cell.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
}

QRect PRCellTextPainter::textBox(const QStyleOptionViewItem& cell, const QStyle* style,
                                 const QWidget* widget) {
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return cell.rect.adjusted(margin, 0, -margin, 0);
}

bool PRCellTextPainter::paint(QPainter* painter, const QStyleOptionViewItem& cell, const QStyle* style,
                              const QWidget* widget) {
    if (!isPlainCell(cell, style)) {
        return false;
    }
    if (!(cell.features & QStyleOptionViewItem::HasDisplay) || cell.text.isEmpty()) {
        if (!(cell.state & QStyle::State_HasFocus)) {
            paintPanel(painter, cell, style, widget);
            return true;
        }
        painter->save();
        painter->setClipRect(cell.rect);
        paintPanel(painter, cell, style, widget);
        paintFocus(painter, cell, style, widget);
        painter->restore();
        return true;
    }
    const QRect box = textBox(cell, style, widget);
    const Laid& laid = laidOut({cell.text, cell.font, box.width(), box.height(), int(cell.displayAlignment),
                                int(cell.direction), LayoutDpi()});
    if (!laid.layout) {
        return false;
    }
    painter->save();
    painter->setClipRect(cell.rect);
    paintPanel(painter, cell, style, widget);
    QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active)) {
        group = QPalette::Inactive;
    }
    const bool selected = cell.state & QStyle::State_Selected;
    painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    laid.layout->draw(painter, QPointF(box.topLeft()) + laid.offset);
    paintFocus(painter, cell, style, widget);
    painter->restore();
    return true;
}
