/*
 * Turns a cell's place in a grid into the lines of its double border. DoubleBorderShape maps a
 * border kind and a row and column to a case number, and DoubleBorderPath looks that number up in
 * a table of shapes and places the pieces around a rectangle. The two meet only in the number,
 * which the caller carries in the record's doubleShape. The table is written as short texts,
 * parsed once on first use and shared by later calls.
 */
#include "text/draw/double_borders.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace {

// One corner of a piece: an edge of the rectangle (L or R, T or B) and a
// distance from it in half line widths.
struct ShapePoint {
    // False means the left edge; fromBottom false likewise means the top. Negative distances go
    // left or up, so L-5 and R+5 both lie outside the rectangle.
    bool fromRight;
    int xHalves;
    bool fromBottom;
    int yHalves;
};

// A rectangle uses its first and last point as opposite corners. Other pieces are open polylines
// through their points in order.
struct ShapePiece {
    bool rectangle;  // a closed rectangle between its two points
    std::vector<ShapePoint> points;
};

struct DoubleShape {
    std::vector<ShapePiece> pieces;
    // An OR of the kSide bits.
    uint32_t fillSides;  // sides whose 3W band the background covers
};

// The pieces of each case: "X Y" points in half widths (L-5 is 2½W left of
// L), ">" joins a polyline, ";" starts a piece, "#" a closed rectangle. Then
// the sides the fill reaches beyond the rectangle.
struct ShapeText {
    const char* pieces;
    const char* fill;
};

