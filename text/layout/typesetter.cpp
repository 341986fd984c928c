#include "text/layout/typesetter.h"

#include "foundation/font_helpers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <cmath>

// Exported by Qt Gui: the logical dpi fonts are sized for.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

constexpr double kDefaultPoints = 12.0;
// The one left tab stop every segment's paragraph style has.
constexpr double kSegmentTabStop = 18.0;
// Outlined glyphs are stroked at 3% of the font size.
constexpr double kOutlineWidthPerPoint = 0.03;

// --- Fonts

QFont MakeQFont(const QString& family, double points) {
    QFont font(family);
    font.setPointSizeF(points * 72.0 / qt_defaultDpiY());
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double UsablePoints(double points) {
    return points > 0.0 && std::isfinite(points) ? points : kDefaultPoints;
}

int WeightOnRecordScale(int qtWeight) {
    struct Step {
        int qtWeight;
        int recordWeight;
    };
    static constexpr Step steps[] = {{100, 2}, {200, 3}, {300, 4},  {400, 5}, {500, 6},
                                     {600, 8}, {700, 9}, {800, 10}, {900, 11}};
    int best = 5;
    int bestDistance = 1000;
    for (const Step& step : steps) {
        const int distance = std::abs(step.qtWeight - qtWeight);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = step.recordWeight;
        }
    }
    return best;
}

int16_t ReadInt16(const QByteArray& table, int offset) {
    return qFromBigEndian<int16_t>(table.constData() + offset);
}

uint16_t ReadUInt16(const QByteArray& table, int offset) {
    return qFromBigEndian<uint16_t>(table.constData() + offset);
}

// Values from the font's own tables, in points; Qt's metrics round the
// underline thickness up to one pixel.
struct FontTableMetrics {
    double underlinePosition = 0.0;
    double underlineThickness = 0.0;
    double boundingBoxWidth = 0.0;
};

FontTableMetrics ReadFontTableMetrics(const QFont& font) {
    const QFontMetricsF metrics(font);
    FontTableMetrics result{-metrics.underlinePos(), metrics.lineWidth(), metrics.maxWidth()};
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || raw.unitsPerEm() <= 0) {
        return result;
    }
    const double scale = raw.pixelSize() / raw.unitsPerEm();
    const QByteArray post = raw.fontTable("post");
    if (post.size() >= 12 && ReadUInt16(post, 10) > 0) {
        result.underlinePosition = ReadInt16(post, 8) * scale;
        result.underlineThickness = ReadUInt16(post, 10) * scale;
    }
    const QByteArray head = raw.fontTable("head");
    if (head.size() >= 44) {
        result.boundingBoxWidth = (ReadInt16(head, 40) - ReadInt16(head, 36)) * scale;
    }
    return result;
}

const FontTableMetrics& TableMetricsOf(const QFont& font) {
    static QHash<QString, FontTableMetrics> cache;
    const QString key = font.key();
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        found = cache.insert(key, ReadFontTableMetrics(font));
    }
    return *found;
}

bool LessCaseInsensitive(const QString& a, QStringView b) {
    return QStringView(a).compare(b, Qt::CaseInsensitive) < 0;
}

}  // namespace

EngineFont::EngineFont() : EngineFont(userFont(kDefaultPoints)) {}

EngineFont::EngineFont(const QString& family, double points, bool bold, bool italic)
    : font_(MakeQFont(family, UsablePoints(points))), points_(UsablePoints(points)) {
    font_.setBold(bold);
    font_.setItalic(italic);
}

EngineFont EngineFont::member(const QString& family, const QString& style, double points) {
    EngineFont font(family, points);
    // The database's font of a style carries the style's weight and slant too.
    const QFont member = QFontDatabase::font(family, style, 12);
    font.font_.setStyleName(style);
    font.font_.setWeight(member.weight());
    font.font_.setStyle(member.style());
    font.font_.setStretch(member.stretch());
    return font;
}

EngineFont EngineFont::userFont(double points) {
    return EngineFont(DefaultUserFontOfSize(kDefaultPoints).family(), points);
}

