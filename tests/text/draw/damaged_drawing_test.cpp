// Damaged drawing fixtures: mutated numbers, colours and words, and cut
// files, read and drawn whole. A copy that reads must draw every line without
// crashing, hanging or touching the rows above or below the line; single
// damaged elements draw nothing of themselves.
#include "text/draw/formatted_line_drawing.h"

#include "tests/text/draw/draw_canvas.h"
#include "tests/text/draw/draw_fixture.h"
#include "tests/text/layout/line_layout_support.h"
#include "text/model/doc_record.h"
#include "text/model/pane_record.h"
#include "text/model/panes.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace draw_testing;
using namespace layout_testing;

namespace {

constexpr double kMargin = 20;
// Caps the image height, since a damaged line can claim many thousands of points.
constexpr double kMaxCanvasHeight = 1500;
constexpr qint64 kHangLimitMs = 60000;

// A copy of the fixture with one of its files edited.
QString EditedFixture(QTemporaryDir& folder, const QString& file,
                      const std::function<void(QByteArray&)>& edit) {
    const QString source = TheDrawFixture().path;
    // Lies inside the caller's temporary folder, so the returned path holds only as long as that
    // folder object lives.
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("Copy.HMpenna"));
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = QDir(copy).filePath(QDir(source).relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy makes no folders and refuses to replace an existing file, hence the mkpath
        // and the removal before it.
        QFile::remove(target);
        QFile::copy(path, target);
    }
    QFile target(QDir(copy).filePath(file));
    target.open(QIODevice::ReadOnly);
    QByteArray bytes = target.readAll();
    target.close();
    edit(bytes);
    target.open(QIODevice::WriteOnly | QIODevice::Truncate);
    target.write(bytes);
    return copy;
}

// Among them are the edges of 8, 16 and 32 bits, signed and unsigned, and one number that needs
// more than 32 bits.
const QByteArray kOddNumbers[] = {"0",           "-1",        "1",          "255",         "256",
                                  "65535",       "65536",     "2147483647", "-2147483648", "4294967295",
                                  "99999999999", "-12700000", "501",        "16383"};
const QByteArray kOddColours[] = {"{300, -4, 99999}", "{0, 0, 0, 0}", "{1, 2}", "{255, 255, 255, 200}", "x"};
const QByteArray kOddWords[] = {"Nonsense", "", "Box+between+more", "99", "vafull", "theEnd"};

// Replaces some numbers, colours and words of the text, or cuts it.
void Mutate(QByteArray& bytes, std::mt19937& random) {
    // Kinds 0 to 2 choose a pattern and the list of replacements that goes with it; 3 cuts the
    // text.
    const int kind = int(random() % 4);
    if (kind == 3) {
        // The new size is 0 to size - 1, so a file with content loses at least one byte; the max
        // keeps the modulo from dividing by zero when the file is empty.
        bytes.truncate(qsizetype(random() % uint32_t(std::max<qsizetype>(bytes.size(), 1))));
        return;
    }
    static const QRegularExpression patterns[] = {QRegularExpression(QStringLiteral("-?\\d+")),
                                                  QRegularExpression(QStringLiteral("\\{[^}]*\\}")),
                                                  QRegularExpression(QStringLiteral(">[A-Za-z+0-9]+<"))};
    const QString text = QString::fromUtf8(bytes);
    std::vector<QRegularExpressionMatch> matches;
    for (auto it = patterns[kind].globalMatch(text); it.hasNext();) {
        matches.push_back(it.next());
    }
    if (matches.empty()) {
        return;
    }
    QString edited = text;
    const int edits = 1 + int(random() % 6);
    std::vector<size_t> picks;
    for (int i = 0; i < edits; ++i) {
        picks.push_back(random() % matches.size());
    }
    // Replacements can differ in length from what they replace, while the matches hold offsets
    // into the unedited text. Going from the back keeps the earlier offsets right: with picks at
    // 10 and 50, editing 50 first leaves 10 where it was. Equal picks are dropped, since a second
    // edit would use the length of text that is gone.
    std::sort(picks.rbegin(), picks.rend());
    picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    for (const size_t pick : picks) {
        const QRegularExpressionMatch& m = matches[pick];
        QByteArray value;
        if (kind == 0) {
            value = kOddNumbers[random() % std::size(kOddNumbers)];
        } else if (kind == 1) {
            value = kOddColours[random() % std::size(kOddColours)];
        } else {
            // The pattern takes the angle brackets along, so they are put back to leave the tags
            // around the word whole.
            value = ">" + kOddWords[random() % std::size(kOddWords)] + "<";
        }
        edited.replace(m.capturedStart(), m.capturedLength(), QString::fromUtf8(value));
    }
    bytes = edited.toUtf8();
}

