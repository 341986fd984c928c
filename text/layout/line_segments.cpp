/*
 * Builds the text segments of a line, from character properties to measured, laid-out text.
 * AddRunToLineSegment appends styled text and notes which cps each piece stands for;
 * EndLineSegment then picks the break, creates the line and stores its metrics in the run. After
 * that the styled text is dropped, and PositionOfLineSegmentIndex answers from the line. Fonts
 * come from FontForProperties, which caches them by font index, size, bold and italic.
 */
#include "text/layout/line_segments.h"

#include "foundation/environment/kernel.h"
#include "foundation/graphics/font_helpers.h"
#include "foundation/strings/char_types.h"
#include "platform/look/system_colors.h"
#include "text/model/font_names.h"
#include "text/model/property_records.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Reads the union without checking the kind, so a non-null run has to be a text run.
LineSegment* SegmentOf(const LineRun* run) {
    return run ? run->data.text.segment : nullptr;
}

int PieceUnits(const std::vector<SegmentPiece>& pieces, size_t i, int length) {
    const int next = i + 1 < pieces.size() ? int(pieces[i + 1].offset) : length;
    return next - int(pieces[i].offset);
}

// The break forced on a line's first segment when nothing fits.
int ForcedBreak(const LineSegment& segment, int length) {
    if (segment.pieces.empty()) {
        return 0;
    }
    const SegmentPiece& first = segment.pieces.front();
    // Ordinary text gives up one character so the line advances; a piece that stands for a single
    // cp goes in whole, however wide.
    if (first.limitCp - first.firstCp > 1) {
        return 1;
    }
    if (segment.pieces.size() == 1) {
        return length;
    }
    return PieceUnits(segment.pieces, 0, length);
}

// A variable's or link's text is never split.
int KeepPiecesWhole(const LineRun* run, const LineSegment& segment, int lineFirstCp, int b, int length) {
    size_t at = 0;
    for (size_t i = 0; i < segment.pieces.size(); ++i) {
        // Ends on the last piece that starts at or before the break.
        if (int(segment.pieces[i].offset) <= b) {
            at = i;
        }
    }
    const SegmentPiece& piece = segment.pieces[at];
    const int units = PieceUnits(segment.pieces, at, length);
    if (piece.limitCp - piece.firstCp > 1 || units < 2 || piece.firstCp < 0) {
        return b;
    }
    // At the start of a line the piece has to stay, even if it is too wide, or the line would make
    // no progress. Elsewhere the break moves in front of it: a piece at offset 5 with 8 characters
    // turns a break at 9 into 5.
    if (run->order == 0 || run->startCp == lineFirstCp) {
        return piece.offset == 0 ? int(piece.offset) + units : int(piece.offset);
    }
    return int(piece.offset);
}

// Between two letters or digits, or before a dash, the break moves back to
// the last white space.
int BackToWhitespace(const QString& text, int b) {
    const char16_t at = text[b].unicode();
    const char16_t before = text[b - 1].unicode();
    if (at != 0x2013 && at != 0x2014 && (!IsLetterOrDigit(at) || !IsLetterOrDigit(before))) {
        return b;
    }
    // The space stays on this line. In "one twothree" a break at 7 falls between two letters and
    // moves back to 4. Without a space the break stays where it was.
    for (int i = b - 1; i >= 1; --i) {
        if (TypeOfChar(text[i].unicode()) == CharType::Space) {
            return i + 1;
        }
    }
    return b;
}

bool ShowHyphens(StyledText& text, int b) {
    bool changed = false;
    for (int i = 0; i < b; ++i) {
        // U+2011 is the non-breaking hyphen and becomes a plain one wherever it is laid out.
        // U+00AD, the soft hyphen, is shown only when the line breaks right after it. Each swap is
        // one character for one, so piece offsets still hold.
        if (text.text()[i].unicode() == 0x2011) {
            text.setCharAt(i, QLatin1Char('-'));
            changed = true;
        }
    }
    if (b > 0 && text.text()[b - 1].unicode() == 0x00AD) {
        text.setCharAt(b - 1, QLatin1Char('-'));
        changed = true;
    }
    return changed;
}

