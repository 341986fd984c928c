/*
 * Moves the register's settings between the user defaults, this object, registerSettings(),
 * g_typeNames and the window-tab manager. The constructor loads them, falling back to defaults for
 * a font, page setup or colour that cannot be read, and then notes in written_ what counts as
 * already stored. After that the setters change memory only, the store functions write a single
 * setting, and savePreferences writes those whose form differs from written_. Custom type names
 * and the tab override have no member here, so they are read back from their owners whenever they
 * are stored.
 */
#include "register/prefs/preferences.h"

#include "foundation/collections/collection_helpers.h"
#include "foundation/graphics/font_helpers.h"
#include "foundation/logging/log_entry.h"
#include "platform/settings/user_defaults.h"
#include "register/model/register_settings.h"
#include "register/model/register_types.h"
#include "register/prefs/print_settings_archive.h"
#include "shell/documents/window_tab_manager.h"

#include <algorithm>
#include <limits>

// Ties a key to its getter and setter through member pointers, so loading, saving and lookup by
// key can handle a switch without naming it.
struct PRPreferences::Switch {
    const char* key;
    // Also picks the reader in loadPreferences: true goes through defaultYesBoolForKey, false
    // through a plain boolean read.
    bool valueWhenMissing;
    bool (PRPreferences::*get)() const;
    void (PRPreferences::*set)(bool);
};

// Loading, storedForms and switchFor all walk this table, so a switch without a row here would be
// neither loaded nor saved.
const PRPreferences::Switch PRPreferences::kSwitches[] = {
    {pref_keys::kSortEntryDate, false, &PRPreferences::sortWithEntry, &PRPreferences::setSortWithEntry},
    {pref_keys::kMatchCase, false, &PRPreferences::matchCase, &PRPreferences::setMatchCase},
    {pref_keys::kHideExtension, false, &PRPreferences::hideExtension, &PRPreferences::setHideExtension},
    {pref_keys::kRedNegatives, false, &PRPreferences::redNegatives, &PRPreferences::setRedNegatives},
    {pref_keys::kAutoComplete, true, &PRPreferences::autoComplete, &PRPreferences::setAutoComplete},
    {pref_keys::kMakeBackup, true, &PRPreferences::makeBackup, &PRPreferences::setMakeBackup},
    {pref_keys::kSortDateChange, true, &PRPreferences::sortDateChange, &PRPreferences::setSortDateChange},
};

