#pragma once

#include "foundation/graphics/kolor.h"

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QStringList>
#include <QVariantMap>

#include <string_view>

class KLUserDefaults;

// The user-defaults keys of the register's preferences (application domain).
namespace pref_keys {
inline constexpr const char kPrintFont[] = "com.harrowmint.pennyroll.printFont";
inline constexpr const char kPrintInfo[] = "com.harrowmint.pennyroll.printInfo";
inline constexpr const char kCustomTypes[] = "hmpennyroll.customTypes";
inline constexpr const char kHighlightColor[] = "hmpennyroll.highlightColor";
inline constexpr const char kSortEntryDate[] = "com.harrowmint.pennyroll.sortEntryDate";
inline constexpr const char kMatchCase[] = "com.harrowmint.pennyroll.matchCase";
inline constexpr const char kHideExtension[] = "hmpennyroll.hideExtension";
inline constexpr const char kRedNegatives[] = "hmpennyroll.redNegs";
inline constexpr const char kTabOverride[] = "hmpennyroll.tabOverride";
inline constexpr const char kAutoComplete[] = "com.harrowmint.pennyroll.autoComplete";
inline constexpr const char kMakeBackup[] = "hmpennyroll.makeBackup";
inline constexpr const char kSortDateChange[] = "hmpennyroll.sortDateChange";
}  // namespace pref_keys

// Posted, object null, when the register windows should redraw their tables
// (the highlight colour or red negatives changed); each register window
// observes it and refreshes its table.
inline constexpr const char kRedrawRegisterWindows[] = "hmpennyroll.redrawWindows";

// The default highlight colour: red 245, green 245, blue 77, opaque.
inline constexpr Kolor kDefaultHighlightKolor = 0x644DF5F5;

// The register's settings: loaded from the user defaults when made, stored
// by savePreferences (at quit) where they changed and, setting by setting, as
// the preferences window changes them. Loading also sets the four custom type
// names (slots 7 to 10 of g_typeNames), the settings the model reads
// (registerSettings()) and the window-tab override.
class PRPreferences {
  public:
    // The application's one set of settings, over the standard user defaults.
    static PRPreferences& sharedInstance();

    // Settings over the given defaults, loaded at once. The application uses
    // sharedInstance; further sets exist for reading a domain afresh, and
    // take over the process-wide settings as they load.
    explicit PRPreferences(KLUserDefaults& defaults);
    PRPreferences(const PRPreferences&) = delete;
    PRPreferences& operator=(const PRPreferences&) = delete;

    // Stores each setting changed since it was read or stored (a setting the
    // user never changed stays unwritten, whatever it reads as) and
    // synchronises the defaults.
    void savePreferences();

    bool autoComplete() const { return autoComplete_; }
    void setAutoComplete(bool on) { autoComplete_ = on; }
    bool hideExtension() const { return hideExtension_; }
    void setHideExtension(bool on);
    bool makeBackup() const { return makeBackup_; }
    void setMakeBackup(bool on);
    bool matchCase() const { return matchCase_; }
    void setMatchCase(bool on);
    bool redNegatives() const { return redNegatives_; }
    void setRedNegatives(bool on) { redNegatives_ = on; }
    bool sortDateChange() const { return sortDateChange_; }
    void setSortDateChange(bool on);
    bool sortWithEntry() const { return sortWithEntry_; }
    void setSortWithEntry(bool on);
    const QColor& highlightColor() const { return highlightColor_; }
    // Also sets highlightKolor, so the two never disagree.
    void setHighlightColor(const QColor& color);
    Kolor highlightKolor() const { return highlightKolor_; }
    const QFont& printFont() const { return printFont_; }
    void setPrintFont(const QFont& font) { printFont_ = font; }
    // The page setup; the page-layout command changes it in place.
    QPageLayout& printInfo() { return printInfo_; }
    const QPageLayout& printInfo() const { return printInfo_; }

    // A switch by its key in pref_keys (false for a key that names none),
    // and a change of it, stored at once.
    bool switchValue(std::string_view key) const;
    void changeSwitch(std::string_view key, bool on);

    // One setting stored at once, as the preferences window changes it.
    void storePrintFont();
    void storeCustomTypes();
    void storeHighlightColor();
    void storeTabOverride();

  private:
    struct Switch;
    static const Switch kSwitches[];
    static const Switch* switchFor(std::string_view key);

    void loadPreferences();
    void loadPrintFont();
    void loadPrintInfo();
    void loadCustomTypesAndHighlight();
    void loadHighlightColor();
    void noteWhatIsWritten();
    void storeSwitch(const Switch& setting);
    void storePrintInfo();
    QStringList customTypeNames() const;
    // Each setting's form as stored, by key.
    QVariantMap storedForms() const;
    // Stores the form under the key (an empty list as no value) and notes it as written.
    void store(const QString& key, const QVariant& form);

    KLUserDefaults& defaults_;
    bool sortWithEntry_ = false;
    bool sortDateChange_ = true;
    bool redNegatives_ = false;
    bool autoComplete_ = true;
    bool matchCase_ = false;
    bool hideExtension_ = false;
    bool makeBackup_ = true;
    QColor highlightColor_;
    Kolor highlightKolor_ = kDefaultHighlightKolor;
    QFont printFont_;
    QPageLayout printInfo_;
    // By key, what the user's own file holds, or where the user has set
    // nothing, the setting's form as read: savePreferences writes only the
    // settings whose form differs, so that neither an administrator's value
    // nor a default is ever copied into the user's file.
    QVariantMap written_;
};
