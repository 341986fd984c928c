/*
 * Connects the preferences window's controls to the shared preferences object in both directions.
 * Showing the window builds it once, then refills the controls from the stored settings with their
 * signals blocked, so that filling is not taken for a user's change. A change made by the user
 * goes the other way: into the settings, on to the store, and then, where open registers depend on
 * it, out as a notification. Custom type names wait in their fields until the edit ends, so hiding
 * the window and saving at quit both finish a pending edit first.
 */
#include "register/app/pref_controller.h"

#include "foundation/formatting/format_string.h"
#include "foundation/graphics/kolor.h"
#include "foundation/strings/text_cleanup.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "register/app/pref_window.h"
#include "register/model/register_types.h"
#include "register/model/type_triggers.h"
#include "register/prefs/preferences.h"
#include "shell/documents/window_tab_manager.h"
#include "shell/services/shared_panels.h"
#include "shell/windows/window_fitting.h"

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

// Ties a setting's key to its check box through a pointer to member, so the table can exist before
// any window does. The same rows drive both the connecting and the filling of the boxes; a further
// switch needs a box in the window and a row in kSwitchBoxes.
struct PRPrefController::SwitchBox {
    const char* key;
    QCheckBox* PRPrefWindow::*box;
    // Run after the box changed the setting; may be null.
    void (PRPrefController::*action)();
};

const PRPrefController::SwitchBox PRPrefController::kSwitchBoxes[] = {
    {pref_keys::kSortEntryDate, &PRPrefWindow::sortWithEntryBox, nullptr},
    {pref_keys::kMatchCase, &PRPrefWindow::matchCaseBox, &PRPrefController::changeCaseOption},
    {pref_keys::kHideExtension, &PRPrefWindow::hideExtensionBox, nullptr},
    {pref_keys::kRedNegatives, &PRPrefWindow::redNegativesBox, &PRPrefController::redrawWindows},
    {pref_keys::kAutoComplete, &PRPrefWindow::autoCompleteBox, nullptr},
    {pref_keys::kMakeBackup, &PRPrefWindow::makeBackupBox, nullptr},
    {pref_keys::kSortDateChange, &PRPrefWindow::sortDateChangeBox, nullptr},
};

namespace {

constexpr int kLargestSampleWidth = 480;
constexpr int kLargestSampleHeight = 120;

// QFontInfo describes the font in use, which may differ from the one asked for when that is not
// installed. A plain style is left out: family "Sans" with style "Bold" gives "Sans Bold", but
// with "Regular", or no style name, just "Sans".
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

}  // namespace

PRPrefController& PRPrefController::sharedInstance() {
    // Never deleted, so the window and panels are not torn down by static destruction, after the
    // QApplication they need has gone.
    static PRPrefController* controller = new PRPrefController(PRPreferences::sharedInstance());
    return *controller;
}

PRPrefController::PRPrefController(PRPreferences& preferences) : preferences_(preferences) {}

// Defined here, where PRPrefWindow is a complete type, as the unique_ptr needs for deleting it.
PRPrefController::~PRPrefController() = default;

void PRPrefController::savePreferences() {
    // A name still being typed is not yet in g_typeNames, so it must be committed before the
    // settings are stored.
    endPendingEdit();
    preferences_.savePreferences();
}

// Actions.

void PRPrefController::changeCaseOption() {
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kCase));
}

void PRPrefController::changeColor() {
    // The new colour must already be set in the preferences: this stores, shows and announces
    // whatever colour they hold.
    preferences_.storeHighlightColor();
    if (window_) {
        window_->showHighlightColor(preferences_.highlightColor());
    }
    redrawWindows();
}

void PRPrefController::resetHighlight() {
    preferences_.setHighlightColor(ColorFromKolor(kDefaultHighlightKolor));
    if (colorPanel_) {
        // An open panel must follow the reset, but its currentColorChanged would run changeColor a
        // second time, so it stays silent here.
        const QSignalBlocker blocker(colorPanel_);
        colorPanel_->setCurrentColor(preferences_.highlightColor());
    }
    changeColor();
}

