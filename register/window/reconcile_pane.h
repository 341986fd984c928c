#pragma once

#include "register/model/reconciliation.h"
#include "shell/controls/container_view.h"

#include <QColor>

class QLabel;
class QPushButton;

// The pane above the register table while a reconciliation runs: the
// statement's closing balance, the cleared amount and the difference left,
// tinted green on a match and red otherwise (two greys in dark mode), with
// Finish (only on a match), Cancel and Restart.
class PRReconcilePane : public KLContainerView {
    Q_OBJECT
  public:
    explicit PRReconcilePane(QWidget* parent = nullptr);
    ~PRReconcilePane() override;

    void showStatus(const ReconcileStatus& status);
    bool match() const { return match_; }
    // The tint of a match state in the appearance in force.
    static QColor backgroundFor(bool match, bool darkMode);

    QLabel* closingField = nullptr;
    QLabel* clearedField = nullptr;
    QLabel* differenceField = nullptr;
    QPushButton* finishButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* restartButton = nullptr;

  Q_SIGNALS:
    void finishClicked();
    void cancelClicked();
    void restartClicked();

  private:
    void setReconcileBackground();

    bool match_ = false;
};
