/*
 * Checks how a selected table row is scrolled away from the edges of the viewport. Most tests show
 * a real QTableView of 100 rows whose viewport is exactly ten rows, 200 pixels, tall, select a row
 * through SelectAndCenter and look at where it ends up. The last test feeds rectangles straight to
 * the function that works out the scroll offset, with no widget. The model also records which
 * cells are read, so that a reload of one row can be told from a repaint of the whole table.
 */
#include "shell/controls/table_centering.h"

#include "platform/base/platform_types.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <optional>

namespace {

constexpr int kRows = 100;
constexpr int kRowHeight = 20;
constexpr int kVisibleRows = 10;

// Counts which cells the view asks for, to see what a reload rereads.
class CountingModel : public QStandardItemModel {
  public:
    CountingModel() : QStandardItemModel(kRows, 3) {}
    QVariant data(const QModelIndex& index, int role) const override {
        // Painting asks for several roles per cell; one is enough to show that a cell was read.
        if (role == Qt::DisplayRole) {
            asked.insert({index.row(), index.column()});
        }
        return QStandardItemModel::data(index, role);
    }
    mutable QSet<std::pair<int, int>> asked;
};

class TableCenteringTest : public ::testing::Test {
  protected:
    void SetUp() override { Prepare(table); }
    // Takes the view as a parameter so that a test can set up a table of its own in the same way.
    void Prepare(QTableView& view) {
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(kRowHeight);
        view.show();
        // Make the viewport exactly ten rows tall.
        view.resize(400, 300);
        // The viewport's height is known only after the layout has run. The next resize keeps what
        // the header and frame take from the view and adds 200 pixels for the rows.
        QCoreApplication::processEvents();
        view.resize(400, view.height() - view.viewport()->height() + kVisibleRows * kRowHeight);
        QCoreApplication::processEvents();
        ASSERT_EQ(view.viewport()->height(), kVisibleRows * kRowHeight);
    }
    static int Offset(const QTableView& view) { return view.verticalHeader()->offset(); }
    // The row lies at least one row height inside both edges.
    static bool WellInside(const QTableView& view, int row) {
        // Measured from the top of the viewport, so with rows of 20 in 200 pixels the row's top
        // must lie between 20 and 160.
        const int top = view.rowViewportPosition(row);
        return top >= kRowHeight && top + kRowHeight <= view.viewport()->height() - kRowHeight;
    }
    QList<int> SelectedRows() const {
        QList<int> rows;
        for (const QModelIndex& index : table.selectionModel()->selectedRows()) {
            rows << index.row();
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Declared before the table so that the table, destroyed first, never holds a model that is
    // gone.
    CountingModel model;
    QTableView table;
};

TEST_F(TableCenteringTest, SelectAndCenterSelectsExactlyThatRow) {
    table.selectionModel()->select(QItemSelection(model.index(2, 0), model.index(4, 2)),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A row past the end and kNotFound both leave the selection alone, while -1 further down
    // clears it.
    SelectAndCenter(&table, kRows);
    SelectAndCenter(&table, kNotFound);
    EXPECT_EQ(SelectedRows(), (QList<int>{2, 3, 4}));
    SelectAndCenter(&table, 7);
    EXPECT_EQ(SelectedRows(), QList<int>{7});
    EXPECT_EQ(SelectedRow(&table), 7);
    SelectAndCenter(&table, -1);
    EXPECT_TRUE(SelectedRows().isEmpty());
    EXPECT_EQ(SelectedRow(&table), -1);
}

TEST_F(TableCenteringTest, RowsOutsideMoveWellInside) {
    SelectAndCenter(&table, 50);  // below: arrives near the bottom, then moves up
    EXPECT_TRUE(WellInside(table, 50)) << table.rowViewportPosition(50);
    // 51 * 20 - 200 = 820 puts row 50 at the bottom edge. Another 133, two thirds of the viewport,
    // makes 953 and leaves the row's top at 1000 - 953 = 47.
    EXPECT_EQ(Offset(table), 51 * kRowHeight - 200 + 133);
    SelectAndCenter(&table, 10);  // above
    EXPECT_TRUE(WellInside(table, 10)) << table.rowViewportPosition(10);
    // Row 10 starts at 200, so an offset of 134 shows it 66 pixels, a third of the viewport, below
    // the top. Row 12 then stands at 240 - 134 = 106, which needs no scrolling.
    EXPECT_EQ(Offset(table), 10 * kRowHeight - 66);
    const int before = Offset(table);
    SelectAndCenter(&table, 12);  // already well inside
    EXPECT_EQ(Offset(table), before);
}

// A table does not scroll to a cell of a hidden column, so the row is
// brought into view through a shown one.
TEST_F(TableCenteringTest, RowsArriveWithTheFirstColumnHidden) {
    table.setColumnHidden(0, true);
    SelectAndCenter(&table, 80);
    EXPECT_TRUE(WellInside(table, 80)) << table.rowViewportPosition(80);
    EXPECT_EQ(SelectedRow(&table), 80);
    // Now the current cell lies in a hidden column, and with column 1 hidden too only column 2 is
    // left to scroll to.
    table.setCurrentIndex(model.index(5, 0));
    table.setColumnHidden(1, true);
    SelectAndCenter(&table, 40);
    EXPECT_TRUE(WellInside(table, 40)) << table.rowViewportPosition(40);
}

TEST_F(TableCenteringTest, NoSelectionScrollsNothing) {
    table.verticalScrollBar()->setValue(300);
    CenterSelection(&table);
    EXPECT_EQ(Offset(table), 300);
}

TEST_F(TableCenteringTest, PerItemScrollingStillCentres) {
    // The scroll bar now counts rows instead of pixels, so the test looks at the row's position
    // and not at an offset.
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QCoreApplication::processEvents();
    SelectAndCenter(&table, 60);
    EXPECT_TRUE(WellInside(table, 60)) << table.rowViewportPosition(60);
}

// A table that centres in its own scrollTo is not centred a second time.
class SelfCenteringTable : public QTableView, public KLCentersWhenScrolling {
  public:
    bool shouldNotCenterTwice() const override {
        // The test expects no call at all, so it is not this answer that prevents the second
        // centring.
        ++asked;
        return false;
    }
    mutable int asked = 0;
};

TEST_F(TableCenteringTest, SelfCenteringTableIsNotCentredTwice) {
    SelfCenteringTable own;
    Prepare(own);
    SelectAndCenter(&own, 50);
    // Row 50 is the last of the ten visible rows, its top at 180. A second centring would have
    // moved it up to 47.
    EXPECT_EQ(own.rowViewportPosition(50), (kVisibleRows - 1) * kRowHeight);  // where scrollTo left it
    EXPECT_EQ(own.asked, 0);
}

TEST_F(TableCenteringTest, ReloadRowRereadsEveryColumnOfThatRowOnly) {
    // Every paint the showing asked for is done before counting.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    model.asked.clear();
    ReloadRow(&table, 3);
    // One paint draws the row's cells together; the others are not asked for meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return model.asked.contains({3, 0}) && model.asked.contains({3, 1}) && model.asked.contains({3, 2});
    }));
    // Rows 1 and 5 are in view as well, so a repaint of the whole viewport would have asked for
    // them.
    EXPECT_FALSE(model.asked.contains({1, 0}));
    EXPECT_FALSE(model.asked.contains({5, 0}));
}

struct OffsetCase {
    const char* name;
    double rowY;
    double header;
    // Empty where the row is far enough inside and nothing is to scroll.
    std::optional<double> offset;
};

// Visible area from y 1000, 300 high; rows 20 high.
TEST(CenteredScrollOffset, MovesRowsNearAnEdgeAThirdInward) {
    // The offset depends on the edge and not on how far out the row is: 1010 and 900 both give
    // 900, 1270 and 1400 both give 1200. A header takes its height from the top, so 25 leaves a
    // room of 275 from 1025, whose third is 91 and two thirds 183, both rounded down. There 1261
    // is one pixel too low, as the row ends at 1281 and the limit is 1280.
    const OffsetCase cases[] = {
        {"one row below the top stays", 1020, 0, std::nullopt},
        {"one row above the bottom stays", 1260, 0, std::nullopt},
        {"touching the top", 1010, 0, 1000 - 100},
        {"above the top", 900, 0, 900},
        {"touching the bottom", 1270, 0, 1000 + 200},
        {"below the bottom", 1400, 0, 1200},
        {"under a header", 1030, 25, 1025 - 91},
        {"one row below a header stays", 1045, 25, std::nullopt},
        {"near the bottom of a shorter room", 1261, 25, 1025 + 183},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CenteredScrollOffset(QRectF(0, c.rowY, 400, 20), QRectF(0, 1000, 400, 300), c.header),
                  c.offset);
    }
}

}  // namespace