void PRPrefController::changeTabOverride(int row) {
    KLWindowTabManager::sharedInstance().setTabOverride(row);
    preferences_.storeTabOverride();
}

void PRPrefController::selectFont() {
    if (!fontPanel_) {
        fontPanel_ = new QFontDialog(window_.get());
        fontPanel_->setWindowTitle(tr("Print Font"));
    }
    // The shared panels drop their receivers when they are closed for
    // another window, so the connections are made afresh each time.
    fontPanel_->disconnect(this);
    // A copy, not a reference: fonts are applied live while the panel is open, and rejecting it
    // must bring back the font from before the first of them.
    const QFont original = preferences_.printFont();
    ShowFontInPanel(fontPanel_, original);
    connect(fontPanel_, &QFontDialog::currentFontChanged, this, &PRPrefController::changeFont);
    connect(fontPanel_, &QDialog::rejected, this, [this, original] { changeFont(original); });
    ShowPanelOnScreen(fontPanel_);
}

void PRPrefController::changeFont(const QFont& font) {
    // QFont reports -1 here when its size was set in pixels; such a font is ignored and the print
    // font stays as it was.
    if (font.pointSizeF() <= 0.0) {
        return;
    }
    preferences_.setPrintFont(font);
    preferences_.storePrintFont();
    setFontPreview();
}

void PRPrefController::selectColor() {
    if (!colorPanel_) {
        colorPanel_ = new QColorDialog(window_.get());
        colorPanel_->setWindowTitle(tr("Highlight Colour"));
    }
    // Without this, each opening would add another pair of connections, and Cancel would also run
    // older handlers that hold earlier original colours.
    colorPanel_->disconnect(this);
    const QColor original = preferences_.highlightColor();
    {
        const QSignalBlocker blocker(colorPanel_);
        colorPanel_->setCurrentColor(original);
    }
    // Serves both live choices and Cancel. The panel can report an invalid colour, which must not
    // replace the setting.
    const auto apply = [this](const QColor& color) {
        if (color.isValid()) {
            preferences_.setHighlightColor(color);
            changeColor();
        }
    };
    connect(colorPanel_, &QColorDialog::currentColorChanged, this, apply);
    connect(colorPanel_, &QDialog::rejected, this, [apply, original] { apply(original); });
    ShowPanelOnScreen(colorPanel_);
}

void PRPrefController::redrawWindows() {
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(kRedrawRegisterWindows));
}

// Custom type names.

void PRPrefController::controlTextDidBeginEditing(QLineEdit* field) {
    editingStarted_ = true;
}

void PRPrefController::controlTextDidEndEditing(QLineEdit* field) {
    // Return ends an edit and leaving the field ends it again, but the flag is cleared by the
    // first, so the second does nothing. A field that was merely visited stores nothing either.
    if (!editingStarted_ || !field) {
        return;
    }
    editingStarted_ = false;
    const int tag = field->property("tag").toInt();
    if (tag < 0 || tag > kTypeLastCustom - kTypeFirstCustom) {
        return;
    }
    // The cleaned, lower-case name goes to the slot the tag selects: tag 2 writes kTypeFirstCustom
    // + 2. When cleanUp gives no value the slot loses its name and the field goes blank. The
    // trigger letters are shown again because they depend on the type names.
    std::optional<QString> name = cleanUp(field->text(), false, false);
    if (name) {
        name = name->toLower();
    }
    g_typeNames[kTypeFirstCustom + tag] = name;
    field->setText(name.value_or(QString()));
    preferences_.storeCustomTypes();
    showTriggers();
}

void PRPrefController::endPendingEdit() {
    if (!window_ || !editingStarted_) {
        return;
    }
    // The window remembers its focus widget even while another window is active. The cast gives
    // null for anything but a line edit, and null is not among the custom fields, so nothing is
    // committed then.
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
    // Done at each showing, not just the first, since settings may have changed while the window
    // was hidden.
    showSettings();
    setFontPreview();
    showTriggers();
    ShowPanelOnScreen(window_.get());
}

