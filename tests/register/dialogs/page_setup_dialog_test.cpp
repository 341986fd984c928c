#include "register/dialogs/page_setup_dialog.h"

#include "platform/clipboard/text_paste.h"
#include "platform/keys/menu_mnemonics.h"
#include "register/prefs/print_settings_archive.h"
#include "tests/support/scoped_locale.h"
#include "tests/support/typed_text.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>

namespace register_testing {
namespace {

enum Side { kLeft, kTop, kRight, kBottom };

class PageSetupDialogTest : public ::testing::Test {
  protected:
    // A dialog on the paper with the margins, showing them in the unit
    // ("Inches", "Millimetres" or "Points").
    void open(QPageSize::PageSizeId paper, QPageLayout::Orientation orientation, const QMarginsF& margins,
              const QString& unit = QStringLiteral("Inches")) {
        dialog_ = std::make_unique<PRPageSetupDialog>(QPageLayout(QPageSize(paper), orientation, margins));
        dialog_->unitBox->setCurrentIndex(dialog_->unitBox->findText(unit));
        dialog_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    void choosePaper(QPageSize::PageSizeId paper) {
        const int index = dialog_->paperBox->findText(QPageSize(paper).name());
        ASSERT_GE(index, 0) << QPageSize(paper).name().toStdString();
        dialog_->paperBox->setCurrentIndex(index);
    }

    // Replaces a margin's text as a user does: select all, type, Tab on.
    void type(Side side, const QString& text) {
        QDoubleSpinBox* field = dialog_->marginFields[side];
        field->setFocus();
        field->selectAll();
        testing_support::TypeText(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
    }

    QString shown(Side side) const { return dialog_->marginFields[side]->text(); }
    QMarginsF margins() const { return dialog_->pageLayout().margins(QPageLayout::Point); }
    QPushButton* ok() const { return dialog_->buttons->button(QDialogButtonBox::Ok); }

    testing_support::ScopedLocale locale_{QStringLiteral("en_US")};
    std::unique_ptr<PRPageSetupDialog> dialog_;
};

// What the dialog shows is what prints: A6's narrowed defaults show as they
// are, and a page setup left alone comes back to the point.
TEST_F(PageSetupDialogTest, ShowsTheMarginsThatPrint) {
    const QMarginsF a6 = DefaultPrintMarginsFor(QPageSize(QPageSize::A6), QPageLayout::Portrait);
    open(QPageSize::A6, QPageLayout::Portrait, a6);

    EXPECT_EQ(shown(kLeft), QStringLiteral("%1 in").arg(a6.left() / 72.0, 0, 'f', 2));
    EXPECT_EQ(shown(kBottom), QStringLiteral("%1 in").arg(a6.bottom() / 72.0, 0, 'f', 2));
    EXPECT_NE(shown(kLeft), QStringLiteral("0.75 in"));
    dialog_->unitBox->setCurrentIndex(dialog_->unitBox->findText(QStringLiteral("Millimetres")));
    EXPECT_EQ(shown(kTop), QStringLiteral("%1 mm").arg(a6.top() / 72.0 * 25.4, 0, 'f', 1));
    EXPECT_EQ(margins(), a6);
    EXPECT_EQ(dialog_->pageLayout().pageSize().id(), QPageSize::A6);
    EXPECT_EQ(dialog_->pageLayout().orientation(), QPageLayout::Portrait);
}

// Margins at the defaults follow the paper and its orientation; margins
// typed, even as the defaults of larger paper, stay as typed.
TEST_F(PageSetupDialogTest, DefaultsFollowThePaperTypedMarginsStay) {
    open(QPageSize::A4, QPageLayout::Portrait, DefaultPrintMargins());

    choosePaper(QPageSize::A6);
    EXPECT_EQ(margins(), DefaultPrintMarginsFor(QPageSize(QPageSize::A6), QPageLayout::Portrait));
    dialog_->landscapeButton->click();
    EXPECT_EQ(margins(), DefaultPrintMargins());
    dialog_->portraitButton->click();
    EXPECT_NE(margins(), DefaultPrintMargins());

    for (const Side side : {kLeft, kTop, kRight}) {
        type(side, QStringLiteral("0.75"));
    }
    type(kBottom, QStringLiteral("0.5"));
    EXPECT_EQ(margins(), QMarginsF(54, 54, 54, 36));
    choosePaper(QPageSize::A5);
    choosePaper(QPageSize::A6);
    EXPECT_EQ(margins(), QMarginsF(54, 54, 54, 36));
    EXPECT_EQ(shown(kLeft), QStringLiteral("0.75 in"));
    EXPECT_TRUE(ok()->isEnabled());
}

// Margins that leave no room are told under them and cannot be taken.
TEST_F(PageSetupDialogTest, MarginsWithoutRoomAreRefused) {
    open(QPageSize::Letter, QPageLayout::Landscape, DefaultPrintMargins());
    EXPECT_TRUE(dialog_->noRoomLabel->isHidden());

    type(kLeft, QStringLiteral("10"));
    type(kRight, QStringLiteral("10"));
    EXPECT_FALSE(dialog_->hasRoom());
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_TRUE(dialog_->noRoomLabel->isVisible());
    EXPECT_TRUE(dialog_->noRoomLabel->text().contains(QStringLiteral("at least 1.00 in across")));
    QTest::keyClick(dialog_.get(), Qt::Key_Return);
    EXPECT_TRUE(dialog_->isVisible());

    type(kRight, QStringLiteral("0.05"));
    EXPECT_FALSE(ok()->isEnabled()) << "10.05 in of 11 in leave less than an inch";
    type(kRight, QStringLiteral("0"));
    EXPECT_TRUE(ok()->isEnabled()) << "10 in of 11 in leave an inch";
    EXPECT_TRUE(dialog_->noRoomLabel->isHidden());
    QTest::keyClick(dialog_.get(), Qt::Key_Return);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(margins(), QMarginsF(720, 54, 0, 36));
}

// Every label and button has a letter of its own.
// A margin pasted past the paper is refused with the margins the field
// takes, never cut to a margin of its own; one that fits goes in.
TEST_F(PageSetupDialogTest, APastedMarginPastThePaperIsRefusedWithTheReason) {
    text_paste::install();
    open(QPageSize::A4, QPageLayout::Portrait, QMarginsF(72, 72, 72, 72), QStringLiteral("Millimetres"));
    QDoubleSpinBox* left = dialog_->marginFields[kLeft];
    QStringList told;
    text_paste::setFailureReporter([&told](QWidget*, const QString& reason) { told << reason; });
    left->setFocus();
    left->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("300"));
    QTest::keyClick(left, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shown(kLeft), QStringLiteral("25.4 mm"));
    EXPECT_EQ(told.join(u'|').toStdString(), "This field takes a value from 0.0 mm to 209.9 mm.");
    left->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("30"));
    QTest::keyClick(left, Qt::Key_V, Qt::ControlModifier);
    text_paste::setFailureReporter({});
    EXPECT_EQ(shown(kLeft), QStringLiteral("30 mm"));
    EXPECT_EQ(told.size(), 1);
    EXPECT_NEAR(margins().left(), 30 * 72 / 25.4, 0.01);
}

TEST_F(PageSetupDialogTest, AltLettersAreUnique) {
    open(QPageSize::A4, QPageLayout::Portrait, DefaultPrintMargins());
    QSet<QChar> letters;
    int marked = 0;
    for (const QWidget* child : dialog_->findChildren<QWidget*>()) {
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            text = button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(child); label && label->buddy()) {
            text = label->text();
        }
        const QChar letter = mnemonics::letterOf(text);
        if (letter.isNull()) {
            continue;
        }
        ++marked;
        EXPECT_FALSE(letters.contains(letter.toLower())) << text.toStdString();
        letters.insert(letter.toLower());
    }
    EXPECT_GE(marked, 8);
}

// Without a printer the papers offered are the common ones; a page setup on
// paper outside them keeps its paper.
TEST(PageSetupPaper, OffersTheCurrentPaper) {
    const QPageSize odd(QSizeF(300, 500), QPageSize::Point);
    const QList<QPageSize> offered = PRPageSetupDialog::offeredPaper(odd);
    EXPECT_TRUE(std::any_of(offered.cbegin(), offered.cend(),
                            [&odd](const QPageSize& size) { return size.isEquivalentTo(odd); }));
    for (const QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A6, QPageSize::Letter}) {
        const QList<QPageSize> those = PRPageSetupDialog::offeredPaper(QPageSize(id));
        EXPECT_EQ(std::count_if(those.cbegin(), those.cend(),
                                [id](const QPageSize& size) { return size.isEquivalentTo(QPageSize(id)); }),
                  1);
    }
}

}  // namespace
}  // namespace register_testing
