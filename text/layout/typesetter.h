#pragma once

// The text engine's only door to Qt's text classes: fonts sized in points, a
// typesetter that measures a segment's text and suggests where its line breaks,
// and the lines made from it, measured, justified and drawn.
//
// One engine point is one logical pixel, so a line measured here has the same
// size on screen, in print and in PDF. Breaking is our own, not Qt's wrapping:
// Qt always puts something on a line, while the line layout needs to hear
// "nothing fits" (0) and decide itself what to force.
//
// Indices are UTF-16 units of the segment's text, as everywhere in the engine.
// Main thread only: the font tables and the shaping kept from recent lines are
// process-wide.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

class QPainter;

// --- Fonts

class EngineFont {
  public:
    // The user font at 12 points.
    EngineFont();
    // The face of the family closest to the traits asked for. A size that is not
    // positive reads as 12 points; an unknown family gives what the system
    // substitutes (see matchedFamily). Qt shapes at whole pixel sizes, so a
    // fractional size measures and draws as the nearest whole point.
    EngineFont(const QString& family, double points, bool bold = false, bool italic = false);
    // One member of a family by its style name ("Bold", "Condensed Oblique").
    static EngineFont member(const QString& family, const QString& style, double points);
    static EngineFont userFont(double points);

    double points() const { return points_; }
    QString requestedFamily() const { return font_.family(); }
    // What the system matched: family, style and the two together, which tells
    // two faces apart.
    QString matchedFamily() const;
    QString styleName() const;
    QString faceName() const;
    // Traits of the matched face: bold from semibold (600) up.
    bool isBold() const;
    bool isItalic() const;
    // The matched face's weight on the 0..15 scale of font records: 3 light,
    // 5 regular, 6 medium, 8 semibold, 9 bold, 10 extra bold, 11 black.
    int weight() const;

    double ascent() const;
    double descent() const;
    double leading() const;
    // Width of the font's bounding box (all glyphs laid over each other).
    double boundingBoxWidth() const;
    // From the font's own tables, not Qt's rounded metrics: the position of the
    // underline (negative below the baseline) and its thickness, in points.
    double underlinePosition() const;
    double underlineThickness() const;

    // The Qt font behind it, for this layer and for tests.
    const QFont& qfont() const { return font_; }
    bool operator==(const EngineFont& other) const;

  private:
    QFont font_;
    double points_ = 12.0;
};

// Families of the installed fonts, sorted case-insensitively; made at the first
// call and never refreshed.
const QStringList& InstalledFontFamilies();
// Case-insensitive binary search in InstalledFontFamilies().
bool IsFontFamilyInstalled(QStringView family);
// The style names of a family's members, in the font database's order; empty
// for a family that is not installed.
QStringList FontFamilyStyles(const QString& family);

// --- Styled text: a segment's string and its format runs

struct TextStyle {
    EngineFont font;
    double letterSpacing = 0.0;  // points added after each character; may be negative
    QColor color;                // invalid: the default black
    bool underline = false;      // a single underline drawn with the line
    bool outline = false;        // glyphs outlined, not filled

    bool operator==(const TextStyle& other) const = default;
};

class StyledText {
  public:
    struct Run {
        int start = 0;
        int length = 0;
        TextStyle style;
    };

    // Appends text in a style; a run of the same style as the last one grows.
    void append(QStringView text, const TextStyle& style);
    // Changes one character, keeping every run (shown hyphens). Out of range: nothing.
    void setCharAt(int index, QChar c);
    void clear();

    const QString& text() const { return text_; }
    int length() const { return int(text_.size()); }
    bool isEmpty() const { return text_.isEmpty(); }
    const std::vector<Run>& runs() const { return runs_; }

  private:
    QString text_;
    std::vector<Run> runs_;
};

// --- Typesetter and lines

struct TypesetLayout;  // shaped text, shared by typesetters and their lines

// Units start..start + length of a shaped text; x is measured from start.
struct ShapedView {
    std::shared_ptr<TypesetLayout> layout;
    int start = 0;
    int length = 0;
    double startX = 0.0;
};

// Lays the text out on one unbroken line; every break and line of it is
// measured on that line. Only as much of the text is shaped as the widths
// asked for need, and text that a recent line's layout already holds (the rest
// of its paragraph) is taken from it. Control characters (C0 other than tab,
// and the line and paragraph separators) take no room and never break.
class Typesetter {
  public:
    explicit Typesetter(const StyledText& text);
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    int length() const;
    // x of an index's leading edge on the unbroken line; an index inside a
    // cluster counts from the cluster's start, one out of range is clamped.
    double xOfIndex(int index) const;

