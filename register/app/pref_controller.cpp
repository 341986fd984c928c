#include "register/app/pref_controller.h"

#include "foundation/collection_helpers.h"
#include "foundation/font_helpers.h"
#include "foundation/format_string.h"
#include "foundation/log_entry.h"
#include "foundation/text_cleanup.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/user_defaults.h"
#include "register/app/pref_window.h"
#include "register/model/register_settings.h"
#include "register/model/register_types.h"
#include "register/model/type_triggers.h"
#include "register/print/print_settings_archive.h"
#include "shell/documents/window_tab_manager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

struct PRPrefController::BoolSetting {
    const char* key;
    bool valueWhenMissing;
    bool (PRPrefController::*get)() const;
    void (PRPrefController::*set)(bool);
    QCheckBox* PRPrefWindow::*box;
    // Run after the window's check box changed the setting; may be null.
    void (PRPrefController::*action)();
};

const PRPrefController::BoolSetting PRPrefController::kBoolSettings[] = {
    {pref_keys::kSortEntryDate, false, &PRPrefController::sortWithEntry, &PRPrefController::setSortWithEntry,
     &PRPrefWindow::sortWithEntryBox, nullptr},
    {pref_keys::kMatchCase, false, &PRPrefController::matchCase, &PRPrefController::setMatchCase,
     &PRPrefWindow::matchCaseBox, &PRPrefController::changeCaseOption},
    {pref_keys::kHideExtension, false, &PRPrefController::hideExtension, &PRPrefController::setHideExtension,
     &PRPrefWindow::hideExtensionBox, nullptr},
    {pref_keys::kRedNegatives, false, &PRPrefController::redNegatives, &PRPrefController::setRedNegatives,
     &PRPrefWindow::redNegativesBox, &PRPrefController::redrawWindows},
    {pref_keys::kAutoComplete, true, &PRPrefController::autoComplete, &PRPrefController::setAutoComplete,
     &PRPrefWindow::autoCompleteBox, nullptr},
    {pref_keys::kMakeBackup, true, &PRPrefController::makeBackup, &PRPrefController::setMakeBackup,
     &PRPrefWindow::makeBackupBox, nullptr},
    {pref_keys::kSortDateChange, true, &PRPrefController::sortDateChange,
     &PRPrefController::setSortDateChange, &PRPrefWindow::sortDateChangeBox, nullptr},
};

