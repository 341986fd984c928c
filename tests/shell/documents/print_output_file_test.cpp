// A print to a file is written beside the chosen name and takes it only once
// whole: a job stopped, failed or killed midway leaves the old file (or
// nothing) under the name, never a part of a PDF that no reader can open.
#include "shell/documents/print_output_file.h"
#include "shell/documents/print_view.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/child_test_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <ostream>

#include <sys/stat.h>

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

class PrintOutputFileTest : public testing::TestWithParam<OutputCase> {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
            GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
        }
        ASSERT_TRUE(folder_.isValid());
    }

    QTemporaryDir folder_;
};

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