QString EngineFont::matchedFamily() const {
    return QFontInfo(font_).family();
}

QString EngineFont::styleName() const {
    return QFontInfo(font_).styleName();
}

QString EngineFont::faceName() const {
    const QFontInfo info(font_);
    return info.family() + QLatin1Char(' ') + info.styleName();
}

bool EngineFont::isBold() const {
    return QFontInfo(font_).weight() >= QFont::DemiBold;
}

bool EngineFont::isItalic() const {
    return QFontInfo(font_).style() != QFont::StyleNormal;
}

int EngineFont::weight() const {
    return WeightOnRecordScale(QFontInfo(font_).weight());
}

double EngineFont::ascent() const {
    return QFontMetricsF(font_).ascent();
}

double EngineFont::descent() const {
    return QFontMetricsF(font_).descent();
}

double EngineFont::leading() const {
    return QFontMetricsF(font_).leading();
}

double EngineFont::boundingBoxWidth() const {
    return TableMetricsOf(font_).boundingBoxWidth;
}

double EngineFont::underlinePosition() const {
    return TableMetricsOf(font_).underlinePosition;
}

double EngineFont::underlineThickness() const {
    return TableMetricsOf(font_).underlineThickness;
}

bool EngineFont::operator==(const EngineFont& other) const {
    return points_ == other.points_ && font_ == other.font_;
}

const QStringList& InstalledFontFamilies() {
    static const QStringList families = [] {
        QStringList list = QFontDatabase::families();
        list.removeIf(
            [](const QString& name) { return name.isEmpty() || name.startsWith(QLatin1Char('.')); });
        std::sort(list.begin(), list.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return list;
    }();
    return families;
}

bool IsFontFamilyInstalled(QStringView family) {
    const QStringList& families = InstalledFontFamilies();
    const auto found = std::lower_bound(families.begin(), families.end(), family, LessCaseInsensitive);
    return found != families.end() && QStringView(*found).compare(family, Qt::CaseInsensitive) == 0;
}

QStringList FontFamilyStyles(const QString& family) {
    return IsFontFamilyInstalled(family) ? QFontDatabase::styles(family) : QStringList();
}

// --- Styled text

void StyledText::append(QStringView text, const TextStyle& style) {
    if (text.isEmpty()) {
        return;
    }
    if (!runs_.empty() && runs_.back().style == style) {
        runs_.back().length += int(text.size());
    } else {
        runs_.push_back(Run{length(), int(text.size()), style});
    }
    text_.append(text);
}

void StyledText::setCharAt(int index, QChar c) {
    if (index >= 0 && index < length()) {
        text_[index] = c;
    }
}

void StyledText::clear() {
    text_.clear();
    runs_.clear();
}

// --- Shaped text

struct TypesetLayout {
    QTextLayout layout;
    QString source;  // the text as given; the layout's copy has its controls hidden
    std::vector<StyledText::Run> runs;

    QTextLine line() const { return layout.lineAt(0); }
};

namespace {

// Qt gives some control characters a visible width, and ends a line at the
// separators; the word joiner takes no room and allows no break.
QString HideControls(const QString& source) {
    QString shown = source;
    for (QChar& c : shown) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x2028 || u == 0x2029) {
            c = QChar(0x2060);
        }
    }
    return shown;
}

