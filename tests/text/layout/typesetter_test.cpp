// Every width here comes from Qt's own metrics of the pinned font or from x
// positions of the layout under test, never from pixel numbers.
#include "text/layout/typesetter.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// The expected weights, the style name "Bold" and the family lookups below depend on this font
// being installed.
const QString kFamily = QStringLiteral("DejaVu Sans");

// Colour, letter spacing, underline and outline keep their TextStyle defaults; a test that needs
// one sets it on the returned copy.
TextStyle Style(double points = 12.0, bool bold = false, bool italic = false) {
    TextStyle style;
    style.font = EngineFont(kFamily, points, bold, italic);
    return style;
}

StyledText Plain(const QString& text, const TextStyle& style = Style()) {
    StyledText styled;
    styled.append(text, style);
    return styled;
}

// Measures with Qt directly, without the typesetter, so that expected widths do not come from the
// code under test. Letter spacing is not part of the EngineFont and has to be put on the QFont
// copy here, or spaced text would measure too narrow.
double Advance(const QString& text, const TextStyle& style = Style()) {
    QFont font = style.font.qfont();
    if (style.letterSpacing != 0.0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    }
    return QFontMetricsF(font).horizontalAdvance(text);
}

// --- Fonts

TEST(EngineFont, OnePointIsOneLogicalPixel) {
    for (double points : {9.0, 12.0, 31.0}) {
        SCOPED_TRACE(points);
        const EngineFont font(kFamily, points);
        EXPECT_DOUBLE_EQ(font.points(), points);
        // The raw font reports the size actually used for glyphs, so this would fail if the point
        // size were scaled by a screen resolution.
        EXPECT_NEAR(QRawFont::fromFont(font.qfont()).pixelSize(), points, 1e-6);
        EXPECT_EQ(font.qfont().hintingPreference(), QFont::PreferNoHinting);
    }
}

TEST(EngineFont, SizeThatIsNotPositiveReadsAsTwelvePoints) {
    EXPECT_DOUBLE_EQ(EngineFont(kFamily, 0.0).points(), 12.0);
    EXPECT_DOUBLE_EQ(EngineFont(kFamily, -3.0).points(), 12.0);
    EXPECT_EQ(EngineFont(kFamily, -3.0).qfont(), EngineFont(kFamily, 12.0).qfont());
}

TEST(EngineFont, TraitsComeFromTheMatchedFace) {
    // Weights are on a small scale where this family's regular face reads 5 and its bold face 9;
    // italic leaves the weight alone.
    struct Case {
        bool bold;
        bool italic;
        int weight;
    };
    for (const Case& c :
         {Case{false, false, 5}, Case{true, false, 9}, Case{false, true, 5}, Case{true, true, 9}}) {
        SCOPED_TRACE(testing::Message() << "bold " << c.bold << " italic " << c.italic);
        const EngineFont font(kFamily, 12.0, c.bold, c.italic);
        EXPECT_EQ(font.matchedFamily(), kFamily);
        EXPECT_EQ(font.isBold(), c.bold);
        EXPECT_EQ(font.isItalic(), c.italic);
        EXPECT_EQ(font.weight(), c.weight);
    }
    EXPECT_NE(EngineFont(kFamily, 12.0, true).faceName(), EngineFont(kFamily, 12.0).faceName());
}

TEST(EngineFont, FamilyMemberByStyleName) {
    const QStringList styles = FontFamilyStyles(kFamily);
    // The member lookup below is meaningful only if the family really has this style, so its
    // absence stops the test.
    ASSERT_TRUE(styles.contains(QStringLiteral("Bold")));
    const EngineFont bold = EngineFont::member(kFamily, QStringLiteral("Bold"), 12.0);
    EXPECT_TRUE(bold.isBold());
    EXPECT_EQ(bold.styleName(), QStringLiteral("Bold"));
    EXPECT_TRUE(FontFamilyStyles(QStringLiteral("No Such Family 42")).isEmpty());
}

TEST(EngineFont, UnknownFamilyIsSubstituted) {
    const EngineFont font(QStringLiteral("No Such Family 42"), 12.0);
    EXPECT_EQ(font.requestedFamily(), QStringLiteral("No Such Family 42"));
    // The requested name is kept as given while the matched name tells what is really used. The
    // positive ascent then shows that the substitute has usable metrics.
    EXPECT_NE(font.matchedFamily(), QStringLiteral("No Such Family 42"));
    EXPECT_GT(font.ascent(), 0.0);
}

