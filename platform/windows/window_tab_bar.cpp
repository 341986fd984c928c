#include "platform/windows/window_tab_bar.h"

#include "platform/keys/menu_bar_factory.h"
#include "platform/look/color_contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

namespace window_tabbing {
namespace {

// The mark a changed document's title ends in.
constexpr QChar kUnsavedMark = QLatin1Char('*');

// A tab's close button in the style's own look. It stays in its place on
// every tab, so that the titles do not move, and is drawn only when its tab
// shows it.
class TabCloseButton : public QAbstractButton {
  public:
    explicit TabCloseButton(WindowTabBar* bar) : QAbstractButton(bar), bar_(bar) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setToolTip(QStringLiteral("Close Tab"));
        resize(sizeHint());
    }

    QSize sizeHint() const override {
        ensurePolished();
        return {style()->pixelMetric(QStyle::PM_TabCloseIndicatorWidth, nullptr, this),
                style()->pixelMetric(QStyle::PM_TabCloseIndicatorHeight, nullptr, this)};
    }

    int tabIndex() const {
        for (int i = 0; i < bar_->count(); ++i) {
            if (bar_->closeButton(i) == this) {
                return i;
            }
        }
        return -1;
    }

  protected:
    void enterEvent(QEnterEvent* event) override {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        update();
        QAbstractButton::leaveEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        const int index = tabIndex();
        if (!underMouse() && !bar_->closeButtonShown(index)) {
            return;
        }
        QStyleOption option;
        option.initFrom(this);
        option.state |= QStyle::State_AutoRaise;
        if (isEnabled() && underMouse() && !isDown()) {
            option.state |= QStyle::State_Raised;
        }
        if (isDown()) {
            option.state |= QStyle::State_Sunken;
        }
        if (index == bar_->currentIndex()) {
            option.state |= QStyle::State_Selected;
        }
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_IndicatorTabClose, &option, &painter, this);
    }

  private:
    WindowTabBar* bar_;
};

QTabBar::ButtonPosition CloseButtonSide(const QTabBar* bar) {
    return static_cast<QTabBar::ButtonPosition>(
        bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
}

}  // namespace

WindowTabBar::WindowTabBar(QWidget* parent) : QTabBar(parent) {
    setFocusPolicy(Qt::NoFocus);
    setDocumentMode(true);
    setDrawBase(false);
    setExpanding(true);
    setMovable(true);
    setElideMode(Qt::ElideRight);
    // The tabs that do not fit are reached through the strip's pull-down.
    setUsesScrollButtons(false);
    setMouseTracking(true);
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        updateCloseButtons();
        if (!pressed_ && index >= 0) {
            Q_EMIT tabChosen(index);
        }
    });
}

void WindowTabBar::setTabTitle(int index, const QString& title, bool changed) {
    changedTabs_.resize(count());
    changedTabs_[index] = changed && title.endsWith(kUnsavedMark);
    setTabText(index, menu_bar_factory::mnemonicEscaped(title));
    // A name that looks like markup is shown as it is written.
    setTabToolTip(index, Qt::mightBeRichText(title)
                             ? QStringLiteral("<p style='white-space:pre'>%1</p>").arg(title.toHtmlEscaped())
                             : title);
    setTabData(index, title);
}

QString WindowTabBar::tabTitle(int index) const {
    return tabData(index).toString();
}

bool WindowTabBar::closeButtonShown(int index) const {
    return index >= 0 && (index == currentIndex() || index == hoveredTab_);
}

QWidget* WindowTabBar::closeButton(int index) const {
    return tabButton(index, CloseButtonSide(this));
}

void WindowTabBar::updateCloseButtons() {
    for (int i = 0; i < count(); ++i) {
        if (QWidget* button = closeButton(i)) {
            button->update();
        }
    }
}

// QTabBar::setTabVisible only marks the layout to be redone, and a later
// call that changes nothing clears the mark again: the tab just shown would
// keep an empty place. So only changes are made, and the tabs are laid out
// as after a resize, which also brings the selected tab into view.
void WindowTabBar::setTabsShown(const QList<bool>& shown) {
    for (int i = 0; i < count(); ++i) {
        if (isTabVisible(i) != shown.value(i)) {
            setTabVisible(i, shown.value(i));
        }
    }
    QResizeEvent sameSize(size(), size());
    QTabBar::resizeEvent(&sameSize);
    update();
}

QSize WindowTabBar::tabSizeHint(int index) const {
    QSize size = QTabBar::tabSizeHint(index);
    size.setWidth(qMin(size.width(), fontMetrics().averageCharWidth() * kMaxTabCharacters));
    return size;
}

