// The line layout over a generated document: 10,000 paragraphs of about 250
// characters in three runs (plain, bold, italic; 12 points) laid out
// paragraph by paragraph at 400 points, beside Qt's own wrapping of the same
// paragraphs; "line" is the time per line. And a table of 100 rows of 5
// cells laid out row line by row line; "row" is the time per row line.
#include "bench/benchmark_main.h"
#include "text/layout/line_layout.h"
#include "text/layout/typesetter.h"
#include "text/model/doc_record.h"
#include "text/model/font_names.h"
#include "text/model/package_reader.h"
#include "text/model/panes.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace {

// Times a line formatter on two generated documents, and Qt's text layout on the paragraphs of the
// first. The text is built in memory with its markup, written as a package into a temporary folder
// and read back, so the formatter works on a document as the reader makes it. Character positions
// tie text, knots and runs together, so a changed character count shifts what follows. The
// documents are built outside the timed loops, which step from one line's end to the next.
constexpr double kLineWidth = 400.0;
constexpr int kParagraphs = 10000;
constexpr int kRows = 100;
constexpr int kColumns = 5;
// A start mark, a one-letter title and an end mark: three characters, so the body begins at
// position 3. The knots below name the marks at 0 and 2 and have to change with this string.
const QString kChapter = QStringLiteral(u"\u0000T\u0001");
const QString kChapterKnots = QStringLiteral(
    "<knot cp=\"0\" type=\"chapter\" kink=\"beg\"/><knot cp=\"2\" type=\"chapter\" kink=\"end\"/>");

const QStringList& Words() {
    static const QStringList words =
        QStringLiteral(
            "the of and a to in is you that it he was for on are as with his they at be "
            "this have from or one had by word but not what all were we when your can "
            "said there use an each which she do how their if will up other about out "
            "register balance checking savings transaction reconcile statement deposit")
            .split(QLatin1Char(' '));
    return words;
}

struct Generated {
    QString text;                          // the paragraphs without the chapter
    std::vector<int> starts;               // of each paragraph in text
    std::vector<std::vector<int>> thirds;  // run ends within each paragraph
};

Generated MakeParagraphs() {
    // The fixed seed gives both paragraph benchmarks the same text, as each calls this on its own.
    QRandomGenerator random(20261219);
    Generated g;
    for (int i = 0; i < kParagraphs; ++i) {
        QString paragraph;
        // Each word brings a space, and the last space is dropped afterwards. The longest word has
        // 11 letters, so a paragraph ends up with 249 to 260 characters.
        while (paragraph.size() < 250) {
            paragraph += Words()[random.bounded(int(Words().size()))] + QLatin1Char(' ');
        }
        paragraph.chop(1);
        g.starts.push_back(int(g.text.size()));
        const int length = int(paragraph.size());
        // Ends, not lengths, rounded down: 250 characters give 83, 166 and 250. A cut may fall
        // inside a word.
        g.thirds.push_back({length / 3, 2 * length / 3, length});
        g.text += paragraph + QLatin1Char('\n');
    }
    return g;
}

// The caller has to keep the folder as long as the files are needed, since a QTemporaryDir removes
// its contents when destroyed. Knots and format come in as finished markup.
QString WritePackage(QTemporaryDir& folder, const QString& text, const QString& knots,
                     const QString& format) {
    const QString package = QDir(folder.path()).filePath(QStringLiteral("Bench.HMpenna"));
    QDir().mkpath(package);
    const auto write = [&package](const char* name, const QString& contents) {
        QFile file(QDir(package).filePath(QString::fromLatin1(name)));
        file.open(QIODevice::WriteOnly);
        file.write(contents.toUtf8());
    };
    // The first length leaves out the last character, a newline that both callers put behind the
    // body. The generated text is ASCII, so these lengths also match the bytes of the UTF-8 file.
    write("structure.xml",
          QStringLiteral("<?xml version=\"1.0\"?>\n<structure><ver>2</ver><length>%1,%2</length>"
                         "<knots>%3</knots></structure>\n")
              .arg(text.size() - 1)
              .arg(text.size())
              .arg(knots));
    write(
        "format.xml",
        QStringLiteral("<?xml version=\"1.0\"?>\n<format><ver>2</ver><fonts><font>DejaVu Sans</font></fonts>"
                       "%1<styles><style name=\"Normal\" type=\"para\" bin=\"0\"><prop>3</prop><char>0</char>"
                       "<next>0</next></style></styles></format>\n")
            .arg(format));
    write("document.txt", text);
    return package;
}

