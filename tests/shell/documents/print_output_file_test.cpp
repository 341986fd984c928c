// A print to a file is written beside the chosen name and takes it only once
// whole: a job stopped, failed or killed midway leaves the old file (or
// nothing) under the name, never a part of a PDF that no reader can open.
#include "shell/documents/print_output_file.h"
#include "shell/documents/print_view.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/child_test_process.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <ostream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testing_support {
namespace {

constexpr char kFolderVariable[] = "PENNYROLL_KILLED_PRINT_FOLDER";
constexpr char kOld[] = "the old print";

// Pages with their numbers; `onPage` runs before each page is drawn.
class NumberedPages : public KLPrintView {
  public:
    explicit NumberedPages(int pages) : pages_(pages) {}

    int pageCount(QPrinter&) override { return pages_; }
    void drawPage(QPainter& painter, QPrinter&, int page) override {
        if (onPage) {
            onPage(page);
        }
        painter.drawText(QPointF(100, 100), QStringLiteral("page %1").arg(page));
    }

    std::function<void(int)> onPage;

  private:
    int pages_;
};

class StoppingProgress : public KLPrintProgress {
  public:
    explicit StoppingProgress(int stopAfter) : stopAfter_(stopAfter) {}
    void begin(int) override {}
    bool pagePrinted(int printed) override { return printed != stopAfter_; }

  private:
    int stopAfter_;
};

QStringList EntriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& path) {
    auto printer = std::make_unique<QPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    return printer;
}

// The page count pdfinfo reads in the file; -1 when it can't read it.
int PdfPages(const QString& path) {
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {path});
    if (!pdfinfo.waitForFinished(30000) || pdfinfo.exitCode() != 0) {
        return -1;
    }
    for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

// What the folder's listing and the file at the name hold.
QString NameAndFolder(const QString& folder, const QString& path) {
    return EntriesOf(folder).join(u' ') + u'=' +
           (QFile::exists(path) ? QString::fromLatin1(ReadFile(path)) : "");
}

uint32_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

uint32_t ModeOf(const QString& path) {
    struct stat status = {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

struct OutputCase {
    const char* name;
    bool oldFile;
    // 0: the job prints every page.
    int stopAfter;
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

// A folder to print into, where pdfinfo can count the pages printed.
class PrintFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
            GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
        }
        ASSERT_TRUE(folder_.isValid());
    }

    QTemporaryDir folder_;
};

class PrintOutputFileTest : public PrintFolderTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(PrintOutputFileTest, TheNameHoldsTheOldFileUntilThePrintIsWhole) {
    const OutputCase& c = GetParam();
    const QString pdf = folder_.filePath(QStringLiteral("register.pdf"));
    if (c.oldFile) {
        WriteFile(pdf, kOld, 0640);
    }
    std::unique_ptr<QPrinter> printer = PdfPrinter(pdf);
    NumberedPages view(3);
    QStringList seen;
    view.onPage = [&](int) { seen << NameAndFolder(folder_.path(), pdf); };
    StoppingProgress progress(c.stopAfter);

    const bool printed = RunPrintOperation(view, *printer, &progress);

