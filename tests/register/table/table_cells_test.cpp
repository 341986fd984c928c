// A selection of many runs is drawn by the table itself: the very pixels Qt
// draws for the same rows selected in a few runs.

#include "register/table/table_selection_model.h"
#include "shell/controls/selected_row_runs.h"
#include "shell/controls/table_centering.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/desktop_palette.h"

namespace {

using register_testing::MakeRow;
using register_testing::RegisterWindowTest;

class TableCellsTest : public RegisterWindowTest {
  protected:
    // Enough rows that four of every eight make 250 runs, plus one for the blank row at index
    // 2000, which the test asserts is above kComparedRanges.
    static constexpr int kRows = 2000;

    void SetUp() override {
        RegisterWindowTest::SetUp();
        // The periods 3, 7 and 11 share no factor, so the looks also combine: 77 is both
        // highlighted and voided. The remainder by 28 keeps every date within January.
        addNumberedRows(kRows, [](int i) {
            PRTransactionRef row = MakeRow(i % 3 ? -100 - i : 5000 + i, 20000101 + i % 28, "Row");
            row->setHighlighted(i % 7 == 0);
            row->setVoided(i % 11 == 0);
            return row;
        });
    }

    // Four rows selected, four not, from first to last (the blank row too).
    void selectFourOfEight(int first, int last) {
        KLRowRuns runs;
        // Starting at a multiple of eight ties the pattern to row numbers, not to first, so a
        // short and a long selection agree on the rows they share. From 10 to 30 the runs are
        // 10-11, 16-19 and 24-27.
        for (int64_t row = first - first % 8; row <= last; row += 8) {
            runs.push_back({qMax<int64_t>(row, first), qMin<int64_t>(row + 3, last)});
        }
        table().selectionModel()->select(SelectionOfRowRuns(model(), runs),
                                         QItemSelectionModel::ClearAndSelect);
        settle();
    }

    // Pixels outside the region stay magenta, so a stray paint there shows up in the comparison.
    // The offset puts a piece at its own place in the image instead of at the corner.
    QImage render(const QRegion& region) {
        QWidget* rows = table().viewport();
        QImage image(rows->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        rows->render(&image, region.boundingRect().topLeft(), region);
        return image;
    }

    qsizetype rangeCount() const { return table().selectionModel()->selection().size(); }
};

TEST_F(TableCellsTest, ManyRunsAreDrawnAsQtDrawsAFew) {
    struct Case {
        const char* name;
        int centredRow;
        bool ownGrid;
        bool dark;
    };
    const Case cases[] = {
        {"middle", kRows / 2, true, false},
        {"end with the blank row", kRows, true, false},
        {"Qt's grid", kRows / 3, false, false},
        {"dark", kRows / 4, true, true},
    };
    const QPalette light = QApplication::palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setPalette(c.dark ? testing_support::DarkDesktopPalette(light) : light);
        table().setPaintsOwnGrid(c.ownGrid);
        SelectAndCenter(&table(), c.centredRow);
        settle();
        // Makes sure the new palette has reached the table, or the dark case would compare light
        // pictures.
        ASSERT_EQ(table().palette().color(QPalette::Base).lightness() < 128, c.dark);
        const int top = table().rowAt(0);
        int bottom = table().rowAt(table().viewport()->height() - 1);
        // rowAt gives -1 when the viewport reaches below the last row; the blank row, at index
        // kRows, then ends the visible range.
        bottom = bottom < 0 ? kRows : bottom;
        // The current row is one of the selected.
        table().selectionModel()->setCurrentIndex(model().index(top - top % 8 + 8, 1),
                                                  QItemSelectionModel::NoUpdate);
        const QRegion whole = table().viewport()->rect();
        const QRegion piece = QRegion(5, 3, 300, 40) + QRegion(400, 60, 200, 90);

        // Only the visible rows are selected first, which keeps the ranges few. The later
        // selection over the whole table shows the same rows on screen, so the pictures must
        // match.
        selectFourOfEight(top, bottom);
        ASSERT_LE(rangeCount(), PRTableSelectionModel::kComparedRanges);
        const QImage byQt = render(whole);
        const QImage pieceByQt = render(piece);

        selectFourOfEight(0, kRows);
        // The two assertions hold the selections on opposite sides of the limit; without them both
        // pictures could come from the same way of drawing.
        ASSERT_GT(rangeCount(), PRTableSelectionModel::kComparedRanges);
        EXPECT_TRUE(render(whole) == byQt);
        EXPECT_TRUE(render(piece) == pieceByQt);
    }
    // The palette belongs to the application and would outlast this test.
    QApplication::setPalette(light);
    settle();
}

}  // namespace