namespace {

constexpr double kDefaultPrintFontSize = 12.0;
constexpr int kLargestSampleWidth = 480;
constexpr int kLargestSampleHeight = 120;

bool IsUsableKolor(Kolor kolor) {
    return kolor >= 0x01000000 && kolor < 0x65000000;
}

QString FontDisplayName(const QFont& font) {
    const QFontInfo info(font);
    const QString style = info.styleName();
    static const QStringList plainStyles = {QStringLiteral("Regular"), QStringLiteral("Book"),
                                            QStringLiteral("Normal"), QStringLiteral("Roman")};
    if (style.isEmpty() || plainStyles.contains(style, Qt::CaseInsensitive)) {
        return info.family();
    }
    return info.family() + QLatin1Char(' ') + style;
}

int32_t ClampToInt32(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

PRPrefController& PRPrefController::sharedInstance() {
    static PRPrefController* controller = new PRPrefController(KLUserDefaults::standard());
    return *controller;
}

PRPrefController::PRPrefController(KLUserDefaults& defaults) : defaults_(defaults) {
    loadPreferences();
}

PRPrefController::~PRPrefController() = default;

// Settings the model reads are mirrored into registerSettings().

void PRPrefController::setHideExtension(bool on) {
    hideExtension_ = on;
    registerSettings().hideExtension = on;
}

void PRPrefController::setMakeBackup(bool on) {
    makeBackup_ = on;
    registerSettings().makeBackup = on;
}

void PRPrefController::setMatchCase(bool on) {
    matchCase_ = on;
    registerSettings().matchCase = on;
}

void PRPrefController::setSortDateChange(bool on) {
    sortDateChange_ = on;
    registerSettings().sortDateChange = on;
}

void PRPrefController::setSortWithEntry(bool on) {
    sortWithEntry_ = on;
    registerSettings().sortWithEntry = on;
}

void PRPrefController::setHighlightColor(const QColor& color) {
    highlightColor_ = color;
    highlightKolor_ = KolorFromColor(color);
}

// Loading and saving.

void PRPrefController::loadPreferences() {
    loadPrintFont();
    loadPrintInfo();
    loadCustomTypesAndHighlight();
    for (const BoolSetting& setting : kBoolSettings) {
        const QString key = QString::fromLatin1(setting.key);
        (this->*setting.set)(setting.valueWhenMissing ? defaultYesBoolForKey(defaults_, key)
                                                      : defaults_.boolean(key));
    }
    KLWindowTabManager::sharedInstance().setTabOverride(
        ClampToInt32(defaults_.integer(QString::fromLatin1(pref_keys::kTabOverride))));
}

void PRPrefController::loadPrintFont() {
    const QByteArray data = defaults_.data(QString::fromLatin1(pref_keys::kPrintFont));
    const std::optional<QFont> font = FontFromData(data);
    if (!data.isEmpty() && !font) {
        LogString(QStringLiteral("LoadFontFromPrefs failed: the stored font description cannot be read."));
    }
    printFont_ = font ? *font : DefaultUserFontOfSize(kDefaultPrintFontSize);
}

void PRPrefController::loadPrintInfo() {
    const std::optional<QPageLayout> layout =
        PageLayoutFromData(defaults_.data(QString::fromLatin1(pref_keys::kPrintInfo)));
    printInfo_ = layout ? *layout : DefaultPrintLayout();
}

void PRPrefController::loadCustomTypesAndHighlight() {
    const QString typesKey = QString::fromLatin1(pref_keys::kCustomTypes);
    QStringList names = defaults_.stringList(typesKey);
    // Earlier releases stored the highlight colour's text in the custom types'
    // place: taken as the colour once, and never as a type name.
    const auto isColourText = [](const QString& name) {
        return name.startsWith(u'{') && name.endsWith(u'}');
    };
    const auto colour = std::find_if(names.cbegin(), names.cend(), isColourText);
    if (colour != names.cend()) {
        const QString colourKey = QString::fromLatin1(pref_keys::kHighlightColor);
        if (!defaults_.contains(colourKey) && IsUsableKolor(KolorFromString(*colour))) {
            defaults_.setValue(colourKey, *colour);
        }
        names.removeIf(isColourText);
        if (names.isEmpty()) {
            defaults_.remove(typesKey);
        } else {
            defaults_.setValue(typesKey, names);
        }
    }
    SetCustomTypeNames(names);
    loadHighlightColor();
}

void PRPrefController::loadHighlightColor() {
    const QString key = QString::fromLatin1(pref_keys::kHighlightColor);
    const Kolor stored = defaults_.contains(key) ? KolorFromString(defaults_.string(key)) : kNoKolor;
    // Text that gives no visible colour would hide every highlight.
    highlightKolor_ = IsUsableKolor(stored) ? stored : kDefaultHighlightKolor;
    highlightColor_ = ColorFromKolor(highlightKolor_);
}

void PRPrefController::savePreferences() {
    endPendingEdit();
    storePrintFont();
    storePrintInfo();
    storeCustomTypes();
    for (const BoolSetting& setting : kBoolSettings) {
        storeBool(setting);
    }
    storeTabOverride();
    storeHighlightColor();
    defaults_.sync();
}

void PRPrefController::storeBool(const BoolSetting& setting) {
    defaults_.setValue(QString::fromLatin1(setting.key), (this->*setting.get)());
}

void PRPrefController::storePrintFont() {
    defaults_.setValue(QString::fromLatin1(pref_keys::kPrintFont), FontToData(printFont_));
}

void PRPrefController::storePrintInfo() {
    defaults_.setValue(QString::fromLatin1(pref_keys::kPrintInfo), PageLayoutToData(printInfo_));
}

void PRPrefController::storeCustomTypes() {
    QStringList names;
    for (TransactionType slot = kTypeFirstCustom; slot <= kTypeLastCustom; ++slot) {
        if (g_typeNames[slot] && !g_typeNames[slot]->isEmpty()) {
            names.append(*g_typeNames[slot]);
        }
    }
    const QString key = QString::fromLatin1(pref_keys::kCustomTypes);
    if (names.isEmpty()) {
        defaults_.remove(key);
    } else {
        defaults_.setValue(key, names);
    }
}

void PRPrefController::storeHighlightColor() {
    defaults_.setValue(QString::fromLatin1(pref_keys::kHighlightColor), StringFromKolor(highlightKolor_));
}

void PRPrefController::storeTabOverride() {
    defaults_.setValue(QString::fromLatin1(pref_keys::kTabOverride),
                       KLWindowTabManager::sharedInstance().tabOverride());
}

// Actions.

void PRPrefController::changeCaseOption() {
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kCase));
}

