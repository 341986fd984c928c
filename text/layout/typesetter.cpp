#include "text/layout/typesetter.h"

#include "foundation/graphics/font_helpers.h"
#include "foundation/strings/char_types.h"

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
#include <optional>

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
    bool endsText = true;                 // false: a prefix of a longer text, cut after a run of spaces
    mutable std::vector<int> lineBreaks;  // opportunities after 0, made at first use
    mutable bool lineBreaksFound = false;

    QTextLine line() const { return layout.lineAt(0); }
    const std::vector<int>& lineBreakOpportunities() const;
};

const std::vector<int>& TypesetLayout::lineBreakOpportunities() const {
    if (!lineBreaksFound) {
        lineBreaksFound = true;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, layout.text());
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
            lineBreaks.push_back(int(at));
        }
    }
    return lineBreaks;
}

namespace {

// Qt gives some control characters a visible width, and ends a line at the
// separators; the word joiner takes no room and allows no break.
QString HideControls(QStringView source) {
    QString shown = source.toString();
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

// The runs over units start..start + length, counted from start.
std::vector<StyledText::Run> RunsWithin(const std::vector<StyledText::Run>& runs, int start, int length) {
    std::vector<StyledText::Run> cut;
    const int end = start + length;
    for (const StyledText::Run& run : runs) {
        const int from = std::max(run.start, start);
        const int to = std::min(run.start + run.length, end);
        if (from < to) {
            cut.push_back(StyledText::Run{from - start, to - from, run.style});
        }
    }
    return cut;
}

struct Justification {
    double width = 0.0;
};

std::shared_ptr<TypesetLayout> ShapeText(QStringView source, std::vector<StyledText::Run> runs, bool endsText,
                                         const Justification* justification) {
    auto shaped = std::make_shared<TypesetLayout>();
    shaped->source = source.toString();
    shaped->runs = std::move(runs);
    shaped->endsText = endsText;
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

ShapedView WholeView(std::shared_ptr<TypesetLayout> shaped) {
    const int length = int(shaped->source.size());
    return ShapedView{std::move(shaped), 0, length, 0.0};
}

QStringView TextOf(const ShapedView& view) {
    return QStringView(view.layout->source).mid(view.start, view.length);
}

bool IsWholeLayout(const ShapedView& view) {
    return view.start == 0 && view.length == view.layout->source.size();
}

// Qt answers the x of the next valid position for one inside a cluster.
int ValidPositionAtOrBefore(const ShapedView& view, int index) {
    index = std::clamp(index, 0, view.length);
    while (index > 0 && !view.layout->layout.isValidCursorPosition(view.start + index)) {
        --index;
    }
    return index;
}

double XOfIndex(const ShapedView& view, int index) {
    const QTextLine line = view.layout->line();
    if (!line.isValid()) {
        return 0.0;
    }
    return line.cursorToX(view.start + ValidPositionAtOrBefore(view, index)) - view.startX;
}

int StartOfTrailingWhitespace(QStringView text, int end) {
    while (end > 0 && text.at(end - 1).isSpace()) {
        --end;
    }
    return end;
}

// --- Shaped text reused from line to line

// A paragraph is laid out line after line, each typesetter holding the rest
// of the text after the previous line: the shaping of that rest is usually
// already in the layout of the previous line, and is taken from it.
struct RecentLine {
    std::shared_ptr<TypesetLayout> layout;
    int end = 0;  // where the line ended in the layout's text
};

constexpr size_t kRecentLines = 4;

std::vector<RecentLine>& RecentLines() {
    static auto* lines = new std::vector<RecentLine>;  // never destroyed: it outlives the fonts
    return *lines;
}

void RememberLine(const ShapedView& view, int length) {
    std::vector<RecentLine>& lines = RecentLines();
    const int end = view.start + length;
    if (end >= view.layout->source.size()) {
        return;  // nothing after it to reuse
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const RecentLine& line) { return line.layout == view.layout; }),
                lines.end());
    if (lines.size() == kRecentLines) {
        lines.erase(lines.begin());
    }
    lines.push_back(RecentLine{view.layout, end});
}

bool SameStyles(const std::vector<StyledText::Run>& a, const std::vector<StyledText::Run>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.start == y.start && x.length == y.length && x.style == y.style;
    });
}

// Shaping depends on no character across a space: a stretch that starts and
// ends after a space is shaped as it would be alone. Tabs are not reused:
// their width depends on where the line starts.
std::optional<ShapedView> ReusableView(const RecentLine& recent, const StyledText& text, int units) {
    const TypesetLayout& shaped = *recent.layout;
    const QStringView source(shaped.source);
    const int start = recent.end;
    if (start <= 0 || start >= source.size() || !source.at(start - 1).isSpace()) {
        return std::nullopt;
    }
    const int length = std::min(int(source.size()) - start, text.length());
    if (length < units) {
        return std::nullopt;
    }
    const int end = start + length;
    const bool endsBoth = end == source.size() && shaped.endsText && length == text.length();
    if (!endsBoth && !source.at(end - 1).isSpace()) {
        return std::nullopt;
    }
    const QStringView overlap = source.mid(start, length);
    if (overlap != QStringView(text.text()).left(length) || overlap.contains(u'\t') ||
        !SameStyles(RunsWithin(shaped.runs, start, length), RunsWithin(text.runs(), 0, length))) {
        return std::nullopt;
    }
    const QTextLine line = shaped.line();
    if (!line.isValid()) {
        return std::nullopt;
    }
    return ShapedView{recent.layout, start, length, line.cursorToX(start)};
}