void PRPrefController::buildWindow() {
    window_ = std::make_unique<PRPrefWindow>();
    connectCheckBoxes();
    connectCustomFields();
    connect(window_->colorButton, &QPushButton::clicked, this, &PRPrefController::selectColor);
    connect(window_->resetHighlightButton, &QPushButton::clicked, this, &PRPrefController::resetHighlight);
    connect(window_->selectFontButton, &QPushButton::clicked, this, &PRPrefController::selectFont);
    connect(window_->tabOverrideMatrix, &QButtonGroup::idToggled, this, [this](int row, bool checked) {
        // Choosing another row toggles two buttons, the old one off and the new one on; only the
        // second carries the new choice.
        if (checked) {
            changeTabOverride(row);
        }
    });
    connect(window_.get(), &PRPrefWindow::willHide, this, &PRPrefController::endPendingEdit);
}

void PRPrefController::connectCheckBoxes() {
    for (const SwitchBox& setting : kSwitchBoxes) {
        // Capturing the row by reference is sound because it lives in a static array that outlasts
        // the connection. The setting changes before the action runs, so receivers of its
        // notification find the new value.
        connect(window_.get()->*setting.box, &QCheckBox::toggled, this, [this, &setting](bool on) {
            preferences_.changeSwitch(setting.key, on);
            if (setting.action) {
                (this->*setting.action)();
            }
        });
    }
}

void PRPrefController::connectCustomFields() {
    for (QLineEdit* field : window_->customFields) {
        // textEdited comes from typing but not from setText, so filling the fields does not count
        // as starting an edit.
        connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidBeginEditing(field); });
        connect(field, &QLineEdit::editingFinished, this, [this, field] { controlTextDidEndEditing(field); });
    }
}

void PRPrefController::showSettings() {
    for (const SwitchBox& setting : kSwitchBoxes) {
        QCheckBox* box = window_.get()->*setting.box;
        // Without the blocker, setChecked would send toggled, storing the setting again and
        // running its action.
        const QSignalBlocker blocker(box);
        box->setChecked(preferences_.switchValue(setting.key));
    }
    for (int tag = 0; tag < int(window_->customFields.size()); ++tag) {
        QLineEdit* field = window_->customFields[tag];
        // Calling up a window that is already open must not overwrite a name half typed.
        const bool beingEdited = editingStarted_ && field->hasFocus();
        if (!beingEdited) {
            field->setText(g_typeNames[kTypeFirstCustom + tag].value_or(QString()));
        }
    }
    window_->showHighlightColor(preferences_.highlightColor());
    showTabOverride();
}

void PRPrefController::showTabOverride() {
    QButtonGroup* matrix = window_->tabOverrideMatrix;
    // Blocks the group's idToggled, which would otherwise send the shown row back through
    // changeTabOverride.
    const QSignalBlocker blocker(matrix);
    // An override outside the three rows selects none of them.
    matrix->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, so exclusivity is off while the
    // rows are set one by one.
    for (QAbstractButton* button : matrix->buttons()) {
        button->setChecked(matrix->id(button) == KLWindowTabManager::sharedInstance().tabOverride());
    }
    matrix->setExclusive(true);
}

void PRPrefController::setFontPreview() {
    if (!window_) {
        return;
    }
    const QFont& font = preferences_.printFont();
    QLabel* sample = window_->fontSample;
    sample->setFont(font);
    sample->setText(FormatString(u"%@ %.1f point", {FontDisplayName(font), font.pointSizeF()}));
    // The sample grows with the font up to a limit; a huge font is clipped
    // rather than making the window larger than the screen.
    const QFontMetrics metrics(font);
    // The padded height stays between 32 and 120: a font height of 15 gives 27, raised to 32; 40
    // gives 52; 150 gives 162, cut to 120. The width is only a minimum, so the layout may still
    // make the label wider.
    sample->setFixedHeight(std::clamp(metrics.height() + 12, 32, kLargestSampleHeight));
    sample->setMinimumWidth(std::min(metrics.horizontalAdvance(sample->text()) + 24, kLargestSampleWidth));
}

void PRPrefController::showTriggers() {
    if (window_) {
        window_->triggerField->setText(TypeTriggerText());
    }
}
