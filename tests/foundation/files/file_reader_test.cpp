/*
 * Tests KLFileReader and KLFileReaderWriter on a file of 10,000 bytes that the fixture writes anew
 * before each test. The reader keeps the size found on opening and checks requests against it,
 * while writes and truncation through the writer update it. Some tests shrink or change the file,
 * so they depend on that rewriting.
 */
#include "foundation/files/file_error_code.h"
#include "foundation/files/file_reader_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

class FileReaderTest : public testing::Test {
  protected:
    FileReaderTest() : path_(QDir::homePath() + QStringLiteral("/data.bin")) {
        // 10,000 bytes: two whole blocks and a short third one.
        for (int i = 0; i < 10000; ++i) {
            // 251 does not divide the block size of 4096, so blocks start with different bytes:
            // block 1 with 80 and block 2 with 160. A read at the wrong block therefore fails the
            // comparison.
            content_.append(static_cast<char>(i % 251));
        }
        QFile file(path_);
        // WriteOnly empties a file left by an earlier test, and the data is flushed when the QFile
        // goes out of scope at the end of the constructor.
        if (file.open(QIODevice::WriteOnly)) {
            file.write(content_);
        }
    }

    QString path_;
    QByteArray content_;
};

TEST_F(FileReaderTest, MissingFileGivesNullAndCode4) {
    int32_t error = -1;
    EXPECT_EQ(KLFileReader::create(QDir::homePath() + QStringLiteral("/missing"), &error), nullptr);
    EXPECT_EQ(error, 4);
    EXPECT_EQ(KLFileReaderWriter::create(QDir::homePath() + QStringLiteral("/missing"), &error), nullptr);
    EXPECT_EQ(error, 4);
    EXPECT_EQ(KLFileReader::create(QString(), &error), nullptr);
    EXPECT_EQ(error, 10);
}

TEST_F(FileReaderTest, ReadsBlocksUpToTheKnownSize) {
    int32_t error = -1;
    const auto reader = KLFileReader::create(path_, &error);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(reader->fileSize(), 10000u);
    uint64_t length = 0;
    // Blocks count from zero, so block 2 starts at 8192 and holds the last 1808 bytes. Block 3
    // would start at 12288, past the end, and gives null with a length of zero.
    const uint8_t* block = reader->readBlock(2, &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 10000u - 8192u);
    EXPECT_EQ(std::memcmp(block, content_.constData() + 8192, length), 0);
    block = reader->readDataFrom(100, &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 4096u);
    EXPECT_EQ(std::memcmp(block, content_.constData() + 100, length), 0);
    EXPECT_EQ(reader->readBlock(3, &length), nullptr);
    EXPECT_EQ(length, 0u);
}

TEST_F(FileReaderTest, ReadPastTheEndFailsWithoutSettingTheError) {
    const auto reader = KLFileReader::create(path_);
    ASSERT_NE(reader, nullptr);
    char buffer[16];
    EXPECT_TRUE(reader->readDataTo(buffer, 16, 10000 - 16));
    EXPECT_FALSE(reader->readDataTo(buffer, 16, 10000 - 15));
    // The offset plus 16 wraps round to 11, so a check on the plain sum would accept this read.
    EXPECT_FALSE(reader->readDataTo(buffer, 16, UINT64_MAX - 4));
    EXPECT_EQ(reader->error(), 0);
}

TEST_F(FileReaderTest, ShortReadOfAShrunkFileIsAFailure) {
    const auto reader = KLFileReader::create(path_);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(QFile::resize(path_, 100));
    char buffer[200];
    // The known size is still 10,000, so the request passes the range check and fails only when
    // the system delivers 100 of the 200 bytes. Unlike a read out of range, this sets the error,
    // yet a later read that fits still succeeds.
    EXPECT_FALSE(reader->readDataTo(buffer, 200, 0));
    EXPECT_EQ(reader->error(), 13);
    EXPECT_EQ(reader->actualFileSize(), 100u);
    EXPECT_TRUE(reader->readDataTo(buffer, 100, 0));
}

TEST_F(FileReaderTest, WriterKeepsTheKnownSizeWithWritesAndTruncation) {
    const auto writer = KLFileReaderWriter::create(path_);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->writeData("abc", 3, 5));
    EXPECT_EQ(writer->fileSize(), 10000u);
    // Writing at the very end extends the file, while the earlier write at offset 5 lay inside it
    // and left the size alone.
    EXPECT_TRUE(writer->writeData("end", 3, 10000));
    EXPECT_EQ(writer->fileSize(), 10003u);
    EXPECT_TRUE(writer->sync());
    EXPECT_TRUE(writer->truncateToLength(8));
    EXPECT_EQ(writer->fileSize(), 8u);
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content_.left(5) + "abc");
}

}  // namespace