// Runs, styles and knots refer to these by place, counting from 0: plain, bold, italic, then the
// paragraph properties as 3. A table's properties are appended as 4, so an entry put in between
// would shift the references.
const QString kCharProps = QStringLiteral(
    "<prop type=\"char\"><font>0</font><size>48</size></prop>"
    "<prop type=\"char\"><font>0</font><size>48</size><bold>1</bold></prop>"
    "<prop type=\"char\"><font>0</font><size>48</size><italic>1</italic></prop>"
    "<prop type=\"para\"></prop>");

// The destructor body runs before the members are destroyed, so the record goes first and the
// folder with its files after it.
struct Document {
    QTemporaryDir folder;
    DocRecord* doc = nullptr;
    ~Document() { DestroyDocument(doc); }
};

std::unique_ptr<Document> Read(const QString& text, const QString& knots, const QString& format) {
    auto document = std::make_unique<Document>();
    const QString path = WritePackage(document->folder, text, knots, format);
    document->doc = NewLumovexDoc(kObjectDoc);
    std::optional<QString> reason;
    if (!ReadLumovexDocument(document->doc, path, &reason)) {
        qFatal("bench document not read: %s", qPrintable(reason.value_or(QString())));
    }
    return document;
}

std::unique_ptr<Document> ParagraphDocument(const Generated& g) {
    QString charRuns;
    const int base = int(kChapter.size());
    charRuns += QStringLiteral("<run>0,0</run>");
    for (size_t i = 0; i < g.starts.size(); ++i) {
        const int start = base + g.starts[i];
        // The run at 0 already covers the chapter and the plain third of the first paragraph;
        // later ones need a run to end the italics before them.
        if (i > 0) {
            charRuns += QStringLiteral("<run>%1,0</run>").arg(start);
        }
        // A first paragraph of 252 characters turns bold at 3 + 84 = 87 and italic at 3 + 168 =
        // 171.
        charRuns += QStringLiteral("<run>%1,1</run><run>%2,2</run>")
                        .arg(start + g.thirds[i][0])
                        .arg(start + g.thirds[i][1]);
    }
    const QString format =
        QStringLiteral("<properties>%1</properties><char>%2</char><para><run>0,3</run></para>")
            .arg(kCharProps, charRuns);
    return Read(kChapter + g.text + QLatin1Char('\n'), kChapterKnots, format);
}

std::unique_ptr<Document> TableDocument() {
    QString text = kChapter;
    QString knots = kChapterKnots;
    // Each knot takes the text size just before its mark is appended, which is the position of
    // that mark. The table mark lands at 3, the first row mark at 4 and the first cell's 33
    // characters at 5 to 37, so that cell's end mark is at 38.
    knots +=
        QStringLiteral("<knot cp=\"%1\" type=\"table\" kink=\"beg\"><prop>4</prop></knot>").arg(text.size());
    text += QChar(0);
    for (int r = 0; r < kRows; ++r) {
        knots += QStringLiteral("<knot cp=\"%1\" type=\"row\" kink=\"beg\"/>").arg(text.size());
        text += QChar(0);
        for (int c = 0; c < kColumns; ++c) {
            text += QStringLiteral("Row %1 column %2 holds a few words\n").arg(r).arg(c);
            knots += QStringLiteral("<knot cp=\"%1\" type=\"row\" kink=\"%2\"/>")
                         .arg(text.size())
                         .arg(c + 1 == kColumns ? QStringLiteral("end") : QStringLiteral("mid"));
            text += QChar(1);
        }
    }
    knots += QStringLiteral("<knot cp=\"%1\" type=\"table\" kink=\"end\"/>").arg(text.size());
    text += QChar(1);
    text += QStringLiteral("\n\n");
    QString table = QStringLiteral(
                        "<prop type=\"table\"><cols>%1</cols><cleft>25400</cleft><cright>25400</cright>"
                        "<btype>Box+between</btype>")
                        .arg(kColumns);
    // At 12700 units to the point each column is 80 points wide, 400 for the five. One argument
    // fills both places in the tag pattern.
    for (int c = 0; c < kColumns; ++c) {
        table += QStringLiteral("<c%1>1016000</c%1>").arg(c + 1);
    }
    table += QStringLiteral("</prop>");
    const QString format =
        QStringLiteral("<properties>%1%2</properties><char><run>0,0</run></char><para><run>0,3</run></para>")
            .arg(kCharProps, table);
    return Read(text, knots, format);
}

