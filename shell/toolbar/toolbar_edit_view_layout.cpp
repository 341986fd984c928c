// KLToolbarEditView: the panel's layout and drawing.
#include "shell/toolbar/toolbar_edit_view.h"

#include "foundation/graphics/attributed_text.h"
#include "foundation/graphics/font_helpers.h"
#include "foundation/graphics/kolor.h"
#include "platform/look/system_colors.h"
#include "shell/controls/popup_button.h"
#include "shell/images/kl_image.h"
#include "shell/look/appearance.h"
#include "shell/look/system_fonts.h"
#include "shell/toolbar/toolbar_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kMinimumContentWidth = 275;
constexpr double kItemRowHeight = 72;
constexpr double kToolGap = 16;
constexpr double kShadowBlur = 40;

// In these pairs index 0 is the light colour and 1 the dark one, picked by the dark flag.
constexpr Kolor kPanelFill[2] = {0x64ECECEC, 0x641E1E1E};
constexpr Kolor kDefaultBoxFill[2] = {0x64E6E6E6, 0x64272727};
constexpr Kolor kDefaultBoxStroke[2] = {0x64DEDEDE, 0x64464646};

// Places the tools in rows that end before maxWidth; a row holds at least one
// tool, however wide. Answers the width of the widest row.
double LayoutRows(const KLToolbarView& toolbar, std::vector<ToolbarToolRecord>& tools, double start,
                  double rowHeight, double maxWidth, bool centreInIconSquare, uint64_t* rowCount) {
    // Worked example with start 12, maxWidth 200 and tools 80 wide: two go to x 12 and 108, ending
    // at 92 and 188; the third would end at 284, so it starts the next row at x 12. The first row
    // counts as 200 wide, its last tool's end plus 12.
    double x = start;
    double y = start;
    double widest = 0;
    for (ToolbarToolRecord& tool : tools) {
        const double w = toolbar.widthOfTool(tool, true);
        if (x + w > maxWidth && x > start) {
            widest = std::max(widest, x - 4);
            y += rowHeight;
            // Only wraps are counted, so the caller sets the count to 1 first.
            ++*rowCount;
            x = start;
        }
        // A picture 20 high sits 6 below the row's top, centred in a square of 32.
        const double top = centreInIconSquare ? y + std::floor((32 - tool.rect.height()) * 0.5) : y;
        tool.rect.moveTo(x + std::floor((w - tool.rect.width()) * 0.5), top);
        x += w + kToolGap;
    }
    // The last row is not followed by a wrap, so it is measured here. With no tools, a start of 0
    // answers 0 and a start of 12 answers 8.
    return std::max(widest, std::max(x - 4, 0.0));
}

// One pass of a box blur along the rows or the columns of a premultiplied
// image; outside the image counts as transparent.
void BoxBlurPass(QImage& image, int radius, bool alongRows) {
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    const qsizetype bytesPerLine = image.bytesPerLine();
    uchar* bits = image.bits();
    // A running sum makes the cost of a pixel independent of the radius. With radius 20 the window
    // is 41: pixel 0 sums pixels 0 to 20, and at pixel 21 pixel 0 drops out.
    const int window = 2 * radius + 1;
    // Results overwrite the image, so sums are taken from a copy of the line; reading the image
    // itself would blur already blurred pixels.
    std::vector<uchar> line(static_cast<size_t>(length) * 4);
    for (int l = 0; l < lines; ++l) {
        const auto pixel = [&](int i) {
            return alongRows ? bits + l * bytesPerLine + i * 4 : bits + i * bytesPerLine + l * 4;
        };
        for (int i = 0; i < length; ++i) {
            std::memcpy(&line[static_cast<size_t>(i) * 4], pixel(i), 4);
        }
        // The four bytes of a pixel are averaged alike, so their order does not matter, and in a
        // premultiplied image colour stays within alpha.
        for (int c = 0; c < 4; ++c) {
            int sum = 0;
            for (int i = 0; i < radius && i < length; ++i) {
                sum += line[static_cast<size_t>(i) * 4 + c];
            }
            for (int i = 0; i < length; ++i) {
                if (i + radius < length) {
                    sum += line[static_cast<size_t>(i + radius) * 4 + c];
                }
                if (i - radius - 1 >= 0) {
                    sum -= line[static_cast<size_t>(i - radius - 1) * 4 + c];
                }
                // Dividing by the full window even at the ends is what makes pixels outside the
                // image count as transparent.
                pixel(i)[c] = static_cast<uchar>(sum / window);
            }
        }
    }
}

