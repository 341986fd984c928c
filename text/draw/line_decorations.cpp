/*
 * Draws the underlines, strikes and tab leaders of a line that is already laid out.
 * DrawUnderlineRun finds the text segment the run belongs to, reads the character properties at
 * the run's start, rounds the heights to device pixels and leaves the pattern to
 * DrawUnderlineLines. The words-only kind builds a path from the segment's pieces instead of one
 * straight line. DrawTabLeader works on its own from the tab's packed word. The search for the
 * segment runs backwards, so a text run must come before its underline in the run array.
 */
#include "text/draw/line_decorations.h"

#include "foundation/graphics/current_painter.h"
#include "foundation/strings/char_types.h"
#include "text/draw/drawing_primitives.h"
#include "text/layout/border_geometry.h"
#include "text/layout/line_layout.h"
#include "text/layout/line_segments.h"
#include "text/layout/typesetter.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// A kind not listed here, such as 1, gets the single line of DrawUnderlineLines' default case.
// Kinds from 8 up bring their own colours, and DrawUnderlineRun compares against that boundary, so
// the order of the values matters.
enum UnderlineKind : int32_t {
    kUnderlineNone = 0,
    kUnderlineWords = 2,
    kUnderlineDouble = 3,
    kUnderlineDotted = 4,
    kUnderlineDashed = 5,
    kUnderlineThick = 6,
    kUnderlineMarked = 8,  // text of the document's second mark runs
    kUnderlineMarked2 = 9,
    kUnderlineNoLink = 10,  // "no link" text while marks are shown
};

enum Leader : uint32_t {
    kLeaderDots = 1,
    kLeaderHyphens = 2,
    kLeaderEquals = 3,
    kLeaderLine = 4,
    kLeaderThick = 5
};

// Indexed by leaders 1 to 3. Entry 0 only fills the place, as leader 0 returns before the lookup.
constexpr char16_t kLeaderChars[] = {u' ', u'.', u'-', u'='};
constexpr float kMinLeaderStep = 9.0f;
// Beyond this many copies a leader is not a leader but a damaged width.
constexpr int kMaxLeaderCopies = 20000;

// The text segment the underline lies under: the nearest one before it that
// starts at or before its end, when that one reaches its start.
const LineRun* SegmentUnder(const std::vector<LineRun>& runs, size_t index) {
    const LineRun& underline = runs[index];
    for (size_t i = index; i-- > 0;) {
        const LineRun& run = runs[i];
        // For an underline from 10 to 15, a text run from 16 to 20 is passed over and one ending
        // at 10 is taken. One ending at 9 stops the search with null, without looking further
        // back.
        if (run.kind == kRunText && run.startCp <= underline.endCp) {
            return run.endCp >= underline.startCp ? &run : nullptr;
        }
    }
    return nullptr;
}

// Letters and digits, and the marks of knots other than pictures: the mark
// of a picture ends a word, that of a link or bookmark does not.
bool IsWordCharacter(DocRecord* doc, int32_t cp) {
    const char16_t c = CharacterAt(doc, cp);
    if (c == kBeginMark || c == kParaMark) {
        return !CpIsWithinKnot(doc, cp, kKnotPicture);
    }
    const CharType type = TypeOfChar(c);
    return type == CharType::UpperCase || type == CharType::LowerCase || type == CharType::Digit;
}

// x in the line of a cp of a piece, or where the next piece starts when
// the cp is the piece's limit.
double PieceX(const LineRun& segment, size_t piece, int32_t cp, double segmentX) {
    const std::vector<SegmentPiece>& pieces = segment.data.text.segment->pieces;
    const SegmentPiece& p = pieces[piece];
    int32_t index = 0;
    if (cp < p.limitCp) {
        // Inside a piece each cp is one UTF-16 unit: with offset 4 and firstCp 100, cp 103 gives
        // index 7. At the limit the next piece's offset is used instead, since a piece can take
        // more or fewer units than it has cps.
        index = int32_t(p.offset) + (cp - p.firstCp);
    } else if (piece + 1 < pieces.size()) {
        index = int32_t(pieces[piece + 1].offset);
    } else {
        index = LineStringLength(*segment.data.text.segment->line);
    }
    return segmentX + PositionOfLineSegmentIndex(&segment, index);
}

