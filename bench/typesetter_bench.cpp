// A paragraph of about 250 characters in three format runs broken into lines
// 400 points wide: our typesetter (one typesetter per line over the rest of the
// paragraph, as the line layout uses it) beside Qt's own wrapping of the same
// text. "line" is the time per line; the ratio of the two is the price of
// breaking lines ourselves.
#include "bench/benchmark_main.h"
#include "text/layout/typesetter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextLayout>

#include <vector>

namespace {

constexpr double kLineWidth = 400.0;
// Both benchmarks step through these paragraphs round robin, one per iteration, so the figures
// average over texts of differing lengths and breaks instead of resting on one.
constexpr int kParagraphs = 64;

const QStringList& Words() {
    static const QStringList words =
        QStringLiteral(
            "the of and a to in is you that it he was for on are as with his they at be "
            "this have from or one had by word but not what all were we when your can "
            "said there use an each which she do how their if will up other about out "
            "many then them these so some her would make like him into time has look "
            "two more write go see number no way could people my than first water been "
            "register balance checking savings transaction reconcile statement deposit")
            .split(QLatin1Char(' '));
    return words;
}

// The runs cover the text without gaps: runEnds holds exclusive ends in ascending order, and the
// last one equals the text's length. A run starts where the one before it ended.
struct Paragraph {
    QString text;
    std::vector<int> runEnds;  // three runs: plain, bold, italic
};

std::vector<Paragraph> MakeParagraphs() {
    // The fixed seed gives both benchmarks the same paragraphs. Without it their times per line
    // would come from different texts and could not be compared.
    QRandomGenerator random(20261219);
    std::vector<Paragraph> paragraphs;
    for (int i = 0; i < kParagraphs; ++i) {
        Paragraph paragraph;
        // The length is tested before a word is added, so a paragraph has at least 250 characters
        // and at most 261: 249 plus the longest word, 11 letters, and its space.
        while (paragraph.text.size() < 250) {
            paragraph.text += Words()[random.bounded(int(Words().size()))] + QLatin1Char(' ');
        }
        const int length = int(paragraph.text.size());
        // For 250 characters the ends are 83, 166 and 250. The cuts ignore word boundaries, so the
        // style can change in the middle of a word.
        paragraph.runEnds = {length / 3, 2 * length / 3, length};
        paragraphs.push_back(paragraph);
    }
    return paragraphs;
}

// The order matters: styles[run] belongs to runEnds[run], here and in the Qt formats.
std::vector<TextStyle> RunStyles() {
    const QString family = QStringLiteral("DejaVu Sans");
    TextStyle plain{EngineFont(family, 12.0), 0.0, QColor(), false, false};
    TextStyle bold{EngineFont(family, 12.0, true), 0.0, QColor(Qt::darkBlue), false, false};
    TextStyle italic{EngineFont(family, 12.0, false, true), 0.0, QColor(), false, false};
    return {plain, bold, italic};
}

// The paragraph from a start, in its runs.
StyledText TextFrom(const Paragraph& paragraph, const std::vector<TextStyle>& styles, int start) {
    StyledText text;
    int runStart = 0;
    for (size_t run = 0; run < paragraph.runEnds.size(); ++run) {
        const int runEnd = paragraph.runEnds[run];
        // With ends 83, 166 and 250 and a start of 100, the first run gives from = 100, past its
        // end, and is left out; the second adds 66 characters from 100 and the third 84 from 166.
        const int from = std::max(runStart, start);
        if (from < runEnd) {
            text.append(QStringView(paragraph.text).mid(from, runEnd - from), styles[run]);
        }
        runStart = runEnd;
    }
    return text;
}

void SetPerLine(benchmark::State& state, int64_t lines) {
    // A rate that is then inverted: lines per second turned into seconds per line.
    state.counters["line"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["lines/paragraph"] = double(lines) / double(state.iterations());
}

void BM_TypesetterLines(benchmark::State& state) {
    const std::vector<Paragraph> paragraphs = MakeParagraphs();
    const std::vector<TextStyle> styles = RunStyles();
    int64_t lines = 0;
    size_t next = 0;
    for (auto _ : state) {
        const Paragraph& paragraph = paragraphs[next++ % paragraphs.size()];
        const int length = int(paragraph.text.size());
        // There is no step in the loop header: start moves on by the length of the line just made,
        // so the next typesetter begins at the first character not yet set.
        for (int start = 0; start < length;) {
            Typesetter typesetter(TextFrom(paragraph, styles, start));
            int fit = SuggestLineBreak(typesetter, kLineWidth);
            // Not even one character fitted. One is taken all the same, because a line of no
            // characters would leave start where it is and the loop would not end.
            if (fit == 0) {
                fit = 1;
            }
            const auto line = CreateLine(typesetter, fit);
            benchmark::DoNotOptimize(LineTypographicBounds(*line));
            benchmark::DoNotOptimize(TrailingWhitespaceWidth(*line));
            start += LineStringLength(*line);
            ++lines;
        }
    }
    SetPerLine(state, lines);
}
BENCHMARK(BM_TypesetterLines)->Unit(benchmark::kMicrosecond);

void BM_QtWrappedLines(benchmark::State& state) {
    const std::vector<Paragraph> paragraphs = MakeParagraphs();
    const std::vector<TextStyle> styles = RunStyles();
    // Built ahead of the timed loop and kept in the order of the paragraphs, so one index serves
    // both vectors.
    std::vector<QList<QTextLayout::FormatRange>> formats;
    for (const Paragraph& paragraph : paragraphs) {
        QList<QTextLayout::FormatRange> ranges;
        int runStart = 0;
        for (size_t run = 0; run < paragraph.runEnds.size(); ++run) {
            QTextCharFormat format;
            format.setFont(styles[run].font.qfont());
            // A format range takes a start and a length, not an end: the run from 83 to 166
            // becomes {83, 83}.
            ranges.append({runStart, paragraph.runEnds[run] - runStart, format});
            runStart = paragraph.runEnds[run];
        }
        formats.push_back(ranges);
    }
    int64_t lines = 0;
    size_t next = 0;
    for (auto _ : state) {
        const size_t index = next++ % paragraphs.size();
        QTextLayout layout(paragraphs[index].text, styles[0].font.qfont());
        layout.setFormats(formats[index]);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        // createLine() gives an invalid line once the text is used up. The width has to be set on
        // a line before the next is asked for, since it decides where the next one starts.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(kLineWidth);
            benchmark::DoNotOptimize(line.naturalTextWidth());
            ++lines;
        }
        layout.endLayout();
    }
    SetPerLine(state, lines);
}
BENCHMARK(BM_QtWrappedLines)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