std::optional<ShapedView> ReusedShaping(const StyledText& text, int units) {
    for (const RecentLine& recent : RecentLines()) {
        if (auto view = ReusableView(recent, text, units)) {
            return view;
        }
    }
    return std::nullopt;
}

}  // namespace

// --- Typesetter

namespace {

// Shaping dominates the cost of a line, and a segment may hold the rest of its
// paragraph: only a prefix is shaped, long enough for a few lines at about
// this many ems per unit, which ordinary text takes.
constexpr double kEstimatedEmsPerUnit = 0.4;
constexpr double kLinesShapedAhead = 3.0;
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
    return XOfIndex(shaped_, index);
}

int Typesetter::shapedLength() const {
    return shaped_.layout ? shaped_.length : 0;
}

// A prefix ends after a run of spaces, where shaping never joins or kerns the
// glyphs on either side; mixed directions are shaped whole.
void Typesetter::shapeAtLeast(int units, int aheadUnits) const {
    const int whole = length();
    units = std::clamp(units, 1, std::max(whole, 1));
    if (shaped_.layout && shapedLength() >= units) {
        return;
    }
    if (!shaped_.layout && !hasRightToLeft_) {
        if (auto reused = ReusedShaping(text_, units)) {
            shaped_ = *reused;
            return;
        }
    }
    int end = std::clamp(std::max(units, aheadUnits), units, std::max(whole, 1));
    const QString& text = text_.text();
    while (end < whole && !(text.at(end - 1).isSpace() && !text.at(end).isSpace())) {
        ++end;
    }
    if (hasRightToLeft_ || whole - end < kShortestRestLeftOut) {
        end = whole;
    }
    shaped_ = WholeView(
        ShapeText(QStringView(text).left(end), RunsWithin(text_.runs(), 0, end), end == whole, nullptr));
    candidates_.clear();
    candidatesFound_ = false;
}

void Typesetter::shapeForWidth(double width) const {
    double smallestPoints = kDefaultPoints;
    for (const StyledText::Run& run : text_.runs()) {
        smallestPoints = std::min(smallestPoints, run.style.font.points());
    }
    const double perLine = width / (kEstimatedEmsPerUnit * smallestPoints) + 1.0;
    const auto units = [&](double estimate) { return estimate < length() ? int(estimate) : length(); };
    shapeAtLeast(units(perLine), units(perLine * kLinesShapedAhead));
    // Every break past the prefix is too wide once the prefix is.
    while (shapedLength() < length() && trimmedXOfIndex(shapedLength()) <= width) {
        shapeAtLeast(2 * shapedLength());
    }
}

// The shaped text's opportunities within the view: a view reused from a
// recent line takes those its layout found once.
const std::vector<int>& Typesetter::lineBreakCandidates() const {
    if (candidatesFound_) {
        return candidates_;
    }
    candidatesFound_ = true;
    const std::vector<int>& breaks = shaped_.layout->lineBreakOpportunities();
    const int start = shaped_.start;
    const int end = start + shaped_.length;
    for (auto at = std::upper_bound(breaks.begin(), breaks.end(), start); at != breaks.end() && *at <= end;
         ++at) {
        candidates_.push_back(*at - start);
    }
    if (candidates_.empty() || candidates_.back() != shapedLength()) {
        candidates_.push_back(shapedLength());
    }
    return candidates_;
}

double Typesetter::trimmedXOfIndex(int index) const {
    return XOfIndex(shaped_, StartOfTrailingWhitespace(TextOf(shaped_), index));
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
        if (XOfIndex(shaped_, middle) <= width) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return ValidPositionAtOrBefore(shaped_, low);
}

int Typesetter::lastWordStartAfterPunctuation(int limit) const {
    const QStringView text = TextOf(shaped_);
    for (int at = std::min(limit, int(text.size()) - 1); at >= 2; --at) {
        if (TypeOfChar(text.at(at - 1).unicode()) == CharType::Punctuation &&
            IsLetterOrDigit(text.at(at).unicode())) {
            return at;
        }
    }
    return 0;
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
    // A word longer than the line: a path or a dotted name is better cut
    // after one of its dots or slashes than inside one of its words.
    const int boundary = typesetter.lastFittingGraphemeBoundary(width);
    const int afterPunctuation = typesetter.lastWordStartAfterPunctuation(boundary);
    return afterPunctuation > 0 ? afterPunctuation : boundary;
}

// --- Lines

TypesetLine::TypesetLine(ShapedView view) : view_(std::move(view)) {}