TEST(InstalledFontFamilies, SortedAndSearchedWithoutCase) {
    const QStringList& families = InstalledFontFamilies();
    ASSERT_FALSE(families.isEmpty());
    // Neighbours may compare equal, since the order ignores case; only a step backwards is an
    // error.
    for (qsizetype i = 1; i < families.size(); ++i) {
        EXPECT_LE(families[i - 1].compare(families[i], Qt::CaseInsensitive), 0) << families[i].toStdString();
    }
    EXPECT_TRUE(IsFontFamilyInstalled(kFamily));
    EXPECT_TRUE(IsFontFamilyInstalled(u"dejavu SANS"));
    // The first and last names are the ends of the sorted list, where a search with a wrong bound
    // would miss. "DejaVu San" is a mere prefix of an installed name and must not match.
    EXPECT_TRUE(IsFontFamilyInstalled(families.front()));
    EXPECT_TRUE(IsFontFamilyInstalled(families.back()));
    EXPECT_FALSE(IsFontFamilyInstalled(u"DejaVu San"));
    EXPECT_FALSE(IsFontFamilyInstalled(u""));
}

// Qt rounds the underline thickness up to a pixel; the font's table does not.
TEST(EngineFont, UnderlineMetricsScaleWithTheSize) {
    const EngineFont small(kFamily, 12.0);
    const EngineFont large(kFamily, 36.0);
    EXPECT_GT(small.underlineThickness(), 0.0);
    EXPECT_LT(small.underlineThickness(), QFontMetricsF(small.qfont()).lineWidth());
    // 36 points is three times 12, so both underline metrics must triple exactly; a value rounded
    // to whole pixels would not.
    EXPECT_NEAR(large.underlineThickness(), 3.0 * small.underlineThickness(), 1e-9);
    // The position is negative below the baseline, opposite to the painter's y axis, which is why
    // the underline drawing test subtracts it.
    EXPECT_LT(small.underlinePosition(), 0.0);
    EXPECT_NEAR(large.underlinePosition(), 3.0 * small.underlinePosition(), 1e-9);
    EXPECT_GT(small.boundingBoxWidth(), Advance(QStringLiteral("M")));
}

// --- Styled text

TEST(StyledText, EqualStylesShareOneRun) {
    // "ab" and "cd" merge into one run of 4 units because their styles are equal. "ef" has another
    // size and starts a second run at 4, and the empty append leaves no run of its own.
    StyledText text;
    text.append(u"ab", Style());
    text.append(u"cd", Style());
    text.append(u"", Style(14.0));
    text.append(u"ef", Style(14.0));
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(text.runs()[0].length, 4);
    EXPECT_EQ(text.runs()[1].start, 4);
    EXPECT_EQ(text.runs()[1].length, 2);
    text.setCharAt(1, u'-');
    // The text has 6 units, so index 6 is one past the end and the call changes nothing.
    text.setCharAt(6, u'-');
    EXPECT_EQ(text.text(), QStringLiteral("a-cdef"));
}

// --- Breaking

struct BreakCase {
    const char* name;
    QString text;
    // A function rather than a number, because some widths are x positions that exist only once
    // the case's own text is in a typesetter.
    std::function<double(const Typesetter&)> width;
    // Counted in UTF-16 units from the start of the text, including the spaces that stay on the
    // line, so it is also where the next line begins.
    int expected;
};