// Pieces of the path under the word characters of the underline's run.
QPainterPath WordUnderlinePath(const FormatLineContext& c, const LineRun& segment, int32_t start,
                               int32_t runEnd, double segmentX, double y) {
    QPainterPath path;
    const LineSegment* data = segment.data.text.segment;
    if (!data || !data->line) {
        return path;
    }
    for (size_t i = 0; i < data->pieces.size(); ++i) {
        const SegmentPiece& piece = data->pieces[i];
        // A negative firstCp means the piece has no cps to test, and a piece that ends by the
        // start has nothing under the line.
        if (piece.firstCp < 0 || piece.limitCp <= start) {
            continue;
        }
        // The underline stops where the character run stops, even when the piece goes on.
        const int32_t limit = std::min(piece.limitCp, runEnd);
        int32_t cp = std::max(piece.firstCp, start);
        while (cp < limit) {
            while (cp < limit && !IsWordCharacter(c.doc, cp)) {
                ++cp;
            }
            if (cp >= limit) {
                break;
            }
            // The left end must be read before the loop below moves cp to the end of the word.
            // "one two" gives two strokes and leaves the space bare.
            const double x0 = PieceX(segment, i, cp, segmentX);
            while (cp < limit && IsWordCharacter(c.doc, cp)) {
                ++cp;
            }
            path.moveTo(x0, y);
            path.lineTo(PieceX(segment, i, cp, segmentX), y);
        }
    }
    return path;
}

Kolor MarkedUnderlineKolor(int32_t kind) {
    switch (kind) {
        case kUnderlineMarked:
            return 0x640000F0;
        case kUnderlineMarked2:
            return 0x64F00000;
        // Serves kUnderlineNoLink, the one other kind that is passed in.
        default:
            return 0x6400F000;
    }
}

// y is the height already rounded to device pixels, t the thickness in points and z the device
// pixels per point.
void DrawUnderlineLines(const FormatLineContext& c, const LineRun& segment, const LineRun& underline,
                        const PropsRecord& chars, const DocRange& charRun, double x0, double x1, double y,
                        double t, double z) {
    const Kolor color = chars.character.color;
    const int32_t kind = underline.data.underline.kind;
    const auto solid = [&](double at, double width) {
        DrawLineCore(color, nullptr, 0, float(x0), float(at), float(x1), float(at), float(width));
    };
    switch (kind) {
        case kUnderlineWords: {
            QPainter* painter = CurrentQuartzContext();
            // Piece positions count from the segment's own left edge, while x0 is the underline's.
            // With the underline at 50, the segment at 30 and x0 at 120, the segment starts at
            // 100.
            const double segmentX = x0 - (underline.x - segment.x);
            const QPainterPath path =
                WordUnderlinePath(c, segment, underline.startCp, charRun.end, segmentX, y + t / 2);
            if (painter && IsValidKolor(color)) {
                StrokeEnginePath(*painter, path, EnginePen(ColorFromKolor(color), t));
            }
            break;
        }
        case kUnderlineDouble:
            solid(y, t);
            // Two thicknesses down leaves a gap of one thickness between the lines.
            solid(y + 2 * t, t);
            break;
        case kUnderlineDotted: {
            // The pattern grows with the thickness: a t of 0.5 gives lengths of 0.5 and 1.5.
            const double dashes[] = {t, 3 * t};
            DrawLineCore(color, dashes, 2, float(x0), float(y), float(x1), float(y), float(t));
            break;
        }
        case kUnderlineDashed: {
            const double dashes[] = {5 * t, 2 * t};
            DrawLineCore(color, dashes, 2, float(x0), float(y), float(x1), float(y), float(t));
            break;
        }
        case kUnderlineThick:
            solid(y, 2 * t);
            break;
        case kUnderlineMarked:
        case kUnderlineMarked2:
        case kUnderlineNoLink:
            if (c.doc->active) {
                // Dividing by z keeps the pattern the same size on the device at each zoom: at z
                // 2, 3 / z is 1.5 points, which is 3 pixels.
                const double dashes[] = {3 / z, 2 / z};
                DrawLineCore(MarkedUnderlineKolor(kind), dashes, 2, float(x0), float(y), float(x1), float(y),
                             float(2 / z));
            }
            break;
        default:
            solid(y, t);
            break;
    }
}

}  // namespace

