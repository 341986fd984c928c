#include "platform/windows/window_tab_strip.h"

#include "platform/keys/menu_bar_factory.h"

#include "platform/windows/window_tab_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QToolButton>

namespace window_tabbing {

WindowTabStrip::WindowTabStrip(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar_ = new WindowTabBar(this);
    overflowMenu_ = new QMenu(this);
    overflowButton_ = new QToolButton(this);
    overflowButton_->setAutoRaise(true);
    overflowButton_->setFocusPolicy(Qt::NoFocus);
    // An arrow and the number of tabs left out; the menu is not the button's
    // own, which would add the style's small menu mark beside the arrow.
    overflowButton_->setArrowType(Qt::DownArrow);
    overflowButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    overflowButton_->setToolTip(QStringLiteral("Tabs that do not fit"));
    overflowButton_->hide();
    overflowMenu_->setToolTipsVisible(true);
    connect(overflowButton_, &QToolButton::pressed, this, [this] {
        // Below the button, flush with its right edge.
        const QPoint corner(overflowButton_->width() - overflowMenu_->sizeHint().width(),
                            overflowButton_->height());
        overflowMenu_->popup(overflowButton_->mapToGlobal(corner));
        overflowButton_->setDown(false);
    });
    connect(bar_, &WindowTabBar::tabChosen, this, &WindowTabStrip::tabChosen);
    connect(bar_, &WindowTabBar::tabCloseAsked, this, &WindowTabStrip::tabCloseAsked);
    connect(bar_, &QTabBar::tabMoved, this, [this](int from, int to) {
        Q_EMIT tabMoved(from, to);
        fitTabs();
    });
    connect(overflowMenu_, &QMenu::triggered, this,
            [this](QAction* item) { Q_EMIT tabChosen(item->data().toInt()); });
}

// Any width will do: tabs that do not fit go to the pull-down.
QSize WindowTabStrip::sizeHint() const {
    return {100, bar_->sizeHint().height()};
}

QSize WindowTabStrip::minimumSizeHint() const {
    return {0, bar_->sizeHint().height()};
}

void WindowTabStrip::setTabs(const QStringList& titles, int current, const QList<bool>& changed) {
    const QSignalBlocker block(bar_);
    while (bar_->count() > titles.size()) {
        bar_->removeTab(bar_->count() - 1);
    }
    while (bar_->count() < titles.size()) {
        bar_->addTab(QString());
    }
    for (int i = 0; i < titles.size(); ++i) {
        bar_->setTabTitle(i, titles[i], changed.value(i));
    }
    bar_->setCurrentIndex(current);
    bar_->updateCloseButtons();
    fitTabs();
}

void WindowTabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTabs();
}

bool WindowTabStrip::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitTabs();
    }
    return handled;
}

// One unbroken run of tabs that fits in the room, the selected one always in
// it, so that the bar shows the tabs in their real order: the first tabs when
// the selected one is among them, else a run that ends with it, filled up
// with the tabs after it where room is left.
QList<bool> WindowTabStrip::tabsThatFit(int room) const {
    const int count = bar_->count();
    const int current = bar_->currentIndex();
    QList<bool> shown(count, false);
    int used = 0;
    const auto take = [&](int i) {
        const int width = bar_->tabSizeHint(i).width();
        if (used + width > room) {
            return false;
        }
        used += width;
        shown[i] = true;
        return true;
    };
    int end = 0;
    while (end < count && take(end)) {
        ++end;
    }
    if (current < end) {
        return shown;
    }
    shown.fill(false);
    used = bar_->tabSizeHint(current).width();
    shown[current] = true;
    for (int i = current - 1; i >= 0 && take(i); --i) {
    }
    for (int i = current + 1; i < count && take(i); ++i) {
    }
    return shown;
}

void WindowTabStrip::fitTabs() {
    if (fitting_) {
        return;
    }
    fitting_ = true;
    int total = 0;
    for (int i = 0; i < bar_->count(); ++i) {
        total += bar_->tabSizeHint(i).width();
    }
    const bool overflow = total > width();
    const int room = overflow ? width() - overflowButton_->sizeHint().width() : width();
    const QList<bool> shown = tabsThatFit(room);
    bar_->setTabsShown(shown);
    overflowTabs_.clear();
    for (int i = 0; i < bar_->count(); ++i) {
        if (!shown[i]) {
            overflowTabs_.append(i);
        }
    }
    listOverflow();
    placeChildren();
    fitting_ = false;
}

// A long title is cut short here too, the whole of it in the item's tooltip.
void WindowTabStrip::listOverflow() {
    overflowMenu_->clear();
    const QFontMetrics metrics(overflowMenu_->font());
    const int widest = metrics.averageCharWidth() * kMaxItemCharacters;
    for (const int index : std::as_const(overflowTabs_)) {
        const QString title = bar_->tabTitle(index);
        QAction* item = overflowMenu_->addAction(
            menu_bar_factory::mnemonicEscaped(bar_->elidedTitle(index, Qt::ElideRight, widest, metrics)));
        item->setToolTip(title);
        item->setData(index);
    }
    overflowButton_->setText(QString::number(overflowTabs_.size()));
    overflowButton_->setVisible(!overflowTabs_.isEmpty());
}

void WindowTabStrip::placeChildren() {
    const int buttonWidth = overflowTabs_.isEmpty() ? 0 : overflowButton_->sizeHint().width();
    bar_->setGeometry(0, 0, width() - buttonWidth, height());
    if (buttonWidth > 0) {
        const QSize button = overflowButton_->sizeHint();
        overflowButton_->setGeometry(width() - buttonWidth, (height() - button.height()) / 2, buttonWidth,
                                     button.height());
    }
}

}  // namespace window_tabbing
