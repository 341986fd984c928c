#include "tests/register/window/register_window_test_support.h"

#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>

namespace {

using register_testing::MakeRow;
using register_testing::RegisterWindowTest;

// A style that also draws the lines of the top and left edges.
class EdgeLinesStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        return hint == SH_Table_AlwaysDrawLeftTopGridLines
                   ? 1
                   : QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

class TableGridTest : public RegisterWindowTest {
  protected:
    void SetUp() override {
        RegisterWindowTest::SetUp();
        PRTransactionRef highlighted = MakeRow(120000, 20240303, "Salary", kTypeDeposit);
        highlighted->setHighlighted(true);
        PRTransactionRef check = MakeRow(-4000, 20240306, "Corner Grocer", kTypeCheck);
        check->setClearState(kReconciled);
        addRows({MakeRow(-500000, 20240301, "Rent"), highlighted, check, MakeRow(-100, 20240307, "Bus")});
        selectRow(1);
    }

    // The rows' pixels in the region, where the table shows them, on a
    // background no paint leaves.
    QImage render(const QRegion& region, qreal pixelRatio, bool ownGrid) {
        table().setPaintsOwnGrid(ownGrid);
        QWidget* rows = table().viewport();
        QImage image(rows->size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::magenta);
        rows->render(&image, region.boundingRect().topLeft(), region);
        return image;
    }

    // Pieces whose edges lie two pixels or more apart: Qt strokes the grid
    // of a piece one pixel high or wide as lines of no length, which leave a
    // pixel beside the piece.
    QRegion pieces() const {
        const int width = table().viewport()->width();
        const int rowHeight = table().rowHeight(0);
        QRegion region(QRect(5, 3, 120, rowHeight * 2));
        region += QRect(200, rowHeight - 1, 3, 2 * rowHeight - 3);
        region += QRect(width / 2, rowHeight * 3 - 1, width, rowHeight);
        return region;
    }

    // The table draws exactly the grid Qt's table draws, in every region.
    void expectQtsGrid(const char* what) {
        SCOPED_TRACE(what);
        const QRect all = table().viewport()->rect();
        const int rowHeight = table().rowHeight(0);
        const struct {
            const char* name;
            QRegion region;
            qreal pixelRatio;
        } cases[] = {
            {"the whole table", all, 1},
            {"a region of pieces", pieces(), 1},
            {"one line's pixels", QRect(0, table().rowViewportPosition(1) + rowHeight - 1, 40, 1), 1},
            {"one row",
             table().visualRect(model().index(2, 0)).united(table().visualRect(model().index(2, 8))), 1},
            {"twice the pixels", all, 2},
            {"pieces at twice the pixels", pieces(), 2},
            {"at one and a half", all, 1.5},
        };
        for (const auto& piece : cases) {
            SCOPED_TRACE(piece.name);
            const QImage own = render(piece.region, piece.pixelRatio, true);
            const QImage byQt = render(piece.region, piece.pixelRatio, false);
            EXPECT_TRUE(own == byQt);
        }
        table().setPaintsOwnGrid(true);
    }
};

TEST_F(TableGridTest, TheGridIsDrawnWhereQtsTableDrawsIt) {
    expectQtsGrid("as shown");
    // The lines are there: the pixel under a row differs from the row's inside.
    const QImage shown = render(table().viewport()->rect(), 1, true);
    const int x = table().columnViewportPosition(kColumnDescription) + 2;
    const int line = table().rowViewportPosition(3) + table().rowHeight(3) - 1;
    EXPECT_NE(shown.pixel(x, line), shown.pixel(x, line - 2));
    EXPECT_EQ(shown.pixel(x, line), shown.pixel(x + 20, line));

    // Columns narrower than the viewport, scrolled sideways.
    for (int column = 0; column < kColumnCount; ++column) {
        table().setColumnWidth(column, 160);
    }
    settle();
    table().horizontalScrollBar()->setValue(37);
    settle();
    expectQtsGrid("scrolled sideways");
    table().horizontalScrollBar()->setValue(0);
    for (int column = 0; column < kColumnCount; ++column) {
        table().setColumnWidth(column, 40);
    }
    table().setColumnHidden(kColumnMemo, true);
    settle();
    expectQtsGrid("narrow columns, one hidden");

    table().setLayoutDirection(Qt::RightToLeft);
    settle();
    expectQtsGrid("right to left");
    table().setLayoutDirection(Qt::LeftToRight);

    auto* edges = new EdgeLinesStyle;
    edges->setParent(&table());
    table().setStyle(edges);
    table().horizontalHeader()->hide();
    table().verticalHeader()->show();
    settle();
    expectQtsGrid("with the lines of the edges, the other header shown");
    table().verticalHeader()->hide();
    settle();
    expectQtsGrid("with the lines of the edges, no header");
    table().setLayoutDirection(Qt::RightToLeft);
    settle();
    expectQtsGrid("with the lines of the edges, right to left");
}

// A repaint of part of the rows shows there what a whole repaint shows, even
// in a piece one pixel high.
TEST_F(TableGridTest, APartOfTheRowsIsDrawnAsTheWholeRowsShowIt) {
    const int rowHeight = table().rowHeight(0);
    const int width = table().viewport()->width();
    QRegion region = pieces();
    region += QRect(300, rowHeight - 1, 50, 1);
    region += QRect(300, rowHeight, 80, rowHeight);
    region += QRect(0, rowHeight * 4 - 1, width, 1);
    region += QRect(width / 3, rowHeight * 4, 1, rowHeight);
    const QImage whole = render(table().viewport()->rect(), 1, true);
    QImage expected(whole.size(), whole.format());
    expected.fill(Qt::magenta);
    QPainter painter(&expected);
    painter.setClipRegion(region);
    painter.drawImage(0, 0, whole);
    painter.end();
    EXPECT_TRUE(render(region, 1, true) == expected);
}

TEST_F(TableGridTest, AWindowShowsTheSameRowsEitherWay) {
    const auto shown = [this](bool own) {
        table().setPaintsOwnGrid(own);
        table().viewport()->repaint();
        return table().viewport()->grab().toImage();
    };
    const QImage own = shown(true);
    EXPECT_TRUE(own == shown(false));
}

}  // namespace
