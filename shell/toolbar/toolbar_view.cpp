// KLToolbarView: start, configuration, making tools, lookup and enabling.
#include "shell/toolbar/toolbar_view.h"

#include "foundation/graphics/font_helpers.h"
#include "foundation/graphics/geometry_helpers.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "platform/settings/user_defaults.h"
#include "shell/controls/popup_button.h"
#include "shell/controls/search_field.h"
#include "shell/images/kl_image.h"
#include "shell/images/named_images.h"
#include "shell/look/system_fonts.h"
#include "shell/services/drag_pasteboard.h"
#include "shell/toolbar/toolbar_config.h"
#include "shell/toolbar/toolbar_delegate.h"
#include "shell/toolbar/toolbar_edit_view.h"
#include "shell/toolbar/toolbar_segments.h"
#include "shell/toolbar/toolbar_tool_refs.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <set>

namespace {

constexpr char kToolbarRedraw[] = "kltoolbar.redraw";
// Delay before the saved height and visibility are applied after the start.
constexpr int kEnforceHeightDelayMs = 10;
// One tick of the tools' wiggle while the toolbar is customised.
constexpr int kWiggleIntervalMs = 100;

// Raised before use, so the first tool gets 1 and a cleared record holds 0.
uint64_t g_sequenceID = 0;

// Rounded up, so a label 31.2 wide takes 32 points and is not cut off; a missing label takes none.
double LabelWidth(const char* label) {
    if (!label) {
        return 0;
    }
    const double width = SizeOfTextInFont(QString::fromUtf8(label), SmallSystemFont()).width();
    return std::ceil(static_cast<float>(width));
}

bool ActionEquals(const char* action, const QString& name) {
    return action && QString::fromUtf8(action) == name;
}

// The index is written only on a match, so callers set it to kNotFound first. The returned pointer
// leads into the vector and must not be kept across a change of it.
template <typename Match>
ToolbarToolRecord* FirstTool(std::vector<ToolbarToolRecord>& tools, int64_t* index, Match matches) {
    for (size_t i = 0; i < tools.size(); ++i) {
        if (matches(tools[i])) {
            if (index) {
                *index = static_cast<int64_t>(i);
            }
            return &tools[i];
        }
    }
    return nullptr;
}

}  // namespace

KLToolbarView::KLToolbarView(QWidget* parent)
    : QWidget(parent), wiggleTimer_(new QTimer(this)), heightTimer_(new QTimer(this)) {
    // With this attribute Qt does not clear the background, so painting has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    wiggleTimer_->setInterval(kWiggleIntervalMs);
    connect(wiggleTimer_, &QTimer::timeout, this, &KLToolbarView::wiggleTimerFired);
    heightTimer_->setSingleShot(true);
    heightTimer_->setInterval(kEnforceHeightDelayMs);
    connect(heightTimer_, &QTimer::timeout, this, [this] { enforceHeight(false); });
    connect(qApp, &QApplication::focusChanged, this, &KLToolbarView::followMainState);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &KLToolbarView::followMainState);
}

// Runs before QWidget deletes the child views, so references are given back while the views still
// exist. The palette goes before the toolbar's own tools; the last call, with null, releases the
// tool being dragged.
KLToolbarView::~KLToolbarView() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
    dragSession_.reset();
    // The palette's tools share views that are children of the toolbar.
    if (customizingView_) {
        customizingView_->dismiss();
        delete customizingView_;
    }
    for (ToolbarToolRecord& tool : tools_) {
        releaseTool(&tool, true);
    }
    releaseTool(nullptr, true);
}

const void* KLToolbarView::notificationObject(const QString& guid) {
    // Notifications filter on object identity: one interned string per identifier.
    // A set's elements keep their addresses while it grows.
    static std::set<QString> interned;
    return &*interned.insert(guid).first;
}

