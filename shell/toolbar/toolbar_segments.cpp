/*
 * Lays out and draws a row of tabs whose contents come from a delegate, and turns mouse clicks
 * into calls to it. An empty tabs_ means that a layout is due, which painting and selectTab carry
 * out on demand. The mouse handlers record a press in pressedTab_ and isPressed_; a release on the
 * same tab goes through reportClick to the delegate. The chosen tab is kept in selectedTab_ for
 * radio style and in selectedTabs_ for toggles. Delegate, style and end cap shape have to be set
 * before awakeFromNib, which builds its state from them.
 */
#include "shell/toolbar/toolbar_segments.h"

#include "foundation/graphics/font_helpers.h"
#include "foundation/graphics/geometry_helpers.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "shell/images/kl_image.h"
#include "shell/look/appearance.h"
#include "shell/look/system_fonts.h"
#include "shell/look/toolbar_colors.h"
#include "shell/windows/application_windows.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Tabs 0 to 31 each have their own enable bit; later tabs share them.
uint64_t TabBit(uint64_t tab) {
    // Tab 33 uses bit 1, so disabling it disables tab 1 as well.
    return uint64_t{1} << (tab % 32);
}

double FontHeight(bool normal) {
    static const double normalHeight = SizeOfTextInFont(QStringLiteral(" "), SystemFont()).height();
    static const double smallHeight = SizeOfTextInFont(QStringLiteral(" "), SmallSystemFont()).height();
    return normal ? normalHeight : smallHeight;
}

// The dark-appearance copy of a template picture: its shape in the control
// text colour. Made once per picture; null when it cannot be drawn.
const KLImage* TintedTemplate(const KLImage& picture) {
    static QHash<const KLImage*, std::shared_ptr<KLImage>> tinted;
    const auto found = tinted.constFind(&picture);
    if (found != tinted.constEnd()) {
        return found.value().get();
    }
    const QSizeF size = picture.size();
    QImage bitmap = picture.rasterized((size * 2).toSize());
    if (bitmap.isNull()) {
        return nullptr;
    }
    QPainter painter(&bitmap);
    // SourceIn keeps the bitmap's alpha and replaces its colour, which leaves the shape filled
    // with the text colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(bitmap.rect(), NamedControlColor(ControlColor::ControlText, true));
    painter.end();
    auto copy = std::make_shared<KLImage>(size);
    copy->addRepresentation(KLImageRep{bitmap, nullptr, size, false});
    return tinted.insert(&picture, copy).value().get();
}

// Rounding down matters just outside the control: -0.5 becomes -1, which tabFromPoint rejects,
// while cutting off the fraction would give 0 and a hit.
QPointF WholePoint(QPointF point) {
    return QPointF(std::floor(static_cast<float>(point.x())), std::floor(static_cast<float>(point.y())));
}

}  // namespace

KLToolbarSegments::KLToolbarSegments(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
}

KLToolbarSegments::~KLToolbarSegments() {
    // The observer added by setup captures this, so it must be gone before the object is.
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

void KLToolbarSegments::awakeFromNib() {
    if (selectStyle_ == kToggles) {
        selectedTabs_.emplace();
    }
    useNormalFont_ = !roundEndcaps_;
    if (!setupDone_) {
        setup();
    }
}

void KLToolbarSegments::setup() {
    setupDone_ = true;
    tabs_.clear();
    tabWidths_.clear();
    tabEnabledMask_ = ~uint64_t{0};
    pressedTab_ = -1;
    setSelectedTab(-1);
    QWidget::setEnabled(true);
    // Tied to the delegate set at this moment, so setDelegate has to come first. Once the delegate
    // has announced its detachment, the null tests before each call to it keep it from being used.
    KLNotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(notification::kSegmentsDetach), delegate_,
        [this](const KLNotification&) { delegate_ = nullptr; });
}