QTextCharFormat ShapingFormat(const TextStyle& style) {
    QTextCharFormat format;
    format.setFont(style.font.qfont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    if (style.letterSpacing != 0.0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(style.letterSpacing);
    }
    return format;
}

// Runs cut to the first length units.
std::vector<StyledText::Run> RunsBefore(const std::vector<StyledText::Run>& runs, int length) {
    std::vector<StyledText::Run> cut;
    for (const StyledText::Run& run : runs) {
        if (run.start >= length) {
            break;
        }
        cut.push_back(run);
        cut.back().length = std::min(run.length, length - run.start);
    }
    return cut;
}

struct Justification {
    double width = 0.0;
};

std::shared_ptr<TypesetLayout> ShapeText(const QString& source, std::vector<StyledText::Run> runs,
                                         const Justification* justification) {
    auto shaped = std::make_shared<TypesetLayout>();
    shaped->source = source;
    shaped->runs = std::move(runs);
    QTextLayout& layout = shaped->layout;
    layout.setText(HideControls(source));
    layout.setFont(shaped->runs.empty() ? EngineFont().qfont() : shaped->runs.front().style.font.qfont());
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(qsizetype(shaped->runs.size()));
    for (const StyledText::Run& run : shaped->runs) {
        formats.append({run.start, run.length, ShapingFormat(run.style)});
    }
    layout.setFormats(formats);
    QTextOption option(justification ? Qt::AlignJustify : Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabs({QTextOption::Tab(kSegmentTabStop, QTextOption::LeftTab)});
    layout.setTextOption(option);
    if (justification) {
        // Otherwise a single line counts as a paragraph's last and stays ragged.
        layout.setFlags(Qt::TextJustificationForced);
    }
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(justification ? justification->width : 1.0e7);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    return shaped;
}

// Qt answers the x of the next valid position for one inside a cluster.
int ValidPositionAtOrBefore(const TypesetLayout& shaped, int index) {
    index = std::clamp(index, 0, int(shaped.source.size()));
    while (index > 0 && !shaped.layout.isValidCursorPosition(index)) {
        --index;
    }
    return index;
}

double XOfIndex(const TypesetLayout& shaped, int index) {
    const QTextLine line = shaped.line();
    if (!line.isValid()) {
        return 0.0;
    }
    return line.cursorToX(ValidPositionAtOrBefore(shaped, index));
}

int StartOfTrailingWhitespace(const QString& text, int end) {
    while (end > 0 && text.at(end - 1).isSpace()) {
        --end;
    }
    return end;
}

}  // namespace

// --- Typesetter

namespace {

// Shaping dominates the cost of a line, and a segment may hold the rest of its
// paragraph: only a prefix is shaped, first one of about this many ems per
// unit of the width asked for, enough for ordinary text.
constexpr double kEstimatedEmsPerUnit = 0.5;
// A shorter rest is shaped with the prefix.
constexpr int kShortestRestLeftOut = 16;

bool HasRightToLeft(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        if (c.unicode() < 0x0590) {
            return false;  // Latin, Greek, Cyrillic and the rest before Hebrew
        }
        const QChar::Direction direction = c.direction();
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirRLE ||
               direction == QChar::DirRLO || direction == QChar::DirRLI;
    });
}

}  // namespace

Typesetter::Typesetter(const StyledText& text) : text_(text), hasRightToLeft_(HasRightToLeft(text.text())) {}

Typesetter::~Typesetter() = default;

int Typesetter::length() const {
    return text_.length();
}

double Typesetter::xOfIndex(int index) const {
    shapeAtLeast(index + 1);
    return XOfIndex(*layout_, index);
}

int Typesetter::shapedLength() const {
    return layout_ ? int(layout_->source.size()) : 0;
}

// A prefix ends after a run of spaces, where shaping never joins or kerns the
// glyphs on either side; mixed directions are shaped whole.
void Typesetter::shapeAtLeast(int units) const {
    const int whole = length();
    units = std::clamp(units, 1, std::max(whole, 1));
    if (layout_ && shapedLength() >= units) {
        return;
    }
    int end = units;
    const QString& text = text_.text();
    while (end < whole && !(text.at(end - 1).isSpace() && !text.at(end).isSpace())) {
        ++end;
    }
    if (hasRightToLeft_ || whole - end < kShortestRestLeftOut) {
        end = whole;
    }
    layout_ = end == whole ? ShapeText(text, text_.runs(), nullptr)
                           : ShapeText(text.left(end), RunsBefore(text_.runs(), end), nullptr);
    candidates_.clear();
    candidatesFound_ = false;
}