void PRPrefController::changeColor() {
    highlightKolor_ = KolorFromColor(highlightColor_);
    storeHighlightColor();
    if (window_) {
        window_->showHighlightColor(highlightColor_);
    }
    redrawWindows();
}

void PRPrefController::resetHighlight() {
    setHighlightColor(ColorFromKolor(kDefaultHighlightKolor));
    if (colorPanel_) {
        const QSignalBlocker blocker(colorPanel_);
        colorPanel_->setCurrentColor(highlightColor_);
    }
    changeColor();
}

void PRPrefController::changeTabOverride(int row) {
    KLWindowTabManager::sharedInstance().setTabOverride(row);
    storeTabOverride();
}

void PRPrefController::selectFont() {
    if (!fontPanel_) {
        fontPanel_ = new QFontDialog(window_.get());
        fontPanel_->setWindowTitle(tr("Print Font"));
    }
    // The shared panels drop their receivers when they are closed for
    // another window, so the connections are made afresh each time.
    fontPanel_->disconnect(this);
    const QFont original = printFont_;
    fontPanel_->setCurrentFont(printFont_);
    connect(fontPanel_, &QFontDialog::currentFontChanged, this, &PRPrefController::changeFont);
    connect(fontPanel_, &QDialog::rejected, this, [this, original] { changeFont(original); });
    fontPanel_->show();
    fontPanel_->raise();
    fontPanel_->activateWindow();
}

void PRPrefController::changeFont(const QFont& font) {
    if (font.pointSizeF() <= 0.0) {
        return;
    }
    printFont_ = font;
    storePrintFont();
    setFontPreview();
}

void PRPrefController::selectColor() {
    if (!colorPanel_) {
        colorPanel_ = new QColorDialog(window_.get());
        colorPanel_->setWindowTitle(tr("Highlight Colour"));
    }
    colorPanel_->disconnect(this);
    const QColor original = highlightColor_;
    {
        const QSignalBlocker blocker(colorPanel_);
        colorPanel_->setCurrentColor(highlightColor_);
    }
    const auto apply = [this](const QColor& color) {
        if (color.isValid()) {
            setHighlightColor(color);
            changeColor();
        }
    };
    connect(colorPanel_, &QColorDialog::currentColorChanged, this, apply);
    connect(colorPanel_, &QDialog::rejected, this, [apply, original] { apply(original); });
    colorPanel_->show();
    colorPanel_->raise();
    colorPanel_->activateWindow();
}

void PRPrefController::redrawWindows() {
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(kRedrawRegisterWindows));
}

// Custom type names.

void PRPrefController::controlTextDidBeginEditing(QLineEdit* field) {
    editingStarted_ = true;
}

void PRPrefController::controlTextDidEndEditing(QLineEdit* field) {
    if (!editingStarted_ || !field) {
        return;
    }
    editingStarted_ = false;
    const int tag = field->property("tag").toInt();
    if (tag < 0 || tag > kTypeLastCustom - kTypeFirstCustom) {
        return;
    }
    std::optional<QString> name = cleanUp(field->text(), false, false);
    if (name) {
        name = name->toLower();
    }
    g_typeNames[kTypeFirstCustom + tag] = name;
    field->setText(name.value_or(QString()));
    storeCustomTypes();
    showTriggers();
}

