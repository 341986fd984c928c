#include "foundation/environment/kernel.h"
#include "foundation/formatting/format_string.h"
#include "foundation/graphics/current_painter.h"
#include "text/draw/formatted_line_drawing.h"
#include "text/draw/line_highlights.h"
#include "text/layout/line_layout.h"
#include "text/layout/line_segments.h"
#include "text/layout/typesetter.h"
#include "text/model/doc_record.h"
#include "text/model/font_names.h"
#include "text/model/pane_record.h"

#include <QHash>
#include <QPainter>

#include <cstring>
#include <memory>

namespace {

// The four kink values must stay consecutive from 1, because DrawKinkMark indexes its signs by
// them.
enum MarkSubtype : uint32_t {
    kMarkOptionChar = 0,
    kMarkKinkSingle = 1,
    kMarkKinkBegin = 2,
    kMarkKinkEnd = 3,
    kMarkKinkMiddle = 4,
    kMarkGlyph = 5,
    kMarkFrame = 6,
};

constexpr Kolor kMarkGlyphKolor = 0x64808080;
constexpr double kKinkMarkPoints = 9.0;
constexpr char16_t kTabGlyph = 0x2192;

// The glyph shown for a character while marks are shown; 0 for none.
char16_t GlyphForCharacter(char16_t c) {
    switch (c) {
        case 0x0009:
            return kTabGlyph;
        case 0x000A:
            return 0x00B6;
        case 0x000B:
            return 0x25FB;
        case 0x000C:
            return 0x25EB;
        case 0x0000:
            return 0x2016;
        case 0x0020:
            return 0x00B7;
        case 0x00A0:
        case 0x2011:
        case 0x202F:
            return u'_';
        case 0x2028:
            return 0x21A9;
        default:
            return 0;
    }
}

// The small system font in grey, as a character record.
CharProps MarkGlyphProps() {
    CharProps props;
    std::memset(&props, 0, sizeof props);
    props.font = uint16_t(IndexOfFont(g_smallSystemFont.family()));
    // Qt gives a point size of -1 for a font sized in pixels, so 11 points are used then.
    const double points = g_smallSystemFont.pointSizeF() > 0 ? g_smallSystemFont.pointSizeF() : 11.0;
    // The record counts quarter points: 11 points are stored as 44.
    props.size = int16_t(points * 4);
    props.color = kMarkGlyphKolor;
    props.backColor = kNoKolor;
    return props;
}

// Glyph lines are made once per character and kept for the process.
const TypesetLine* GlyphLine(char16_t glyph) {
    static QHash<char16_t, std::shared_ptr<TypesetLine>> lines;
    const auto found = lines.constFind(glyph);
    if (found != lines.constEnd()) {
        return found->get();
    }
    // The cache never drops a line, so the raw pointer handed out stays valid when the hash grows:
    // only the shared_ptr is moved. A null result is kept too, which is why DrawGlyph tests for
    // it.
    std::shared_ptr<TypesetLine> line(CreateLineForSingleCharacter(glyph, MarkGlyphProps()).release());
    lines.insert(glyph, line);
    return line.get();
}

void DrawGlyph(QPainter& painter, const LineRun& run, char16_t glyph, double x, double baseline) {
    const TypesetLine* line = glyph ? GlyphLine(glyph) : nullptr;
    if (!line) {
        return;
    }
    double offset = 0;
    // Centres the glyph in the run. A tab's arrow stays at the left of its gap, and a run without
    // width keeps the pen at x.
    if (run.width != 0 && glyph != kTabGlyph) {
        offset = PenOffsetForFlush(*line, 0.5, run.width);
    }
    DrawLine(painter, *line, QPointF(x + offset, baseline));
}

// "<06" and the like: the kink's sign and the knot type in hexadecimal.
void DrawKinkMark(QPainter& painter, uint32_t subtype, uint16_t code, double x, double top) {
    static const char16_t signs[] = {0x2022, u'<', u'>', u'|'};
    // Only subtypes 1 to 4 may come here. Subtype 2 takes index 1, the '<', and code 6 is padded
    // to "06".
    const QString text = FormatString(u"%C%02x", {QChar(signs[subtype - kMarkKinkSingle]), unsigned(code)});
    TextStyle style;
    style.font = EngineFont(g_systemFont.family(), kKinkMarkPoints);
    style.color = QColor::fromRgbF(128 / 255.0, 128 / 255.0, 128 / 255.0);
    StyledText styled;
    styled.append(text, style);
    Typesetter typesetter(styled);
    const std::unique_ptr<TypesetLine> line = CreateLine(typesetter, 0);
    if (line) {
        // DrawLine takes a baseline, so adding the ascent hangs the label from the line's top.
        DrawLine(painter, *line, QPointF(x, top + style.font.ascent()));
    }
}

}  // namespace

void DrawInvisibleChar(FormatLineContext* context, const LineRun& run, const QRectF& lineRect) {
    QPainter* painter = CurrentQuartzContext();
    if (!context || !painter) {
        return;
    }
    const FormatLineContext& c = *context;
    const double x = lineRect.x() + c.leftX + run.x;
    const double baseline = lineRect.y() + c.baseline;
    uint32_t subtype = run.data.mark.subtype;
    char16_t code = run.data.mark.code;
    if (run.kind == kRunTab) {
        subtype = kMarkGlyph;
        code = 0x0009;
    } else if (run.kind != kRunMark) {
        return;
    }
    switch (subtype) {
        case kMarkOptionChar: {
            char16_t option = 0;
            // memcpy reads the two bytes without asking for alignment; a value of 0 draws nothing.
            std::memcpy(&option, &g_lumovexConfig.bytes[48], sizeof option);
            DrawGlyph(*painter, run, option, x, baseline);
            break;
        }
        case kMarkKinkSingle:
        case kMarkKinkBegin:
        case kMarkKinkEnd:
        case kMarkKinkMiddle:
            DrawKinkMark(*painter, subtype, code, x, lineRect.y());
            break;
        case kMarkGlyph:
            DrawGlyph(*painter, run, GlyphForCharacter(code), x, baseline);
            break;
        case kMarkFrame:
            DrawOutline(QRectF(x, lineRect.y(), run.width, lineRect.height()), c.pane ? c.pane->zoom : 1.0f);
            break;
        default:
            break;
    }
}