TEST(SuggestLineBreak, Table) {
    const QString words = QStringLiteral("alpha beta gamma");
    // Makes a width from Qt's measure of a sample text, whatever the typesetter. A small negative
    // delta puts the width just short of a fit.
    const auto advance = [](const QString& text, double delta = 0.0) {
        return [=](const Typesetter&) { return Advance(text) + delta; };
    };
    // Makes a width from the typesetter's own x position. The ideograph, combining mark and
    // surrogate cases use it, so that they test where a break falls and not how the two ways of
    // measuring agree.
    const auto x = [](int index, double delta = 0.0) {
        return [=](const Typesetter& typesetter) { return typesetter.xOfIndex(index) + delta; };
    };
    // Spaces after the last word that fits are taken along without needing room: "alpha beta" ends
    // at 10 and its space makes 11, while a width 0.25 short drops back to "alpha " and 6. If no
    // word fits, the cut goes after a fitting dot or slash, as in "org.example." with 12 units,
    // and otherwise to the last cluster that fits. A result of 0 means that nothing fits, and the
    // caller must handle it.
    const std::vector<BreakCase> cases = {
        {"two words exactly", words, advance(QStringLiteral("alpha beta")), 11},
        {"just short of two words", words, advance(QStringLiteral("alpha beta"), -0.25), 6},
        {"everything", words, advance(words, 1.0), 16},
        {"everything exactly", words, advance(words), 16},
        {"trailing spaces not counted", QStringLiteral("alpha   "), advance(QStringLiteral("alpha")), 8},
        {"spaces taken with the word", QStringLiteral("alpha beta   gamma"),
         advance(QStringLiteral("alpha beta")), 13},
        {"word longer than the width", QStringLiteral("abcdefghij klm"), advance(QStringLiteral("abcd"), 0.1),
         4},
        {"first word too long, second fits later", QStringLiteral("abcdefghij k"),
         advance(QStringLiteral("abcdefghi")), 9},
        {"not even one character", QStringLiteral("abc"), advance(QStringLiteral("a"), -0.25), 0},
        {"width 0", words, [](const Typesetter&) { return 0.0; }, 0},
        {"negative width", words, [](const Typesetter&) { return -5.0; }, 0},
        {"empty text", QString(), [](const Typesetter&) { return 100.0; }, 0},
        {"between ideographs", QStringLiteral(u"漢字漢字"), x(2), 2},
        {"ideographs short of one", QStringLiteral(u"漢字漢字"), x(2, -0.25), 1},
        {"combining mark kept with its base", QStringLiteral(u"xe\u0301e\u0301e\u0301"), x(3, -0.01), 1},
        {"combining mark cluster that fits", QStringLiteral(u"xe\u0301e\u0301e\u0301"), x(3), 3},
        {"surrogate pair never split", QStringLiteral(u"a\U0001D400\U0001D401"), x(3, -0.01), 1},
        {"surrogate pair that fits", QStringLiteral(u"a\U0001D400\U0001D401"), x(3), 3},
        {"hyphen is a break opportunity", QStringLiteral("well-known words"),
         advance(QStringLiteral("well-kn")), 5},
        {"no break after a no-break space", QStringLiteral(u"ab cd\u00A0efgh"),
         advance(QStringLiteral(u"ab cd\u00A0ef")), 3},
        {"control characters take no room", QStringLiteral(u"nn\u0003\u000D\u0008nn nn"),
         advance(QStringLiteral("nnnn")), 8},
        {"a long dotted name is cut after a dot", QStringLiteral("org.example.settings.conf"),
         advance(QStringLiteral("org.example.sett")), 12},
        {"a long path is cut after a slash", QStringLiteral("Examples/CrashReports"),
         advance(QStringLiteral("Examples/Crash")), 9},
        {"no cut after punctuation that starts the word", QStringLiteral("\"Examples"),
         advance(QStringLiteral("\"Exam")), 5},
        {"no dot that fits: a cluster boundary", QStringLiteral("examples.conf"),
         advance(QStringLiteral("exam")), 4},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        Typesetter typesetter(Plain(c.text));
        EXPECT_EQ(SuggestLineBreak(typesetter, c.width(typesetter)), c.expected);
    }
}

TEST(SuggestLineBreak, AcrossFormatRuns) {
    StyledText text;
    text.append(u"small ", Style(10.0));
    text.append(u"LARGE ", Style(20.0, true));
    text.append(u"tail", Style(10.0, false, true));
    Typesetter typesetter(text);
    const double toLarge =
        Advance(QStringLiteral("small "), Style(10.0)) + Advance(QStringLiteral("LARGE"), Style(20.0, true));
    // Index 11 is the end of "LARGE": 6 units of small text and 5 of large. The expected x adds
    // one advance per run, each in its own font.
    EXPECT_NEAR(typesetter.xOfIndex(11), toLarge, 0.02);
    // The space after "LARGE" is taken along without needing room, giving 12. One pixel less and
    // the whole word goes, back to the end of "small " at 6.
    EXPECT_EQ(SuggestLineBreak(typesetter, toLarge + 0.02), 12);
    EXPECT_EQ(SuggestLineBreak(typesetter, toLarge - 1.0), 6);
}

// Only a prefix of a long text is shaped; its breaks and lines must be those
// of the whole text shaped at once.
TEST(SuggestLineBreak, LongTextBreaksAsIfShapedWhole) {
    QString words;
    for (int i = 0; i < 40; ++i) {
        words += QStringLiteral("lorem ipsum, dolor AV-Ta sit (amet) ");
    }
    // Very narrow words put far more characters into a given width than the ordinary text does,
    // which strains any estimate of how long a prefix must be shaped.
    QString narrow;
    for (int i = 0; i < 400; ++i) {
        narrow += QStringLiteral("i ");
    }
    for (const QString& text : {words, narrow}) {
        StyledText styled;
        // Style changes at 300 and 500 put run boundaries inside the text, so a shaped prefix may
        // end in any of three fonts.
        styled.append(QStringView(text).left(300), Style(12.0));
        styled.append(QStringView(text).mid(300, 200), Style(14.0, true));
        styled.append(QStringView(text).mid(500), Style(9.0, false, true));
        for (double width : {30.0, 120.0, 400.0, 900.0, 2000.0}) {
            SCOPED_TRACE(testing::Message() << text.left(8).toStdString() << " at " << width);
            Typesetter whole(styled);
            // The x position of the end depends on the whole text, so asking for it first makes
            // this typesetter the reference for the partly shaped one.
            whole.xOfIndex(whole.length());
            const int expected = SuggestLineBreak(whole, width);
            Typesetter typesetter(styled);
            const int fit = SuggestLineBreak(typesetter, width);
            EXPECT_EQ(fit, expected);
            EXPECT_GT(fit, 0);
            // A break at the end of the text would mean that all of it was needed, and the
            // comparison would say nothing about prefixes.
            EXPECT_LT(fit, text.size());
            EXPECT_NEAR(LineTypographicBounds(*CreateLine(typesetter, fit)).width,
                        LineTypographicBounds(*CreateLine(whole, fit)).width, 1e-9);
            // An index beyond the break may lie outside what the suggestion needed, and it must
            // still give the position in the whole text.
            EXPECT_NEAR(typesetter.xOfIndex(fit + 20), whole.xOfIndex(fit + 20), 1e-9);
        }
    }
}

