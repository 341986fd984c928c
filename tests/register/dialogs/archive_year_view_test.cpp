/*
 * Checks an archive year chooser alone and inside a save panel. The range, a first year and a
 * count, takes effect as soon as it is set: the tests read the year and the fields with no further
 * call.
 */
#include "register/dialogs/archive_year_view.h"

#include <QFileDialog>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ArchiveYearView, OffersEveryYearButTheNewest) {
    PRArchiveYearVC view;
    view.setYearRange({2019, 4});
    EXPECT_EQ(view.year(), 2019u);
    EXPECT_TRUE(view.yearField->isEnabled());
    EXPECT_EQ(view.yearField->minimum(), 2019);
    EXPECT_EQ(view.yearField->maximum(), 2021);
    EXPECT_EQ(view.yearField->toolTip(), QStringLiteral("A number from 2019 to 2021"));
    EXPECT_EQ(view.rangeLabel->text(),
              QStringLiteral("The document contains transactions from 2019 to 2022"));
    EXPECT_EQ(view.yearField->text(), QStringLiteral("2019")) << "a year has no group separator";
}

TEST(ArchiveYearView, TheUserPicksAYearWithinTheRange) {
    PRArchiveYearVC view;
    view.setYearRange({2019, 4});
    view.show();
    view.yearField->setFocus();
    QTest::keyClick(view.yearField, Qt::Key_Up);
    EXPECT_EQ(view.year(), 2020u);
    view.yearField->selectAll();
    // 2022 is one past the newest year on offer. The check after Return only sets an upper bound,
    // so it holds whichever way the spin box settles the typed digits.
    QTest::keyClicks(view.yearField, QStringLiteral("2022"));
    QTest::keyClick(view.yearField, Qt::Key_Return);
    EXPECT_LE(view.year(), 2021u) << "the newest year cannot be archived";
}

TEST(ArchiveYearView, TwoYearsLeaveOnlyTheFirst) {
    PRArchiveYearVC view;
    view.setYearRange({2023, 2});
    EXPECT_FALSE(view.yearField->isEnabled());
    EXPECT_EQ(view.year(), 2023u);
    EXPECT_EQ(view.rangeLabel->text(),
              QStringLiteral("The document contains transactions from 2023 to 2024"));
}

TEST(ArchiveYearView, JoinsTheSavePanel) {
    QFileDialog panel;
    panel.setAcceptMode(QFileDialog::AcceptSave);
    // Not deleted here: attaching makes the panel its parent, and a Qt parent deletes its
    // children.
    auto* view = new PRArchiveYearVC;
    view->setYearRange({2019, 4});
    view->attachToSavePanel(panel);
    EXPECT_EQ(view->parentWidget(), &panel);
    // Qt can place a widget of the program's own only in its own file dialog, not in a native one.
    EXPECT_TRUE(panel.testOption(QFileDialog::DontUseNativeDialog));
    panel.show();
    EXPECT_TRUE(view->isVisible());
}

}  // namespace
