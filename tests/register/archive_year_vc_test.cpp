/*
 * Checks a year chooser given a first year and a count of years: the last year of the span is not
 * on offer, so the field ends one year before the range told by the label. Both tests set the
 * range before waking the view, then read the year and the field's limits.
 */
#include "register/archive_year_vc.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSpinBox>
#include <QTest>

namespace {

TEST(ArchiveYearVC, TheNewestYearCanNeverBeChosen) {
    PRArchiveYearVC view;
    view.setYearRange({2019, 4});
    view.awakeFromNib();
    EXPECT_EQ(view.year(), 2019u);
    EXPECT_TRUE(view.yearField()->isEnabled());
    EXPECT_EQ(view.yearField()->minimum(), 2019);
    EXPECT_EQ(view.yearField()->maximum(), 2021);
    EXPECT_EQ(view.yearField()->toolTip(), QStringLiteral("A number from from 2019 to 2021"));
    EXPECT_EQ(view.rangeLabel()->text(),
              QStringLiteral("The document contains transactions from 2019 to 2022"));

    // A year past the newest archivable one stops at it; the field edits the year.
    view.yearField()->setValue(2025);
    EXPECT_EQ(view.year(), 2021u);
    QTest::keyClick(view.yearField(), Qt::Key_Down);
    EXPECT_EQ(view.year(), 2020u);
}

TEST(ArchiveYearVC, WithTwoYearsOnlyTheFirstCanBeArchived) {
    PRArchiveYearVC view;
    view.setYearRange({2022, 2});
    // Two years from 2022 end at 2023; without the newest only 2022 is left, so the field has
    // nothing to choose and is disabled.
    view.awakeFromNib();
    EXPECT_EQ(view.year(), 2022u);
    EXPECT_FALSE(view.yearField()->isEnabled());
    EXPECT_EQ(view.yearField()->maximum(), 2022);
    EXPECT_EQ(view.rangeLabel()->text(),
              QStringLiteral("The document contains transactions from 2022 to 2023"));
}

}  // namespace