void KLToolbarSegments::layoutTabs() {
    if (!setupDone_) {
        setup();
    }
    const double W = width();
    const double H = height();
    // Round ends are half circles: height 23 gives radius 11. Otherwise the corner radius is about
    // a quarter of the height, 6 for 23, and at least 2.
    endcapWidth_ =
        roundEndcaps_ ? H * 0.5 - 0.5 : std::max(2.0f, std::floor(static_cast<float>((H + 1) * 0.25)));
    tabs_ = delegate_ ? delegate_->tabsForSegments(this) : std::vector<KLSegmentTab>{};
    tabWidths_.clear();
    const uint64_t n = tabs_.size();
    if (n <= 1) {
        tabWidths_.push_back(W);
    } else {
        const double cap = std::ceil(static_cast<float>(endcapWidth_));
        // The fixed parts come off first: both end caps and 17 points per boundary between tabs.
        // The outer tabs get 9 and 8 of these back and each inner tab 17, so the widths add up
        // again.
        double shared = W - 2 * cap - 17.0 * static_cast<double>(n - 1);
        uint64_t middle = n;  // none
        if (extraCenterTabWidth_ != 0) {
            shared -= extraCenterTabWidth_;
            middle = n / 2;
            useNormalFont_ = false;
        }
        // Each tab gets the same whole base, and leftover points go out from the left. Width 200,
        // height 23, ends not round, 3 tabs: shared is 200 - 12 - 34 = 154, base 51, remainder 1,
        // widths 67, 68 and 65.
        const double base = std::floor(static_cast<float>(shared / static_cast<double>(n)));
        const double remainderValue = shared - static_cast<double>(n) * base;
        uint64_t remainder = remainderValue > 0 ? static_cast<uint64_t>(remainderValue) : 0;
        const uint64_t doubleShares = remainder > n ? remainder - n : 0;
        const auto share = [&remainder](uint64_t wanted) {
            const uint64_t taken = std::min(remainder, wanted);
            remainder -= taken;
            return static_cast<double>(taken);
        };
        tabWidths_.push_back(cap + base + 9 + share(remainder > n ? 2 : 1));
        for (uint64_t i = 1; i + 1 < n; ++i) {
            const double extra = i == middle ? extraCenterTabWidth_ : 0;
            tabWidths_.push_back(base + 17 + extra + share(i < doubleShares ? 2 : 1));
        }
        tabWidths_.push_back(cap + base + 8 + share(remainder));
    }
    // As an unsigned number -1 is huge, so no selection and an index past the last tab both end in
    // the reset.
    if (static_cast<uint64_t>(selectedTab_) >= n) {
        setSelectedTab(-1);
    }
}

void KLToolbarSegments::reloadTabs() {
    // Emptying tabs_ is what requests the new layout: the next paint or selectTab sees it and asks
    // the delegate again.
    tabs_.clear();
    selectedTab_ = -1;
}

void KLToolbarSegments::selectTab(int64_t index) {
    // The layout comes first because the index is checked against the real number of tabs: with 3
    // tabs, index 3 turns into -1.
    if (tabs_.empty()) {
        layoutTabs();
    }
    selectedTab_ = index < static_cast<int64_t>(tabs_.size()) ? index : -1;
    update();
}

// While a press is held over its tab, that tab is reported. A delegate called from reportClick can
// so ask which tab was clicked even in momentary style, which keeps no selection.
int64_t KLToolbarSegments::selectedTabIndex() const {
    return pressedTab_ >= 0 && isPressed_ ? pressedTab_ : selectedTab_;
}

bool KLToolbarSegments::isTabSelected(uint64_t index) const {
    if (!isEnabled() || selectStyle_ == kMomentary) {
        return false;
    }
    if (selectStyle_ == kRadio) {
        return static_cast<int64_t>(index) == selectedTab_;
    }
    return selectedTabs_ && selectedTabs_->count(index) != 0;
}

void KLToolbarSegments::setSelected(bool selected, uint64_t tab) {
    if (selectedTabs_) {
        if (selected) {
            selectedTabs_->insert(tab);
        } else {
            selectedTabs_->erase(tab);
        }
    }
    update();
}

// Neither checks the range nor repaints, unlike selectTab. In toggle style the index is ignored
// and the call only clears the chosen tabs.
void KLToolbarSegments::setSelectedTab(int64_t index) {
    if (selectStyle_ > kRadio) {
        if (selectedTabs_) {
            selectedTabs_->clear();
        }
        return;
    }
    selectedTab_ = index;
}

