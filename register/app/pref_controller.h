#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class PRPreferences;
class PRPrefWindow;
class QColorDialog;
class QFont;
class QFontDialog;
class QLineEdit;

// The preferences window's controller: it shows the register's settings in
// the window, changes and stores them as the user works its controls, and
// redraws the register windows or re-sorts their descriptions where a change
// calls for it.
class PRPrefController : public QObject {
    Q_OBJECT
  public:
    // The application's one controller, over the shared preferences.
    static PRPrefController& sharedInstance();

    explicit PRPrefController(PRPreferences& preferences);
    ~PRPrefController() override;
    PRPrefController(const PRPrefController&) = delete;
    PRPrefController& operator=(const PRPrefController&) = delete;

    PRPreferences& preferences() const { return preferences_; }

    // Ends a custom name being typed, then stores every setting (at quit).
    void savePreferences();
    // Makes the window on first use, fills it and brings it to the front.
    void showPreferences();
    // The window, or null before the first showPreferences.
    PRPrefWindow* window() const { return window_.get(); }

    // Window actions.
    void changeCaseOption();
    // The colour button has set the highlight colour: store it and redraw.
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
    struct SwitchBox;
    static const SwitchBox kSwitchBoxes[];

    void buildWindow();
    void connectCheckBoxes();
    void connectCustomFields();
    void showSettings();
    void showTabOverride();
    void selectColor();
    void endPendingEdit();

    PRPreferences& preferences_;
    std::unique_ptr<PRPrefWindow> window_;
    QPointer<QFontDialog> fontPanel_;
    QPointer<QColorDialog> colorPanel_;
    bool editingStarted_ = false;
};
