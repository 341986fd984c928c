#include "tests/register/window/register_window_test_support.h"

#include "register/table/cell_text_painter.h"

#include <QFontMetricsF>
#include <QHeaderView>

#include <limits>

using register_testing::MakeRow;
using register_testing::RegisterWindowTest;

namespace {

// The register's amount columns in the table's font: an amount is shown
// whole, or as "###" where its column is too narrow, never cut.
class AmountColumnsTest : public RegisterWindowTest {
  protected:
    QStyleOptionViewItem cellOption(int row, RegisterColumn column) const {
        QStyleOptionViewItem option;
        option.initFrom(&table());
        option.widget = &table();
        option.font = table().font();
        option.rect = table().visualRect(model().index(row, column));
        return option;
    }

    QString shown(int row, RegisterColumn column) const {
        return table().cellDelegate()->shownText(cellOption(row, column), model().index(row, column));
    }

    // The width the cell sets its text in.
    int textWidth(int row, RegisterColumn column) const {
        return PRCellTextPainter::textBox(cellOption(row, column), table().style(), &table()).width();
    }

    double advance(const QString& text) const {
        return QFontMetricsF(table().font()).horizontalAdvance(text);
    }
};

constexpr RegisterColumn kAmountColumns[] = {kColumnPayment, kColumnDeposit, kColumnBalance};

TEST_F(AmountColumnsTest, WideAmountsAndBalancesShowWholeInEveryLocale) {
    for (const char* name : {"en_US", "de_DE", "fr_FR", "de_CH", "hi_IN", "ja_JP", "en_GB"}) {
        SCOPED_TRACE(name);
        reopenIn(name);
        // A 7-digit payment, a 10-character balance, then a deep negative one.
        addRows({MakeRow(1234567, 20240301, "Pay", kTypeDeposit), MakeRow(-123456789, 20240302, "Car"),
                 MakeRow(-99999999999, 20240303, "House")});
        ASSERT_TRUE(doc().showBalance(false));
        ASSERT_EQ(g_currencySymbol, QLocale(QString::fromLatin1(name)).currencySymbol());
        ASSERT_EQ(cellText(0, kColumnBalance), FormatMoney(1234567));
        for (int row = 0; row < 3; ++row) {
            for (const RegisterColumn column : kAmountColumns) {
                const QString text = cellText(row, column);
                if (text.isEmpty()) {
                    continue;
                }
                SCOPED_TRACE(text.toStdString());
                EXPECT_LE(advance(text), textWidth(row, column));
                EXPECT_EQ(shown(row, column), text);
            }
        }
    }
}

TEST_F(AmountColumnsTest, AColumnTooNarrowShowsTheMarkerNotDigits) {
    addRows({MakeRow(-123456789, 20240301, "Car")});
    table().horizontalHeader()->resizeSection(kColumnPayment, 40);
    const QString marker = shown(0, kColumnPayment);
    EXPECT_FALSE(marker.isEmpty());
    EXPECT_EQ(marker, QString(marker.size(), u'#'));
    EXPECT_LE(advance(marker), textWidth(0, kColumnPayment));
    EXPECT_EQ(model().index(0, kColumnPayment).data(Qt::EditRole).toString(), FormatMoney(123456789))
        << "the cell is edited with the whole amount";
}

// A column the user narrowed stays so until its amounts outgrow what they
// needed; then it grows to show the new widest one.
TEST_F(AmountColumnsTest, ANarrowedColumnGrowsOnlyForAWiderAmount) {
    addRows({MakeRow(-123456, 20240301, "Rent")});
    table().horizontalHeader()->resizeSection(kColumnPayment, 40);
    addRows({MakeRow(-500, 20240302, "Coffee")});
    EXPECT_EQ(table().columnWidth(kColumnPayment), 40);
    addRows({MakeRow(-99999999999999, 20240303, "Everything")});
    const QString widest = cellText(2, kColumnPayment);
    EXPECT_LE(advance(widest), textWidth(2, kColumnPayment));
    EXPECT_EQ(shown(2, kColumnPayment), widest);
}

}  // namespace