// Rows above and below the band that still hold the background.
bool RowsUntouched(Canvas& canvas, double from, double to, const QColor& background) {
    const QImage& image = canvas.image();
    // Rounds outwards so that a row the band only partly covers is checked too, then keeps to the
    // image: 0 to 19 at zoom 1.5 checks rows 0 to 28.
    const int first = std::max(0, int(std::floor(from * canvas.zoom())));
    const int last = std::min(image.height(), int(std::ceil(to * canvas.zoom())));
    for (int y = first; y < last; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                return false;
            }
        }
    }
    return true;
}

// Every line from the start, each alone on a canvas with a margin that must
// stay untouched above and below it (one device pixel of snapping allowed).
void DrawEachLine(DocRecord* doc, double zoom, int* lines) {
    CurrentPane(doc)->zoom = float(zoom);
    LineContext context(doc);
    int32_t cp = 0;
    const double pixel = 1 / zoom;
    while (cp < doc->totalLength && *lines < 5000) {
        context.format(cp, kFixtureWidth);
        // A line that doesn't advance would keep the loop at the same place.
        if (context->endCp <= cp) {
            break;
        }
        const double height = context->height;
        // A height that is not finite counts as 0 and one of 5000 as 1500, but only for the
        // canvas; the drawing gets the unclamped height.
        const double shown = std::isfinite(height) ? std::clamp(height, 0.0, kMaxCanvasHeight) : 0.0;
        Canvas canvas(kFixtureWidth + 2 * kMargin, shown + 2 * kMargin, zoom, Qt::white);
        DrawFormattedLine(&context.get(), kNoKolor, nullptr, 0,
                          QRectF(kMargin, kMargin, kFixtureWidth, height), QRectF());
        EXPECT_TRUE(RowsUntouched(canvas, 0, kMargin - pixel, Qt::white)) << "above the line at " << cp;
        // Only an unclamped height puts the bottom margin right below the line. A line of 5000
        // points runs past the end of the canvas, and its own ink may reach the last row.
        if (shown == height) {
            EXPECT_TRUE(RowsUntouched(canvas, kMargin + height + pixel, shown + 2 * kMargin, Qt::white))
                << "below the line at " << cp;
        }
        cp = context->endCp;
        ++*lines;
    }
}

TEST(DamagedDrawing, MutatedFixturesDrawEveryLineWithinIt) {
    const QString files[] = {QStringLiteral("structure.xml"), QStringLiteral("format.xml"),
                             QStringLiteral("document.txt")};
    // The fixed seed repeats the same mutations on every run over the same fixture. The copies
    // share one generator, so an extra draw in Mutate changes the later copies as well.
    std::mt19937 random(20261219);
    int read = 0;
    int lines = 0;
    for (int copy = 0; copy < 36; ++copy) {
        // Even copies edit structure.xml and odd ones format.xml, except that every sixth (5, 11,
        // 17 and so on) takes document.txt: 5 % 3 is 2 and 5 % 2 is 1.
        const QString& file = files[copy % 3 == 2 && copy % 2 ? 2 : copy % 2];
        SCOPED_TRACE(testing::Message() << "copy " << copy << " of " << qPrintable(file));
        QTemporaryDir folder;
        const QString path =
            EditedFixture(folder, file, [&random](QByteArray& bytes) { Mutate(bytes, random); });
        QElapsedTimer timer;
        timer.start();
        text_testing::DocPtr doc = text_testing::ReadDocument(path);
        // A copy that can't be read is a valid outcome; the counts after the loop keep the test
        // from passing when too few could be.
        if (!doc) {
            continue;
        }
        ++read;
        int drawn = 0;
        DrawEachLine(doc.get(), copy % 2 ? 1.5 : 1.0, &drawn);
        lines += drawn;
        EXPECT_LT(timer.elapsed(), kHangLimitMs);
    }
    // Enough of the copies read to have drawn something.
    EXPECT_GT(read, 10);
    EXPECT_GT(lines, 1000);
}

// The fixture with one text edit, its first line at the place drawn alone.
struct EditCase {
    const char* name;
    const char* file;
    QByteArray from;
    QByteArray to;
    // Key into the fixture's places, which gives the character position of the line to draw. The
    // cases edit only XML files, not the text, so positions taken from the unedited fixture still
    // fit.
    const char* place;
};