// A paragraph laid out line after line: each typesetter takes the rest of the
// text, whose shaping the previous line's layout already holds. Its answers
// must be those of a typesetter that shapes the rest itself (a colour of its
// own keeps it from sharing).
TEST(SuggestLineBreak, LineAfterLineAsIfEachShapedAlone) {
    QString paragraph;
    for (int i = 0; i < 12; ++i) {
        paragraph += QStringLiteral("Wavy AVAT lines, (quoted) words and 12.5% figures ");
    }
    // Builds the text from start to the end of the paragraph. Run ends are paragraph positions, so
    // each character keeps its style whichever line it begins. With start 250, the run ending at
    // 200 is skipped, the bold run supplies 250-400 and the italic run the rest.
    const auto styledFrom = [&](int start, const QColor& color) {
        StyledText text;
        const int runEnds[] = {200, 400, int(paragraph.size())};
        const TextStyle styles[] = {Style(12.0), Style(12.0, true), Style(12.0, false, true)};
        int runStart = 0;
        for (int run = 0; run < 3; ++run) {
            TextStyle style = styles[run];
            style.color = color;
            const int from = std::max(runStart, start);
            if (from < runEnds[run]) {
                text.append(QStringView(paragraph).mid(from, runEnds[run] - from), style);
            }
            runStart = runEnds[run];
        }
        return text;
    };
    const double width = 300.0;
    int lines = 0;
    for (int start = 0; start < paragraph.size(); ++lines) {
        SCOPED_TRACE(testing::Message() << "line from " << start);
        Typesetter typesetter(styledFrom(start, QColor()));
        // The colour also changes from line to line, so that one reference cannot share shaping
        // with the reference before it. Colour has no effect on the widths compared below.
        Typesetter alone(styledFrom(start, QColor(lines + 1, 2, 3)));
        const int fit = SuggestLineBreak(typesetter, width);
        ASSERT_EQ(fit, SuggestLineBreak(alone, width));
        // The loop advances by fit, so a 0 here would repeat the same line for ever; the assertion
        // ends the test instead.
        ASSERT_GT(fit, 0);
        const auto line = CreateLine(typesetter, fit);
        const auto reference = CreateLine(alone, fit);
        const LineBounds bounds = LineTypographicBounds(*line);
        const LineBounds expected = LineTypographicBounds(*reference);
        EXPECT_NEAR(bounds.width, expected.width, 1e-6);
        EXPECT_NEAR(bounds.ascent, expected.ascent, 1e-6);
        EXPECT_NEAR(bounds.descent, expected.descent, 1e-6);
        EXPECT_NEAR(TrailingWhitespaceWidth(*line), TrailingWhitespaceWidth(*reference), 1e-6);
        // The second unit, the middle and the last unit are sampled, so an error that builds up
        // along the line shows even when the total width agrees.
        for (int index : {1, fit / 2, fit - 1}) {
            EXPECT_NEAR(OffsetForStringIndex(*line, index), OffsetForStringIndex(*reference, index), 1e-6);
        }
        EXPECT_EQ(StringIndexForPosition(*line, width / 2), StringIndexForPosition(*reference, width / 2));
        // The two lines carry different colours, so both are drawn in black. The images can then
        // be compared pixel for pixel, which also catches a misplaced glyph that the measured
        // offsets would not reveal.
        const auto image = [](const TypesetLine& drawn) {
            QImage picture(320, 30, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::white);
            QPainter painter(&picture);
            DrawLineInColor(painter, drawn, QPointF(5.0, 20.0), Qt::black);
            return picture;
        };
        EXPECT_EQ(image(*line), image(*reference));
        start += fit;
    }
    // Guards against a paragraph so short that hardly any line would start in the middle of
    // already shaped text.
    EXPECT_GT(lines, 5);
}