// The panel's soft shadow: three box blurs come close to the Gaussian blur of
// the platform's shadows (sigma half the blur radius).
QImage PanelShadow(QSizeF panel, const QColor& color, double margin) {
    QImage shadow((panel + QSizeF(2 * margin, 2 * margin)).toSize(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        // The painter must end with this block, before the blur writes to the pixels directly.
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin, margin), panel), 12, 12);
        painter.fillPath(path, color);
    }
    const int radius = static_cast<int>(kShadowBlur / 2);
    // Three passes of radius 20 spread the shape by at most 60 pixels, which is the margin
    // drawPanel asks for, so the blur is not cut off.
    for (int pass = 0; pass < 3; ++pass) {
        BoxBlurPass(shadow, radius, true);
        BoxBlurPass(shadow, radius, false);
    }
    return shadow;
}

AttributedText PaletteText(const QString& text, const std::optional<QFont>& font = std::nullopt) {
    return attributedStringFromString(text, font, kAlignmentLeft, QColor());
}

}  // namespace

double KLToolbarEditView::textHeight() {
    static const double height = std::ceil(SizeOfTextInFont(QStringLiteral(" "), SystemFont()).height());
    return height;
}

void KLToolbarEditView::layoutIfNeeded() {
    // Lets the constructor, resizes and paints all ask for a layout while only a new size does the
    // work.
    if (QSizeF(size()) == layoutSize_) {
        return;
    }
    // Stored first, since layoutPanel reads it.
    layoutSize_ = size();
    layoutPanel();
    placeControls();
}

void KLToolbarEditView::layoutPanel() {
    const double th = textHeight();
    // A row's end stays within maxRow, its counted width adds 12 and the panel 38, so the panel is
    // at least 10 narrower than the palette, unless one wide tool or the minimum width takes more.
    const double maxRow = layoutSize_.width() - 60;
    defaultRowCount_ = 1;
    // 34 from a picture's top to its label, the label, then 12 to the next row.
    defaultRowHeight_ = KLToolbarView::toolbarLabelHeight() + 46;
    // What LayoutRows answers for an empty default set.
    double defaultWidth = 8;
    double itemsWidth = 0;
    if (toolbar_) {
        defaultWidth =
            LayoutRows(*toolbar_, defaultTools_, 12, defaultRowHeight_, maxRow, false, &defaultRowCount_);
        toolRowCount_ = 1;
        itemsWidth = LayoutRows(*toolbar_, tools_, 0, kItemRowHeight, maxRow, true, &toolRowCount_);
    }
    const double C = std::max({static_cast<float>(itemsWidth), static_cast<float>(defaultWidth),
                               static_cast<float>(kMinimumContentWidth)});
    const double P = C + 38;
    const auto T = static_cast<double>(toolRowCount_);
    const auto D = static_cast<double>(defaultRowCount_);
    const double rh = defaultRowHeight_;
    // With a text height of 16, two tool rows and one default row of 60, the items span 46 to 190,
    // the second text starts at 202, the box at 230 and the separator at 314, and the panel ends
    // at 380.
    const double y2 = th + 42 + kItemRowHeight * T;
    const double y3 = y2 + th + 12;
    const double y4 = y3 + D * rh + 24;
    const QSizeF done = doneButton_ ? QSizeF(doneButton_->size()) : QSizeF();
    const double popupHeight = modePopup_ ? modePopup_->height() : 0;
    const QSizeF check = muteCheckbox_ ? QSizeF(muteCheckbox_->size()) : QSizeF(0, 0);
    const QSizeF show = SizeOfTextInFont(QStringLiteral("Show"), SystemFont());
    const double sw = std::ceil(show.width());
    panelRects_[kFirstInstruction] = QRectF(18, 18, C + 2, th);
    panelRects_[kItemArea] = QRectF(18, th + 30, C + 2, kItemRowHeight * T);
    panelRects_[kSecondInstruction] = QRectF(18, y2, C + 2, th);
    panelRects_[kDefaultSetBox] = QRectF(18, y3, C + 2, D * rh + 12);
    panelRects_[kSeparator] = QRectF(18, y4, C + 2, 1);
    panelRects_[kDoneButton] = QRectF(P - 18 - done.width(), y4 + 13, done.width(), done.height());
    panelRects_[kShowLabel] = QRectF(18, y4 + 19, sw, show.height());
    panelRects_[kModePopup] = QRectF(sw + 24, y4 + 18, 135, popupHeight);
    panelRects_[kCheckBox] = QRectF(QPointF(sw + 173, y4 + 19), check);
    // Rounding down keeps the panel's left edge on a whole pixel: a palette 801 wide and a panel
    // 438 wide give x 181.
    panelRects_[kPanel] =
        QRectF(std::floor((layoutSize_.width() - P) * 0.5), 0, P, 2 * th + D * rh + kItemRowHeight * T + 144);
}

