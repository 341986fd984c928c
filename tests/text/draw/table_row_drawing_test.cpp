// Table rows of the drawing fixture: the thin grid of borderless tables, the
// title row's gradient, stripes, cell colours and cell text clipped to the
// cell within the view, at three zooms, light and dark. Every fixture table
// has three columns of 100 points and no cell spacing.
#include "text/draw/formatted_line_drawing.h"

#include "foundation/environment/kernel.h"
#include "tests/text/draw/draw_canvas.h"
#include "tests/text/draw/draw_fixture.h"
#include "tests/text/layout/line_layout_support.h"
#include "text/layout/continuous_layout.h"
#include "text/model/doc_record.h"
#include "text/model/pane_record.h"
#include "text/model/panes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace draw_testing;
using namespace layout_testing;

namespace {

constexpr double kX = 10;
constexpr double kTop = 10;

// Row `index` of the table at the place, laid out and drawn at (kX, kTop).
class FixtureRow {
  public:
    FixtureRow(DocRecord* doc, const QString& place, int index, double zoom, uint32_t flags = kKeepRuns) {
        CurrentPane(doc)->zoom = float(zoom);
        context_ = std::make_unique<LineContext>(doc, flags);
        int32_t cp = TheDrawFixture().places.value(place, -1);
        EXPECT_GE(cp, 0) << qPrintable(place);
        for (int i = 0; i <= index; ++i) {
            context_->format(cp, kFixtureWidth);
            cp = (*context_)->endCp;
        }
        EXPECT_EQ((*context_)->lineKind, kTableRowLine);
    }
    QRectF rect() { return QRectF(kX, kTop, kFixtureWidth, (*context_)->height); }
    void draw() { DrawFormattedLine(&context_->get(), kNoKolor, nullptr, 0, rect(), QRectF()); }
    double top() { return kTop; }
    double bottom() { return kTop + (*context_)->height; }
    double middle() { return kTop + (*context_)->height / 2; }

  private:
    std::unique_ptr<LineContext> context_;
};

bool Near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

double OnGrid(double v, double zoom) {
    return std::rint(v * zoom) / zoom;
}

// The grid of a borderless table: one device pixel p in grey, its lines on
// the pixel grid: the top edge, the left edge p left of the first cell, the
// right edge 1 point inside the last, a line p left of each cell boundary,
// and for the last row the bottom edge p above its bottom.
TEST(TableRowDrawing, BorderlessTableWithBoundsShownGetsTheGrid) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const QColor grid(224, 224, 224);
    PaneRecord* pane = CurrentPane(doc.get());
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            for (const int row : {0, 2}) {
                SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom << " row " << row);
                const DarkMode dark(IsDark(look));
                pane->showBounds[1] = 1;
                FixtureRow line(doc.get(), QStringLiteral("table None"), row, zoom);
                Canvas canvas(kFixtureWidth + 20, 60, zoom, look.background);
                line.draw();
                pane->showBounds[1] = 0;
                const double p = 1 / zoom;
                const double top = OnGrid(line.top(), zoom);
                const auto inked = [&](double x, double y) { return canvas.coverage(x, y, grid) > 0.9; };
                EXPECT_TRUE(inked(kX + 150, top + p / 2));
                EXPECT_TRUE(inked(OnGrid(kX - p, zoom) + p / 2, line.middle()));
                EXPECT_TRUE(inked(OnGrid(kX + 100 - p, zoom) + p / 2, line.middle()));
                EXPECT_TRUE(inked(OnGrid(kX + 200 - p, zoom) + p / 2, line.middle()));
                EXPECT_TRUE(inked(OnGrid(kX + 300 - 1, zoom) + p / 2, line.middle()));
                EXPECT_FALSE(inked(kX + 80, line.middle()));
                EXPECT_FALSE(inked(kX + 300 + 2, line.middle()));
                const double bottom = OnGrid(line.bottom() - p, zoom);
                EXPECT_EQ(inked(kX + 150, bottom + p / 2), row == 2);
            }
        }
    }
}