TEST(DamagedDrawing, DamagedElementsDrawNothingOfThemselves) {
    const EditCase cases[] = {
        // The picture table has two entries.
        {"picture index past the table", "structure.xml", "<image>0</image><opacity>501</opacity>",
         "<image>99</image><opacity>501</opacity>", "picture half"},
        {"negative picture index", "structure.xml", "<image>0</image><opacity>501</opacity>",
         "<image>-7</image><opacity>501</opacity>", "picture half"},
        // Fixed lines of 157,480 points, and at least as tall.
        {"absurd fixed line height", "format.xml", "<height>-254000</height>", "<height>-2000000000</height>",
         "fixed"},
        {"absurd least line height", "format.xml", "<height>-254000</height>", "<height>2000000000</height>",
         "fixed"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = EditedFixture(folder, QString::fromLatin1(c.file), [&c](QByteArray& bytes) {
            // ASSERT leaves only this lambda: the test is marked as failed, yet goes on with the
            // unedited bytes.
            ASSERT_TRUE(bytes.contains(c.from));
            bytes.replace(c.from, c.to);
        });
        text_testing::DocPtr doc = text_testing::ReadDocument(path);
        ASSERT_TRUE(doc);
        LineContext line(doc.get());
        line.format(TheDrawFixture().places.value(QString::fromLatin1(c.place)), kFixtureWidth);
        const double height = std::min<double>(line->height, kMaxCanvasHeight);
        Canvas canvas(kFixtureWidth + 20, height + 20, 1.0, Qt::white);
        DrawFormattedLine(&line.get(), kNoKolor, nullptr, 0, QRectF(10, 10, kFixtureWidth, line->height),
                          QRectF());
        // Unlike with the mutated copies, the whole canvas must stay white here, the line's own
        // band included.
        EXPECT_TRUE(RowsUntouched(canvas, 0, height + 20, Qt::white)) << line->height;
    }
}

// A row with fewer cells than its table's columns draws the cells it has;
// the others get no text and no fill.
TEST(DamagedDrawing, RowWithFewerCellsThanColumns) {
    QTemporaryDir folder;
    const QString path = EditedFixture(folder, QStringLiteral("format.xml"), [](QByteArray& bytes) {
        const QByteArray striped = "<cols>3</cols>";
        const qsizetype at = bytes.indexOf("<titlerow>1</titlerow>");
        ASSERT_GT(at, 0);
        // Searches backwards from the title row flag, since other tables may have three columns
        // too; the nearest entry before the flag is the one edited.
        const qsizetype cols = bytes.lastIndexOf(striped, at);
        ASSERT_GT(cols, 0);
        // Claims a fourth column while the rows keep their cells. Its 1270000 is 100 points at
        // 12,700 to the point, the width of the missing area checked below.
        bytes.replace(cols, striped.size(), "<cols>4</cols><c4>1270000</c4>");
    });
    text_testing::DocPtr doc = text_testing::ReadDocument(path);
    ASSERT_TRUE(doc);
    for (const int row : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        LineContext line(doc.get());
        int32_t cp = TheDrawFixture().places.value(QStringLiteral("striped"));
        // A line's start is known only from the end of the line before it, so the rows are
        // formatted in order from the table's first. For row 2 that takes three calls, and the
        // context is left holding the last one.
        for (int i = 0; i <= row; ++i) {
            line.format(cp, kFixtureWidth);
            cp = line->endCp;
        }
        ASSERT_EQ(line->lineKind, kTableRowLine);
        Canvas canvas(kFixtureWidth + 20, line->height + 20, 1.0, Qt::white);
        DrawFormattedLine(&line.get(), kNoKolor, nullptr, 0, QRectF(10, 10, kFixtureWidth, line->height),
                          QRectF());
        const QRectF cells(10, 10, 300, line->height);
        const QRectF missing(10 + 300, 10, 100, line->height);
        EXPECT_GT(canvas.maxCoverage(cells, Qt::black), 0.5);
        EXPECT_TRUE(RowsUntouched(canvas, 0, 10, Qt::white));
        EXPECT_LT(canvas.maxCoverage(missing, Qt::black), 0.02);
        EXPECT_LT(canvas.maxCoverage(missing, ColorFromKolor(kStripeKolor)), 0.02);
    }
}

}  // namespace