namespace {

constexpr double kDefaultPrintFontSize = 12.0;

// Accepts a top byte from 0x01 to 0x64: the default 0x644DF5F5 passes, while 0x004DF5F5, with
// nothing in that byte, does not.
bool IsUsableKolor(Kolor kolor) {
    return kolor >= 0x01000000 && kolor < 0x65000000;
}

// Clamps before narrowing, so that a stored 3000000000 becomes 2147483647 instead of wrapping to a
// negative number.
int32_t ClampToInt32(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

PRPreferences& PRPreferences::sharedInstance() {
    // Allocated once and never deleted, so the reference stays valid even while other static
    // objects are destroyed at exit.
    static PRPreferences* preferences = new PRPreferences(KLUserDefaults::standard());
    return *preferences;
}

PRPreferences::PRPreferences(KLUserDefaults& defaults) : defaults_(defaults) {
    loadPreferences();
}

// Settings the model reads are mirrored into registerSettings().

void PRPreferences::setHideExtension(bool on) {
    hideExtension_ = on;
    registerSettings().hideExtension = on;
}

void PRPreferences::setMakeBackup(bool on) {
    makeBackup_ = on;
    registerSettings().makeBackup = on;
}

void PRPreferences::setMatchCase(bool on) {
    matchCase_ = on;
    registerSettings().matchCase = on;
}

void PRPreferences::setSortDateChange(bool on) {
    sortDateChange_ = on;
    registerSettings().sortDateChange = on;
}

void PRPreferences::setSortWithEntry(bool on) {
    sortWithEntry_ = on;
    registerSettings().sortWithEntry = on;
}

void PRPreferences::setHighlightColor(const QColor& color) {
    highlightColor_ = color;
    // Storing and saving use only highlightKolor_, so a colour set without this conversion would
    // be lost at the next start.
    highlightKolor_ = KolorFromColor(color);
}

// Switches by key.

const PRPreferences::Switch* PRPreferences::switchFor(std::string_view key) {
    // Comparing a string_view with the key compares the characters, not the addresses, so a key
    // built at run time is found too.
    const auto found = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                    [key](const Switch& setting) { return key == setting.key; });
    return found == std::end(kSwitches) ? nullptr : found;
}

bool PRPreferences::switchValue(std::string_view key) const {
    const Switch* setting = switchFor(key);
    return setting && (this->*setting->get)();
}

void PRPreferences::changeSwitch(std::string_view key, bool on) {
    if (const Switch* setting = switchFor(key)) {
        (this->*setting->set)(on);
        // Must follow the setter, because storeSwitch takes the value from the getter. An unknown
        // key changes and stores nothing.
        storeSwitch(*setting);
    }
}

// Loading and saving.

void PRPreferences::loadPreferences() {
    loadPrintFont();
    loadPrintInfo();
    loadCustomTypesAndHighlight();
    // Going through the setters rather than the fields also brings registerSettings() up to date
    // with the loaded values.
    for (const Switch& setting : kSwitches) {
        const QString key = QString::fromLatin1(setting.key);
        (this->*setting.set)(setting.valueWhenMissing ? defaultYesBoolForKey(defaults_, key)
                                                      : defaults_.boolean(key));
    }
    KLWindowTabManager::sharedInstance().setTabOverride(
        ClampToInt32(defaults_.integer(QString::fromLatin1(pref_keys::kTabOverride))));
    // Has to come last: it records the forms of the loaded settings, and run earlier it would note
    // initial values, which savePreferences would then see as changed.
    noteWhatIsWritten();
}

// A value of the user's that reads otherwise than it would be written
// (damaged, or cut to what is kept) is written again at the next save.
void PRPreferences::noteWhatIsWritten() {
    const QVariantMap forms = storedForms();
    for (auto form = forms.cbegin(); form != forms.cend(); ++form) {
        written_.insert(form.key(),
                        defaults_.containsOwn(form.key()) ? defaults_.object(form.key()) : form.value());
    }
}

void PRPreferences::loadPrintFont() {
    const QByteArray data = defaults_.data(QString::fromLatin1(pref_keys::kPrintFont));
    const std::optional<QFont> font = FontFromData(data);
    // Empty data falls back to the default font silently; only text that is present but unreadable
    // is logged.
    if (!data.isEmpty() && !font) {
        LogString(QStringLiteral("LoadFontFromPrefs failed: the stored font description cannot be read."));
    }
    printFont_ = font ? *font : DefaultUserFontOfSize(kDefaultPrintFontSize);
}

void PRPreferences::loadPrintInfo() {
    const QByteArray data = defaults_.data(QString::fromLatin1(pref_keys::kPrintInfo));
    const std::optional<QPageLayout> layout = PageLayoutFromData(data);
    if (!data.isEmpty() && !layout) {
        LogString(
            QStringLiteral("LoadPrintInfoFromPrefs failed: the stored page setup is damaged or its margins "
                           "leave no room to print on; the default page setup is used."));
    }
    printInfo_ = layout ? *layout : DefaultPrintLayout();
}

void PRPreferences::loadCustomTypesAndHighlight() {
    const QString typesKey = QString::fromLatin1(pref_keys::kCustomTypes);
    QStringList names = defaults_.stringList(typesKey);
    // Earlier releases stored the highlight colour's text in the custom types'
    // place: taken as the colour once, and never as a type name.
    const auto isColourText = [](const QString& name) {
        return name.startsWith(u'{') && name.endsWith(u'}');
    };
    // The iterator points into names, so the colour text must be used before removeIf changes the
    // list and invalidates it.
    const auto colour = std::find_if(names.cbegin(), names.cend(), isColourText);
    if (colour != names.cend()) {
        const QString colourKey = QString::fromLatin1(pref_keys::kHighlightColor);
        // A colour already under its own key wins over the old text, and text that gives no usable
        // colour is dropped.
        if (!defaults_.contains(colourKey) && IsUsableKolor(KolorFromString(*colour))) {
            defaults_.setValue(colourKey, *colour);
        }
        // Removes every entry in braces, not just the first one, which was taken as the colour.
        names.removeIf(isColourText);
        if (names.isEmpty()) {
            defaults_.remove(typesKey);
        } else {
            defaults_.setValue(typesKey, names);
        }
    }
    // The names must be in g_typeNames before noteWhatIsWritten runs, since customTypeNames reads
    // them back from there.
    SetCustomTypeNames(names);
    // Runs after the move above, so that a colour just put under its own key is picked up in the
    // same load.
    loadHighlightColor();
}

void PRPreferences::loadHighlightColor() {
    const QString key = QString::fromLatin1(pref_keys::kHighlightColor);
    const Kolor stored = defaults_.contains(key) ? KolorFromString(defaults_.string(key)) : kNoKolor;
    // Text that gives no visible colour would hide every highlight.
    highlightKolor_ = IsUsableKolor(stored) ? stored : kDefaultHighlightKolor;
    // Derived from the Kolor finally chosen, so both members agree even when the default replaced
    // the stored value.
    highlightColor_ = ColorFromKolor(highlightKolor_);
}

void PRPreferences::savePreferences() {
    const QVariantMap forms = storedForms();
    for (auto form = forms.cbegin(); form != forms.cend(); ++form) {
        // A setting already stored through a store function compares equal here and is not written
        // twice.
        if (written_.value(form.key()) != form.value()) {
            store(form.key(), form.value());
        }
    }
    // Needed even when the loop wrote nothing, because the store functions set values without
    // synchronising them.
    defaults_.sync();
}

// Each form must be built by the same conversion as in the matching store function; otherwise
// savePreferences would take an unchanged setting for a changed one.
QVariantMap PRPreferences::storedForms() const {
    QVariantMap forms;
    forms.insert(QString::fromLatin1(pref_keys::kPrintFont), FontToData(printFont_));
    forms.insert(QString::fromLatin1(pref_keys::kPrintInfo), PageLayoutToData(printInfo_));
    forms.insert(QString::fromLatin1(pref_keys::kCustomTypes), customTypeNames());
    for (const Switch& setting : kSwitches) {
        forms.insert(QString::fromLatin1(setting.key), (this->*setting.get)());
    }
    forms.insert(QString::fromLatin1(pref_keys::kTabOverride),
                 KLWindowTabManager::sharedInstance().tabOverride());
    forms.insert(QString::fromLatin1(pref_keys::kHighlightColor), StringFromKolor(highlightKolor_));
    return forms;
}

void PRPreferences::store(const QString& key, const QVariant& form) {
    if (form.typeId() == QMetaType::QStringList && form.toStringList().isEmpty()) {
        defaults_.remove(key);
    } else {
        defaults_.setValue(key, form);
    }
    // Notes the empty list itself even though the key was removed, so the next save finds it equal
    // to customTypeNames() and does nothing.
    written_.insert(key, form);
}

void PRPreferences::storeSwitch(const Switch& setting) {
    store(QString::fromLatin1(setting.key), (this->*setting.get)());
}

void PRPreferences::storePrintFont() {
    store(QString::fromLatin1(pref_keys::kPrintFont), FontToData(printFont_));
}

void PRPreferences::storePrintInfo() {
    store(QString::fromLatin1(pref_keys::kPrintInfo), PageLayoutToData(printInfo_));
}

// Empty slots are skipped and their positions are not kept: with names in slots 7 and 9 only, the
// result is a list of two.
QStringList PRPreferences::customTypeNames() const {
    QStringList names;
    for (TransactionType slot = kTypeFirstCustom; slot <= kTypeLastCustom; ++slot) {
        if (g_typeNames[slot] && !g_typeNames[slot]->isEmpty()) {
            names.append(*g_typeNames[slot]);
        }
    }
    return names;
}

// Takes the names from g_typeNames, so a change has to be made there before this call.
void PRPreferences::storeCustomTypes() {
    store(QString::fromLatin1(pref_keys::kCustomTypes), customTypeNames());
}

void PRPreferences::storeHighlightColor() {
    store(QString::fromLatin1(pref_keys::kHighlightColor), StringFromKolor(highlightKolor_));
}

void PRPreferences::storeTabOverride() {
    store(QString::fromLatin1(pref_keys::kTabOverride), KLWindowTabManager::sharedInstance().tabOverride());
}