// The order matters: setInitialConfig asks the delegate, so that is stored first, and it settles
// canCustomize_, which decides whether drags are accepted. The saved height follows when the timer
// fires; until then isHeightPending is true.
void KLToolbarView::awakeFromNib(KLToolbarDelegate* delegate) {
    tools_.clear();
    delegate_ = delegate;
    setInitialConfig();
    clickIndex_ = kNotFound;
    watchWindow();
    if (canCustomize_) {
        registerForDraggedTypes({QString::fromLatin1(kToolbarDragType)});
    }
    dragToIndex_ = kNotFound;
    dragFromIndex_ = kNotFound;
    heightTimer_->start();
}

bool KLToolbarView::isHeightPending() const {
    return heightTimer_->isActive();
}

// Starts from the default mode and visibility and lets a saved entry replace them. A preferences
// toolbar reads no entry and cannot be customised, whatever the delegate answered before. Saved
// items count only in a toolbar that can be customised; otherwise just the mode and visibility are
// taken over.
void KLToolbarView::setInitialConfig() {
    displayMode_ = kToolbarIconAndText;
    isShown_ = true;
    guid_ = delegate_ ? delegate_->toolbarGuid() : QString();
    prefKey_ = ToolbarPrefKey(guid_);
    auto& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(notification::kToolbarCustomize), identifierObject(),
                       [this](const KLNotification& n) { customized(n); });
    canCustomize_ = delegate_ && delegate_->canCustomize();
    if (canCustomize_) {
        center.addObserver(this, QString::fromLatin1(kToolbarRedraw), identifierObject(),
                           [this](const KLNotification&) { update(); });
    }
    QStringList identifiers;
    if (delegate_ && delegate_->isPreferences()) {
        isPreferences_ = true;
        canCustomize_ = false;
    } else if (const auto entry = ReadToolbarEntry(KLUserDefaults::standard(), prefKey_)) {
        displayMode_ = EntryDisplayMode(*entry);
        isShown_ = EntryIsShown(*entry);
        if (canCustomize_) {
            identifiers = EntryItemIdentifiers(*entry);
        }
    } else {
        updateDisplayPrefs();
    }
    // An entry without items lands here too, so a toolbar never starts empty while the delegate
    // has a default set.
    if (identifiers.isEmpty() && delegate_) {
        identifiers = delegate_->defaultToolbarItems();
    }
    for (const QString& guid : identifiers) {
        ToolbarToolRecord tool{};
        // An identifier that is no longer in the delegate's table, or whose picture or view cannot
        // be made, is left out and the others move up.
        if (setupItem(&tool, guid)) {
            tools_.push_back(tool);
        }
    }
}

// Takes the first table entry with this identifier and keeps a pointer to it, which is why the
// table must outlive the toolbar. An unknown identifier leaves the record untouched, but a failure
// later leaves it partly filled, so it may be used only after true.
bool KLToolbarView::setupItem(ToolbarToolRecord* tool, const QString& guid) {
    if (!tool || !delegate_) {
        return false;
    }
    const ToolbarItemRecord* items = delegate_->toolbarItems();
    const uint64_t count = items ? delegate_->numberOfToolbarItems() : 0;
    const ToolbarItemRecord* item = nullptr;
    for (uint64_t i = 0; i < count && !item; ++i) {
        if (ItemGuidEquals(&items[i], guid)) {
            item = &items[i];
        }
    }
    if (!item) {
        return false;
    }
    *tool = ToolbarToolRecord{};
    tool->item = item;
    tool->action = item->actionName;
    tool->isEnabled = 1;
    tool->sequenceID = ++g_sequenceID;
    tool->labelWidth = LabelWidth(item->label);
    tool->paletteLabelWidth = LabelWidth(item->paletteLabel);
    return item->size.width == 0 ? setupIconItem(tool) : setupViewItem(tool);
}

