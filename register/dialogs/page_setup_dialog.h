#pragma once

#include <QDialog>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;

// The page setup the register prints with: paper, orientation and margins.
// Made of plain widgets, as Qt's own page setup warns and offers only what a
// PDF file takes when no printer is installed. The margins shown are the
// margins printed, in the unit chosen; margins left at the defaults follow
// the paper (narrower on paper narrower than A5), margins typed stay as
// typed. Margins that leave no room to print on are told below them and
// keep OK disabled.
class PRPageSetupDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PRPageSetupDialog(const QPageLayout& layout, QWidget* parent = nullptr);

    // The page setup as shown, margins in points.
    QPageLayout pageLayout() const;
    bool hasRoom() const;

    // The papers offered: the default printer's, or common ones without a
    // printer; the given one among them.
    static QList<QPageSize> offeredPaper(const QPageSize& current);

    QComboBox* paperBox = nullptr;
    QRadioButton* portraitButton = nullptr;
    QRadioButton* landscapeButton = nullptr;
    QComboBox* unitBox = nullptr;
    // Left, top, right and bottom.
    QList<QDoubleSpinBox*> marginFields;
    QLabel* noRoomLabel = nullptr;
    QDialogButtonBox* buttons = nullptr;

  private:
    void addPaperRows(class QFormLayout* form);
    void addMarginRows(class QFormLayout* form);
    void paperChanged();
    void unitChanged();
    void marginEdited(int side);
    void showMargins();
    void updateRoom();

    QList<QPageSize> paper_;
    QPageSize size_;
    QPageLayout::Orientation orientation_;
    // In points, as typed or as the defaults for the paper.
    QMarginsF margins_;
    // Typed margins stay whatever the paper; the defaults follow it.
    bool typed_ = false;
    bool showing_ = false;
};
