// KLToolbarView: drawing, hit testing and redrawing one tool.
#include "shell/toolbar/toolbar_view.h"

#include "foundation/graphics/font_helpers.h"
#include "shell/images/kl_image.h"
#include "shell/look/appearance.h"
#include "shell/look/system_fonts.h"
#include "shell/look/toolbar_colors.h"
#include "shell/toolbar/toolbar_geometry.h"
#include "shell/windows/application_windows.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

// Paints the toolbar and finds the tool under a point, working from the rectangles and x positions
// that the layout pass stored in tools_. paintEvent first brings the layout up to date, then walks
// the shown tools once and hands images and labels to drawImage and drawLabel. In the Text Only
// mode the tool rectangles are not used for this: label positions are summed from the label
// widths, for painting, hit testing and invalidation alike. The pressed look comes from
// clickIndex_ together with highlightTool_, and invalTool schedules the repaint of a single tool.
double KLToolbarView::toolbarLabelHeight() {
    static const double height = SizeOfTextInFont(QStringLiteral(" "), SmallSystemFont()).height();
    return height;
}

bool KLToolbarView::isActive() const {
    return WindowIsMain(this);
}

// Tools can be hidden without a button: addOverflowToolAtIndex then sets overflowIndex_ but leaves
// overflowRect_ empty, with x at 0. Both conditions are therefore needed.
bool KLToolbarView::hasOverflowButton() const {
    return overflowIndex_ != kNotFound && overflowRect_.x() != 0;
}

// Left edge of tool index's label in the Text Only mode.
double KLToolbarView::textLabelX(int64_t index, double start) const {
    double x = start;
    for (int64_t i = 0; i < index; ++i) {
        double labelWidth = 0;
        // Spaces count too, since labelforTool reports a width of 32 for them. With a spacing of
        // 10, a label 40 wide followed by a space puts tool 2 at start + 50 + 42.
        labelforTool(tools_[i], false, &labelWidth);
        x += labelWidth + modeSpec().spacing;
    }
    return x;
}

QRectF KLToolbarView::toolArea(int64_t index) const {
    const ToolbarToolRecord& tool = tools_[index];
    if (!isTextOnly()) {
        return tool.rect;
    }
    double labelWidth = 0;
    labelforTool(tool, false, &labelWidth);
    return QRectF(textLabelX(index, 16), modeSpec().iconTop, labelWidth, toolbarLabelHeight());
}

void KLToolbarView::paintEvent(QPaintEvent* event) {
    // A hidden toolbar lies at a negative y and has nothing to paint.
    if (y() < 0) {
        return;
    }
    // Must come before the tools are read: updateLayout only marks the layout as stale and leaves
    // the work to this call.
    layoutIfNeeded();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = isActive();
    const bool dark = ShellDarkMode();
    const QRectF dirty(event->rect());
    const double H = height();
    painter.fillRect(dirty, ToolbarViewColor(active, dark, kToolbarBackground));
    painter.setPen(QPen(ToolbarViewColor(active, dark, kToolbarBottomLine), 1));
    // A pen of width 1 centred on H - 0.5 fills exactly the last pixel row.
    painter.drawLine(QPointF(dirty.x(), H - 0.5), QPointF(dirty.x() + dirty.width(), H - 0.5));

    const ToolbarModeSpec& mode = modeSpec();
    const int64_t shown = shownToolCount();
    double textX = mode.spacing;
    int64_t drawn = 0;  // tools drawn in the icon modes, for the wiggle's direction
    for (int64_t i = 0; i < shown; ++i) {
        const ToolbarToolRecord& tool = tools_[i];
        const bool pressed = i == clickIndex_ && highlightTool_;
        if (isPreferences_ && i == prefSelection_) {
            // The selection spans at least 32 plus one spacing and starts half a spacing before
            // the tool. With a spacing of 9 and a label of 50 it starts 4 to the left and is 59
            // wide.
            const double width = std::max(32.0f, static_cast<float>(tool.labelWidth)) + mode.spacing;
            painter.fillRect(QRectF(tool.x - std::floor(mode.spacing / 2), 0, width, H - 1),
                             ToolbarViewColor(active, dark, kToolbarSelection));
        }
        double labelWidth = 0;
        const QString label = labelforTool(tool, false, &labelWidth);
        if (isTextOnly()) {
            if (!label.isNull()) {
                drawLabel(painter, label, QPointF(textX, mode.iconTop), active, pressed);
            }
            textX += labelWidth + mode.spacing;
            continue;
        }
        // The slot at dragToIndex_ stays empty while customizing. Skipping it before drawn++ keeps
        // it out of the wiggle's count.
        if (customizing_ && i == dragToIndex_) {
            continue;
        }
        const QRectF rect = customizing_ ? tool.rect.translated(wiggleOffset(drawn++), 0) : tool.rect;
        if (tool.toolType == kToolIcon) {
            const KLImage* image =
                tool.useAlternate && tool.alternateImage ? tool.alternateImage : tool.image();
            drawImage(painter, image, rect, tool.isEnabled, pressed);
        } else if (customizing_) {
            drawCustomizingItem(painter, tool, rect);
        }
        if (displayMode_ == kToolbarIconAndText && !label.isNull()) {
            // Centres the label on the tool: a label of 50 under a rectangle at 100 that is 32
            // wide starts at 91. It uses tool.rect and not the wiggled one, so labels stay still.
            const QPointF at(tool.rect.x() + (tool.rect.width() - labelWidth) / 2, 34 + mode.iconTop);
            drawLabel(painter, label, at, active, pressed);
        }
    }
    if (hasOverflowButton()) {
        const bool pressed = clickIndex_ == overflowIndex_ && highlightTool_;
        if (isTextOnly()) {
            drawLabel(painter, QStringLiteral(">>"), overflowRect_.topLeft(), active, pressed);
        } else {
            drawImage(painter, imageNamed(QStringLiteral("MoreTool"), false), overflowRect_, true, pressed);
        }
    }
}

