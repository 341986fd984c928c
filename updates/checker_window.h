#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The window of the update or news checker: one pane at a time, the window
// fitted to it with its top edge kept, application-modal while it is shown.
// Escape and the close box ask the checker to cancel (cancelRequested), the
// Quit key asks it to quit (quitRequested: the window blocks the document
// windows' menus); the window goes away only through endModal().
class KLCheckerWindow : public QDialog {
    Q_OBJECT
  public:
    explicit KLCheckerWindow(const QString& title);

    QWidget* currentPane() const { return currentPane_; }
    // Shows the pane instead of the current one (the window owns its panes).
    void setPane(QWidget* pane);

    // Centres the window and shows it application-modal; returns at once.
    void showModal();
    // The same, returning when the window has gone away.
    void runModal();
    // Hides the window; modalEnded() follows.
    void endModal();

  Q_SIGNALS:
    void cancelRequested();
    void quitRequested();
    void modalEnded();

  protected:
    void reject() override;

  private:
    QVBoxLayout* layout_;
    QWidget* currentPane_ = nullptr;
};

// One pane: a message (where "***" stands for the application's name) and a
// row of buttons, the last of them the default one. Extra widgets go between
// message and buttons through the pane's layout, at index 1 onwards.
struct CheckerPane {
    QWidget* widget = nullptr;
    QLabel* message = nullptr;
    QVBoxLayout* layout = nullptr;
    QPushButton* proceedButton = nullptr;
    QPushButton* cancelButton = nullptr;  // null when the pane has none
};

// Makes the button the one that Return presses while its pane is shown.
void SetPaneDefault(QPushButton* button);

// A pane with the message and buttons: cancelTitle empty for none.
CheckerPane MakeCheckerPane(QWidget* parent, const QString& message, const QString& cancelTitle,
                            const QString& proceedTitle);

// The message with "***" replaced by the application's name.
QString WithAppName(const QString& message);

// A progress bar without text (busy while its range is 0 to 0).
QProgressBar* MakeBusyBar(QWidget* parent);
// A wrapping, selectable text for the reason of a failure.
QLabel* MakeReasonField(QWidget* parent);
// A field for a command to type in a terminal: one line, never broken,
// read-only, to be selected and copied whole.
QLineEdit* MakeCommandField(QWidget* parent);
// Shows the whole command in the field, which grows to its width; an empty
// command hides the field.
void ShowCommand(QLineEdit* field, const QString& command);