TEST(Typesetter, ControlCharactersAreInvisible) {
    const double plain = Advance(QStringLiteral("nnnn"));
    for (char16_t control : {u'\u0002', u'\u0005', u'\u0008', u'\u000A', u'\u000D', u'\u001F', u'\u2028'}) {
        SCOPED_TRACE(int(control));
        QString text = QStringLiteral("nn nn");
        // The control replaces the space, leaving five units that must be as wide as four letters.
        text[2] = QChar(control);
        Typesetter typesetter(Plain(text));
        EXPECT_NEAR(typesetter.xOfIndex(5), plain, 0.02);
        EXPECT_EQ(SuggestLineBreak(typesetter, plain + 0.02), 5);
        // A hidden control is no break opportunity.
        EXPECT_EQ(SuggestLineBreak(typesetter, Advance(QStringLiteral("nnn"))), 4);
    }
}

TEST(Typesetter, LetterSpacingWidensEveryCharacter) {
    TextStyle spaced = Style();
    spaced.letterSpacing = 2.5;
    Typesetter typesetter(Plain(QStringLiteral("abc def"), spaced));
    EXPECT_NEAR(typesetter.xOfIndex(3), Advance(QStringLiteral("abc"), spaced), 0.02);
    // The spacing is added after the last letter too: three letters gain 3 * 2.5 = 7.5, not 5.
    EXPECT_NEAR(typesetter.xOfIndex(3), Advance(QStringLiteral("abc")) + 3 * 2.5, 0.05);
    // The width ends exactly after "abc" and its spacing, and the following space is still taken
    // along, giving 4.
    EXPECT_EQ(SuggestLineBreak(typesetter, typesetter.xOfIndex(3)), 4);
}

// --- Lines

TEST(TypesetLine, PrefixLineMeasuresOnlyItsUnits) {
    StyledText text;
    text.append(u"small ", Style(10.0));
    text.append(u"LARGE", Style(30.0));
    Typesetter typesetter(text);
    const auto prefix = CreateLine(typesetter, 6);
    // A length of 0 asks for the whole text, not for an empty line.
    const auto whole = CreateLine(typesetter, 0);
    const QFontMetricsF small(Style(10.0).font.qfont());
    const QFontMetricsF large(Style(30.0).font.qfont());

    EXPECT_EQ(LineStringLength(*prefix), 6);
    const LineBounds prefixBounds = LineTypographicBounds(*prefix);
    EXPECT_NEAR(prefixBounds.width, small.horizontalAdvance(QStringLiteral("small ")), 0.02);
    // The height comes from the 10-point run alone. If the 30-point text after the prefix counted,
    // a line would be too tall because of words that are on the next one.
    EXPECT_NEAR(prefixBounds.ascent, small.ascent(), 0.02);
    EXPECT_NEAR(prefixBounds.descent, small.descent(), 0.02);
    // The trailing space is part of the line's width and is also reported separately, so callers
    // can subtract it when aligning.
    EXPECT_NEAR(TrailingWhitespaceWidth(*prefix), small.horizontalAdvance(QStringLiteral(" ")), 0.02);

    EXPECT_EQ(LineStringLength(*whole), 11);
    const LineBounds wholeBounds = LineTypographicBounds(*whole);
    EXPECT_NEAR(wholeBounds.width, typesetter.xOfIndex(11), 1e-9);
    // The tallest run sets the height of a mixed line.
    EXPECT_NEAR(wholeBounds.ascent, large.ascent(), 0.02);
    EXPECT_NEAR(wholeBounds.descent, large.descent(), 0.02);
    EXPECT_DOUBLE_EQ(TrailingWhitespaceWidth(*whole), 0.0);
    // A length beyond the text is cut to the 11 units there are.
    EXPECT_EQ(LineStringLength(*CreateLine(typesetter, 40)), 11);
}

TEST(TypesetLine, EmptyTextMakesAnEmptyLine) {
    // Braces are needed here: with parentheses the line would declare a function instead of a
    // typesetter.
    Typesetter typesetter{StyledText()};
    EXPECT_EQ(typesetter.length(), 0);
    // An index past the end of an empty text reads as position 0 rather than failing.
    EXPECT_DOUBLE_EQ(typesetter.xOfIndex(3), 0.0);
    const auto line = CreateLine(typesetter, 0);
    EXPECT_EQ(LineStringLength(*line), 0);
    EXPECT_DOUBLE_EQ(LineTypographicBounds(*line).width, 0.0);
    EXPECT_DOUBLE_EQ(TrailingWhitespaceWidth(*line), 0.0);
    EXPECT_EQ(StringIndexForPosition(*line, 10.0), 0);
    // With no space to widen there is no justified line, and the caller gets null.
    EXPECT_EQ(CreateJustifiedLine(*line, 100.0), nullptr);
}