  private:
    friend int SuggestLineBreak(Typesetter& typesetter, double width);
    friend std::unique_ptr<class TypesetLine> CreateLine(Typesetter& typesetter, int length);

    // The shaped text is a prefix of the text that grows on demand.
    int shapedLength() const;
    void shapeAtLeast(int units, int aheadUnits = 0) const;
    void shapeForWidth(double width) const;
    const std::vector<int>& lineBreakCandidates() const;
    double trimmedXOfIndex(int index) const;
    int lastFittingCandidate(double width) const;
    int lastFittingGraphemeBoundary(double width) const;
    // The last start of a word right after punctuation, at or before limit,
    // the punctuation not the first unit; 0 when none.
    int lastWordStartAfterPunctuation(int limit) const;

    StyledText text_;
    bool hasRightToLeft_ = false;
    mutable ShapedView shaped_;
    mutable std::vector<int> candidates_;  // line-break opportunities of the shaped prefix after 0
    mutable bool candidatesFound_ = false;
};

// The number of units from the start that fit the width: the last line-break
// opportunity whose x without its trailing white space fits; else, for a word
// longer than the line, the last start of a word after punctuation that fits
// ("example.|settings"), or the last cluster boundary that fits; else 0. The
// whole text when it fits; 0 for an empty text or a width that is not positive.
int SuggestLineBreak(Typesetter& typesetter, double width);

struct LineBounds {
    double width = 0.0;  // including trailing white space
    double ascent = 0.0;
    double descent = 0.0;
    double leading = 0.0;
};

// One line: the first units of a typesetter's text. Lines share the
// typesetter's shaped text, so making one costs no shaping of its own.
class TypesetLine {
  public:
    ~TypesetLine();
    TypesetLine(const TypesetLine&) = delete;
    TypesetLine& operator=(const TypesetLine&) = delete;

  private:
    friend std::unique_ptr<TypesetLine> CreateLine(Typesetter& typesetter, int length);
    friend std::unique_ptr<TypesetLine> CreateJustifiedLine(const TypesetLine& line, double width);
    friend LineBounds LineTypographicBounds(const TypesetLine& line);
    friend int LineStringLength(const TypesetLine& line);
    friend double TrailingWhitespaceWidth(const TypesetLine& line);
    friend double OffsetForStringIndex(const TypesetLine& line, int index);
    friend int StringIndexForPosition(const TypesetLine& line, double x);
    friend void DrawLine(QPainter& painter, const TypesetLine& line, QPointF baseline);
    friend void DrawLineInColor(QPainter& painter, const TypesetLine& line, QPointF baseline,
                                const QColor& color);

    explicit TypesetLine(ShapedView view);
    double xOf(int index) const;
    void drawRuns(QPainter& painter, QPointF baseline, const QColor* onlyColor) const;

    ShapedView view_;
    mutable std::unique_ptr<LineBounds> bounds_;
};

// The line of the first length units; a length of 0 or past the end takes the
// whole text.
std::unique_ptr<TypesetLine> CreateLine(Typesetter& typesetter, int length);
LineBounds LineTypographicBounds(const TypesetLine& line);
// Units the line holds.
int LineStringLength(const TypesetLine& line);
// Width of the white space at the line's end.
double TrailingWhitespaceWidth(const TypesetLine& line);
// x of an index's edge: 0 at or before the start, the line's width at or past
// its end; an index inside a cluster counts from the cluster's start.
double OffsetForStringIndex(const TypesetLine& line, int index);
// The caret index nearest to x, 0..length.
int StringIndexForPosition(const TypesetLine& line, double x);
// The line stretched at its spaces so that it is width wide without its
// trailing white space; none when it has no space to stretch.
std::unique_ptr<TypesetLine> CreateJustifiedLine(const TypesetLine& line, double width);
// Where a line starts to sit flush in a width: 0 left, 0.5 centred, 1 right.
double PenOffsetForFlush(const TypesetLine& line, double flushFactor, double flushWidth);

// Draws the line with its left end of the baseline at the point, in each run's
// colour, outline and underline.
void DrawLine(QPainter& painter, const TypesetLine& line, QPointF baseline);
// The same glyphs filled in one colour (shadows).
void DrawLineInColor(QPainter& painter, const TypesetLine& line, QPointF baseline, const QColor& color);
