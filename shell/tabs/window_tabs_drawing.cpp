/*
 * Paints the tab bar and finds the text of its tool tips. A paint first brings the layout up to
 * date with the width, then draws the bands and the face, and then the tabs in an order that lets
 * the highlighted ones cover their neighbours. Single tabs go through drawTab, which builds the
 * shape from outline, shadows and edges and adds title, close button and lock on top. What is
 * highlighted follows from the selection, hover and drag state kept in the bar. Colours come from
 * one cached set that follows the appearance.
 */
#include "shell/tabs/window_tabs.h"

#include "foundation/environment/kernel.h"
#include "foundation/graphics/attributed_text.h"
#include "foundation/graphics/font_helpers.h"
#include "foundation/graphics/geometry_helpers.h"
#include "foundation/graphics/kolor.h"
#include "platform/look/system_colors.h"
#include "shell/images/kl_image.h"
#include "shell/images/named_images.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <memory>

namespace {

// The bar's colours in both appearances, made again when the appearance
// changes.
struct TabBarColors {
    QColor outline;
    // Also fills the selected tab, so that it runs into the band of the same colour at the top.
    QColor lightBand;
    QColor highlightBand;
    QColor tabFace;
    QColor dropTarget;
};

// The values are matched to the fields of TabBarColors by position, so a change in the order of
// the fields must be made in both lists.
TabBarColors MakeColors(bool dark) {
    const auto grey = [](int level) { return QColor(level, level, level); };
    if (dark) {
        return {grey(110), QColor(97, 96, 97), grey(106), ColorFromKolor(0x643C3C3C), QColor(255, 196, 30)};
    }
    return {grey(110), QColor(195, 193, 195), grey(212), ColorFromKolor(0x64A4A4A4), QColor(255, 196, 30)};
}

const TabBarColors& Colors() {
    static TabBarColors colors = MakeColors(false);
    static bool madeForDark = false;
    // The cache starts out light, so a first call in dark mode rebuilds it here. The set is
    // overwritten in place: a reference obtained earlier stays valid but shows the new colours.
    if (madeForDark != static_cast<bool>(g_darkMode)) {
        madeForDark = g_darkMode;
        colors = MakeColors(madeForDark);
    }
    return colors;
}

QColor LabelColor() {
    return g_darkMode ? NamedSystemColor(SystemColorRole::Text, true) : GrayColor(6);
}

QFont TitleFont(bool current) {
    QFont font = g_smallSystemFont;
    font.setBold(current);
    return font;
}

double LineHeight() {
    // Measured once, at the first call, so g_smallSystemFont must be set up before anything is
    // painted.
    static const double height = SizeOfTextInFont(QStringLiteral(" "), g_smallSystemFont).height();
    return height;
}

// The outline of a selected tab: flaring out at the top, rounded at the bottom.
QPainterPath TabOutline(const QRectF& r) {
    // The arcs put the straight sides at r.x() + 0.5 and r.x() + width + 0.5. For x 200, width 200
    // and height 23, l is 196.5, rr 396.5 and b 17.5: the top reaches from 196.5 to 404.5, the
    // sides stand at 200.5 and 400.5, and the bottom lies at 21.5. Vertical positions use the
    // height alone, so r is taken to start at y 0.
    const double l = r.x() - 3.5;
    const double rr = r.x() + r.width() - 3.5;
    const double b = r.height() - 5.5;
    QPainterPath path;
    path.moveTo(l, 1);
    AppendArc(path, {l, 5}, 4, 270, 0, false);
    AppendArc(path, {l + 8, b}, 4, 180, 90, true);
    AppendArc(path, {rr, b}, 4, 90, 0, true);
    AppendArc(path, {rr + 8, 5}, 4, 180, 270, false);
    path.closeSubpath();
    return path;
}

// One open side of a tab: a slope from the top at e down to the bottom at
// e + 8, or (leftSlope false) from the bottom at e up to the top.
QPainterPath TabEdge(const QRectF& r, bool leftSlope, bool leftEdge) {
    // Either slope has its upright part at e + 4, the same x as the sides of TabOutline. The ends
    // at 1.5 and height - 0.5 meet the outline lines of drawBands.
    const double e = leftEdge ? r.x() - 3.5 : r.x() + r.width() - 3.5;
    QPainterPath path;
    if (leftSlope) {
        path.moveTo(e, 1.5);
        AppendArc(path, {e, 5.5}, 4, 270, 0, false);
        AppendArc(path, {e + 8, r.height() - 4.5}, 4, 180, 90, true);
    } else {
        path.moveTo(e, r.height() - 0.5);
        AppendArc(path, {e, r.height() - 4.5}, 4, 90, 0, true);
        AppendArc(path, {e + 8, 5.5}, 4, 180, 270, false);
    }
    return path;
}

// A soft shadow, darkest at the side the angle starts from (0: left, 180: right).
void DrawShadow(QPainter& painter, const QRectF& rect, int angle) {
    const bool fromLeft = angle == 0;
    QLinearGradient gradient(fromLeft ? rect.left() : rect.right(), 0, fromLeft ? rect.right() : rect.left(),
                             0);
    gradient.setColorAt(0.0, QColor(0, 0, 0, 26));
    gradient.setColorAt(0.25, QColor(0, 0, 0, 13));
    gradient.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.fillRect(rect, gradient);
}

void StrokeLine(QPainter& painter, QPointF from, QPointF to, const QColor& color) {
    painter.setPen(QPen(color, 1.0));
    painter.drawLine(from, to);
}

}  // namespace