// The count is the total over the iterations. As an inverted rate it becomes time divided by
// count, so 50,000 lines in 2 seconds show as 40 microseconds; the second counter, with an s added
// to the name, is the count per iteration.
void SetPer(benchmark::State& state, const char* name, int64_t count) {
    state.counters[name] =
        benchmark::Counter(double(count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters[std::string(name) + "s"] = double(count) / double(state.iterations());
}

void BM_LayoutLines(benchmark::State& state) {
    const Generated g = MakeParagraphs();
    const auto document = ParagraphDocument(g);
    DocRecord* doc = document->doc;
    PaneRecord* pane = CurrentPane(doc);
    FormatLineContext context;
    InitFormatLine(doc, pane, &context, kLayoutForCache);
    const int32_t width = int32_t(kLineWidth * 12700);
    int64_t lines = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < g.starts.size(); ++i) {
            const int32_t start = int32_t(kChapter.size()) + g.starts[i];
            // The one added takes in the newline, so the end is where the next paragraph starts.
            const int32_t end = start + g.thirds[i][2] + 1;
            for (int32_t cp = start; cp < end;) {
                FormatLine(cp, width, &context);
                if (context.endCp <= cp) {
                    break;
                }
                cp = context.endCp;
                ++lines;
            }
        }
    }
    ReleaseRunArray(&context);
    SetPer(state, "line", lines);
}
BENCHMARK(BM_LayoutLines)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QtWrappedLines(benchmark::State& state) {
    const Generated g = MakeParagraphs();
    const QString family = QStringLiteral("DejaVu Sans");
    const EngineFont plain(family, 12.0);
    QTextCharFormat bold;
    bold.setFont(EngineFont(family, 12.0, true).qfont());
    QTextCharFormat italic;
    italic.setFont(EngineFont(family, 12.0, false, true).qfont());
    int64_t lines = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < g.starts.size(); ++i) {
            const std::vector<int>& thirds = g.thirds[i];
            QTextLayout layout(g.text.mid(g.starts[i], thirds[2]), plain.qfont());
            QTextCharFormat first;
            first.setFont(plain.qfont());
            // Format ranges take a start and a length, so the stored ends become differences: 84,
            // 168 and 252 give three ranges of 84.
            layout.setFormats({{0, thirds[0], first},
                               {thirds[0], thirds[1] - thirds[0], bold},
                               {thirds[1], thirds[2] - thirds[1], italic}});
            layout.setCacheEnabled(true);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width decides where the line breaks, so it has to be set before the next
                // createLine, which goes on from there and returns an invalid line once the text
                // is used up.
                line.setLineWidth(kLineWidth);
                benchmark::DoNotOptimize(line.naturalTextWidth());
                ++lines;
            }
            layout.endLayout();
        }
    }
    SetPer(state, "line", lines);
}
BENCHMARK(BM_QtWrappedLines)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TableRowLines(benchmark::State& state) {
    const auto document = TableDocument();
    DocRecord* doc = document->doc;
    PaneRecord* pane = CurrentPane(doc);
    FormatLineContext context;
    InitFormatLine(doc, pane, &context, kLayoutForCache);
    const int32_t width = int32_t(kLineWidth * 1.5 * 12700);
    const int32_t tableStart = int32_t(kChapter.size());
    int64_t rows = 0;
    for (auto _ : state) {
        for (int32_t cp = tableStart; cp < doc->userLength;) {
            FormatLine(cp, width, &context);
            // The text after the table is expected to give another kind of line, which ends the
            // walk; a line that does not advance ends it too.
            if (context.lineKind != kTableRowLine || context.endCp <= cp) {
                break;
            }
            cp = context.endCp;
            ++rows;
        }
    }
    // A walk that stopped early would otherwise report a time for only part of the table.
    if (rows != int64_t(kRows) * int64_t(state.iterations())) {
        state.SkipWithError("the table did not lay out one line per row");
    }
    ReleaseRunArray(&context);
    SetPer(state, "row", rows);
}
BENCHMARK(BM_TableRowLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks<QGuiApplication>(argc, argv, [] {
        if (!g_fontNames) {
            g_fontNames = new QStringList;
        }
    });
}