// The index is the case number DoubleBorderShape returns, so entries must keep their order. The
// inner line is centred 1 half width out and the outer one 5, so with width W they cover 0 to W
// and 2W to 3W, with a gap of W between them. Short pieces such as L-6 T-5>L-4 T-5 and starts such
// as T-2 keep that gap open where lines of neighbouring cells meet.
constexpr std::array<ShapeText, kDoubleShapeCount> kShapeTexts{{
    {"", ""},
    {"L-1 T>L-1 B; L-5 T>L-5 B", "L"},
    {"R+1 T>R+1 B; R+5 T>R+5 B", "R"},
    {"L T-1>R T-1; L T-5>R T-5", "T"},
    {"L B+1>R B+1; L B+5>R B+5", "B"},
    {"L-1 B>L-1 T-1>R T-1; L-5 B>L-5 T-5>R T-5", "LT"},
    {"L T-1>R+1 T-1>R+1 B; L T-5>R+5 T-5>R+5 B", "TR"},
    {"L-1 T>L-1 B+1>R B+1; L-5 T>L-5 B+5>R B+5", "LB"},
    {"L B+1>R+1 B+1>R+1 T; L B+5>R+5 B+5>R+5 T", "RB"},
    {"L-1 B>L-1 T-1>R T-1; L-6 T-5>L-4 T-5; L-2 T-5>R T-5; L-5 T-2>L-5 B", "LT"},
    {"L-1 B>L-1 T-1>R T-1; L-6 T-5>R T-5; L-5 T-2>L-5 B", "LT"},
    {"L-1 B>L-1 T-1>R+1 T-1>R+1 B; L-6 T-5>R+5 T-5>R+5 B; L-5 T-2>L-5 B", "LTR"},
    {"L-1 B>L-1 T-1>R T-1; L-2 T-5>R T-5; L-5 T-6>L-5 B", "LT"},
    {"L-1 B>L-1 T-1>R+1 T-1>R+1 B; L-6 T-5>L-4 T-5; L-2 T-5>R+2 T-5; L-5 T-2>L-5 B; R+5 T-6>R+5 B", "LTR"},
    {"R T-1>L-1 T-1>L-1 B+1>R B+1; L-2 T-5>R T-5; L-5 T-6>L-5 B+5>R B+5", "LTB"},
    {"R T-1>L-1 T-1>L-1 B+1>R B+1; L-6 T-5>L-4 T-5; L-2 T-5>R T-5; L-6 B+5>R B+5; L-5 T-2>L-5 B+2", "LTB"},
    {"#L-1 T-1>R+1 B+1; L-6 T-5>L-4 T-5; L-2 T-5>R+2 T-5; L-6 B+5>R+5 B+5>R+5 T-6; L-5 T-2>L-5 B+2", "LTRB"},
    {"L T-1>R+1 T-1>R+1 B; L T-5>R+2 T-5; R+5 T-6>R+5 B", "TR"},
    {"L-1 T>L-1 B+1>R B+1; L-5 T>L-5 B+2; L-6 B+5>R B+5", "LB"},
    {"L-5 T-6>L-5 T-1>R T-1; L-2 T-5>R T-5", "LT"},
    {"L-1 B>L-1 T-1>R+5 T-1>R+5 T-6; L-6 T-5>L-4 T-5; L-2 T-5>R+2 T-5; L-5 T-2>L-5 B", "LTR"},
    {"#L-1 T-1>R+1 B+1; #L-5 T-5>R+5 B+5", "LTRB"},
    {"R T-1>L-1 T-1>L-1 B+1>R B+1; R T-5>L-5 T-5>L-5 B+5>R B+5", "LTB"},
    {"L T-1>R+1 T-1>R+1 B+1>L B+1; L T-5>R+5 T-5>R+5 B+5>L B+5", "TRB"},
    {"#L-1 T-1>R+1 B+1; L-6 T-5>R+5 T-5>R+5 B+5>L-6 B+5; L-5 T-2>L-5 B+2", "LTRB"},
    {"L T-1>R T-1; L B+1>R B+1; L T-5>R T-5; L B+5>R B+5", "TB"},
    {"R T-1>L-1 T-1>L-1 B+1>R B+1; L-6 T-5>R T-5; L-6 B+5>R B+5; L-5 T-2>L-5 B+2", "LTB"},
    {"L-1 B>L-1 T-1>R+1 T-1>R+1 B; L-5 B>L-5 T-5>R+5 T-5>R+5 B", "LTR"},
    {"L-1 T>L-1 B+1>R+1 B+1>R+1 T; L-5 T>L-5 B+5>R+5 B+5>R+5 T", "LRB"},
    {"#L-1 T-1>R+1 B+1; L-2 T-5>R+2 T-5; L-5 T-6>L-5 B+5>R+5 B+5>R+5 T-6", "LTRB"},
    {"L-1 T>L-1 B; R+1 T>R+1 B; L-5 T>L-5 B; R+5 T>R+5 B", "LR"},
    {"L-1 B>L-1 T-1>R+1 T-1>R+1 B; L-2 T-5>R+2 T-5; L-5 T-6>L-5 B; R+5 T-6>R+5 B", "LTR"},
    {"L-5 T-6>L-5 T-1>R+5 T-1>R+5 T-6; L-2 T-5>R+2 T-5", "LTR"},
    {"L-1 T>L-1 B+1>R+1 B+1>R+1 T; L-5 T>L-5 B+2; L-6 B+5>R+5 B+5>R+5 T", "LRB"},
    {"L T-1>R+1 T-1>R+1 B+1>L B+1; L T-5>R+2 T-5; L B+5>R+5 B+5>R+5 T-6", "TRB"},
    {"L-6 T-5>L-4 T-5; L-2 T-5>R+2 T-5; L-6 B+5>R+6 B+5; R+5 T-6>R+5 T-1>L-1 T-1>L-1 B+1>R+6 B+1; "
     "L-5 T-2>L-5 B+2",
     "LTRB"},
    {"L-5 T-6>L-5 T-1>R+5 T-1>R+5 T-6; L-2 T-5>R+2 T-5; L-6 B+1>R+6 B+1; L-6 B+5>R+6 B+5", "LTRB"},
    {"L-5 T-6>L-5 T-1>R T-1; L-2 T-5>R T-5; L-6 B+1>R B+1; L-6 B+5>R B+5", "LTB"},
}};

// "L-5" or "T": the edge and the signed distance in half widths.
int Halves(const QString& term) {
    return term.size() > 1 ? term.mid(1).toInt() : 0;
}

// A leading R or B picks the far edge, and any other letter the near one. "R+5 T-6" becomes the
// right edge plus 5 and the top edge minus 6.
ShapePoint ParsePoint(const QString& text) {
    const QStringList terms = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return {terms.value(0).startsWith(QLatin1Char('R')), Halves(terms.value(0)),
            terms.value(1).startsWith(QLatin1Char('B')), Halves(terms.value(1))};
}