void KLToolbarSegments::setEnabled(bool enabled, uint64_t tab) {
    if (enabled) {
        tabEnabledMask_ |= TabBit(tab);
    } else {
        tabEnabledMask_ &= ~TabBit(tab);
    }
    update();
}

bool KLToolbarSegments::isTabEnabled(uint64_t tab) const {
    return (tabEnabledMask_ & TabBit(tab)) != 0;
}

// The widths do not depend on the content, so a repaint is enough. The next layout overwrites it
// with the delegate's answer.
void KLToolbarSegments::updateContent(const KLSegmentTab& content, uint64_t tab) {
    if (tab < tabs_.size()) {
        tabs_[tab] = content;
    }
    update();
}

// Points on the right and bottom edges still count as inside. A tab owns its left edge but not its
// right: with widths 67, 68 and 65, x 66 is tab 0 and x 67 is tab 1. The last tab takes all the
// rest, so x 200 is tab 2.
int64_t KLToolbarSegments::tabFromPoint(QPointF point) const {
    const auto n = static_cast<int64_t>(tabs_.size());
    if (n == 0 || point.y() < 0 || point.y() > height() || point.x() < 0 || point.x() > width()) {
        return -1;
    }
    if (n < 2) {
        return 0;
    }
    double left = 0;
    for (int64_t i = 0; i + 1 < n && i < static_cast<int64_t>(tabWidths_.size()); ++i) {
        if (point.x() >= left && point.x() < left + tabWidths_[i]) {
            return i;
        }
        left += tabWidths_[i];
    }
    return n - 1;
}

double KLToolbarSegments::tabLeft(uint64_t tab) const {
    double left = 0;
    for (uint64_t i = 0; i < tab && i < tabWidths_.size(); ++i) {
        left += tabWidths_[i];
    }
    return left;
}

// Runs from the top edge round the left end to the bottom and leaves the path open there. Angles
// count with y downwards: 270 is the top, 180 the left, 90 the bottom. With round ends and height
// 23, the half circle about y 11.5 runs from y 0.5 to 22.5.
void KLToolbarSegments::setLeftBezier(QPainterPath& path, double width, double height) const {
    const double e = endcapWidth_;
    path.moveTo(width - e, 0.5);
    AppendArc(path, QPointF(e, e + 0.5), e, 270, roundEndcaps_ ? 90 : 180, true);
    if (!roundEndcaps_) {
        AppendArc(path, QPointF(e, height - e), e, 180, 90, true);
    }
}

// Goes on from the path's current point, which has to lie on the bottom edge: the first arc is
// centred one radius above it. The path ends at the top, for the caller to close.
void KLToolbarSegments::setRightBezier(QPainterPath& path, double width) const {
    const double e = endcapWidth_;
    const QPointF current = path.currentPosition();
    AppendArc(path, QPointF(width - e, current.y() - e), e, 90, roundEndcaps_ ? 270 : 0, true);
    if (!roundEndcaps_) {
        AppendArc(path, QPointF(width - e, e + 0.5), e, 0, 270, true);
    }
}

void KLToolbarSegments::setWholeBezier(QPainterPath& path, const QRectF& rect) const {
    if (roundEndcaps_) {
        setLeftBezier(path, rect.width() - endcapWidth_, rect.height());
        setRightBezier(path, rect.width());
        path.closeSubpath();
    } else {
        path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), endcapWidth_, endcapWidth_);
    }
}

// Outer tabs follow the control's rounded ends. Inner ones are rectangles that keep a point free
// above and below for the outline and one at the right for the separator: a tab at 67 with width
// 68 fills 67 to 134.
void KLToolbarSegments::setBezier(QPainterPath& path, uint64_t tab, uint64_t count,
                                  const QRectF& rect) const {
    path = QPainterPath();
    const double left = tabLeft(tab);
    const double tabWidth = tab < tabWidths_.size() ? tabWidths_[tab] : 0;
    if (tab == 0) {
        setLeftBezier(path, tabWidth, rect.height());
        path.lineTo(tabWidth, rect.height() - 0.5);
        path.lineTo(tabWidth, 0.5);
        path.closeSubpath();
    } else if (tab + 1 < count) {
        path.addRect(QRectF(left, rect.y() + 1, tabWidth - 1, rect.height() - 2));
    } else {
        path.moveTo(left, rect.height() - 0.5);
        setRightBezier(path, rect.width());
        path.lineTo(left, 0.5);
        path.closeSubpath();
    }
}

