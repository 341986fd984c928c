// KLToolbarView: widths of tools and the layout with flexible spaces and overflow.
#include "shell/toolbar/toolbar_view.h"

#include "foundation/graphics/font_helpers.h"
#include "shell/look/system_fonts.h"
#include "shell/toolbar/toolbar_delegate.h"
#include "shell/windows/application_windows.h"

#include <cmath>

namespace {

// The gap before a wide tool in the icon modes.
constexpr double kWideGap = 16;

// Keeps a missing label as a null string, which paintEvent tests before drawing.
QString TextOrNull(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

}  // namespace

// Chooses the label and its width as a pair. A stored width of 0 means that this label is not
// available, and the last resort is no label with a width of 32.
QString KLToolbarView::labelforTool(const ToolbarToolRecord& tool, bool forPalette, double* width) const {
    const auto answer = [width](const char* label, double labelWidth) {
        if (width) {
            *width = labelWidth;
        }
        return TextOrNull(label);
    };
    if (forPalette) {
        if (tool.paletteLabelWidth != 0) {
            return answer(tool.item->paletteLabel, tool.paletteLabelWidth);
        }
        if (tool.labelWidth != 0) {
            return answer(tool.item->label, tool.labelWidth);
        }
        return answer(nullptr, 32);
    }
    // Comes before the other cases, so a space shows its palette label only in the palette.
    if (tool.isSpace()) {
        return answer(nullptr, 32);
    }
    if (isTextOnly() && tool.labelWidth == 0 && tool.paletteLabelWidth != 0) {
        return answer(tool.item->paletteLabel, tool.paletteLabelWidth);
    }
    if (tool.labelWidth != 0) {
        return answer(tool.item->label, tool.labelWidth);
    }
    if (customizing_ && tool.paletteLabelWidth != 0) {
        return answer(tool.item->paletteLabel, tool.paletteLabelWidth);
    }
    return answer(nullptr, 32);
}

// For an icon with a label of 50 the width is 50 in Text Only, 32 in Icon Only and 50 with both. A
// view tool counts with its real width in place of 32.
double KLToolbarView::widthOfTool(const ToolbarToolRecord& tool, bool forPalette, double* labelWidth) const {
    double label = 0;
    labelforTool(tool, forPalette, &label);
    if (labelWidth) {
        *labelWidth = label;
    }
    if (isTextOnly()) {
        return label;
    }
    const double iconWidth = tool.toolType == kToolView ? tool.rect.width() : 32;
    return displayMode_ == kToolbarIconOnly ? iconWidth : std::max(iconWidth, label);
}

bool KLToolbarView::isWideTool(const ToolbarToolRecord& tool) const {
    if (displayMode_ != kToolbarIconAndText) {
        return false;
    }
    double label = 0;
    // True when the label decides the width. Ties count, so an icon without a label, reported as
    // 32, is wide as well.
    return widthOfTool(tool, false, &label) == label;
}

// The gap after a tool, by the wide rule of the icon modes; previousWide
// carries the wideness from one tool to the next.
double KLToolbarView::gapAfter(const ToolbarToolRecord& tool, bool* previousWide) const {
    const double s = modeSpec().spacing;
    if (isTextOnly()) {
        return s;
    }
    const bool wide = isWideTool(tool);
    // A wide tool widens the gap on both sides. Start each row with previousWide false and call
    // this once per tool, in order.
    const double gap = (wide || *previousWide) ? kWideGap : s;
    *previousWide = wide;
    return gap;
}

void KLToolbarView::hideToolViews(size_t from) {
    for (size_t i = from; i < tools_.size(); ++i) {
        if (QWidget* view = tools_[i].view()) {
            view->hide();
        }
    }
}

// Places the tools from left to right within layoutWidth_. The first pass stretches the flexible
// spaces; if a tool then doesn't fit, a second pass with squeeze makes them 32 wide before
// anything is hidden. Each pass resets the views, tool tips and overflow, so nothing remains of an
// abandoned one.
void KLToolbarView::layoutToolbar(bool squeeze) {
    hideToolViews(0);
    toolTips_.clear();
    overflowIndex_ = kNotFound;
    overflowRect_ = QRectF();
    const double s = modeSpec().spacing;
    const double W = layoutWidth_;
    const auto n = static_cast<int64_t>(tools_.size());
    // One past the last tool that isn't a space, so trailing spaces never cause an overflow: icon,
    // icon, space gives 2.
    int64_t lastEnd = n > 0 ? 1 : 0;
    for (int64_t i = n - 1; i >= 1; --i) {
        if (!tools_[i].isSpace()) {
            lastEnd = i + 1;
            break;
        }
    }
    double x = s;
    int64_t flexCount = 0;
    bool previousWide = false;
    for (int64_t i = 0; i < n; ++i) {
        ToolbarToolRecord& tool = tools_[i];
        tool.x = x;
        tool.rect.moveLeft(x);
        double labelWidth = 0;
        double w = widthOfTool(tool, false, &labelWidth);
        if (tool.toolType == kToolFlexibleSpace && !squeeze) {
            w = widthOfFlexAtIndex(i, x, n, &flexCount);
            tool.rect.setWidth(w);
            previousWide = false;
            // Outside customizing a stretched width already contains the spacing, so no gap is
            // added.
            x += w + (customizing_ ? s : 0);
            continue;
        }
        if (tool.toolType == kToolFlexibleSpace) {
            // Squeezed like a fixed space, clicks and all.
            tool.rect.setWidth(32);
        }
        // Read before gapAfter overwrites previousWide with this tool's own wideness.
        const bool followsWide = previousWide;
        const double gap = gapAfter(tool, &previousWide);
        if (!isTextOnly()) {
            if (followsWide || previousWide) {
                // Only the tool shifts, not x, because the gap after it makes up for the shift.
                // With s at 8, a wide tool 50 wide at x 100 lies from 108 to 158. The next x is
                // 166, and the next tool's own shift puts it at 174, 16 further on.
                tool.x += kWideGap - s;
                tool.rect.translate(kWideGap - s, 0);
            }
            if (previousWide) {
                // Centres the tool over its wider label: a rectangle of 32 in a label of 50 moves
                // by 9. The branch below centres a smaller image in its slot of 32.
                tool.rect.translate(std::floor(static_cast<float>((labelWidth - tool.rect.width()) / 2)), 0);
            } else if (tool.toolType == kToolIcon) {
                tool.rect.translate(std::floor(static_cast<float>((32 - tool.rect.width()) / 2)), 0);
            }
        }
        if (x + w > W - s && i < lastEnd) {
            // flexCount stays 0 in the squeezed pass, so the restart happens at most once.
            if (flexCount != 0 && !squeeze) {
                layoutToolbar(true);
                return;
            }
            addOverflowToolAtIndex(i, x);
            break;
        }
        if (QWidget* view = tool.view()) {
            // In the Text Only mode the widgets stay hidden, as hideToolViews left them.
            if (!isTextOnly()) {
                view->setGeometry(tool.rect.toRect());
                if (!customizing_) {
                    view->show();
                }
            }
        } else if (tool.item->toolTip) {
            toolTips_.push_back(ToolTipArea{tool.rect, QString::fromUtf8(tool.item->toolTip)});
        }
        x += w + gap;
    }
    if (isPreferences_) {
        // Centres the row of a preferences toolbar: with W at 500 and x ending at 300, everything
        // moves by 100.
        const double d = std::floor(static_cast<float>((W - x) / 2));
        for (ToolbarToolRecord& tool : tools_) {
            tool.x += d;
            tool.rect.translate(d, 0);
            if (QWidget* view = tool.view()) {
                view->setGeometry(tool.rect.toRect());
            }
        }
    }
    if (!firstLayoutDone_) {
        // Set before the call, so a layout started by the delegate does not announce completion
        // again.
        firstLayoutDone_ = true;
        if (delegate_) {
            delegate_->setupCompleteForToolbar(this);
        }
    }
}

double KLToolbarView::widthOfFlexAtIndex(int64_t index, double x, int64_t count, int64_t* flexCount) const {
    if (customizing_) {
        return 32;
    }
    // A flexible space at the end has nothing to push and is not counted.
    if (index + 1 == count) {
        return 0;
    }
    ++*flexCount;
    const double s = modeSpec().spacing;
    const double least = 32 + s;
    // Only the first two flexible spaces can stretch. Later ones, and one directly after another,
    // get the least width.
    if (*flexCount > 2 || (index > 0 && tools_[index - 1].toolType == kToolFlexibleSpace)) {
        return least;
    }
    // The group of tools up to the next flexible space.
    double groupWidth = 0;
    bool previousWide = false;
    bool lastWide = false;
    bool flexFollows = false;
    for (int64_t j = index + 1; j < count; ++j) {
        const ToolbarToolRecord& tool = tools_[j];
        if (tool.toolType == kToolFlexibleSpace) {
            flexFollows = true;
            break;
        }
        groupWidth += widthOfTool(tool, false) + gapAfter(tool, &previousWide);
        lastWide = previousWide;
    }
    // A wide last tool is drawn shifted by this amount, which its gap doesn't cover.
    if (lastWide) {
        groupWidth += kWideGap - s;
    }
    const double W = layoutWidth_;
    double width = least;
    if (*flexCount == 1 && flexFollows) {
        // The first of several flexible spaces centres the group after it. With W at 600, a group
        // of 200 and x at 100, the space gets 100 and the group starts at 200.
        width = std::floor(static_cast<float>((W - groupWidth) / 2)) - x;
    } else if (!flexFollows) {
        // The last one pushes its group to the right edge. groupWidth includes the gap after the
        // last tool, which becomes the margin.
        width = W - groupWidth - x;
    }
    return std::max(static_cast<float>(width), static_cast<float>(least));
}

void KLToolbarView::addOverflowToolAtIndex(int64_t index, double x) {
    const ToolbarModeSpec& mode = modeSpec();
    QSizeF button(32, 32);
    bool haveButton = true;
    if (isTextOnly()) {
        const QSizeF text = SizeOfTextInFont(QStringLiteral(">>"), SmallSystemFont());
        button = QSizeF(std::ceil(static_cast<float>(text.width())), text.height());
    } else {
        haveButton = imageNamed(QStringLiteral("MoreTool"), false) != nullptr;
    }
    int64_t firstHidden = index;
    // A click on the button zooms the window, so there is none if the window can't zoom. The tools
    // from index on are then hidden without one.
    if (haveButton && WindowCanZoom(this)) {
        overflowRect_ = QRectF(QPointF(layoutWidth_ - mode.spacing - button.width(), mode.iconTop), button);
        if (index >= 2) {
            firstHidden = 1;
            // The button needs room too, so this walks back to the last tool that ends a spacing
            // before it. With the button at 460 and a spacing of 8, tool 4 ending at 430 fits and
            // 5 becomes the first hidden. If none from 2 up fits, only tool 0 stays.
            for (int64_t k = index; k >= 2; --k) {
                const double toolX = k == index ? x : tools_[k].x;
                if (toolX + widthOfTool(tools_[k], false) + mode.spacing <= overflowRect_.x()) {
                    firstHidden = k + 1;
                    break;
                }
            }
        }
    }
    overflowIndex_ = firstHidden;
    // Hides the widgets that layoutToolbar had already shown before the button took their room.
    hideToolViews(static_cast<size_t>(firstHidden));
}

void KLToolbarView::updateLayout() {
    // Marks the layout as stale, since layoutIfNeeded compares this with the real width. Several
    // changes in a row thus cost one layout.
    layoutWidth_ = 0;
    update();
}

void KLToolbarView::layoutIfNeeded() {
    if (width() != layoutWidth_) {
        layoutAtCurrentWidth();
    }
}

void KLToolbarView::layoutAtCurrentWidth() {
    // Must be set first: layoutToolbar and its helpers measure against layoutWidth_, not width().
    layoutWidth_ = width();
    layoutToolbar(false);
}
