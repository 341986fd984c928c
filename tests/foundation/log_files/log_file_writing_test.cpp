#include "foundation/log_files/log_file_writing.h"

#include "foundation/files/file_reader_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>
#include <ostream>
#include <vector>

namespace {

QString ScratchPath() {
    return QDir::homePath() + QStringLiteral("/scratch.log");
}

bool WriteScratch(const QByteArray& content) {
    QFile file(ScratchPath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// The scratch file with `content`, open for writing.
std::unique_ptr<KLFileReaderWriter> OpenScratch(const QByteArray& content) {
    return WriteScratch(content) ? KLFileReaderWriter::create(ScratchPath()) : nullptr;
}

QByteArray ReadScratch() {
    QFile file(ScratchPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct CutCase {
    const char* name;
    qsizetype size;
    std::vector<qsizetype> lineFeeds;
    qsizetype keptFrom;
};

// Names the case in test listings.
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortenLogFileTest : public testing::TestWithParam<CutCase> {};

TEST_P(ShortenLogFileTest, KeepsTheTailAfterTheFirstLineFeedPastTheMiddle) {
    const CutCase& c = GetParam();
    QByteArray content(c.size, 'x');
    for (qsizetype i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>('a' + i % 26);
    }
    for (qsizetype position : c.lineFeeds) {
        content[position] = '\n';
    }
    const auto file = OpenScratch(content);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(ShortenLogFile(*file, static_cast<uint64_t>(c.size)));
    EXPECT_EQ(file->fileSize(), static_cast<uint64_t>(c.size - c.keptFrom));
    EXPECT_EQ(ReadScratch(), content.mid(c.keptFrom));
}

INSTANTIATE_TEST_SUITE_P(Cuts, ShortenLogFileTest,
                         testing::Values(
                             // line feed a little after the middle: the kept part starts just past it
                             CutCase{"AfterTheMiddle", 10000, {100, 5010, 7000}, 5011},
                             // a line feed on the middle itself counts
                             CutCase{"OnTheMiddle", 10000, {5000}, 5001},
                             // none within 16,384 bytes after the middle: cut inside a line
                             CutCase{"TooFarAfter", 100000, {100, 49999, 50000 + 16384}, 50000},
                             CutCase{"LastSearchedByte", 100000, {50000 + 16383}, 66384},
                             // odd size: the middle rounds down
                             CutCase{"OddSize", 8193, {}, 4096},
                             // the first line feed after the middle is the last byte: nothing stays
                             CutCase{"LineFeedIsLastByte", 9000, {8999}, 9000},
                             // several blocks to move, the last one short
                             CutCase{"ManyBlocks", 4194304 + 13, {2097152 + 6}, 2097152 + 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShortenLogFile, RefusesSmallFilesAndMissingBytesAndLeavesThemWhole) {
    struct {
        qsizetype bytes;
        uint64_t claimedSize;
    } const cases[] = {{8191, 8191}, {9000, 20000}};
    for (const auto& c : cases) {
        const QByteArray content(c.bytes, '\n');
        const auto file = OpenScratch(content);
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(ShortenLogFile(*file, c.claimedSize)) << c.bytes;
        EXPECT_EQ(ReadScratch(), content) << c.bytes;
    }
}

TEST(AppendStringToLogFile, WritesExactUtf8AcrossPieces) {
    const auto file = OpenScratch("start ");
    ASSERT_NE(file, nullptr);
    // Pairs straddle every piece boundary when the text is shifted by one.
    QString text = QStringLiteral("é");
    for (int i = 0; i < 300; ++i) {
        text += QString::fromUtf8("\U0001F600ü€");
    }
    EXPECT_TRUE(AppendStringToLogFile(*file, text));
    EXPECT_TRUE(AppendStringToLogFile(*file, QString()));
    EXPECT_EQ(ReadScratch(), "start " + text.toUtf8());
    EXPECT_EQ(file->fileSize(), static_cast<uint64_t>(ReadScratch().size()));
}

TEST(AppendStringToLogFile, LoneSurrogateBecomesReplacementCharacter) {
    const auto file = OpenScratch(QByteArray());
    ASSERT_NE(file, nullptr);
    const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xD83D);
    EXPECT_TRUE(AppendStringToLogFile(*file, text));
    EXPECT_EQ(ReadScratch(), QByteArray("a\xEF\xBF\xBD"
                                        "b\xEF\xBF\xBD"));
}

}  // namespace
