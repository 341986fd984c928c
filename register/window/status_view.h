#pragma once

#include <QString>
#include <QWidget>

class PRWindowController;

// The strip below the register table: how many of the shown account's
// transactions the table shows and how many are selected and, while running
// balances are shown, the account's balance at its right end. Everything is
// read from the model at each drawing; it keeps no counts of its own.
class PRStatusView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kTextInset = 12.0;

    explicit PRStatusView(PRWindowController& controller, QWidget* parent = nullptr);

    // What a drawing shows now.
    QString countText() const;
    // Null when no balance is shown.
    QString balanceText() const;
    bool balanceIsRed() const;
    // Why the register takes no changes, after the counts; null when it does.
    QString noteText() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PRWindowController& controller_;
};