TEST(TypesetLine, OffsetsAtAndInsideClusters) {
    // Nine units: a at 0, b with its accent at 1-2, c at 3, a surrogate pair at 4-5, d at 6 and
    // two spaces at 7-8. Index 9 is therefore the end of the line.
    const QString text = QStringLiteral(u"ab\u0301c\U0001D400d  ");
    Typesetter typesetter(Plain(text));
    const auto line = CreateLine(typesetter, 0);
    const double width = LineTypographicBounds(*line).width;
    struct Case {
        int index;
        std::optional<int> sameAs;  // index whose offset it must equal
        double expected;
    };
    // Indices outside the line are held to its ends: -3 reads as 0 and 50 as the full width. Index
    // 7 is the end of "d", two spaces short of that width.
    const std::vector<Case> cases = {
        {-3, {}, 0.0},
        {0, {}, 0.0},
        {1, {}, Advance(QStringLiteral("a"))},
        {2, 1, 0.0},  // inside the combining cluster: its start
        {3, {}, Advance(QStringLiteral(u"ab\u0301"))},
        {5, 4, 0.0},  // between the halves of a surrogate pair
        {7, {}, width - 2 * Advance(QStringLiteral(" "))},
        {9, {}, width},
        {50, {}, width},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        if (c.sameAs) {
            EXPECT_DOUBLE_EQ(OffsetForStringIndex(*line, c.index), OffsetForStringIndex(*line, *c.sameAs));
            // The index after the middle of a cluster is the cluster's end, so it must lie further
            // right. Without this check, a line whose offsets were all equal would pass.
            EXPECT_LT(OffsetForStringIndex(*line, c.index), OffsetForStringIndex(*line, c.index + 1));
        } else {
            EXPECT_NEAR(OffsetForStringIndex(*line, c.index), c.expected, 0.02);
        }
    }
    EXPECT_NEAR(TrailingWhitespaceWidth(*line), 2 * Advance(QStringLiteral(" ")), 0.02);
}

TEST(TypesetLine, IndexForPositionStaysInTheLine) {
    Typesetter typesetter(Plain(QStringLiteral("abcd efgh")));
    // The line holds "abcd " only, so a position far to the right must give 5, not the 9 units of
    // the typesetter's text.
    const auto line = CreateLine(typesetter, 5);
    const double ab = Advance(QStringLiteral("ab"));
    EXPECT_EQ(StringIndexForPosition(*line, -10.0), 0);
    // Positions a little to either side of the boundary after "ab" both give 2, so the nearest
    // boundary is chosen, not the character under the point.
    EXPECT_EQ(StringIndexForPosition(*line, ab + 0.1), 2);
    EXPECT_EQ(StringIndexForPosition(*line, ab - 0.1), 2);
    EXPECT_EQ(StringIndexForPosition(*line, 1000.0), 5);
}

TEST(TypesetLine, PenOffsetForFlushIgnoresTrailingWhitespace) {
    Typesetter typesetter(Plain(QStringLiteral("abc  ")));
    const auto line = CreateLine(typesetter, 0);
    // The room to share out is measured from the visible text. Counting the two trailing spaces
    // would push centred and right-aligned lines too far left.
    const double room = 100.0 - Advance(QStringLiteral("abc"));
    EXPECT_NEAR(PenOffsetForFlush(*line, 0.0, 100.0), 0.0, 1e-9);
    EXPECT_NEAR(PenOffsetForFlush(*line, 0.5, 100.0), room / 2, 0.02);
    EXPECT_NEAR(PenOffsetForFlush(*line, 1.0, 100.0), room, 0.02);
    // The text is wider than the 1 pixel available. The offset stays at 0 instead of turning
    // negative and moving the line's start out of its area.
    EXPECT_DOUBLE_EQ(PenOffsetForFlush(*line, 0.5, 1.0), 0.0);
}

// --- Justification

TEST(CreateJustifiedLine, WidensAMultiWordLineToTheWidth) {
    // A line without trailing whitespace, so its full width has to equal the target.
    Typesetter bare(Plain(QStringLiteral("aa bb cc")));
    const double bareTarget = Advance(QStringLiteral("aa bb cc")) + 12.0;
    const auto bareJustified = CreateJustifiedLine(*CreateLine(bare, 0), bareTarget);
    ASSERT_NE(bareJustified, nullptr);
    EXPECT_NEAR(LineTypographicBounds(*bareJustified).width, bareTarget, 0.05);

    // The trailing space is not stretched and hangs past the target: the end of "cc" at index 8
    // lands on the target, and the full width is the target plus that space.
    const QString text = QStringLiteral("aa bb cc ");
    Typesetter typesetter(Plain(text));
    const auto line = CreateLine(typesetter, 0);
    const double target = Advance(QStringLiteral("aa bb cc")) + 30.0;
    const auto justified = CreateJustifiedLine(*line, target);
    ASSERT_NE(justified, nullptr);
    EXPECT_EQ(LineStringLength(*justified), 9);
    EXPECT_NEAR(OffsetForStringIndex(*justified, 8), target, 0.05);
    EXPECT_NEAR(OffsetForStringIndex(*justified, 6), target - Advance(QStringLiteral("cc")), 0.05);
    // The first word keeps its place and width; the extra room goes into the gaps between words,
    // not between letters.
    EXPECT_NEAR(OffsetForStringIndex(*justified, 2), Advance(QStringLiteral("aa")), 0.05);
    EXPECT_NEAR(LineTypographicBounds(*justified).width, target + TrailingWhitespaceWidth(*justified), 0.05);
    // The line it came from is unchanged.
    EXPECT_NEAR(OffsetForStringIndex(*line, 8), Advance(QStringLiteral("aa bb cc")), 0.02);
}