void Typesetter::shapeForWidth(double width) const {
    double smallestPoints = kDefaultPoints;
    for (const StyledText::Run& run : text_.runs()) {
        smallestPoints = std::min(smallestPoints, run.style.font.points());
    }
    const double estimate = width / (kEstimatedEmsPerUnit * smallestPoints) + 1.0;
    shapeAtLeast(estimate < length() ? int(estimate) : length());
    // Every break past the prefix is too wide once the prefix is.
    while (shapedLength() < length() && trimmedXOfIndex(shapedLength()) <= width) {
        shapeAtLeast(2 * shapedLength());
    }
}

const std::vector<int>& Typesetter::lineBreakCandidates() const {
    if (candidatesFound_) {
        return candidates_;
    }
    candidatesFound_ = true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, layout_->layout.text());
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        candidates_.push_back(int(at));
    }
    if (candidates_.empty() || candidates_.back() != shapedLength()) {
        candidates_.push_back(shapedLength());
    }
    return candidates_;
}

double Typesetter::trimmedXOfIndex(int index) const {
    return XOfIndex(*layout_, StartOfTrailingWhitespace(layout_->source, index));
}

// Left-to-right text grows to the right with every unit, so the fitting
// candidates form a prefix; mixed directions are searched one by one.
int Typesetter::lastFittingCandidate(double width) const {
    const std::vector<int>& candidates = lineBreakCandidates();
    if (hasRightToLeft_) {
        int fitting = 0;
        for (int candidate : candidates) {
            if (trimmedXOfIndex(candidate) <= width) {
                fitting = candidate;
            }
        }
        return fitting;
    }
    const auto firstTooWide = std::partition_point(candidates.begin(), candidates.end(),
                                                   [&](int at) { return trimmedXOfIndex(at) <= width; });
    return firstTooWide == candidates.begin() ? 0 : *(firstTooWide - 1);
}

int Typesetter::lastFittingGraphemeBoundary(double width) const {
    int low = 0;                // fits
    int high = shapedLength();  // does not fit
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (XOfIndex(*layout_, middle) <= width) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return ValidPositionAtOrBefore(*layout_, low);
}

int SuggestLineBreak(Typesetter& typesetter, double width) {
    if (typesetter.length() == 0 || !(width > 0.0)) {
        return 0;
    }
    typesetter.shapeForWidth(width);
    const int candidate = typesetter.lastFittingCandidate(width);
    if (candidate > 0) {
        return candidate;
    }
    return typesetter.lastFittingGraphemeBoundary(width);
}

// --- Lines

TypesetLine::TypesetLine(std::shared_ptr<TypesetLayout> layout, int length)
    : layout_(std::move(layout)), length_(length) {}

TypesetLine::~TypesetLine() = default;

double TypesetLine::xOf(int index) const {
    return XOfIndex(*layout_, std::min(index, length_));
}

std::unique_ptr<TypesetLine> CreateLine(Typesetter& typesetter, int length) {
    const int whole = typesetter.length();
    if (length <= 0 || length > whole) {
        length = whole;
    }
    typesetter.shapeAtLeast(length);
    return std::unique_ptr<TypesetLine>(new TypesetLine(typesetter.layout_, length));
}

namespace {

// The largest metrics of the fonts that shaped the first length units:
// Qt's line measures the whole unbroken text.
LineBounds PrefixBounds(const TypesetLayout& shaped, int length, double width) {
    LineBounds bounds{width, 0.0, 0.0, 0.0};
    const QTextLine line = shaped.line();
    if (!line.isValid()) {
        return bounds;
    }
    if (length == shaped.source.size()) {
        return LineBounds{width, line.ascent(), line.descent(), line.leading()};
    }
    const QList<QGlyphRun> glyphRuns = line.glyphRuns(0, length);
    for (const QGlyphRun& run : glyphRuns) {
        const QRawFont font = run.rawFont();
        bounds.ascent = std::max(bounds.ascent, font.ascent());
        bounds.descent = std::max(bounds.descent, font.descent());
        bounds.leading = std::max(bounds.leading, font.leading());
    }
    if (glyphRuns.isEmpty() && !shaped.runs.empty()) {
        const EngineFont& font = shaped.runs.front().style.font;
        bounds = LineBounds{width, font.ascent(), font.descent(), font.leading()};
    }
    return bounds;
}

}  // namespace