    const QString before = c.oldFile ? QStringLiteral("register.pdf=%1").arg(QLatin1String(kOld)) : "=";
    for (const QString& each : seen) {
        EXPECT_EQ(each, before) << "nothing but the old file while the pages are drawn";
    }
    EXPECT_EQ(printed, c.stopAfter == 0);
    EXPECT_EQ(printer->outputFileName(), pdf) << "the next print goes to the chosen name";
    if (printed) {
        EXPECT_EQ(EntriesOf(folder_.path()), QStringList({"register.pdf"}));
        EXPECT_EQ(PdfPages(pdf), 3);
        EXPECT_EQ(ModeOf(pdf), c.oldFile ? 0640u : NewFileMode());
    } else {
        EXPECT_EQ(NameAndFolder(folder_.path(), pdf), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, PrintOutputFileTest,
                         testing::Values(OutputCase{"a new file", false, 0},
                                         OutputCase{"over an old one", true, 0},
                                         OutputCase{"a new file, stopped", false, 1},
                                         OutputCase{"over an old one, stopped", true, 2}));

TEST_F(PrintOutputFileTest, ALinkAtTheNameKeepsPointingAtThePrint) {
    const QString target = folder_.filePath(QStringLiteral("prints/register.pdf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    WriteFile(target, kOld);
    const QString link = folder_.filePath(QStringLiteral("latest.pdf"));
    ASSERT_TRUE(QFile::link(target, link));
    std::unique_ptr<QPrinter> printer = PdfPrinter(link);
    NumberedPages view(2);

    ASSERT_TRUE(RunPrintOperation(view, *printer));

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(PdfPages(target), 2);
}

// What stands at the chosen name, and where the print's bytes end up.
struct Destination {
    const char* name;
    // Makes what stands at the path; a reason to skip the case where this
    // machine can't make it.
    std::function<QString(const QString& path)> make;
    // The type of node the name still holds afterwards.
    mode_t kind;
    // The bytes the print ended up as (read after the print); nothing to
    // check for a device that keeps none.
    std::function<std::optional<QByteArray>(const QString& path, PipeReader* reader)> received;
    // What the refusal's alert says; empty where the print goes through.
    const char* refusal;
};

void PrintTo(const Destination& d, std::ostream* out) {
    *out << d.name;
}

QString LinkTo(const QString& path, const QString& target) {
    return QFile::link(target, path) ? QString() : QStringLiteral("no link could be made");
}

QString Pipe(const QString& path) {
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? QString() : QStringLiteral("no mkfifo");
}

// A device of the numbers of /dev/null, which only a process with CAP_MKNOD
// can make, on a file system that opens devices.
QString Device(const QString& path, mode_t type, dev_t numbers) {
    if (mknod(QFile::encodeName(path).constData(), type | 0666, numbers) != 0) {
        return QStringLiteral("no device can be made here (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
    }
    const int opened = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (type == S_IFCHR && opened < 0) {
        return QStringLiteral("the file system opens no devices (%1)")
            .arg(QString::fromLocal8Bit(strerror(errno)));
    }
    if (opened >= 0) {
        close(opened);
    }
    return {};
}

QString TargetOf(const QString& link) {
    return QFileInfo(link).path() + QStringLiteral("/prints/register.pdf");
}

const Destination kDestinations[] = {
    {"RegularFile",
     [](const QString& path) {
         WriteFile(path, kOld, 0640);
         return QString();
     },
     S_IFREG, [](const QString& path, PipeReader*) { return std::optional<QByteArray>(ReadFile(path)); }, ""},
    {"LinkToAFile",
     [](const QString& path) {
         QDir().mkpath(QFileInfo(TargetOf(path)).path());
         WriteFile(TargetOf(path), kOld);
         return LinkTo(path, TargetOf(path));
     },
     S_IFLNK,
     [](const QString& path, PipeReader*) { return std::optional<QByteArray>(ReadFile(TargetOf(path))); },
     ""},
    {"LinkThatLeadsNowhere",
     [](const QString& path) {
         QDir().mkpath(QFileInfo(TargetOf(path)).path());
         return LinkTo(path, TargetOf(path));
     },
     S_IFLNK,
     [](const QString& path, PipeReader*) { return std::optional<QByteArray>(ReadFile(TargetOf(path))); },
     ""},
    {"PipeWithAReader", Pipe, S_IFIFO,
     [](const QString&, PipeReader* reader) { return std::optional<QByteArray>(reader->received()); }, ""},
    {"PipeWithoutAReader", Pipe, S_IFIFO, nullptr, "Nothing reads from the named pipe."},
    {"NullDevice", [](const QString& path) { return Device(path, S_IFCHR, makedev(1, 3)); }, S_IFCHR,
     [](const QString&, PipeReader*) { return std::optional<QByteArray>(); }, ""},
    {"DiskDevice", [](const QString& path) { return Device(path, S_IFBLK, makedev(7, 0)); }, S_IFBLK, nullptr,
     "It is a disk device"},
    {"Socket",
     [](const QString& path) {
         return MakeSocketAt(path) ? QString() : QStringLiteral("no socket can be bound");
     },
     S_IFSOCK, nullptr, "It is a socket, not a file."},
    {"Folder",
     [](const QString& path) { return QDir().mkdir(path) ? QString() : QStringLiteral("no folder"); },
     S_IFDIR, nullptr, "A folder has that name."},
};

mode_t KindAt(const QString& path) {
    struct stat status = {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

class PrintDestinationTest : public PrintFolderTest, public testing::WithParamInterface<Destination> {};

// A link keeps pointing at the print, and one that leads nowhere gets its
// file; a pipe or a device stays as it is and takes the whole print, never
// renamed over; what can take none (a pipe nothing reads from, a disk
// device, a socket, a folder) is refused before a page is drawn, with the
// reason, and left as it was.
TEST_P(PrintDestinationTest, TheNameKeepsWhatItIsAndTakesTheWholePrintOrTheUserIsToldWhy) {
    const Destination& d = GetParam();
    const QString pdf = folder_.filePath(QStringLiteral("register.pdf"));
    if (const QString skip = d.make(pdf); !skip.isEmpty()) {
        GTEST_SKIP() << skip.toStdString();
    }
    const bool refused = *d.refusal != 0;
    std::unique_ptr<PipeReader> reader =
        d.kind == S_IFIFO && !refused ? std::make_unique<PipeReader>(pdf) : nullptr;
    std::unique_ptr<QPrinter> printer = PdfPrinter(pdf);
    NumberedPages view(2);
    int drawn = 0;
    view.onPage = [&](int) { ++drawn; };
    AlertAnswerer answer;

    const bool printed = RunPrintOperation(view, *printer, nullptr);

    EXPECT_EQ(printed, !refused);
    EXPECT_EQ(KindAt(pdf), d.kind);
    EXPECT_EQ(printer->outputFileName(), pdf);
    if (refused) {
        EXPECT_EQ(drawn, 0);
        ASSERT_EQ(answer.alerts().size(), 1);
        EXPECT_TRUE(answer.alerts().front().contains(QStringLiteral("I can't print to \"register.pdf\".")))
            << answer.alerts().front().toStdString();
        EXPECT_TRUE(answer.alerts().front().contains(QLatin1String(d.refusal)))
            << answer.alerts().front().toStdString();
        return;
    }
    EXPECT_TRUE(answer.alerts().isEmpty()) << answer.alerts().join(u'\n').toStdString();
    const std::optional<QByteArray> bytes = d.received(pdf, reader.get());
    if (bytes) {
        const QString copy = folder_.filePath(QStringLiteral("received.pdf"));
        WriteFile(copy, *bytes);
        EXPECT_EQ(PdfPages(copy), 2);
    }
    EXPECT_TRUE(EntriesOf(folder_.path()).filter(u".tmp").isEmpty())
        << EntriesOf(folder_.path()).join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Destinations, PrintDestinationTest, testing::ValuesIn(kDestinations),
                         [](const testing::TestParamInfo<Destination>& info) {
                             return std::string(info.param.name);
                         });

using testing_support::FileSizeLimit;

// A print the disk can't hold in full (the disk full, a quota reached) is
// told with the reason; the old file stays under the name, and nothing is
// left beside it.
TEST_F(PrintFolderTest, APrintTheDiskCantHoldIsToldAndTheOldFileStays) {
    const QString pdf = folder_.filePath(QStringLiteral("register.pdf"));
    WriteFile(pdf, kOld, 0640);
    std::unique_ptr<QPrinter> printer = PdfPrinter(pdf);
    NumberedPages view(400);
    AlertAnswerer answer;
    bool printed = true;
    {
        const FileSizeLimit limit(16384);
        printed = RunPrintOperation(view, *printer, nullptr);
    }

    EXPECT_FALSE(printed);
    ASSERT_EQ(answer.alerts().size(), 1);
    EXPECT_EQ(answer.alerts().front(), QStringLiteral("Print failed.\nI can't print to \"register.pdf\". %1.")
                                           .arg(KLError::fromErrno(EFBIG).failureReason));
    EXPECT_EQ(ReadFile(pdf), QByteArray(kOld));
    EXPECT_EQ(EntriesOf(folder_.path()), QStringList{QStringLiteral("register.pdf")});
}

// The child's side: prints, says so on the second page and waits to be
// killed, as a second signal to quit kills a print.
TEST(KilledPrintTest, ChildPrintsAndWaits) {
    const char* folder = std::getenv(kFolderVariable);
    if (!folder) {
        GTEST_SKIP() << "run by KilledPrintTest.LeavesTheOldFileUnderTheName";
    }
    std::unique_ptr<QPrinter> printer =
        PdfPrinter(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("register.pdf")));
    NumberedPages view(3);
    view.onPage = [](int page) {
        if (page == 2) {
            std::cout << "printing" << std::endl;
            std::cin.get();
        }
    };
    RunPrintOperation(view, *printer);
    FAIL() << "the print was not killed";
}

TEST(KilledPrintTest, LeavesTheOldFileUnderTheName) {
    if (std::getenv(kFolderVariable)) {
        GTEST_SKIP();
    }
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("register.pdf"));
    WriteFile(pdf, kOld);
    QProcess child;
    QString failure;
    ASSERT_TRUE(StartChildTest(child, QStringLiteral("KilledPrintTest.ChildPrintsAndWaits"),
                               {{QString::fromLatin1(kFolderVariable), folder.path()}}, "printing", &failure))
        << failure.toStdString();
    ASSERT_TRUE(KillChildTest(child));

    EXPECT_EQ(ReadFile(pdf), QByteArray(kOld));
    // Where files can't be without a name, the next print removes what this one left.
    EXPECT_EQ(EntriesOf(folder.path()).size(), UnnamedFilesWorkIn(folder.path()) ? 1 : 2);
    std::unique_ptr<QPrinter> printer = PdfPrinter(pdf);
    NumberedPages view(1);
    ASSERT_TRUE(RunPrintOperation(view, *printer));
    EXPECT_EQ(EntriesOf(folder.path()), QStringList({"register.pdf"}));
}

}  // namespace
}  // namespace testing_support