TEST(CreateJustifiedLine, PrefixLineIsJustifiedAlone) {
    Typesetter typesetter(Plain(QStringLiteral("aa bb cc dd")));
    // The width holds only the first letter of "cc", so the break falls back to "aa bb " with 6
    // units. "bb" must then end on the target although more text follows in the typesetter.
    const auto line =
        CreateLine(typesetter, SuggestLineBreak(typesetter, Advance(QStringLiteral("aa bb c"))));
    ASSERT_EQ(LineStringLength(*line), 6);
    const double target = Advance(QStringLiteral("aa bb")) + 20.0;
    const auto justified = CreateJustifiedLine(*line, target);
    ASSERT_NE(justified, nullptr);
    EXPECT_EQ(LineStringLength(*justified), 6);
    EXPECT_NEAR(OffsetForStringIndex(*justified, 5), target, 0.05);
}

TEST(CreateJustifiedLine, NoneWithoutSpaces) {
    // One word, one word with trailing spaces, and spaces alone: none has a space between two
    // words, and trailing spaces must not be stretched in its place.
    for (const QString& text : {QStringLiteral("abcdef"), QStringLiteral("abc   "), QStringLiteral("  ")}) {
        SCOPED_TRACE(text.toStdString());
        Typesetter typesetter(Plain(text));
        EXPECT_EQ(CreateJustifiedLine(*CreateLine(typesetter, 0), 200.0), nullptr);
    }
}

// --- Drawing

struct Ink {
    // Bounds of all pixels that are not white. QRect's right and bottom are the last pixel inside,
    // so tests add 1 when they compare them with an edge.
    QRect box;
    int pixels = 0;
    int solid = 0;     // pixels far enough from white to have a clear hue
    int matching = 0;  // solid pixels of the colour asked about
};

// Scans every pixel and sorts the ink by colour. Faint edges count towards the box and the total
// but not towards solid, because so little colour is left in them that their hue is unreliable.
Ink InkOf(const QImage& image, const QColor& color) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel == Qt::white) {
                continue;
            }
            ++ink.pixels;
            ink.box |= QRect(x, y, 1, 1);
            // Judged by the lowest channel: red 220, 0, 0 blended half with white still has
            // channels near 128 and counts as solid.
            if (std::min({pixel.red(), pixel.green(), pixel.blue()}) > 160) {
                continue;  // a faint anti-aliased edge
            }
            ++ink.solid;
            // Greys have no hue to compare, so a grey or black target accepts a solid pixel of low
            // saturation. Other targets need a hue within 10 degrees, which lets lighter blends
            // with white match too.
            const bool close =
                color.hsvSaturation() < 20
                    ? pixel.hsvSaturation() < 20
                    : pixel.hsvSaturation() >= 20 && std::abs(pixel.hsvHue() - color.hsvHue()) < 10;
            ink.matching += close ? 1 : 0;
        }
    }
    return ink;
}