void KLWindowTabs::drawBands(QPainter& painter, const QRectF& rect) {
    const TabBarColors& colors = Colors();
    const double y = rect.y();
    const double h = rect.height();
    // The half coordinates centre a one-unit pen on a pixel row, which keeps the lines sharp under
    // antialiasing. At y 0 and height 23 the rows are 0 and 21 for the light bands, 1 and 22 for
    // the outlines.
    StrokeLine(painter, {rect.left(), y + 0.5}, {rect.right(), y + 0.5}, colors.lightBand);
    StrokeLine(painter, {rect.left(), h - 1.5}, {rect.right(), h - 1.5}, colors.lightBand);
    StrokeLine(painter, {rect.left(), y + 1.5}, {rect.right(), y + 1.5}, colors.outline);
    StrokeLine(painter, {rect.left(), h - 0.5}, {rect.right(), h - 0.5}, colors.outline);
}

void KLWindowTabs::paintEvent(QPaintEvent* event) {
    // Tab positions hold for the width they were laid out for, so this must come before any
    // rectForTab call.
    if (layoutWidth_ != width()) {
        layoutTabs();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    drawBands(painter, bounds);
    // Leaves out the two rows of bands at either edge.
    painter.fillRect(bounds.adjusted(0, 2, 0, -2), Colors().tabFace);
    const QRectF dirty = event->rect();
    for (int64_t i = 0; i < numberOfTabs(); ++i) {
        const QRectF r = rectForTab(i);
        // The selected tab, the drop target and the dragged tab are held back, since their flared
        // sides reach over the neighbours and must be painted after them.
        if (i != currentTab_ && i != externalDragTab_ && !isDragged(i) && !r.isEmpty() &&
            r.intersects(dirty)) {
            drawTab(painter, i, r, false);
        }
    }
    const QRectF current = rectForTab(currentTab_);
    if (!isDragged(currentTab_) && !current.isEmpty() && current.intersects(dirty)) {
        drawTab(painter, currentTab_, current, true);
    }
    // Without a drag or a drop target this is -1, and the empty rectangle for that index skips the
    // drawing.
    const int64_t last = dragState_ == Dragging ? clickedTab_ : externalDragTab_;
    if (!rectForTab(last).isEmpty()) {
        drawTab(painter, last, rectForTab(last), true);
    }
}

// The right side is left out where the selected tab begins right after it.
bool KLWindowTabs::rightSideShown(int64_t index, const QRectF& r) const {
    // With tabs 200 wide, tab 0 ends at 200; if tab 1 is selected and starts at 200, its own left
    // edge closes tab 0. A selected tab that follows after a gap starts elsewhere, so the side is
    // drawn.
    return !(currentTab_ == index + 1 && positionForTab(currentTab_) == r.x() + r.width());
}

void KLWindowTabs::drawTab(QPainter& painter, int64_t index, const QRectF& r, bool highlighted) {
    const TabBarColors& colors = Colors();
    painter.setBrush(Qt::NoBrush);
    if (highlighted) {
        painter.fillPath(TabOutline(r), index == externalDragTab_ ? colors.dropTarget : colors.lightBand);
    }
    // Other tabs get no left side of their own, as the right side of the tab before them serves as
    // the border. The first right tab may have a gap before it.
    if (highlighted || index == firstRightTab_) {
        DrawShadow(painter, QRectF(r.x() - 5, 3, 5, r.height() - 5), 180);
        painter.strokePath(TabEdge(r, true, true), QPen(colors.outline, 1.0));
    }
    if (rightSideShown(index, r)) {
        DrawShadow(painter, QRectF(r.x() + r.width() + 1, 3, 5, r.height() - 5), 0);
        // Borders lean towards the selected tab, as if the tabs were stacked beneath it. With tab
        // 2 selected, tab 0 ends in a left slope, while tabs 2 and 3 end in a right one. The last
        // left tab closes with its own right side.
        const bool leftSlope = !isDragged(index) && index < currentTab_ && index != lastLeftTab_;
        painter.strokePath(TabEdge(r, leftSlope, false), QPen(colors.outline, 1.0));
    }
    const double lineHeight = LineHeight();
    // The 27 units at either end keep the title clear of the close button and the lock; a tab 200
    // wide leaves 146.
    const QRectF titleRect(r.x() + 27, std::floor((r.height() - lineHeight) * 0.5), r.width() - 54,
                           lineHeight);
    attributedStringFromString(tabs_[index].name, TitleFont(highlighted), kAlignmentCenter, LabelColor())
        .drawInRect(painter, titleRect, g_darkMode);
    if (highlighted) {
        StrokeLine(painter, {r.x() + 5, r.height() - 1.5}, {r.x() + r.width() - 4, r.height() - 1.5},
                   colors.highlightBand);
    }
    // A pressed button stays visible when the pointer has moved off the tab.
    if (index == hoverTab_ || (index == clickedTab_ && dragState_ == CloseButtonPressed)) {
        drawCloseButton(painter, index, r);
    }
    drawLock(painter, index, r);
}

void KLWindowTabs::drawCloseButton(QPainter& painter, int64_t index, const QRectF& r) {
    const TabBarColors& colors = Colors();
    const QRectF c(r.x() + 6, 5, 13, 13);
    const bool hot =
        hoverOverCloseButton_ || (index == clickedTab_ && dragState_ == CloseButtonPressed && highlightOn_);
    painter.fillRect(c, hot ? colors.outline : GrayColor(4));
    const QColor border = hot ? GrayColor(5) : colors.outline;
    // The border lines stop a pixel short of the corners, which keep the fill colour and make the
    // box look slightly rounded.
    StrokeLine(painter, {c.x() + 1.5, c.y() + 0.5}, {c.x() + 11.5, c.y() + 0.5}, border);
    StrokeLine(painter, {c.x() + 12.5, c.y() + 1.5}, {c.x() + 12.5, c.y() + 11.5}, border);
    StrokeLine(painter, {c.x() + 0.5, c.y() + 1.5}, {c.x() + 0.5, c.y() + 11.5}, border);
    StrokeLine(painter, {c.x() + 1.5, c.y() + 12.5}, {c.x() + 11.5, c.y() + 12.5}, border);
    StrokeLine(painter, {c.x() + 3.5, c.y() + 3.5}, {c.x() + 9.5, c.y() + 9.5}, GrayColor(3));
    StrokeLine(painter, {c.x() + 3.5, c.y() + 9.5}, {c.x() + 9.5, c.y() + 3.5}, GrayColor(3));
}

void KLWindowTabs::drawLock(QPainter& painter, int64_t index, const QRectF& r) {
    if (!respondsToLocked_ || !delegate_) {
        return;
    }
    // Asked anew at each drawing, so a changed lock needs no reload, just a repaint.
    const int lock = delegate_->isTabLocked(*this, tabs_[index].guid);
    if (lock == 0) {
        return;
    }
    const std::shared_ptr<KLImage> image = ImageNamed(lock == 1 ? QStringLiteral("NSLockLockedTemplate")
                                                                : QStringLiteral("NSLockUnlockedTemplate"));
    if (image) {
        QRectF box(QPointF(0, 0), image->size());
        // The box mirrors the close button, 6 units in from the right side.
        CenterRectangle(&box, QRectF(r.x() + r.width() - 19, 5, 13, 13));
        image->draw(painter, box, QPainter::CompositionMode_SourceOver, 1.0);
    }
}

QString KLWindowTabs::toolTipAt(QPointF point) const {
    for (int64_t i = 0; i < numberOfTabs(); ++i) {
        const TabRecord& tab = tabs_[i];
        if (tab.pos < 0 || !rectForTab(i).adjusted(27, 0, -27, 0).contains(point)) {
            continue;
        }
        // Must measure in the font drawTab uses, as the bold title of the selected tab can be too
        // wide where the regular one fits. At width 200 the limit is 145, one less than the
        // title's room.
        if (SizeOfTextInFont(tab.name, TitleFont(i == currentTab_)).width() > tabWidth_ - 55) {
            return tab.name;
        }
    }
    return {};
}