void PRPrefController::endPendingEdit() {
    if (!window_ || !editingStarted_) {
        return;
    }
    auto* field = qobject_cast<QLineEdit*>(window_->focusWidget());
    const auto& fields = window_->customFields;
    if (std::find(fields.begin(), fields.end(), field) != fields.end()) {
        controlTextDidEndEditing(field);
    }
}

// The window.

void PRPrefController::showPreferences() {
    if (!window_) {
        buildWindow();
    }
    showSettings();
    setFontPreview();
    showTriggers();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void PRPrefController::buildWindow() {
    window_ = std::make_unique<PRPrefWindow>();
    connectCheckBoxes();
    connectCustomFields();
    connect(window_->colorButton, &QPushButton::clicked, this, &PRPrefController::selectColor);
    connect(window_->resetHighlightButton, &QPushButton::clicked, this, &PRPrefController::resetHighlight);
    connect(window_->selectFontButton, &QPushButton::clicked, this, &PRPrefController::selectFont);
    connect(window_->tabOverrideMatrix, &QButtonGroup::idToggled, this, [this](int row, bool checked) {
        if (checked) {
            changeTabOverride(row);
        }
    });
    connect(window_.get(), &PRPrefWindow::willHide, this, &PRPrefController::endPendingEdit);
}

void PRPrefController::connectCheckBoxes() {
    for (const BoolSetting& setting : kBoolSettings) {
        connect(window_.get()->*setting.box, &QCheckBox::toggled, this, [this, &setting](bool on) {
            (this->*setting.set)(on);
            storeBool(setting);
            if (setting.action) {
                (this->*setting.action)();
            }
        });
    }
}

void PRPrefController::connectCustomFields() {
    for (QLineEdit* field : window_->customFields) {
        connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidBeginEditing(field); });
        connect(field, &QLineEdit::editingFinished, this, [this, field] { controlTextDidEndEditing(field); });
    }
}

void PRPrefController::showSettings() {
    for (const BoolSetting& setting : kBoolSettings) {
        QCheckBox* box = window_.get()->*setting.box;
        const QSignalBlocker blocker(box);
        box->setChecked((this->*setting.get)());
    }
    for (int tag = 0; tag < int(window_->customFields.size()); ++tag) {
        QLineEdit* field = window_->customFields[tag];
        const bool beingEdited = editingStarted_ && field->hasFocus();
        if (!beingEdited) {
            field->setText(g_typeNames[kTypeFirstCustom + tag].value_or(QString()));
        }
    }
    window_->showHighlightColor(highlightColor_);
    showTabOverride();
}

void PRPrefController::showTabOverride() {
    QButtonGroup* matrix = window_->tabOverrideMatrix;
    const QSignalBlocker blocker(matrix);
    // An override outside the three rows selects none of them.
    matrix->setExclusive(false);
    for (QAbstractButton* button : matrix->buttons()) {
        button->setChecked(matrix->id(button) == KLWindowTabManager::sharedInstance().tabOverride());
    }
    matrix->setExclusive(true);
}

void PRPrefController::setFontPreview() {
    if (!window_) {
        return;
    }
    QLabel* sample = window_->fontSample;
    sample->setFont(printFont_);
    sample->setText(FormatString(u"%@ %.1f point", {FontDisplayName(printFont_), printFont_.pointSizeF()}));
    // The sample grows with the font up to a limit; a huge font is clipped
    // rather than making the window larger than the screen.
    const QFontMetrics metrics(printFont_);
    sample->setFixedHeight(std::clamp(metrics.height() + 12, 32, kLargestSampleHeight));
    sample->setMinimumWidth(std::min(metrics.horizontalAdvance(sample->text()) + 24, kLargestSampleWidth));
}

void PRPrefController::showTriggers() {
    if (window_) {
        window_->triggerField->setText(TypeTriggerText());
    }
}