struct FontKey {
    uint16_t font;
    int16_t size;
    uint8_t bold;
    uint8_t italic;
    bool operator==(const FontKey&) const = default;
};
size_t qHash(const FontKey& key, size_t seed = 0) {
    // The cast to uint16_t keeps a negative size from spreading its sign into the font's bits.
    return ::qHash(
        (uint64_t(key.font) << 32) | (uint64_t(uint16_t(key.size)) << 16) | (key.bold << 8) | key.italic,
        seed);
}

bool NameHasAny(const QString& name, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (name.contains(QLatin1String(key), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// A family whose converted face is not bold: its first member named bold,
// black or demi (never semibold).
EngineFont BoldMember(const EngineFont& converted, const QString& family, double points, bool italic) {
    const QStringList styles = FontFamilyStyles(family);
    if (styles.size() < 2) {
        return converted;
    }
    for (const QString& style : styles) {
        QString keyword;
        // "semibold" is tested before "bold" because it contains it; otherwise a semibold member
        // would pass as bold.
        for (const char* key : {"semibold", "bold", "black", "demi"}) {
            if (style.contains(QLatin1String(key), Qt::CaseInsensitive)) {
                keyword = QLatin1String(key);
                break;
            }
        }
        if (keyword.isEmpty() || keyword == QLatin1String("semibold")) {
            continue;
        }
        const bool boldItalic = NameHasAny(style, {"italic", "oblique", "slanted", "inclined", "semiita"});
        // The first bold member decides: if its slant differs from the one asked for, the search
        // ends and the converted font stays.
        if (boldItalic == italic) {
            return EngineFont::member(family, style, points);
        }
        return converted;
    }
    return converted;
}

EngineFont MakeFont(const CharProps& props) {
    // Sizes are stored in quarter points, so 48 gives 12 points.
    const double points = props.size / 4.0;
    if (!g_fontNames || props.font >= g_fontNames->size()) {
        return EngineFont::userFont(points);
    }
    QString family = g_fontNames->at(props.font);
    if (!IsFontFamilyInstalled(family)) {
        // Only the family is replaced; size, bold and italic still come from the properties.
        family = DefaultUserFontOfSize(points).family();
    }
    EngineFont font(family, points, props.bold, props.italic);
    if (props.bold && !font.isBold() && font.weight() < 9) {
        font = BoldMember(font, family, points, props.italic);
    }
    return font;
}

}  // namespace

EngineFont FontForProperties(const CharProps& props) {
    static QHash<FontKey, EngineFont> cache;
    // Bold and italic are reduced to 0 or 1, so different non-zero values share one entry.
    const FontKey key{props.font, props.size, uint8_t(props.bold != 0), uint8_t(props.italic != 0)};
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return *found;
    }
    // The table only grows, so an index past it may name a font later.
    EngineFont font = MakeFont(props);
    if (g_fontNames && props.font < g_fontNames->size()) {
        cache.insert(key, font);
    }
    return font;
}

float FontUnderlineMetrics(const CharProps& props, float* offset) {
    CharProps plain = props;
    // Measuring without bold gives bold and regular text of one font and size the same underline.
    plain.bold = 0;
    const EngineFont font = FontForProperties(plain);
    if (offset) {
        *offset = float(std::abs(font.underlinePosition()));
    }
    return float(font.underlineThickness());
}

TextStyle StyleForProperties(const CharProps& props) {
    TextStyle style;
    style.font = FontForProperties(props);
    if (props.expand != 0) {
        // expand is in EMU, 12700 to the point, so 25400 adds 2 points between letters.
        style.letterSpacing = props.expand / 12700.0;
    }
    const bool darkMark = props.spare0 != 0;
    // Unmarked black keeps the default colour of TextStyle, while an unmarked link colour is
    // converted like any other.
    if (props.color == kBlackKolor) {
        if (darkMark) {
            style.color = NamedSystemColor(SystemColorRole::Text, true);
        }
    } else if (props.color == kLinkKolor && darkMark) {
        style.color = NamedSystemColor(SystemColorRole::Link, true);
    } else {
        // An invalid colour gives the clear colour: the text is not seen.
        style.color = ColorFromKolor(props.color);
    }
    style.outline = props.outline != 0;
    return style;
}

void AddRunToLineSegment(LineRun* run, const char16_t* text, int32_t count, int32_t firstCp, int32_t limitCp,
                         const CharProps& props) {
    LineSegment* segment = SegmentOf(run);
    if (!segment || count <= 0 || !text) {
        return;
    }
    // The offset has to be taken before the text is appended, as it is where the piece starts.
    segment->pieces.push_back({uint32_t(segment->text.length()), firstCp, limitCp});
    segment->text.append(QStringView(text, count), StyleForProperties(props));
    if (run->startCp < 0 && firstCp >= 1) {
        run->startCp = firstCp;
    }
}

// True only when all of the segment's text was laid out. False covers a split segment, one that
// did not fit at all and one with nothing to lay out; laidOutLength tells how much was taken.
bool EndLineSegment(LineRun* run, int32_t lineFirstCp, float width, bool forceFirst) {
    LineSegment* segment = SegmentOf(run);
    if (!segment) {
        return false;
    }
    TextRunData& data = run->data.text;
    const int length = segment->text.length();
    if (length == 0) {
        return false;
    }
    auto typesetter = std::make_unique<Typesetter>(segment->text);
    int b = SuggestLineBreak(*typesetter, width);
    if (b == 0) {
        // A later segment may give up its place and leave the line to what came before. The first
        // one, or a forced one, must take something.
        if (run->order != 0 && !forceFirst) {
            data.laidOutLength = 0;
            segment->text.clear();
            return false;
        }
        b = ForcedBreak(*segment, length);
        if (b == 0) {
            return false;
        }
    }
    if (b < length) {
        b = KeepPiecesWhole(run, *segment, lineFirstCp, b, length);
    }
    if (b >= 3 && b < length && run->startCp != lineFirstCp) {
        b = BackToWhitespace(segment->text.text(), b);
    }
    // KeepPiecesWhole can move the break to the very start, which leaves this segment with nothing
    // on the line.
    if (b == 0) {
        data.laidOutLength = 0;
        segment->text.clear();
        return false;
    }
    if (ShowHyphens(segment->text, b)) {
        // The old typesetter was made from the text before the hyphens changed.
        typesetter = std::make_unique<Typesetter>(segment->text);
    }
    segment->line = CreateLine(*typesetter, b);
    const LineBounds bounds = LineTypographicBounds(*segment->line);
    run->width = float(bounds.width);
    data.ascent = float(bounds.ascent);
    // Half a point is added, plus the leading unless noLeading is set: a descent of 3.2 with
    // leading 0.4 gives 4.1, or 3.7 without it.
    data.descent = float(bounds.descent + 0.5 + (data.noLeading ? 0.0 : bounds.leading));
    data.trailingWhitespace = float(TrailingWhitespaceWidth(*segment->line));
    const int held = LineStringLength(*segment->line);
    data.laidOutLength = uint32_t(held > 0 ? held : length);
    // A lone character that is too wide is given up too, unless it starts the line or is forced.
    if (data.laidOutLength == 1 && run->width > width && run->startCp > lineFirstCp && !forceFirst) {
        data.laidOutLength = 0;
    }
    segment->text.clear();
    return int(data.laidOutLength) == length;
}

void FreeLineSegment(LineRun* run) {
    // The segment pointer is valid only for text runs, as other kinds use the same bytes. Copies
    // of a run share the pointer, so just one of them may be freed.
    if (run && run->kind == kRunText) {
        delete run->data.text.segment;
        run->data.text.segment = nullptr;
    }
}

float PositionOfLineSegmentIndex(const LineRun* run, int32_t index) {
    const LineSegment* segment = SegmentOf(run);
    if (!segment || !segment->line || index <= 0) {
        return 0.0f;
    }
    // An index at or past the end gives the full width.
    if (index >= LineStringLength(*segment->line)) {
        return float(LineTypographicBounds(*segment->line).width);
    }
    return float(OffsetForStringIndex(*segment->line, index));
}

std::unique_ptr<TypesetLine> CreateLineForSingleCharacter(char16_t character, const CharProps& props) {
    StyledText text;
    // Uses the same style as segment text, so the character matches the text around it in font,
    // spacing and colour.
    text.append(QStringView(&character, 1), StyleForProperties(props));
    Typesetter typesetter(text);
    return CreateLine(typesetter, 1);
}