// Leaves out the end cap and the separator's point, so contents are centred in what remains. With
// radius 6 and widths 67, 68 and 65 the boxes are 60, 67 and 59 wide.
QRectF KLToolbarSegments::contentBox(uint64_t tab) const {
    const uint64_t n = tabs_.size();
    const double e = endcapWidth_;
    const double tabWidth = tab < tabWidths_.size() ? tabWidths_[tab] : 0;
    if (tab == 0) {
        return QRectF(e, 0, tabWidth - e - 1, height());
    }
    const double left = tabLeft(tab);
    return QRectF(left, 0, tab + 1 < n ? tabWidth - 1 : tabWidth - e, height());
}

// In a window that is not in front the chosen tab keeps a selection's
// colour, muted in the dark appearance, as the desktops keep a selection
// coloured there: a grey of its own would read as the unchosen tab beside the
// white one.
QColor KLToolbarSegments::highlightColor(bool dark) const {
    const bool strong = dark && WindowIsMain(this);
    return NamedControlColor(strong ? ControlColor::ControlAccent : ControlColor::SelectedControl, dark);
}

void KLToolbarSegments::paintEvent(QPaintEvent*) {
    if (tabs_.empty()) {
        layoutTabs();
    }
    if (tabs_.empty()) {
        return;
    }
    const bool dark = ShellDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, width(), height());
    QPainterPath outline;
    setWholeBezier(outline, bounds);
    painter.fillPath(outline, NamedControlColor(ControlColor::Control, dark));
    for (uint64_t i = 0; i < tabs_.size(); ++i) {
        drawTab(painter, i, outline, dark);
    }
    // The outline and separators come after the tabs, whose fills would otherwise cover them.
    painter.strokePath(outline, QPen(NamedControlColor(ControlColor::ControlOutline, dark), 1));
    if (tabs_.size() >= 2) {
        painter.setPen(QPen(NamedControlColor(ControlColor::Grid, dark), 1));
        for (uint64_t i = 0; i + 1 < tabs_.size(); ++i) {
            const double x = tabLeft(i + 1) - 0.5;
            painter.drawLine(QPointF(x, 1), QPointF(x, height() - 1));
        }
    }
}

void KLToolbarSegments::drawTab(QPainter& painter, uint64_t tab, const QPainterPath& outline, bool dark) {
    const bool enabled = isEnabled() && isTabEnabled(tab);
    const bool selected = isTabSelected(tab);
    const bool pressed = static_cast<int64_t>(tab) == pressedTab_ && isPressed_;
    QColor textColor = NamedControlColor(ControlColor::ControlText, dark);
    std::optional<QColor> fill;
    // Disabled wins over pressed, and pressed over selected. In none of these states the control's
    // own fill shows through.
    if (!enabled) {
        textColor = NamedControlColor(ControlColor::DisabledControlText, dark);
    } else if (pressed) {
        fill = NamedControlColor(ControlColor::SecondarySelectedControl, dark);
    } else if (selected) {
        fill = highlightColor(dark);
        textColor = NamedControlColor(ControlColor::SelectedControlText, dark);
    }
    if (fill) {
        QPainterPath shape = outline;
        if (tabs_.size() > 1) {
            setBezier(shape, tab, tabs_.size(), QRectF(0, 0, width(), height()));
        }
        painter.fillPath(shape, *fill);
    }
    const QRectF box = contentBox(tab);
    if (const auto* title = std::get_if<QString>(&tabs_[tab])) {
        drawTitle(painter, *title, box, textColor);
    } else if (const auto* picture = std::get_if<std::shared_ptr<KLImage>>(&tabs_[tab]);
               picture && *picture) {
        drawPicture(painter, **picture, box, enabled, dark);
    }
}

