#pragma once

#include <QWidget>

#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The preferences window's controls, laid out in code. It holds no settings:
// the preferences controller fills the controls and listens to them.
class PRPrefWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PRPrefWindow(QWidget* parent = nullptr);

    // The swatch of the colour button.
    void showHighlightColor(const QColor& color);

    QCheckBox* autoCompleteBox = nullptr;
    QCheckBox* matchCaseBox = nullptr;
    QCheckBox* sortWithEntryBox = nullptr;
    QCheckBox* sortDateChangeBox = nullptr;
    QCheckBox* redNegativesBox = nullptr;
    QCheckBox* makeBackupBox = nullptr;
    QCheckBox* hideExtensionBox = nullptr;

    QPushButton* colorButton = nullptr;
    QPushButton* resetHighlightButton = nullptr;
    QLabel* fontSample = nullptr;
    QPushButton* selectFontButton = nullptr;

    // Tags 0 to 3: the custom type names of slots 7 to 10.
    std::array<QLineEdit*, 4> customFields{};
    QLineEdit* triggerField = nullptr;
    // Rows 0 (the system's setting), 1 (new windows), 2 (tabs) by id.
    QButtonGroup* tabOverrideMatrix = nullptr;

  Q_SIGNALS:
    // The window is being hidden or closed: edits in progress should end.
    void willHide();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* makeRegisterBox();
    QWidget* makeSavingBox();
    QWidget* makeTabsBox();
    QWidget* makeLookBox();
    QWidget* makeTypesBox();
};
