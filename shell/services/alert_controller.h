#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

// The window of one alert: a message, an optional explanation, up to three
// buttons (tags 0, 1, 2; the tag of the button used is the answer) and, when
// the caller wants it, a suppression checkbox. The window is fitted to its
// texts when it is made. Keys: Return and Enter answer the button that has
// the focus, else the first button (the default, drawn so only while no other
// button has the focus), Escape the second (also when only one is shown),
// Ctrl with the first letter of the third button's title the third; Tab and
// Shift+Tab move the focus through the buttons shown and the checkbox, Space
// presses the one that has it, and Alt with a button's underlined letter
// presses that button. The buttons' texts carry their mnemonic marks; the
// titles as given are buttonStrings().
class KLAlertController : public QDialog {
    Q_OBJECT

  public:
    // suppressFutureAlerts: the caller's flag that receives the checkbox
    // state when a button is used; null shows no checkbox.
    KLAlertController(const QString& message, const QString& moreInfo, const QStringList& buttonStrings,
                      bool* suppressFutureAlerts, QWidget* parent = nullptr);
    ~KLAlertController() override;

    // Runs the application-modal loop and answers the tag it stopped with.
    int64_t runModal();
    // Shows the alert as a sheet on the host window and returns at once; the
    // handler gets the tag once the sheet has ended and been ordered out.
    void beginSheetModalForWindow(QWidget* hostWindow, std::function<void(int64_t)> completionHandler);
    // Ends the alert with a button's tag.
    void closeAlert(int tag);

    QPushButton* button(int tag) const;
    QCheckBox* suppressionButton() const { return suppressionButton_; }
    QLabel* messageField() const { return messageField_; }
    QLabel* infoField() const { return infoField_; }
    QWidget* hostWindow() const { return hostWindow_; }
    QString message() const { return message_; }
    QString moreInfo() const { return moreInfo_; }
    QStringList buttonStrings() const { return buttonStrings_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

  private:
    void buildWindow();
    void fitWindow();
    void giveMnemonics();
    int keyAnswer(const QKeyEvent* event) const;
    int focusedTag() const;

    QPushButton* buttons_[3] = {};
    QCheckBox* suppressionButton_ = nullptr;
    QLabel* messageField_ = nullptr;
    QLabel* infoField_ = nullptr;
    QPointer<QWidget> hostWindow_;
    bool* suppressPtr_;
    QString message_;
    QString moreInfo_;
    QStringList buttonStrings_;
};
