#pragma once

#include "foundation/kolor.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPageLayout>
#include <QPointer>

#include <cstdint>
#include <memory>

class KLUserDefaults;
class PRPrefWindow;
class QColorDialog;
class QFontDialog;
class QLineEdit;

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

// The register's settings: loaded from the user defaults when the controller
// is made, stored again by savePreferences (at quit) and, setting by setting,
// as the preferences window changes them. It also sets the four custom type
// names (slots 7 to 10 of g_typeNames), the settings the model reads
// (registerSettings()) and the window-tab override.
class PRPrefController : public QObject {
    Q_OBJECT
  public:
    // The application's one controller over the standard user defaults.
    static PRPrefController& sharedInstance();

    // A controller over the given defaults, loaded at once. The application
    // uses sharedInstance; further controllers exist for reading a domain
    // afresh, and take over the process-wide settings as they load.
    explicit PRPrefController(KLUserDefaults& defaults);
    ~PRPrefController() override;
    PRPrefController(const PRPrefController&) = delete;
    PRPrefController& operator=(const PRPrefController&) = delete;

    // Stores every setting and synchronises the defaults.
    void savePreferences();
    // Makes the window on first use, fills it and brings it to the front.
    void showPreferences();
    // The window, or null before the first showPreferences.
    PRPrefWindow* window() const { return window_.get(); }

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

    // Window actions.
    void changeCaseOption();
    // The colour button has set highlightColor: store it and redraw.
    void changeColor();
    void resetHighlight();
    void changeTabOverride(int row);
    void selectFont();
    void changeFont(const QFont& font);
    void redrawWindows();

    // Font panel and custom name field delegate operations.
    int validModesForFontPanel() const { return 7; }
    void controlTextDidBeginEditing(QLineEdit* field);
    void controlTextDidEndEditing(QLineEdit* field);
    bool editingStarted() const { return editingStarted_; }

    void setFontPreview();
    void showTriggers();

  private:
    struct BoolSetting;
    static const BoolSetting kBoolSettings[];

    void loadPreferences();
    void loadPrintFont();
    void loadPrintInfo();
    void loadCustomTypesAndHighlight();
    void loadHighlightColor();
    void storeBool(const BoolSetting& setting);
    void storePrintFont();
    void storePrintInfo();
    void storeCustomTypes();
    void storeHighlightColor();
    void storeTabOverride();

    void buildWindow();
    void connectCheckBoxes();
    void connectCustomFields();
    void showSettings();
    void showTabOverride();
    void selectColor();
    void endPendingEdit();

    KLUserDefaults& defaults_;
    std::unique_ptr<PRPrefWindow> window_;
    QPointer<QFontDialog> fontPanel_;
    QPointer<QColorDialog> colorPanel_;
    bool editingStarted_ = false;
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
};