bool KLToolbarView::setupIconItem(ToolbarToolRecord* tool) {
    const QString guid = ItemText(tool->item->guid);
    QString imageName = ItemText(tool->item->imageOrClass);
    tool->toolType = kToolIcon;
    // The two spaces and the print item take fixed pictures, whatever image name their table entry
    // gives.
    if (guid == QLatin1String(kToolbarFlexibleSpaceItem)) {
        tool->toolType = kToolFlexibleSpace;
        imageName = QStringLiteral("FlexSpaceTool");
    } else if (guid == QLatin1String(kToolbarSpaceItem)) {
        tool->toolType = kToolSpace;
        imageName = QStringLiteral("SpaceTool");
    } else if (guid == QLatin1String(kToolbarPrintItem)) {
        imageName = QStringLiteral("PrintTool");
    }
    KLImage* image = imageNamed(imageName, false);
    if (!image) {
        return false;
    }
    tool->toolObject = image;
    // Spaces have the same box in every mode, while an icon is centred in a 32 by 32 box that
    // starts at the mode's iconTop.
    if (tool->isSpace()) {
        tool->rect = QRectF(0, 4, 32, 32);
    } else {
        tool->rect = QRectF(QPointF(0, 0), image->size());
        CenterRectangle(&tool->rect, QRectF(0, modeSpec().iconTop, 32, 32));
    }
    return true;
}

// Makes the view by class name, and asks the delegate for names it does not know. The steps after
// that are the same for every kind: hide, place, take a reference.
bool KLToolbarView::setupViewItem(ToolbarToolRecord* tool) {
    const ToolbarItemRecord& item = *tool->item;
    const QString viewClass = ItemText(item.imageOrClass);
    const QString action = ItemText(tool->action);
    QWidget* view = nullptr;
    if (viewClass == QLatin1String(kSegmentsItemClass)) {
        tool->rect.setSize(QSizeF(item.size.width, item.size.height));
        auto* segments = new KLToolbarSegments(tool->rect.toRect(), this);
        // A delegate that does not implement the segments interface gives null here, and the
        // control then has no tabs.
        segments->setDelegate(dynamic_cast<KLToolbarSegmentsDelegate*>(delegate_));
        segments->setBarTag(static_cast<uint64_t>(item.tag));
        segments->setSelectStyle(static_cast<uint64_t>(item.option));
        segments->setRoundEndcaps(item.flag1 != 0);
        segments->setToolTip(ItemText(item.toolTip));
        // Called after the setters, because it reads the style, the end caps and the delegate.
        segments->awakeFromNib();
        view = segments;
    } else if (viewClass == QLatin1String(kSearchFieldItemClass)) {
        view = createSearchField(tool);
    } else if (viewClass == QLatin1String(kPopUpButtonItemClass)) {
        tool->rect = QRectF(0, 0, item.size.width, 25);
        auto* button = new KLPopUpButton(item.flag1 != 0, this);
        if (!action.isEmpty()) {
            // The delegate is read when the signal arrives and not captured, so the test sees its
            // current value.
            connect(button, &KLPopUpButton::itemChosen, this, [this, action, button] {
                if (delegate_) {
                    delegate_->toolbarAction(action, button);
                }
            });
        }
        if (QMenu* menu = delegate_->menuForPopup(item, this)) {
            button->setItemMenu(menu);
        }
        view = button;
    } else if ((view = delegate_->viewForItem(item, this))) {
        // Read before setParent, which moves the widget to the origin of its new parent.
        tool->rect = QRectF(view->geometry());
        view->setParent(this);
    }
    if (!view) {
        return false;
    }
    view->setToolTip(ItemText(item.toolTip));
    // An explicit hide keeps Qt from showing the child along with the toolbar.
    view->hide();
    // Centred in the 32 points of the icon row: a search field 22 high in the first mode gets
    // floor(10 / 2) + 4 = 9.
    tool->rect.moveTop(std::floor(static_cast<float>((32 - tool->rect.height()) / 2)) + modeSpec().iconTop);
    view->setGeometry(tool->rect.toRect());
    tool->toolObject = view;
    // This reference belongs to the record. releaseTool gives it back, but only for a record whose
    // toolType is kToolView, so both have to be set together.
    RetainToolView(view);
    tool->toolType = kToolView;
    return true;
}