LineBounds LineTypographicBounds(const TypesetLine& line) {
    if (!line.bounds_) {
        line.bounds_ =
            std::make_unique<LineBounds>(PrefixBounds(*line.layout_, line.length_, line.xOf(line.length_)));
    }
    return *line.bounds_;
}

int LineStringLength(const TypesetLine& line) {
    return line.length_;
}

double TrailingWhitespaceWidth(const TypesetLine& line) {
    const int start = StartOfTrailingWhitespace(line.layout_->source, line.length_);
    return line.xOf(line.length_) - line.xOf(start);
}

double OffsetForStringIndex(const TypesetLine& line, int index) {
    if (index <= 0) {
        return 0.0;
    }
    return line.xOf(index);
}

int StringIndexForPosition(const TypesetLine& line, double x) {
    const QTextLine qline = line.layout_->line();
    if (!qline.isValid()) {
        return 0;
    }
    return std::clamp(qline.xToCursor(x), 0, line.length_);
}

std::unique_ptr<TypesetLine> CreateJustifiedLine(const TypesetLine& line, double width) {
    const QString& source = line.layout_->source;
    const int trimmedEnd = StartOfTrailingWhitespace(source, line.length_);
    const bool hasSpace =
        std::any_of(source.begin(), source.begin() + trimmedEnd, [](QChar c) { return c.isSpace(); });
    if (!hasSpace) {
        return nullptr;
    }
    // Qt counts the trailing white space of an unwrapped line as text to be
    // justified; the width asked for leaves it out.
    const Justification justification{width + TrailingWhitespaceWidth(line)};
    auto shaped =
        ShapeText(source.left(line.length_), RunsBefore(line.layout_->runs, line.length_), &justification);
    const int length = int(shaped->source.size());
    return std::unique_ptr<TypesetLine>(new TypesetLine(std::move(shaped), length));
}

double PenOffsetForFlush(const TypesetLine& line, double flushFactor, double flushWidth) {
    const double room = flushWidth - (LineTypographicBounds(line).width - TrailingWhitespaceWidth(line));
    return room > 0.0 ? room * std::clamp(flushFactor, 0.0, 1.0) : 0.0;
}

// --- Drawing

namespace {

void StrokeGlyphOutlines(QPainter& painter, const QGlyphRun& run, QPointF origin, const QPen& pen) {
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QPainterPath path;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        path.addPath(font.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    }
    painter.strokePath(path, pen);
}

}  // namespace

void TypesetLine::drawRuns(QPainter& painter, QPointF baseline, const QColor* onlyColor) const {
    const QTextLine line = layout_->line();
    if (!line.isValid()) {
        return;
    }
    // Glyph positions are given from the layout's top left corner.
    const QPointF origin(baseline.x(), baseline.y() - line.ascent());
    painter.save();
    for (const StyledText::Run& run : RunsBefore(layout_->runs, length_)) {
        const TextStyle& style = run.style;
        const QColor color =
            onlyColor ? *onlyColor : (style.color.isValid() ? style.color : QColor(Qt::black));
        for (const QGlyphRun& glyphs : line.glyphRuns(run.start, run.length)) {
            if (style.outline && !onlyColor) {
                StrokeGlyphOutlines(painter, glyphs, origin,
                                    QPen(color, style.font.points() * kOutlineWidthPerPoint));
            } else {
                painter.setPen(color);
                painter.drawGlyphRun(origin, glyphs);
            }
        }
        if (style.underline && !onlyColor) {
            const double thickness = style.font.underlineThickness();
            const double y = baseline.y() - style.font.underlinePosition() + thickness / 2.0;
            painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(baseline.x() + xOf(run.start), y),
                             QPointF(baseline.x() + xOf(run.start + run.length), y));
        }
    }
    painter.restore();
}

void DrawLine(QPainter& painter, const TypesetLine& line, QPointF baseline) {
    line.drawRuns(painter, baseline, nullptr);
}

void DrawLineInColor(QPainter& painter, const TypesetLine& line, QPointF baseline, const QColor& color) {
    line.drawRuns(painter, baseline, &color);
}