DoubleShape ParseShape(const ShapeText& text) {
    DoubleShape shape;
    // Skipping empty parts gives case 0 no pieces. Trimming has to come before the # test, because
    // pieces after a semicolon start with a space.
    for (QString piece : QString::fromLatin1(text.pieces).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        piece = piece.trimmed();
        ShapePiece parsed{piece.startsWith(QLatin1Char('#')), {}};
        if (parsed.rectangle) {
            piece.remove(0, 1);
        }
        for (const QString& point : piece.split(QLatin1Char('>'))) {
            parsed.points.push_back(ParsePoint(point));
        }
        shape.pieces.push_back(std::move(parsed));
    }
    const QString fill = QString::fromLatin1(text.fill);
    shape.fillSides = (fill.contains(QLatin1Char('L')) ? kSideLeft : 0) |
                      (fill.contains(QLatin1Char('R')) ? kSideRight : 0) |
                      (fill.contains(QLatin1Char('T')) ? kSideTop : 0) |
                      (fill.contains(QLatin1Char('B')) ? kSideBottom : 0);
    return shape;
}

// The static is filled on the first call and never changed afterwards, so references into it stay
// valid.
const std::vector<DoubleShape>& Shapes() {
    static const std::vector<DoubleShape> shapes = [] {
        std::vector<DoubleShape> parsed;
        for (const ShapeText& text : kShapeTexts) {
            parsed.push_back(ParseShape(text));
        }
        return parsed;
    }();
    return shapes;
}

// Where the position terms of a grid place hold.
struct GridPlace {
    bool firstRow, secondRow, lastRow, singleRow;
    bool firstColumn, secondColumn, lastColumn, singleColumn;
    bool secondRowIsLast() const { return secondRow && lastRow; }
    bool secondColumnIsLast() const { return secondColumn && lastColumn; }
};

GridPlace PlaceOf(uint32_t r, uint32_t rows, uint32_t c, uint32_t columns) {
    // Comparing r + 1 with rows avoids rows - 1, which would wrap around for a count of 0.
    return {r == 0, r == 1, r + 1 == rows, rows == 1, c == 0, c == 1, c + 1 == columns, columns == 1};
}

// The three choices a rule gives for the first, the last and any other
// column (or row).
uint32_t ByColumn(const GridPlace& g, uint32_t first, uint32_t last, uint32_t other) {
    // First wins over last, so callers handle a single column before they get here. ByRow needs
    // the same for a single row.
    return g.firstColumn ? first : g.lastColumn ? last : other;
}
uint32_t ByRow(const GridPlace& g, uint32_t first, uint32_t last, uint32_t other) {
    return g.firstRow ? first : g.lastRow ? last : other;
}

// "Box+row1" and "Box+row1+column1" share the single-column rule.
uint32_t Row1SingleColumn(const GridPlace& g) {
    // In a two-row grid the lower cell must carry both the line under row 1 and the box's bottom,
    // hence 29 ahead of 28 and 31.
    return g.firstRow ? 27 : g.secondRowIsLast() ? 29 : g.lastRow ? 28 : g.secondRow ? 31 : 30;
}
// "Box+column1" and "Box+row1+column1" share the single-row rule.
uint32_t Column1SingleRow(const GridPlace& g) {
    return g.firstColumn ? 22 : g.secondColumnIsLast() ? 24 : g.lastColumn ? 23 : g.secondColumn ? 26 : 25;
}

// Cells draw only the box sides they touch. In a 3 by 3 grid the top left cell gets 5 (left and
// top), the top middle 3 (top) and the centre 0.
uint32_t BoxShape(const GridPlace& g) {
    if (g.singleColumn) {
        return ByRow(g, 27, 28, 30);
    }
    if (g.singleRow) {
        return ByColumn(g, 22, 23, 25);
    }
    return g.firstRow ? ByColumn(g, 5, 6, 3) : g.lastRow ? ByColumn(g, 7, 8, 4) : ByColumn(g, 1, 2, 0);
}

// Inner lines belong to the lower or right cell as its top or left line. In a 3 by 3 grid the
// centre gets 9 (left and top), and the bottom right cell gets 16, which has all four sides.
uint32_t BoxBetweenShape(const GridPlace& g) {
    if (g.singleColumn) {
        return ByRow(g, 27, 29, 31);
    }
    if (g.singleRow) {
        return ByColumn(g, 22, 24, 26);
    }
    return g.firstRow ? ByColumn(g, 5, 11, 10) : g.lastRow ? ByColumn(g, 14, 16, 15) : ByColumn(g, 12, 13, 9);
}