QColor WindowTabBar::selectedTabMarkColor(const QPalette& palette) {
    const QColor face = palette.color(QPalette::Window);
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const QColor extreme = ContrastRatio(white, face) >= ContrastRatio(black, face) ? white : black;
    const QColor accent = palette.color(QPalette::Highlight);
    QColor mark = accent;
    for (int tenths = 1; tenths <= 10 && ContrastRatio(mark, face) < kMarkContrast; ++tenths) {
        const auto channel = [tenths](int from, int to) { return from + (to - from) * tenths / 10; };
        mark = QColor(channel(accent.red(), extreme.red()), channel(accent.green(), extreme.green()),
                      channel(accent.blue(), extreme.blue()));
    }
    return mark;
}

// The style's selected tab differs from the others only by a shade, which a
// dark theme makes hard to see: a line in the accent colour marks it. Not
// while a tab is dragged, which the style draws apart from its place.
void WindowTabBar::paintEvent(QPaintEvent* event) {
    QTabBar::paintEvent(event);
    const int current = currentIndex();
    if (current < 0 || dragging_) {
        return;
    }
    const QRect tab = tabRect(current);
    if (tab.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(QRect(tab.left(), tab.bottom() + 1 - kMarkThickness, tab.width(), kMarkThickness),
                     selectedTabMarkColor(palette()));
}

QString WindowTabBar::elidedTitle(int index, Qt::TextElideMode mode, int width,
                                  const QFontMetrics& metrics) const {
    const QString title = tabTitle(index);
    // Whether the whole title fits is the cut's own judgement: a title its
    // advance says fits may still be cut, by the bearing of its last glyph.
    const QString whole = metrics.elidedText(title, mode, width);
    if (!tabChanged(index) || whole == title) {
        return whole;
    }
    const QString mark(kUnsavedMark);
    return metrics.elidedText(title.chopped(1), mode, width - metrics.horizontalAdvance(mark)) + mark;
}

QString WindowTabBar::shownText(int index) const {
    QStyleOptionTab option;
    initStyleOption(&option, index);
    return option.text;
}

// Qt cuts a long title at its end, which would drop a changed document's
// mark: the name is cut instead, and the mark stays after it.
void WindowTabBar::initStyleOption(QStyleOptionTab* option, int tabIndex) const {
    QTabBar::initStyleOption(option, tabIndex);
    if (!tabChanged(tabIndex) || option->text == tabText(tabIndex)) {
        return;
    }
    option->text = tabText(tabIndex);
    const int room = style()->subElementRect(QStyle::SE_TabBarTabText, option, this).width();
    option->text = menu_bar_factory::mnemonicEscaped(elidedTitle(tabIndex, elideMode(), room, fontMetrics()));
}

void WindowTabBar::tabInserted(int index) {
    QTabBar::tabInserted(index);
    auto* button = new TabCloseButton(this);
    connect(button, &QAbstractButton::clicked, this, [this, button] { closeButtonClicked(button); });
    setTabButton(index, CloseButtonSide(this), button);
}

void WindowTabBar::closeButtonClicked(QWidget* button) {
    const int index = static_cast<TabCloseButton*>(button)->tabIndex();
    if (index >= 0) {
        Q_EMIT tabCloseAsked(index);
    }
}

void WindowTabBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        middlePressedTab_ = tabAt(event->position().toPoint());
        event->accept();
        return;
    }
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position().toPoint();
    QTabBar::mousePressEvent(event);
}

void WindowTabBar::mouseMoveEvent(QMouseEvent* event) {
    QTabBar::mouseMoveEvent(event);
    if (pressed_ && !dragging_ &&
        (event->position().toPoint() - pressedAt_).manhattanLength() > QApplication::startDragDistance()) {
        dragging_ = true;
        update();
    }
    setHoveredTab(tabAt(event->position().toPoint()));
}

void WindowTabBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        const int index = tabAt(event->position().toPoint());
        if (index >= 0 && index == middlePressedTab_) {
            Q_EMIT tabCloseAsked(index);
        }
        middlePressedTab_ = -1;
        event->accept();
        return;
    }
    QTabBar::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        dragging_ = false;
        update();
        if (currentIndex() >= 0) {
            Q_EMIT tabChosen(currentIndex());
        }
    }
}

void WindowTabBar::leaveEvent(QEvent* event) {
    QTabBar::leaveEvent(event);
    setHoveredTab(-1);
}

void WindowTabBar::setHoveredTab(int index) {
    if (index == hoveredTab_) {
        return;
    }
    for (const int tab : {hoveredTab_, index}) {
        if (QWidget* button = closeButton(tab)) {
            button->update();
        }
    }
    hoveredTab_ = index;
}

}  // namespace window_tabbing