void KLToolbarEditView::placeControls() {
    const double x0 = panelRects_[kPanel].x();
    if (doneButton_) {
        doneButton_->setGeometry(panelRects_[kDoneButton].translated(x0, 0).toRect());
    }
    if (modePopup_) {
        modePopup_->setGeometry(panelRects_[kModePopup].translated(x0, 0).toRect());
    }
    if (muteCheckbox_) {
        muteCheckbox_->setGeometry(panelRects_[kCheckBox].translated(x0, 0).toRect());
    }
}

void KLToolbarEditView::paintEvent(QPaintEvent*) {
    layoutIfNeeded();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = ShellDarkMode();
    const double x0 = panelRects_[kPanel].x();
    drawPanel(painter, dark);
    drawTexts(painter, x0, dark);

    const QRectF separator = panelRects_[kSeparator];
    painter.setPen(QPen(GrayColor(dark ? 4 : 3), 1));
    // For a whole y the added half puts the one-wide line on a single row of pixels.
    painter.drawLine(QPointF(x0 + separator.x(), separator.y() + 4.5),
                     QPointF(x0 + separator.x() + separator.width(), separator.y() + 4.5));

    const QPointF itemOrigin = panelRects_[kItemArea].topLeft() + QPointF(x0, 0);
    for (const ToolbarToolRecord& tool : tools_) {
        // Without the toolbar the label is null and drawTool leaves it out.
        const QString label = toolbar_ ? toolbar_->labelforTool(tool, true) : QString();
        drawTool(painter, tool, itemOrigin, label, 0, kItemRowHeight);
    }

    const QRectF box = panelRects_[kDefaultSetBox].translated(x0, 0);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 6, 6);
    painter.fillPath(boxPath, ColorFromKolor(kDefaultBoxFill[dark]));
    painter.strokePath(boxPath, QPen(ColorFromKolor(kDefaultBoxStroke[dark]), 1));
    for (const ToolbarToolRecord& tool : defaultTools_) {
        const QString label = toolbar_ ? toolbar_->labelforTool(tool, true) : QString();
        drawTool(painter, tool, box.topLeft(), label, 12, defaultRowHeight_);
    }
}

void KLToolbarEditView::drawPanel(QPainter& painter, bool dark) {
    const QRectF panel = panelRects_[kPanel];
    const double margin = 1.5 * kShadowBlur;
    // Blurring is costly, so the shadow is kept until the panel's rectangle or the dark mode
    // changes.
    if (shadow_.isNull() || shadowPanel_ != panel || shadowDark_ != dark) {
        shadow_ = PanelShadow(panel.size(), GrayColor(dark ? 7 : 3), margin);
        shadowPanel_ = panel;
        shadowDark_ = dark;
    }
    painter.drawImage(panel.topLeft() - QPointF(margin, margin), shadow_);
    QPainterPath path;
    path.addRoundedRect(panel, 12, 12);
    painter.fillPath(path, ColorFromKolor(kPanelFill[dark]));
    painter.strokePath(path, QPen(NamedSystemColor(SystemColorRole::WindowFrame, dark), 1));
}

void KLToolbarEditView::drawTexts(QPainter& painter, double x0, bool dark) const {
    const QPointF shift(x0, 0);
    PaletteText(QStringLiteral("Drag your favorite items into the toolbar…"))
        .drawAtPoint(painter, panelRects_[kFirstInstruction].topLeft() + shift, dark);
    PaletteText(QStringLiteral("… or drag the default set into the toolbar."))
        .drawAtPoint(painter, panelRects_[kSecondInstruction].topLeft() + shift, dark);
    PaletteText(QStringLiteral("Show")).drawAtPoint(painter, panelRects_[kShowLabel].topLeft() + shift, dark);
}

void KLToolbarEditView::drawTool(QPainter& painter, const ToolbarToolRecord& tool, QPointF origin,
                                 const QString& label, double topSpacing, double rowHeight) const {
    // A view tool is drawn from its customizingImage, not from its live view.
    const KLImage* picture = tool.toolType == kToolView ? tool.customizingImage : tool.image();
    const QRectF rect = tool.rect.translated(origin);
    if (picture) {
        picture->drawInRectNormally(painter, rect);
    }
    // Also keeps a row height of 0 from the division below.
    if (label.isNull() || rowHeight <= 0) {
        return;
    }
    const AttributedText text = PaletteText(label, SmallSystemFont());
    // The row is worked out from the picture's y: at 78 in rows of 72 it is row 1, and with no top
    // spacing its label goes 106 below the origin, placed by the row rather than by the picture.
    const double row = std::floor((rect.y() - origin.y()) / rowHeight);
    const QPointF at(rect.x() + (rect.width() - text.size().width()) / 2,
                     row * rowHeight + topSpacing + origin.y() + 34);
    text.drawAtPoint(painter, at, ShellDarkMode());
}
