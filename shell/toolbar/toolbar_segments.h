#pragma once

#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

class KLImage;
class KLToolbarSegments;
struct KLNotification;

// The content of one tab: a title or a picture; anything else is skipped.
using KLSegmentTab = std::variant<std::monostate, QString, std::shared_ptr<KLImage>>;

// What a segmented control asks of its owner and reports to it.
class KLToolbarSegmentsDelegate {
  public:
    virtual ~KLToolbarSegmentsDelegate() = default;
    // The tab contents, left to right; asked whenever the control lays out.
    virtual std::vector<KLSegmentTab> tabsForSegments(KLToolbarSegments* segments) = 0;
    // A click was completed on an enabled tab (radio style: a tab that was not selected).
    virtual void tabWasSelected(uint64_t tab, KLToolbarSegments* segments) = 0;
    // Radio style: a click on the tab already selected; sent only when answered.
    virtual bool hasSameTabWasSelected() const { return false; }
    virtual void sameTabWasSelected(uint64_t tab, KLToolbarSegments* segments) {}
};

// The framework's own segmented control: a row of tabs holding titles or
// pictures, in momentary, radio or toggle style, reporting clicks to its
// delegate.
class KLToolbarSegments : public QWidget {
    Q_OBJECT
  public:
    enum SelectStyle : uint64_t { kMomentary = 0, kRadio = 1, kToggles = 2 };

    explicit KLToolbarSegments(const QRect& frame, QWidget* parent = nullptr);
    ~KLToolbarSegments() override;

    KLToolbarSegmentsDelegate* delegate() const { return delegate_; }
    void setDelegate(KLToolbarSegmentsDelegate* delegate) { delegate_ = delegate; }
    uint64_t barTag() const { return barTag_; }
    void setBarTag(uint64_t tag) { barTag_ = tag; }
    uint64_t selectStyle() const { return selectStyle_; }
    void setSelectStyle(uint64_t style) { selectStyle_ = style; }
    bool roundEndcaps() const { return roundEndcaps_; }
    void setRoundEndcaps(bool round) { roundEndcaps_ = round; }
    double extraCenterTabWidth() const { return extraCenterTabWidth_; }
    void setExtraCenterTabWidth(double width) { extraCenterTabWidth_ = width; }

    void awakeFromNib();
    void setup();
    void layoutTabs();
    void reloadTabs();

    void selectTab(int64_t index);
    int64_t selectedTabIndex() const;
    bool isTabSelected(uint64_t index) const;
    void setSelected(bool selected, uint64_t tab);
    void setSelectedTab(int64_t index);
    using QWidget::setEnabled;
    void setEnabled(bool enabled, uint64_t tab);
    bool isTabEnabled(uint64_t tab) const;
    void updateContent(const KLSegmentTab& content, uint64_t tab);

    // The tab under a point in the control's coordinates; -1 for none.
    int64_t tabFromPoint(QPointF point) const;

    void setWholeBezier(QPainterPath& path, const QRectF& rect) const;
    void setBezier(QPainterPath& path, uint64_t tab, uint64_t count, const QRectF& rect) const;
    void setLeftBezier(QPainterPath& path, double width, double height) const;
    void setRightBezier(QPainterPath& path, double width) const;

    const std::vector<KLSegmentTab>& tabs() const { return tabs_; }
    const std::vector<double>& tabWidths() const { return tabWidths_; }
    double endcapWidth() const { return endcapWidth_; }
    bool useNormalFont() const { return useNormalFont_; }
    int64_t pressedTab() const { return pressedTab_; }
    bool isPressed() const { return isPressed_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    double tabLeft(uint64_t tab) const;
    QRectF contentBox(uint64_t tab) const;
    QColor highlightColor(bool dark) const;
    void drawTab(QPainter& painter, uint64_t tab, const QPainterPath& outline, bool dark);
    void drawTitle(QPainter& painter, const QString& title, const QRectF& box, const QColor& color) const;
    void drawPicture(QPainter& painter, const KLImage& picture, const QRectF& box, bool enabled,
                     bool dark) const;
    void reportClick();

    KLToolbarSegmentsDelegate* delegate_ = nullptr;
    uint64_t barTag_ = 0;
    uint64_t selectStyle_ = kMomentary;
    bool roundEndcaps_ = false;
    bool setupDone_ = false;
    std::vector<KLSegmentTab> tabs_;
    std::vector<double> tabWidths_;
    double endcapWidth_ = 0;
    double extraCenterTabWidth_ = 0;
    uint64_t tabEnabledMask_ = ~uint64_t{0};
    bool useNormalFont_ = false;
    bool isPressed_ = false;
    int64_t pressedTab_ = -1;
    int64_t selectedTab_ = -1;
    std::optional<std::set<uint64_t>> selectedTabs_;
};