TEST(TableRowDrawing, NoGridWithoutBoundsOrWithABorder) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const QColor grid(224, 224, 224);
    PaneRecord* pane = CurrentPane(doc.get());
    for (const bool bounds : {false, true}) {
        pane->showBounds[1] = bounds;
        for (const QString& table : {QStringLiteral("table None"), QStringLiteral("table Box")}) {
            if (bounds && table == QLatin1String("table None")) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << qPrintable(table) << (bounds ? " with bounds" : ""));
            FixtureRow line(doc.get(), table, 1, 1.0);
            Canvas canvas(kFixtureWidth + 20, 60, 1.0, Qt::white);
            line.draw();
            EXPECT_NE(canvas.pixel(kX + 99.5, line.middle()), grid);
            EXPECT_NE(canvas.pixel(kX + 150, kTop + 0.5), grid);
        }
    }
    pane->showBounds[1] = 0;
}

// The title row: white, grey 226 halfway down, white again (dark: 96, 48,
// 96), under a grey 192 grid with its bottom edge.
TEST(TableRowDrawing, TitleRowGetsTheGradientAndGrid) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom);
            const DarkMode dark(IsDark(look));
            FixtureRow line(doc.get(), QStringLiteral("striped"), 0, zoom);
            Canvas canvas(kFixtureWidth + 20, 60, zoom, look.background);
            line.draw();
            const double end = IsDark(look) ? 96 : 255;
            const double middle = IsDark(look) ? 48 : 226;
            const double p = 1 / zoom;
            // The gradient's value at the centre of the device pixel holding y.
            const auto expected = [&](double y) {
                const double centre = (std::floor(y * zoom) + 0.5) / zoom;
                const double f = (centre - line.top()) / (line.bottom() - line.top());
                return end + (middle - end) * (1 - std::abs(2 * f - 1));
            };
            for (const double x : {kX + 80, kX + 180, kX + 280}) {
                for (const double y :
                     {line.middle(), line.top() + 1.5 * p, OnGrid(line.bottom() - p, zoom) - p / 2}) {
                    EXPECT_NEAR(canvas.pixel(x, y).red(), expected(y), 3) << x << ", " << y;
                }
            }
            const QColor grid(192, 192, 192);
            EXPECT_TRUE(Near(canvas.pixel(kX + 150, OnGrid(line.top(), zoom) + p / 2), grid));
            EXPECT_TRUE(Near(canvas.pixel(kX + 150, OnGrid(line.bottom() - p, zoom) + p / 2), grid));
            EXPECT_TRUE(Near(canvas.pixel(OnGrid(kX + 100 - p, zoom) + p / 2, line.middle()), grid));
        }
    }
}

// Rows after the title alternate, the second of them striped; a cell's own
// colour wins over the stripe. Dark: the default stripe turns dark blue.
TEST(TableRowDrawing, StripesAndCellColoursFillTheirCells) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    const QColor orange = ColorFromKolor(kOrangeKolor);
    for (const Appearance& look : Appearances()) {
        for (const double zoom : kZooms) {
            SCOPED_TRACE(testing::Message() << look.name << " zoom " << zoom);
            const DarkMode dark(IsDark(look));
            const QColor stripe = IsDark(look) ? QColor(4, 20, 120) : ColorFromKolor(kStripeKolor);
            const QColor plain = IsDark(look) ? QColor(30, 30, 30) : look.background;
            for (const int row : {1, 2, 3, 4}) {
                FixtureRow line(doc.get(), QStringLiteral("striped"), row, zoom);
                Canvas canvas(kFixtureWidth + 20, 60, zoom,
                              IsDark(look) ? QColor(255, 0, 255) : look.background);
                line.draw();
                const bool striped = row % 2 == 0;
                EXPECT_EQ(canvas.pixel(kX + 80, line.middle()), striped ? stripe : plain) << row;
                EXPECT_EQ(canvas.pixel(kX + 280, line.middle()), striped ? stripe : plain) << row;
                EXPECT_EQ(canvas.pixel(kX + 180, line.middle()), row == 1  ? orange
                                                                 : striped ? stripe
                                                                           : plain)
                    << row;
                // Nothing past the table's right edge.
                EXPECT_EQ(canvas.pixel(kX + 302, line.middle()), canvas.pixel(kX + 450, kTop - 1)) << row;
            }
        }
    }
}