void DrawUnderlineRun(const FormatLineContext& c, size_t index, double lineX, double lineTop, double z) {
    const std::vector<LineRun>& runs = *c.runs;
    const LineRun& underline = runs[index];
    if (index == 0 || underline.startCp >= c.endCp) {
        return;
    }
    const LineRun* segment = SegmentUnder(runs, index);
    if (!segment) {
        return;
    }
    PropsRecord chars;
    DocRange charRun{};
    FetchCharProps(c.doc, underline.startCp, &charRun, &chars);
    float offset = 0;
    const double t = FontUnderlineMetrics(chars.character, &offset);
    const double x0 = lineX + c.leftX + underline.x;
    const double x1 = x0 + underline.width;
    const double baseline = lineTop + c.baseline + segment->data.text.baselineShift;
    // The marked kinds do not use the text colour, so an invalid one stops only the kinds below
    // them.
    if (!IsValidKolor(chars.character.color) && underline.data.underline.kind < kUnderlineMarked) {
        return;
    }
    if (underline.data.underline.strike) {
        // The strike lies a quarter of the ascent above the baseline. Scaling, rounding and
        // scaling back puts it on a whole device pixel: at z 2, 100.3 becomes 200.6, then 201,
        // then 100.5.
        const double y = std::rint((baseline - 0.25 * segment->data.text.ascent) * z) / z;
        DrawLineCore(chars.character.color, nullptr, 0, float(x0), float(y), float(x1), float(y), float(t));
    }
    if (underline.data.underline.kind == kUnderlineNone) {
        return;
    }
    const double y = std::rint((baseline + offset) * z) / z;
    DrawUnderlineLines(c, *segment, underline, chars, charRun, x0, x1, y, t, z);
}

void DrawTabLeader(const FormatLineContext& c, const LineRun& run, double lineX, double lineTop) {
    QPainter* painter = CurrentQuartzContext();
    // The leader is a three-bit number in bits 26 to 28 of the word, so values up to 7 can turn
    // up; those above kLeaderThick draw nothing.
    const uint32_t leader = (run.data.tab.word >> 26) & 7;
    const double x = lineX + c.leftX + run.x;
    const double baseline = lineTop + c.baseline;
    if (!painter || leader == 0) {
        return;
    }
    if (leader == kLeaderLine || leader == kLeaderThick) {
        if (run.width > 0) {
            const float y = float(std::rint(baseline));
            DrawLineCore(kBlackKolor, nullptr, 0, float(x), y, float(x + run.width), y,
                         leader == kLeaderLine ? 1.0f : 2.0f);
        }
        return;
    }
    if (leader > kLeaderEquals) {
        return;
    }
    PropsRecord chars;
    // The copies take the font and colour of the tab character itself, unlike the rules above,
    // which are black.
    FetchCharProps(c.doc, run.startCp, nullptr, &chars);
    const std::unique_ptr<TypesetLine> line =
        CreateLineForSingleCharacter(kLeaderChars[leader], chars.character);
    if (!line) {
        return;
    }
    const double w = LineTypographicBounds(*line).width;
    const EngineFont font = FontForProperties(chars.character);
    double g = font.boundingBoxWidth() / 4;
    if (g == 0) {
        g = 0.3125 * font.points();
    }
    // A copy has a gap of g on both sides: w 3 and g 2 make 7, which is raised to the minimum of
    // 9.
    const double step = std::max(2 * g + w, double(kMinLeaderStep));
    // The last copy must leave room for its own width and one gap before the tab's end.
    const double end = x + run.width - (w + g);
    // The copies of every line sit on one grid from the line's left edge.
    double copy = lineX + std::floor((x - lineX + step - 1) / step) * step;
    // The first copy is the grid place at or after x, to within a point. With a step of 9 and a
    // tab starting 20 points into the line, floor(28 / 9) is 3, so it sits at 27.
    for (int n = 0; copy <= end && n < kMaxLeaderCopies; ++n, copy += step) {
        DrawLine(*painter, *line, QPointF(copy, baseline));
    }
}