void KLToolbarSegments::drawTitle(QPainter& painter, const QString& title, const QRectF& box,
                                  const QColor& color) const {
    const QFont& font = useNormalFont_ ? SystemFont() : SmallSystemFont();
    // Placed by the font's height and not the title's, so all titles stand on one line. At height
    // 23 and font height 15 the top is 4, or 3 without an extra centre width.
    const double top = std::floor(static_cast<float>((height() - FontHeight(useNormalFont_)) * 0.5));
    const double y = extraCenterTabWidth_ == 0 ? top - 1 : top;
    const QSizeF size = SizeOfTextInFont(title, font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    const QRectF textRect(box.x() + (box.width() - size.width()) / 2, y, size.width() + 1, size.height() + 1);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    painter.restore();
}

void KLToolbarSegments::drawPicture(QPainter& painter, const KLImage& picture, const QRectF& box,
                                    bool enabled, bool dark) const {
    QRectF rect(QPointF(0, 0), picture.size());
    CenterRectangle(&rect, QRectF(box.x(), 3, box.width(), height() - 6));
    const KLImage* drawn = &picture;
    if (dark && picture.isTemplate()) {
        if (const KLImage* tinted = TintedTemplate(picture)) {
            drawn = tinted;
        }
    }
    drawn->draw(painter, rect, QPainter::CompositionMode_SourceOver, enabled ? 1.0 : 0.25);
}

void KLToolbarSegments::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        return;
    }
    // pressedTab_ stays set until the release, while isPressed_ says whether the pointer is on
    // that tab. A disabled tab gives -1, so the move and release handlers ignore the gesture.
    pressedTab_ = tabFromPoint(WholePoint(event->position()));
    if (pressedTab_ >= 0 && isTabEnabled(static_cast<uint64_t>(pressedTab_))) {
        isPressed_ = true;
        update();
    } else {
        pressedTab_ = -1;
    }
}

void KLToolbarSegments::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press of a quick pair; without it the second
    // click would be lost.
    mousePressEvent(event);
}

void KLToolbarSegments::mouseMoveEvent(QMouseEvent* event) {
    if (pressedTab_ < 0) {
        return;
    }
    const bool over = tabFromPoint(WholePoint(event->position())) == pressedTab_;
    if (over != isPressed_) {
        isPressed_ = over;
        update();
    }
}

void KLToolbarSegments::leaveEvent(QEvent* event) {
    // Only isPressed_ is cleared: the press is remembered, and moving back onto the tab arms it
    // again.
    if (pressedTab_ >= 0 && isPressed_) {
        isPressed_ = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void KLToolbarSegments::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressedTab_ < 0) {
        return;
    }
    // The release point decides: a release off the pressed tab reports nothing.
    isPressed_ = isPressed_ && tabFromPoint(WholePoint(event->position())) == pressedTab_;
    // Reported before the reset, because selectedTabIndex reads the press. Members are written
    // after the delegate returns, so the control has to outlive that call.
    if (isPressed_) {
        reportClick();
    }
    pressedTab_ = -1;
    isPressed_ = false;
    update();
}

// The delegate is told while the press is still recorded.
void KLToolbarSegments::reportClick() {
    const auto pressed = static_cast<uint64_t>(pressedTab_);
    if (selectStyle_ == kRadio) {
        if (selectedTab_ != pressedTab_) {
            selectTab(pressedTab_);
            if (delegate_) {
                delegate_->tabWasSelected(static_cast<uint64_t>(selectedTab_), this);
            }
        } else if (delegate_ && delegate_->hasSameTabWasSelected()) {
            delegate_->sameTabWasSelected(static_cast<uint64_t>(selectedTab_), this);
        }
        return;
    }
    if (selectStyle_ != kMomentary) {
        // Flipped first, so the delegate already finds the new state in isTabSelected.
        setSelected(!isTabSelected(pressed), pressed);
    }
    if (delegate_) {
        delegate_->tabWasSelected(pressed, this);
    }
    selectedTab_ = -1;
}

void KLToolbarSegments::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::EnabledChange) {
        update();
    }
    QWidget::changeEvent(event);
}