// What a test view answers as its bounds.
DraftViewRect g_testBounds;
DraftViewRect TestBounds(const LXDraftView*) {
    return g_testBounds;
}

// Cell text is drawn only inside its cell and the view's visible part.
TEST(TableRowDrawing, CellTextIsClippedToTheVisibleCell) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    PaneRecord* pane = CurrentPane(doc.get());
    const DraftViewHooks saved = g_draftViewHooks;
    int fakeView = 0;
    const double cut = kX + 100 + Advance(QStringLiteral("0,")) + 0.5;
    for (const double zoom : kZooms) {
        for (const bool narrow : {false, true}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << (narrow ? " narrow view" : ""));
            if (narrow) {
                g_testBounds = DraftViewRect{0, 0, cut, 400};
                g_draftViewHooks.bounds = TestBounds;
                pane->view = reinterpret_cast<LXDraftView*>(&fakeView);
            }
            FixtureRow line(doc.get(), QStringLiteral("table None"), 0, zoom);
            Canvas canvas(kFixtureWidth + 20, 60, zoom, Qt::white);
            line.draw();
            g_draftViewHooks = saved;
            pane->view = nullptr;
            const double height = line.bottom() - line.top();
            EXPECT_GT(canvas.maxCoverage(QRectF(kX + 100, kTop, cut - kX - 100.5, height), Qt::black), 0.5);
            const double after = canvas.maxCoverage(QRectF(cut + 1 / zoom, kTop, 20, height), Qt::black);
            EXPECT_EQ(after > 0.5, !narrow);
        }
    }
}

// Selected cells are filled with the selection colour under their text; the
// drag image of the selection draws only their text.
TEST(TableRowDrawing, SelectedCellsAreHighlighted) {
    text_testing::DocPtr doc = ReadDrawFixture();
    ASSERT_TRUE(doc);
    SelectionRecord& sel = CurrentPane(doc.get())->selection;
    const int32_t table = TheDrawFixture().places.value(QStringLiteral("table None"));
    const QColor grey(192, 192, 192);
    for (const double zoom : kZooms) {
        for (const bool drag : {false, true}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << (drag ? " drag image" : ""));
            sel.cellAnchor = 1;
            sel.unit = 1;
            sel.start = table;
            sel.end = table + 12;
            sel.firstCell = 1;
            sel.lastCell = 3;
            FixtureRow line(doc.get(), QStringLiteral("table None"), 0, zoom,
                            kKeepRuns | (drag ? uint32_t{kDragImage} : 0u));
            Canvas canvas(kFixtureWidth + 20, 60, zoom, Qt::white);
            line.draw();
            sel = SelectionRecord{};
            sel.cellAnchor = kNoIndex;
            const double height = line.bottom() - line.top();
            EXPECT_NE(canvas.pixel(kX + 80, line.middle()), grey);
            EXPECT_EQ(canvas.pixel(kX + 180, line.middle()) == grey, !drag);
            EXPECT_EQ(canvas.pixel(kX + 280, line.middle()) == grey, !drag);
            EXPECT_EQ(canvas.maxCoverage(QRectF(kX, kTop, 90, height), Qt::black) > 0.5, !drag);
            EXPECT_GT(canvas.maxCoverage(QRectF(kX + 100, kTop, 90, height), Qt::black), 0.5);
            EXPECT_GT(canvas.maxCoverage(QRectF(kX + 200, kTop, 90, height), Qt::black), 0.5);
        }
    }
}

}  // namespace