// The size is fixed at 240 by 22, whatever the item says. Recent searches are kept only if the
// delegate names a key for them.
KLSearchField* KLToolbarView::createSearchField(ToolbarToolRecord* tool) {
    tool->rect.setSize(QSizeF(240, 22));
    auto* field = new KLSearchField(this);
    const QString action = ItemText(tool->action);
    connect(field, &KLSearchField::searchRequested, this, [this, action, field] {
        if (delegate_ && !action.isEmpty()) {
            delegate_->toolbarAction(action, field);
        }
    });
    const QString recentsKey = delegate_->recentSearchKey(*tool->item, this);
    if (!recentsKey.isEmpty()) {
        field->setMaximumRecents(20);
        field->setRecentsAutosaveName(recentsKey);
    }
    field->setSendsSearchStringImmediately(tool->item->flag1 != 0);
    field->setSendsWholeSearchString(tool->item->flag2 != 0);
    field->setSearchMenuTemplate(searchFieldMenu_);
    return field;
}

// The alternate picture has the same name with a star added, such as "PrintTool*".
KLImage* KLToolbarView::imageNamed(const QString& name, bool alternate) {
    if (name.isEmpty()) {
        return nullptr;
    }
    // Named images stay loaded for the life of the process.
    return ImageNamed(alternate ? name + QLatin1Char('*') : name).get();
}

// Null stands for the tool being dragged. Only view tools hold references; pictures of icons
// belong to the cache and are left alone. The view is hidden even if other records still hold it,
// provided it is a child of this toolbar. Clearing the record makes a second release do nothing.
void KLToolbarView::releaseTool(ToolbarToolRecord* tool, bool detachView) {
    ToolbarToolRecord* record = tool ? tool : &draggingTool_;
    if (QWidget* view = record->view()) {
        if (detachView && view->parentWidget() == this) {
            view->hide();
        }
        ReleaseToolView(view);
        ReleaseToolImage(record->customizingImage);
    }
    *record = ToolbarToolRecord{};
}

// Reuses live tools, so their views keep their state, and makes only the missing ones. Each match
// is taken out of the old list, so repeated spaces get a record each: from A, space, B to B,
// space, space, B and one space are reused, the second space is made new and A is released.
void KLToolbarView::setToolsFromGuids(const QStringList& guids) {
    std::vector<ToolbarToolRecord> old = std::move(tools_);
    tools_.clear();
    for (const QString& guid : guids) {
        const auto reused = std::find_if(old.begin(), old.end(), [&guid](const ToolbarToolRecord& t) {
            return ItemGuidEquals(t.item, guid);
        });
        if (reused != old.end()) {
            // The copy takes over the old record's reference because that record is erased, so the
            // count stays as it is.
            tools_.push_back(*reused);
            old.erase(reused);
            continue;
        }
        ToolbarToolRecord tool{};
        if (customizing_ ? getCustomizingTool(&tool, guid) : setupItem(&tool, guid)) {
            tools_.push_back(tool);
        }
    }
    for (ToolbarToolRecord& tool : old) {
        releaseTool(&tool, true);
    }
}

// Brings this toolbar in line with the saved entry. It does nothing while being customised itself,
// or when the notification names it as the sender. Without the arrange flag only visibility and
// mode are taken over.
void KLToolbarView::customized(const KLNotification& notification) {
    if (customizing_) {
        return;
    }
    const QVariant sender = notification.userInfo.value(QStringLiteral("sender"));
    if (sender.isValid() && sender.value<quintptr>() == reinterpret_cast<quintptr>(this)) {
        return;
    }
    const bool arrange = VariantToBool(notification.userInfo.value(QStringLiteral("arrange")));
    const QVariantMap entry = KLUserDefaults::standard().dictionary(prefKey_);
    const bool shown = EntryIsShown(entry);
    const uint64_t mode = EntryDisplayMode(entry);
    if (shown != isShown_ || mode != displayMode_) {
        isShown_ = shown;
        updateDisplayMode(mode, false);
    }
    if (!arrange) {
        return;
    }
    QStringList identifiers = EntryItemIdentifiers(entry);
    if (identifiers.isEmpty() && delegate_) {
        identifiers = delegate_->defaultToolbarItems();
    }
    setToolsFromGuids(identifiers);
    layoutAtCurrentWidth();
    update();
    // Told last, when the new tools are in place and laid out.
    if (delegate_) {
        delegate_->toolbarItemsChanged(this);
    }
}