uint32_t BoxRow1Shape(const GridPlace& g) {
    if (g.singleColumn) {
        return Row1SingleColumn(g);
    }
    if (g.singleRow) {
        return ByColumn(g, 22, 23, 25);
    }
    // With two rows the lower one needs a top line under row 1 and the box's bottom line, so its
    // middle cells take 25, top and bottom. With three rows the second row's middle cells take 3
    // and the last row's 4.
    if (g.secondRowIsLast()) {
        return ByColumn(g, 14, 34, 25);
    }
    return g.firstRow    ? ByColumn(g, 5, 6, 3)
           : g.lastRow   ? ByColumn(g, 7, 8, 4)
           : g.secondRow ? ByColumn(g, 12, 17, 3)
                         : ByColumn(g, 1, 2, 0);
}

uint32_t BoxColumn1Shape(const GridPlace& g) {
    if (g.singleColumn) {
        return ByRow(g, 27, 28, 30);
    }
    if (g.singleRow) {
        return Column1SingleRow(g);
    }
    // The same rule turned on its side: the line after column 1 is the left line of the second
    // column. With two columns, a middle row's right cell takes 30, left and right.
    if (g.secondColumnIsLast()) {
        return ByRow(g, 11, 33, 30);
    }
    return g.firstColumn    ? ByRow(g, 5, 7, 1)
           : g.lastColumn   ? ByRow(g, 6, 8, 2)
           : g.secondColumn ? ByRow(g, 10, 18, 1)
                            : ByRow(g, 3, 4, 0);
}

uint32_t BoxRow1Column1Shape(const GridPlace& g) {
    if (g.singleColumn) {
        return Row1SingleColumn(g);
    }
    if (g.singleRow) {
        return Column1SingleRow(g);
    }
    // This test comes before the two-row one, so it must settle the corner where both hold: the
    // lower right cell of a 2 by 2 grid gets 16, with all four sides.
    if (g.secondColumnIsLast()) {
        return g.firstRow ? 11 : g.secondRowIsLast() ? 16 : g.secondRow ? 13 : g.lastRow ? 33 : 30;
    }
    // First, last and second column, then any other.
    const auto columns = [&](uint32_t first, uint32_t last, uint32_t second, uint32_t other) {
        return g.firstColumn ? first : g.lastColumn ? last : g.secondColumn ? second : other;
    };
    if (g.secondRowIsLast()) {
        return g.firstColumn ? 14 : g.secondColumn ? 15 : g.lastColumn ? 34 : 25;
    }
    return g.firstRow    ? columns(5, 6, 10, 3)
           : g.lastRow   ? columns(7, 8, 18, 4)
           : g.secondRow ? columns(12, 17, 9, 3)
                         : columns(1, 2, 1, 0);
}

// Only the first row is closed at the sides. Rows below keep their top lines and the lines between
// columns, so a first column gets 3 and the others 9. The second row's shapes also finish the
// first row's lower corners, with strokes reaching up to T-6.
uint32_t Row1BoxBetweenShape(const GridPlace& g) {
    if (g.singleColumn) {
        return g.firstRow ? 27 : g.secondRowIsLast() ? 36 : g.secondRow ? 32 : g.lastRow ? 25 : 3;
    }
    if (g.singleRow) {
        return ByColumn(g, 22, 24, 26);
    }
    if (g.firstRow) {
        return ByColumn(g, 5, 11, 10);
    }
    if (g.secondRowIsLast()) {
        return ByColumn(g, 37, 35, 15);
    }
    if (g.secondRow) {
        return ByColumn(g, 19, 20, 9);
    }
    return g.lastRow ? (g.firstColumn ? 25 : 15) : (g.firstColumn ? 3 : 9);
}

}  // namespace