void KLToolbarView::drawImage(QPainter& painter, const KLImage* image, const QRectF& rect, bool enabled,
                              bool highlighted) const {
    if (!image) {
        return;
    }
    // A pressed image darkens (lightens in dark appearance) what it covers.
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (highlighted) {
        mode = ShellDarkMode() ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_Multiply;
    }
    // Disabled tools are drawn at half opacity, except while customizing, when they can be dragged
    // like the others.
    image->draw(painter, rect, mode, enabled || customizing_ ? 1.0 : 0.5);
}

void KLToolbarView::drawLabel(QPainter& painter, const QString& label, QPointF point, bool active,
                              bool highlighted) const {
    painter.save();
    painter.setFont(SmallSystemFont());
    painter.setPen(
        ToolbarViewColor(active, ShellDarkMode(), highlighted ? kToolbarPressedLabel : kToolbarLabel));
    const QSizeF size = SizeOfTextInFont(label, SmallSystemFont());
    painter.drawText(QRectF(point, size + QSizeF(1, 1)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     label);
    painter.restore();
}

int64_t KLToolbarView::toolIndexAtPoint(QPointF point) const {
    const int64_t shown = shownToolCount();
    for (int64_t i = 0; i < shown; ++i) {
        const QRectF area = toolArea(i);
        // Relies on the tools lying in order from left to right: once one starts beyond the point,
        // no later one can hold it.
        if (area.x() > point.x()) {
            return kNotFound;
        }
        if (!RectHoldsPoint(area, point)) {
            continue;
        }
        const ToolbarToolRecord& tool = tools_[i];
        if (customizing_) {
            return i;
        }
        // Disabled tools and spaces cannot be pressed, but the branch above lets them be dragged
        // while customizing.
        return !tool.isEnabled || tool.isSpace() ? kNotFound : i;
    }
    return kNotFound;
}

void KLToolbarView::invalTool(int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(tools_.size())) {
        return;
    }
    const ToolbarToolRecord& tool = tools_[index];
    double labelWidth = 0;
    labelforTool(tool, false, &labelWidth);
    double x = tool.rect.x();
    double width = tool.rect.width();
    if (isTextOnly()) {
        x = textLabelX(index, modeSpec().spacing);
        width = labelWidth;
    } else if (displayMode_ == kToolbarIconAndText && labelWidth > width) {
        // A label wider than its tool sticks out on both sides, so the area grows to cover it: a
        // label of 50 over a width of 32 moves the left edge by 9.
        x -= std::ceil(static_cast<float>((labelWidth - width) / 2));
        width = labelWidth;
    }
    // The height leaves out the last row, which holds the bottom line and doesn't change with a
    // tool.
    update(QRectF(x, 0, width, height() - 1).toAlignedRect());
}
