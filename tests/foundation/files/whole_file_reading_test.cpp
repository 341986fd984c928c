#include "foundation/files/whole_file_reading.h"

#include "tests/support/replaced_files.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using whole_file_reading::IsValidUtf8InParts;
using whole_file_reading::ReadWholeFileInParts;

QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t state = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

// Parts of every size, more parts than bytes included, read the file's bytes
// as one plain read does.
TEST(WholeFileReading, ReadsTheSameBytesInAnyNumberOfParts) {
    QTemporaryDir folder;
    for (qsizetype size : {0, 1, 3, 4096, 100003}) {
        const QByteArray expected = Pattern(size);
        const QString path = folder.filePath(QStringLiteral("file%1").arg(size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(expected);
        file.close();
        for (int parts : {1, 2, 3, 8, 16}) {
            QByteArray bytes = "old";
            KLError error;
            EXPECT_TRUE(ReadWholeFileInParts(path, bytes, &error, parts));
            EXPECT_EQ(bytes, expected) << size << " bytes in " << parts << " parts";
            EXPECT_TRUE(error.domain.isEmpty());
        }
        QByteArray bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes));
        EXPECT_EQ(bytes, expected);
    }
}

TEST(WholeFileReading, FailsWithTheSystemsErrorInAnyNumberOfParts) {
    QTemporaryDir folder;
    const struct {
        QString path;
        int errorNumber;
    } cases[] = {
        {folder.filePath(QStringLiteral("missing")), ENOENT},
        {folder.path(), EISDIR},
    };
    for (const auto& c : cases) {
        for (int parts : {1, 4}) {
            QByteArray bytes;
            KLError error;
            EXPECT_FALSE(ReadWholeFileInParts(c.path, bytes, &error, parts));
            const KLError expected = KLError::fromErrno(c.errorNumber);
            EXPECT_EQ(error.domain, expected.domain) << c.path.toStdString();
            EXPECT_EQ(error.code, expected.code) << c.path.toStdString();
        }
    }
}

struct NoFileCase {
    const char* what;
    // Makes it at the path; NO where it can't be made here.
    std::function<bool(const QString& path)> make;
    const char* reason;
};

// What is not a file is refused at once, never waited on nor read without
// end: a named pipe that no program writes into held the open for ever, and
// a device such as /dev/zero never ends (the test reads /dev/null, which
// ends at once).
TEST(WholeFileReading, RefusesWhatIsNotAFileAtOnce) {
    QTemporaryDir folder;
    const NoFileCase cases[] = {
        {"a named pipe",
         [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "It is a named pipe, not a file."},
        {"a device", [](const QString& path) { return QFile::link(QStringLiteral("/dev/null"), path); },
         "It is a device, not a file."},
    };
    for (const NoFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QString::fromUtf8(c.what).replace(u' ', u'_'));
        ASSERT_TRUE(c.make(path));
        testing_support::PipeEndIfStuck writer(path, O_WRONLY);
        for (int parts : {1, 4}) {
            QByteArray bytes;
            KLError error;
            EXPECT_FALSE(ReadWholeFileInParts(path, bytes, &error, parts));
            EXPECT_EQ(error.failureReason, QString::fromUtf8(c.reason));
        }
    }
}

struct TooLargeCase {
    const char* what;
    QString path;
    qsizetype largest;
};

// A file past the largest size is refused, never read into memory: one whose
// size says so before a byte is read (a sparse file of 4 GiB and one byte),
// and one that tells no size and gives more bytes than the largest as it is
// read (a file of /proc, as a file growing while read does).
TEST(WholeFileReading, RefusesAFilePastTheLargestAndSaysSo) {
    QTemporaryDir folder;
    const QString sparse = folder.filePath(QStringLiteral("sparse"));
    QFile file(sparse);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(kLargestWholeFile + 1));
    file.close();
    const TooLargeCase cases[] = {
        {"past the largest by its size", sparse, kLargestWholeFile},
        {"past the largest as it reads", QStringLiteral("/proc/self/status"), 16},
    };
    for (const TooLargeCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int parts : {1, 4}) {
            QByteArray bytes;
            KLError error;
            EXPECT_FALSE(ReadWholeFileInParts(c.path, bytes, &error, parts, c.largest));
            EXPECT_EQ(error.code, KLError::fromErrno(EFBIG).code);
            EXPECT_EQ(error.failureReason,
                      QStringLiteral("It is larger than %1 bytes, the largest file that opens.")
                          .arg(QLocale().toString(qlonglong(c.largest))));
            EXPECT_TRUE(bytes.isEmpty());
        }
    }
}

// A file of exactly the largest size is read whole.
TEST(WholeFileReading, ReadsAFileOfTheLargestSize) {
    QTemporaryDir folder;
    const QByteArray expected = Pattern(5000);
    const QString path = folder.filePath(QStringLiteral("file"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(expected);
    file.close();
    for (int parts : {1, 4}) {
        QByteArray bytes;
        EXPECT_TRUE(ReadWholeFileInParts(path, bytes, nullptr, parts, expected.size()));
        EXPECT_EQ(bytes, expected);
        EXPECT_FALSE(ReadWholeFileInParts(path, bytes, nullptr, parts, expected.size() - 1));
    }
}

// A bad or cut-off sequence at every place of a text, the places where the
// text is split among them, is found as a check of the whole text finds it.
TEST(WholeFileReading, ChecksUtf8InPartsAsInOne) {
    // Plain runs shorter and longer than the sixteen bytes checked at once.
    const QByteArray good = QStringLiteral(
                                u"a\u00E9\u20AC\U0001F600b\u00FCc\u4E2D\U0001F468d 0123456789abcdefghij "
                                u"\u00E9 0123456789abcde\u20AC")
                                .toUtf8();
    const QByteArray faults[] = {
        "",              // none
        "\x80",          // a stray continuation byte
        "\xC3",          // a lead byte without its continuation
        "\xE2\x82",      // a cut-off three-byte character
        "\xF0\x9F\x98",  // a cut-off four-byte character
        "\xC0\x80",      // an overlong form
        "\xED\xA0\x80",  // a surrogate
        "\xF8\x88\x80\x80\x80",
        "\xFF",
    };
    for (const QByteArray& fault : faults) {
        for (qsizetype at = 0; at <= good.size(); ++at) {
            const QByteArray text = good.first(at) + fault + good.sliced(at);
            const bool expected = QByteArrayView(text).isValidUtf8();
            ASSERT_EQ(expected, fault.isEmpty()) << fault.toHex().toStdString() << " at " << at;
            for (int parts : {1, 2, 3, 5, 8, 64}) {
                EXPECT_EQ(IsValidUtf8InParts(text, parts), expected)
                    << fault.toHex().toStdString() << " at " << at << " in " << parts << " parts";
            }
        }
    }
    EXPECT_TRUE(IsValidUtf8InParts(QByteArrayView(), 4));
    EXPECT_TRUE(IsValidUtf8(good.repeated(1000)));
}

}  // namespace
