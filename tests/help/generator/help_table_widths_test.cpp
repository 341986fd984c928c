// Sizing help tables: the widest piece of a cell a line may not break
// inside, and whole percents that keep every column's least share.
#include "tools/help_generator/help_table_widths.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Checks the two calculations a help table's layout rests on: the width a cell can't go below, and
// the whole percents its columns get. Cell parses one line of markup and, on a parse error,
// records a failure but returns empty inlines so that the test goes on. Widest measures such a
// cell at 13.0, with a callback that gives a picture a width of 32.0 whatever its name.
HelpInlines Cell(const QString& markup) {
    HelpSourceError error;
    const std::optional<HelpInlines> cell = ParseHelpInlines(QStringLiteral("t.txt"), 1, markup, &error);
    EXPECT_TRUE(cell) << error.text().toStdString();
    return cell.value_or(HelpInlines());
}

double Widest(const QString& markup, bool bold = false) {
    return WidestUnbreakablePiece(Cell(markup), 13.0, bold, [](const QString&) { return 32.0; });
}

TEST(HelpTableWidths, TheWidestPieceALineMayNotBreakInside) {
    const struct {
        const char* name;
        QString cell;
        QString piece;  // measured alone, the same width
    } cases[] = {
        {"the longest word", QStringLiteral("a longword b"), QStringLiteral("longword")},
        {"punctuation clings to its word", QStringLiteral("Open… now"), QStringLiteral("Open…")},
        {"a dotted name is cut after its dots", QStringLiteral("org.examples.name"),
         QStringLiteral("examples.")},
        {"a path after its slashes", QStringLiteral("~/.local/Examples/Logs"), QStringLiteral("Examples/")},
        {"punctuation that starts a piece stays with the word", QStringLiteral("\"Rent\" and"),
         QStringLiteral("\"Rent\"")},
        {"a cross-reference is not measured", QStringLiteral("x [[somewhere]] longer"),
         QStringLiteral("longer")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cells that both measured nothing would also be equal, so the piece has to have a
        // width first.
        EXPECT_GT(Widest(c.piece), 0.0);
        // The expected width is the piece measured alone, which keeps the table free of numbers
        // that depend on the installed font.
        EXPECT_DOUBLE_EQ(Widest(c.cell), Widest(c.piece));
    }
    // A word that changes fonts is one piece; bold text is wider.
    EXPECT_GT(Widest(QStringLiteral("**Long**word")), Widest(QStringLiteral("word")));
    // Together with the check before it, this shows that the bold and the plain run are added up,
    // not measured as two pieces.
    EXPECT_GT(Widest(QStringLiteral("**Long**word")), Widest(QStringLiteral("**Long**")));
    EXPECT_GT(Widest(QStringLiteral("Column"), true), Widest(QStringLiteral("Column")));
    // A picture counts its own width.
    EXPECT_DOUBLE_EQ(Widest(QStringLiteral("{picture Icon}")), 32.0);
    // The space ends the picture's piece, so the result is the larger of 32 and the letter's
    // width, not their sum.
    EXPECT_DOUBLE_EQ(Widest(QStringLiteral("{picture Icon} a")), 32.0);
    // With an empty callback a picture has no known width and counts as 0.
    EXPECT_DOUBLE_EQ(WidestUnbreakablePiece(Cell(QStringLiteral("{picture Icon}")), 13.0, false, {}), 0.0);
}

// In the row {1, 1, 2} with a least share of 0.5, the first column takes 50 and the other two
// split the remaining 50 as 1 to 2, giving 17 and 33. With {0.45, 0, 0.5}, splitting 55 as 1 to 8
// would leave the last column about 48.9, so it is held at 50 and the middle one gets 5.
TEST(HelpTableWidths, PercentsFollowTheWeightsAboveEveryLeastShare) {
    const struct {
        const char* name;
        QList<double> weights;
        // Fractions of the whole table; an empty list sets no minimum.
        QList<double> least;
        QList<int> percents;
    } cases[] = {
        {"by the weights alone", {1, 1, 2}, {}, {25, 25, 50}},
        {"a narrow column gets its least share", {1, 9}, {0.3, 0}, {30, 70}},
        {"the others give up the room in proportion", {1, 1, 2}, {0.5, 0, 0}, {50, 17, 33}},
        {"two narrow columns raised", {1, 1, 8}, {0.3, 0.3, 0}, {30, 30, 40}},
        {"a giving column keeps its own least share", {1, 1, 8}, {0.45, 0, 0.5}, {45, 5, 50}},
        {"a least share is rounded up", {1, 9}, {0.301, 0}, {31, 69}},
        {"a least share below the weights' share changes nothing", {1, 1}, {0.3, 0}, {50, 50}},
        {"least shares that ask for more than the whole", {1, 3}, {0.6, 0.6}, {50, 50}},
        {"one column", {5}, {0.2}, {100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int> percents = ColumnPercents(c.weights, c.least);
        EXPECT_EQ(percents, c.percents);
        // Shares rounded one by one can miss the whole: three equal columns would come to 99.
        EXPECT_EQ(std::accumulate(percents.begin(), percents.end(), 0), 100);
    }
    // Kept out of the table because no columns add up to 0, not 100.
    EXPECT_TRUE(ColumnPercents({}, {}).isEmpty());
}

}  // namespace