// The canvas is 300 by 80 pixels, and ink beyond it is lost, so baselines and widths in the tests
// have to stay inside it.
QImage Draw(const std::function<void(QPainter&)>& paint) {
    QImage image(300, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    // The painter is ended before the image is returned, so nothing is still painting on it when
    // its pixels are read.
    painter.end();
    return image;
}

TEST(DrawLine, GlyphsSitOnTheBaselineInTheirColour) {
    TextStyle red = Style(30.0);
    red.color = QColor(220, 0, 0);
    Typesetter typesetter(Plain(QStringLiteral("HH"), red));
    const auto line = CreateLine(typesetter, 0);
    const QPointF baseline(20.0, 50.0);
    const QImage image = Draw([&](QPainter& painter) { DrawLine(painter, *line, baseline); });
    const Ink ink = InkOf(image, red.color);
    const QFontMetricsF metrics(red.font.qfont());
    // An H stands flat on the baseline and reaches the cap height without rounded overshoot, so
    // its ink should fill this box to within a pixel vertically.
    const QRectF ideal(baseline.x(), baseline.y() - metrics.capHeight(), Advance(QStringLiteral("HH"), red),
                       metrics.capHeight());
    EXPECT_GT(ink.pixels, 50);
    EXPECT_GE(ink.box.left(), ideal.left());
    EXPECT_LE(ink.box.right(), ideal.right());
    EXPECT_NEAR(ink.box.bottom() + 1, baseline.y(), 1.0);
    EXPECT_NEAR(ink.box.top(), ideal.top(), 1.0);
    // A small share of the solid pixels may differ, which allows for blending at glyph edges but
    // not for a glyph in another colour.
    EXPECT_GT(ink.matching, ink.solid * 95 / 100);
}

TEST(DrawLine, PrefixLineDrawsOnlyItsUnits) {
    Typesetter typesetter(Plain(QStringLiteral("HH HHHH"), Style(24.0)));
    const auto line = CreateLine(typesetter, 3);
    const QImage image = Draw([&](QPainter& painter) { DrawLine(painter, *line, QPointF(10.0, 50.0)); });
    // The prefix ends with a space, so any ink right of the second H would come from the four
    // letters after the line's end.
    EXPECT_LE(InkOf(image, Qt::black).box.right(), 10.0 + Advance(QStringLiteral("HH"), Style(24.0)));
}

TEST(DrawLine, UnderlineBelowTheBaselineAcrossTheRun) {
    TextStyle underlined = Style(30.0);
    underlined.underline = true;
    Typesetter typesetter(Plain(QStringLiteral("nn"), underlined));
    const auto line = CreateLine(typesetter, 0);
    const QImage image = Draw([&](QPainter& painter) { DrawLine(painter, *line, QPointF(10.0, 40.0)); });
    const Ink ink = InkOf(image, Qt::black);
    const double width = Advance(QStringLiteral("nn"), underlined);
    // "nn" has no descenders, so the lowest ink is the underline. Subtracting the negative
    // position moves down from the baseline to the line's top edge, and the thickness leads to its
    // bottom.
    EXPECT_NEAR(ink.box.bottom() + 1,
                40.0 - underlined.font.underlinePosition() + underlined.font.underlineThickness(), 1.0);
    // The letters stand in from the run's ends, so ink this close to both ends has to come from
    // the underline.
    EXPECT_NEAR(ink.box.left(), 10.0, 1.0);
    EXPECT_NEAR(ink.box.right() + 1, 10.0 + width, 1.0);
}

TEST(DrawLine, OutlineLeavesTheGlyphsHollow) {
    TextStyle outlined = Style(60.0, true);
    outlined.outline = true;
    Typesetter typesetter(Plain(QStringLiteral("I"), outlined));
    // The same letter drawn solid at the same place gives the pixel count and the top edge to
    // compare with.
    const auto filled = [&] {
        Typesetter plain(Plain(QStringLiteral("I"), Style(60.0, true)));
        const auto line = CreateLine(plain, 0);
        return InkOf(Draw([&](QPainter& painter) { DrawLine(painter, *line, QPointF(20.0, 70.0)); }),
                     Qt::black);
    }();
    const auto line = CreateLine(typesetter, 0);
    const Ink hollow =
        InkOf(Draw([&](QPainter& painter) { DrawLine(painter, *line, QPointF(20.0, 70.0)); }), Qt::black);
    EXPECT_GT(hollow.pixels, 20);
    // Some ink must be there, but clearly less than in the solid letter; the bold stem at 60
    // points is wide enough to leave a hollow middle.
    EXPECT_LT(hollow.pixels, filled.pixels * 2 / 3);
    EXPECT_NEAR(hollow.box.top(), filled.box.top(), 2.0);
}

TEST(DrawLine, InColorDrawsEveryRunInThatColour) {
    StyledText text;
    TextStyle red = Style(30.0);
    red.color = Qt::red;
    TextStyle blue = Style(30.0);
    blue.color = Qt::blue;
    text.append(u"HH", red);
    text.append(u"HH", blue);
    Typesetter typesetter(text);
    const auto line = CreateLine(typesetter, 0);
    // Green is far in hue from both red and blue, so a run that kept its own colour would fail the
    // matching share.
    const QColor green(0, 160, 0);
    const QImage image =
        Draw([&](QPainter& painter) { DrawLineInColor(painter, *line, QPointF(10.0, 50.0), green); });
    const Ink ink = InkOf(image, green);
    EXPECT_GT(ink.pixels, 100);
    EXPECT_GT(ink.matching, ink.solid * 95 / 100);
}

TEST(DrawLine, JustifiedLineReachesTheWidth) {
    Typesetter typesetter(Plain(QStringLiteral("HH HH HH"), Style(20.0)));
    const auto line = CreateLine(typesetter, 0);
    const double target = 250.0;
    const auto justified = CreateJustifiedLine(*line, target);
    ASSERT_NE(justified, nullptr);
    const QImage image = Draw([&](QPainter& painter) { DrawLine(painter, *justified, QPointF(10.0, 50.0)); });
    const Ink ink = InkOf(image, Qt::black);
    // The line starts at 10, so its end is due at 260, inside the 300-pixel canvas. The tolerance
    // leaves room for the blank margin to the right of the last H.
    EXPECT_NEAR(ink.box.right() + 1, 10.0 + target, 3.0);
}

}  // namespace