// The index has to belong to the tool, as it selects the area to redraw. View tools pass the state
// on to their widget, and for a space only the flag changes.
void KLToolbarView::setEnabled(bool enabled, ToolbarToolRecord* tool, int64_t index) {
    if (!tool || (tool->isEnabled != 0) == enabled) {
        return;
    }
    tool->isEnabled = enabled;
    if (QWidget* view = tool->view()) {
        view->setEnabled(enabled);
    } else if (tool->toolType == kToolIcon) {
        invalTool(index);
    }
}

// The tool is looked up before its index is read: as arguments of one call
// the index could be read first, and the tool would not be redrawn.
void KLToolbarView::setEnabledForToolWithAction(bool enabled, const QString& action) {
    int64_t index = kNotFound;
    ToolbarToolRecord* tool = toolForAction(action, &index);
    setEnabled(enabled, tool, index);
}

void KLToolbarView::setEnabledForToolWithGuid(bool enabled, const QString& guid) {
    int64_t index = kNotFound;
    ToolbarToolRecord* tool = toolForGuid(guid, &index);
    setEnabled(enabled, tool, index);
}

// The alternate picture is looked up on first use and then kept in the record. If there is none,
// the tool goes on showing its normal picture.
void KLToolbarView::setAlternate(bool alternate, const QString& action) {
    int64_t index = kNotFound;
    ToolbarToolRecord* tool = toolForAction(action, &index);
    if (!tool || tool->toolType != kToolIcon) {
        return;
    }
    if (alternate && !tool->alternateImage) {
        tool->alternateImage = imageNamed(ItemText(tool->item->imageOrClass), true);
        if (!tool->alternateImage) {
            return;
        }
    }
    tool->useAlternate = alternate;
    invalTool(index);
}

ToolbarToolRecord* KLToolbarView::toolForAction(const QString& action, int64_t* index) {
    return FirstTool(tools_, index,
                     [&action](const ToolbarToolRecord& t) { return ActionEquals(t.action, action); });
}

ToolbarToolRecord* KLToolbarView::toolForGuid(const QString& guid, int64_t* index) {
    return FirstTool(tools_, index,
                     [&guid](const ToolbarToolRecord& t) { return ItemGuidEquals(t.item, guid); });
}

QWidget* KLToolbarView::viewForAction(const QString& action) {
    const ToolbarToolRecord* tool = toolForAction(action);
    return tool ? tool->view() : nullptr;
}

QWidget* KLToolbarView::viewForGuid(const QString& guid) {
    const ToolbarToolRecord* tool = toolForGuid(guid);
    return tool ? tool->view() : nullptr;
}

bool KLToolbarView::isViewToolVisible(const QWidget* view) const {
    const int64_t shown = shownToolCount();
    for (int64_t i = 0; i < shown; ++i) {
        // Icons return null from view(), so without the test of view a null argument would match
        // the first icon.
        if (view && tools_[i].view() == view) {
            return true;
        }
    }
    return false;
}

std::vector<ToolbarItemRecord> KLToolbarView::visibleItems() const {
    std::vector<ToolbarItemRecord> items;
    const int64_t shown = shownToolCount();
    for (int64_t i = 0; i < shown; ++i) {
        items.push_back(*tools_[i].item);
    }
    return items;
}

int64_t KLToolbarView::shownToolCount() const {
    const auto count = static_cast<int64_t>(tools_.size());
    // overflowIndex_ is the first tool that is not shown. The limit matters when it lies past the
    // end of the list: index 5 with 3 tools gives 3.
    return overflowIndex_ == kNotFound ? count : std::min(overflowIndex_, count);
}
