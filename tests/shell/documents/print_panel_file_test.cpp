// The print panel judges the file it prints to by what stands at the name,
// never by opening it: a named pipe a program reads takes the whole print, one
// nothing reads is told of without the window waiting for a reader, a file is
// replaced once the user agrees, and a folder is refused with the panel open.

#include "shell/windows/application_windows.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/qt_printers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {
namespace {

using ::testing::HasSubstr;

class PrintPanelFileTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
            delete controller;
        }
        ProcessDeletions();
    }

    QString pathOf(const QString& name) const { return folder_.filePath(name); }

    // The print panel of a window of two pages, printing to a PDF file.
    QPrintDialog* openPanel() {
        auto* controller = new TestWindowController;
        controller->pages = 2;
        controller->window()->show();
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pathOf(QStringLiteral("first.pdf")));
        EXPECT_EQ(controller->printWithInfo(std::move(printer), true), kPrintLater);
        return qobject_cast<QPrintDialog*>(AttachedSheet(controller->window()));
    }

    // Types the name into the panel's field and presses Print.
    static void printTo(QPrintDialog* panel, const QString& path) {
        auto* field = panel->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isEnabled());
        field->setText(path);
        auto* buttons = panel->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Ok)->click();
    }

    static bool isOpen(const QPointer<QPrintDialog>& panel) { return panel && panel->isVisible(); }

    TestAppHooks hooks_;
    QTemporaryDir folder_;
};

TEST_F(PrintPanelFileTest, APipeThatAProgramReadsTakesTheWholePrint) {
    const QString pipe = pathOf(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    PipeReader reader(pipe);
    ASSERT_TRUE(reader.isOpen());
    QPointer<QPrintDialog> panel = openPanel();
    ASSERT_NE(panel, nullptr);
    AlertAnswerer answerer(QStringLiteral("Replace"));

    ASSERT_NO_FATAL_FAILURE(printTo(panel, pipe));

    EXPECT_FALSE(isOpen(panel));
    EXPECT_TRUE(reader.received().startsWith("%PDF")) << "the reader got the print";
    EXPECT_TRUE(answerer.alerts().isEmpty()) << "a pipe is written into, not replaced: nothing to ask";
    EXPECT_TRUE(QFileInfo(pipe).isFile() == false && QFileInfo::exists(pipe)) << "the pipe stays a pipe";
}

TEST_F(PrintPanelFileTest, APipeNothingReadsIsToldWithoutWaitingForAReader) {
    const QString pipe = pathOf(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    PipeEndIfStuck guard(pipe, O_RDONLY);
    QPointer<QPrintDialog> panel = openPanel();
    ASSERT_NE(panel, nullptr);
    AlertAnswerer answerer;

    ASSERT_NO_FATAL_FAILURE(printTo(panel, pipe));

    ASSERT_EQ(answerer.alerts().size(), 1);
    EXPECT_THAT(answerer.alerts()[0].toStdString(), HasSubstr("I can't print to \"pipe.pdf\"."));
    EXPECT_THAT(hooks_.printReplies, ::testing::ElementsAre(DelegateReply::Failure));
    struct stat node {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &node), 0);
    EXPECT_TRUE(S_ISFIFO(node.st_mode)) << "the pipe is left as it was";
}

struct NamedFileCase {
    const char* what;
    // The name typed into the panel, in the test's folder.
    const char* typed;
    // Makes what stands at the name; NO where it can't be made here.
    std::function<bool(const QString& path)> make;
    // The button the user answers a question with, if one is asked.
    const char* answer;
    // What the user is told or asked, in part; empty for nothing.
    const char* told;
    bool printed;
};

void PrintTo(const NamedFileCase& c, std::ostream* out) {
    *out << c.what;
}

class PrintPanelNamedFileTest : public PrintPanelFileTest,
                                public ::testing::WithParamInterface<NamedFileCase> {};

const NamedFileCase kNamedFiles[] = {
    {"nothing at the name", "out.pdf", [](const QString&) { return true; }, "", "", true},
    {"no name at all", "", [](const QString&) { return true; }, "", "The print has no file name.", false},
    {"a file, replaced", "out.pdf",
     [](const QString& path) {
         WriteFile(path, "old");
         return true;
     },
     "Replace", "\"out.pdf\" already exists. Do you want to replace it?", true},
    {"a file, kept", "out.pdf",
     [](const QString& path) {
         WriteFile(path, "old");
         return true;
     },
     "Cancel", "\"out.pdf\" already exists. Do you want to replace it?", false},
    {"a folder", "out.pdf", [](const QString& path) { return QDir().mkdir(path); }, "",
     "I can't print to \"out.pdf\".", false},
    {"a folder that isn't there", "missing/out.pdf", [](const QString&) { return true; }, "",
     "There is no folder", false},
};

// A print the user calls off, or a name refused, leaves the panel open to
// choose again, and whatever stood at the name as it was.
TEST_P(PrintPanelNamedFileTest, TheNameIsJudgedByWhatStandsThere) {
    const NamedFileCase& c = GetParam();
    const QString typed = *c.typed == '\0' ? QString() : pathOf(QString::fromUtf8(c.typed));
    const QString path = pathOf(QStringLiteral("out.pdf"));
    ASSERT_TRUE(c.make(path));
    const QByteArray before = QFileInfo(path).isFile() ? ReadFile(path) : QByteArray();
    QPointer<QPrintDialog> panel = openPanel();
    ASSERT_NE(panel, nullptr);
    AlertAnswerer answerer(QString::fromUtf8(c.answer));

    ASSERT_NO_FATAL_FAILURE(printTo(panel, typed));

    if (*c.told == '\0') {
        EXPECT_TRUE(answerer.alerts().isEmpty());
    } else {
        ASSERT_EQ(answerer.alerts().size(), 1);
        EXPECT_THAT(answerer.alerts()[0].toStdString(), HasSubstr(c.told));
    }
    EXPECT_EQ(isOpen(panel), !c.printed) << "the panel stays for another name";
    if (c.printed) {
        EXPECT_TRUE(ReadFile(path).startsWith("%PDF"));
        return;
    }
    EXPECT_EQ(QFileInfo(path).isFile() ? ReadFile(path) : QByteArray(), before) << "left as it was";
    EXPECT_TRUE(hooks_.printReplies.empty());
    panel->reject();
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfName, PrintPanelNamedFileTest, ::testing::ValuesIn(kNamedFiles));

}  // namespace
}  // namespace testing_support