TypesetLine::~TypesetLine() = default;

double TypesetLine::xOf(int index) const {
    return XOfIndex(view_, index);
}

std::unique_ptr<TypesetLine> CreateLine(Typesetter& typesetter, int length) {
    const int whole = typesetter.length();
    if (length <= 0 || length > whole) {
        length = whole;
    }
    typesetter.shapeAtLeast(length);
    ShapedView view = typesetter.shaped_;
    view.length = std::min(length, view.length);
    RememberLine(view, view.length);
    return std::unique_ptr<TypesetLine>(new TypesetLine(std::move(view)));
}

namespace {

// The largest metrics of the fonts that shaped the line's units: Qt's line
// measures the whole unbroken layout.
LineBounds ViewBounds(const ShapedView& view, double width) {
    LineBounds bounds{width, 0.0, 0.0, 0.0};
    const QTextLine line = view.layout->line();
    if (!line.isValid()) {
        return bounds;
    }
    if (IsWholeLayout(view)) {
        return LineBounds{width, line.ascent(), line.descent(), line.leading()};
    }
    const std::vector<StyledText::Run> runs = RunsWithin(view.layout->runs, view.start, view.length);
    // When the line's own fonts reach the whole layout's metrics, no fallback
    // font can have gone past them.
    LineBounds ownFonts{width, 0.0, 0.0, 0.0};
    for (const StyledText::Run& run : runs) {
        ownFonts.ascent = std::max(ownFonts.ascent, run.style.font.ascent());
        ownFonts.descent = std::max(ownFonts.descent, run.style.font.descent());
        ownFonts.leading = std::max(ownFonts.leading, run.style.font.leading());
    }
    if (ownFonts.ascent == line.ascent() && ownFonts.descent == line.descent() &&
        ownFonts.leading == line.leading()) {
        return ownFonts;
    }
    const QList<QGlyphRun> glyphRuns = line.glyphRuns(view.start, view.length);
    for (const QGlyphRun& run : glyphRuns) {
        const QRawFont font = run.rawFont();
        bounds.ascent = std::max(bounds.ascent, font.ascent());
        bounds.descent = std::max(bounds.descent, font.descent());
        bounds.leading = std::max(bounds.leading, font.leading());
    }
    if (glyphRuns.isEmpty() && !runs.empty()) {
        const EngineFont& font = runs.front().style.font;
        bounds = LineBounds{width, font.ascent(), font.descent(), font.leading()};
    }
    return bounds;
}

}  // namespace

LineBounds LineTypographicBounds(const TypesetLine& line) {
    if (!line.bounds_) {
        line.bounds_ = std::make_unique<LineBounds>(ViewBounds(line.view_, line.xOf(line.view_.length)));
    }
    return *line.bounds_;
}

int LineStringLength(const TypesetLine& line) {
    return line.view_.length;
}

double TrailingWhitespaceWidth(const TypesetLine& line) {
    const int length = line.view_.length;
    return line.xOf(length) - line.xOf(StartOfTrailingWhitespace(TextOf(line.view_), length));
}

double OffsetForStringIndex(const TypesetLine& line, int index) {
    if (index <= 0) {
        return 0.0;
    }
    return line.xOf(index);
}

int StringIndexForPosition(const TypesetLine& line, double x) {
    const QTextLine qline = line.view_.layout->line();
    if (!qline.isValid()) {
        return 0;
    }
    return std::clamp(qline.xToCursor(x + line.view_.startX) - line.view_.start, 0, line.view_.length);
}

std::unique_ptr<TypesetLine> CreateJustifiedLine(const TypesetLine& line, double width) {
    const QStringView text = TextOf(line.view_);
    const int trimmedEnd = StartOfTrailingWhitespace(text, int(text.size()));
    const bool hasSpace =
        std::any_of(text.begin(), text.begin() + trimmedEnd, [](QChar c) { return c.isSpace(); });
    if (!hasSpace) {
        return nullptr;
    }
    // Qt counts the trailing white space of an unwrapped line as text to be
    // justified; the width asked for leaves it out.
    const Justification justification{width + TrailingWhitespaceWidth(line)};
    auto shaped = ShapeText(text, RunsWithin(line.view_.layout->runs, line.view_.start, line.view_.length),
                            true, &justification);
    return std::unique_ptr<TypesetLine>(new TypesetLine(WholeView(std::move(shaped))));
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
    const QTextLine line = view_.layout->line();
    if (!line.isValid()) {
        return;
    }
    // Glyph positions are given from the layout's top left corner.
    const QPointF origin(baseline.x() - view_.startX, baseline.y() - line.ascent());
    painter.save();
    for (const StyledText::Run& run : RunsWithin(view_.layout->runs, view_.start, view_.length)) {
        const TextStyle& style = run.style;
        const QColor color =
            onlyColor ? *onlyColor : (style.color.isValid() ? style.color : QColor(Qt::black));
        for (const QGlyphRun& glyphs : line.glyphRuns(view_.start + run.start, run.length)) {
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