// Returns 0, no lines, for a kind not handled here. Shared lines are given to the lower or right
// cell.
uint32_t DoubleBorderShape(uint32_t kind, uint32_t r, uint32_t rows, uint32_t c, uint32_t columns) {
    const GridPlace g = PlaceOf(r, rows, c, columns);
    switch (kind) {
        case 1:
            return g.firstColumn ? 1 : 0;
        case 2:
            return g.lastColumn ? 2 : 0;
        case 3:
            return g.singleColumn ? 30 : ByColumn(g, 1, 2, 0);
        case 4:
            return g.firstRow ? 3 : 0;
        case 5:
            return g.lastRow ? 4 : 0;
        case 6:
            return g.singleRow ? 25 : ByRow(g, 3, 4, 0);
        case 8:
            return g.firstRow ? (g.firstColumn ? 0 : 1) : g.firstColumn ? 3 : 9;
        case 13:
            // The line under row 1 is the second row's top line. With one row there is no such
            // cell, so the row draws it as its own bottom line, case 4.
            return g.singleRow ? 4 : g.secondRow ? 3 : 0;
        case 15:
            if (g.singleRow) {
                return g.firstColumn ? 4 : 18;
            }
            return g.firstColumn ? (g.secondRow ? 3 : 0) : (g.secondRow ? 9 : 1);
        default:
            break;
    }
    const bool boxKind = kind == 7 || kind == 9 || (kind >= 10 && kind <= 12) || kind == 14;
    if (!boxKind) {
        return 0;
    }
    // A lone cell needs all four sides. The rules below would take their first-row branch and
    // return 27, which has no bottom line.
    if (g.singleRow && g.singleColumn) {
        return 21;
    }
    switch (kind) {
        case 7:
            return BoxShape(g);
        case 9:
            return BoxBetweenShape(g);
        case 10:
            return BoxRow1Shape(g);
        case 11:
            return BoxColumn1Shape(g);
        case 12:
            return BoxRow1Column1Shape(g);
        default:
            return Row1BoxBetweenShape(g);
    }
}

QPainterPath DoubleBorderPath(const BorderDrawRecord& record, const QRectF& rect, QRectF* fill) {
    const uint32_t shapeIndex = record.doubleShape;
    const double w = record.lineWidth;
    const double half = w / 2;
    QPainterPath path;
    // A number past the table gives an empty path and leaves the fill equal to the rectangle.
    const DoubleShape* shape = shapeIndex < kDoubleShapeCount ? &Shapes()[shapeIndex] : nullptr;
    // Open sides of "Row1box+between": pieces run 3W across them.
    const bool openable = shapeIndex == 3 || shapeIndex == 25 || shapeIndex == 9 || shapeIndex == 15;
    // Cases 9 and 15 draw a left line of their own, so they can be open only on the right.
    const bool openLeft = record.kind14 && record.openLeft && (shapeIndex == 3 || shapeIndex == 25);
    const bool openRight = record.kind14 && record.openRight && openable;
    const auto at = [&](const ShapePoint& p) {
        // QRectF's right() and bottom() are the true edges, x plus width and y plus height. With a
        // line width of 2, L-5 lands 5 points left of the rectangle.
        return QPointF((p.fromRight ? rect.right() : rect.left()) + p.xHalves * half,
                       (p.fromBottom ? rect.bottom() : rect.top()) + p.yHalves * half);
    };
    if (shape) {
        for (const ShapePiece& piece : shape->pieces) {
            std::vector<QPointF> points;
            for (const ShapePoint& p : piece.points) {
                points.push_back(at(p));
            }
            const ShapePoint& first = piece.points.front();
            const ShapePoint& last = piece.points.back();
            // Only ends exactly on the edge are moved. With a width of 1 and the left edge at 10,
            // a start at L moves to 7.
            if (openLeft && !first.fromRight && first.xHalves == 0) {
                points.front().rx() -= 3 * w;
            }
            if (openRight && last.fromRight && last.xHalves == 0) {
                points.back().rx() += 3 * w;
            }
            if (piece.rectangle) {
                path.addRect(QRectF(points.front(), points.back()));
                continue;
            }
            path.moveTo(points.front());
            for (size_t i = 1; i < points.size(); ++i) {
                path.lineTo(points[i]);
            }
        }
    }
    if (fill) {
        const uint32_t sides = shape ? shape->fillSides : 0;
        const double band = 3 * w;
        *fill = rect.adjusted(
            (sides & kSideLeft ? -band : 0) - (openLeft ? band : 0), sides & kSideTop ? -band : 0,
            (sides & kSideRight ? band : 0) + (openRight ? band : 0), sides & kSideBottom ? band : 0);
    }
    return path;
}
