/*
 * Draws the strip under the register table from the document's present state. paintEvent fills the
 * gradient, then asks countText and noteText for the left side and balanceText and balanceIsRed
 * for the right. Those methods cache nothing, so after a change it is enough to ask the view for
 * an update. Without a document the background alone is drawn.
 */
#include "register/window/status_view.h"

#include "foundation/environment/kernel.h"
#include "foundation/formatting/format_string.h"
#include "foundation/graphics/font_helpers.h"
#include "platform/look/system_colors.h"
#include "register/prefs/preferences.h"
#include "register/table/register_table_model.h"
#include "register/window/window_controller.h"
#include "shell/look/system_fonts.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

// The two backgrounds, made once: the first colour at the bottom edge.
const QLinearGradient& Background(bool dark) {
    static const auto make = [](int bottom, int top) {
        QLinearGradient gradient(0.0, 1.0, 0.0, 0.0);
        // In object mode the coordinates are fractions of the filled shape, so y 1 is its bottom
        // and y 0 its top at any height.
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0.0, QColor(bottom, bottom, bottom));
        gradient.setColorAt(1.0, QColor(top, top, top));
        return gradient;
    };
    static const QLinearGradient light = make(161, 237);
    static const QLinearGradient darkGradient = make(32, 80);
    return dark ? darkGradient : light;
}

}  // namespace

PRStatusView::PRStatusView(PRWindowController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    // Qt does not clear the background for an opaque widget, so paintEvent has to cover every
    // pixel it is asked to draw.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(SmallSystemFont());
}

QSize PRStatusView::sizeHint() const {
    // One line of text rounded up, plus 8: a height of 15.2 gives 24.
    return {200, int(std::ceil(SizeOfTextInFont(QStringLiteral(" "), font()).height())) + 8};
}

QString PRStatusView::countText() const {
    const PRDocument* document = controller_.document();
    if (!document) {
        return {};
    }
    const int64_t total = document->currentAccount().transactions().size();
    const int64_t shown = document->displayTrans().size();
    const int64_t selected = controller_.selectedRowCount();
    // With 12 of 340 shown and 2 selected, the text ends in the selected count; without a
    // selection that part is dropped.
    if (selected != 0) {
        return FormatString(u"Showing %,d of %,d transactions \u2014 %,d selected", {shown, total, selected});
    }
    return FormatString(u"Showing %,d of %,d transactions", {shown, total});
}

QString PRStatusView::balanceText() const {
    const PRDocument* document = controller_.document();
    if (!document || !document->showBalance(false)) {
        return {};
    }
    return FormatMoney(document->currentAccount().balance());
}

QString PRStatusView::noteText() const {
    const PRDocument* document = controller_.document();
    if (!document || !document->isLocked()) {
        return {};
    }
    return QStringLiteral("Locked: the file can't be written, so nothing can be changed");
}

// Does not ask whether the balance is shown; paintEvent calls it once balanceText has given a
// text. A zero balance is not red.
bool PRStatusView::balanceIsRed() const {
    const PRDocument* document = controller_.document();
    return document && document->currentAccount().balance() < 0 &&
           PRPreferences::sharedInstance().redNegatives();
}

void PRStatusView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect bounds = rect();
    const QRect dirty = event->rect();
    // The rectangle takes the dirty width but the full height. Filled over the dirty height alone,
    // the object mode gradient would be squeezed into that part and leave a visible band. It comes
    // before the document test because the opaque widget must be covered in any case.
    painter.fillRect(QRect(dirty.x(), 0, dirty.width(), bounds.height()), Background(g_darkMode));
    if (!controller_.document()) {
        return;
    }
    painter.setFont(font());
    const double textHeight = SizeOfTextInFont(QStringLiteral(" "), font()).height();
    // Centres the line on a whole unit: a strip 24 high with text 15 high starts it at 4.
    const double top = bounds.y() + std::floor((bounds.height() - textHeight) * 0.5);
    const QColor text = NamedSystemColor(SystemColorRole::Text, g_darkMode);
    painter.setPen(text);
    QString counts = countText();
    if (const QString note = noteText(); !note.isNull()) {
        counts += QStringLiteral(" \u2014 ") + note;
    }
    painter.drawText(QRectF(kTextInset, top, bounds.width(), textHeight), Qt::AlignLeft | Qt::AlignTop,
                     counts);
    const QString balance = balanceText();
    if (balance.isNull()) {
        return;
    }
    const double width = SizeOfTextInFont(balance, font()).width();
    painter.setPen(balanceIsRed() ? g_redColor : text);
    // Starts the text so that it ends kTextInset before the right edge: in a strip 800 wide, a
    // balance 60 wide begins at 728.
    painter.drawText(QRectF(bounds.x() + bounds.width() - kTextInset - width, top, width + 1, textHeight),
                     Qt::AlignLeft | Qt::AlignTop, balance);
}
