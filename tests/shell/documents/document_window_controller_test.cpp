/*
 * Drives document windows through closing, quitting, saving under a new name, reverting and
 * printing. The shared fixture opens windows on files in a temporary folder, marks them edited and
 * works the sheets attached to them, while the hooks object records what the application delegate
 * is told. Sheets are looked up after the call that opens them; alerts that block inside a call
 * need an answerer created beforehand. Results are read from the disk, from the window and
 * document, and from the recorded replies. Printing goes to a PDF file in the same folder.
 */
#include "shell/documents/window_tab_manager.h"
#include "shell/services/alert_controller.h"
#include "shell/windows/application_windows.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/qt_printers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace testing_support {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The save type registered here supplies the extension that the save panel tests expect. TearDown
// deletes the windows still open while hooks_ is the application delegate, since members are
// destroyed after it runs.
class DocumentWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { KLDocumentWC::setSaveTypes({QStringLiteral("HMpennyroll")}); }
    void TearDown() override {
        for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
            delete controller;
        }
        ProcessDeletions();
        KLDocumentWC::setSaveTypes({});
    }

    QString pathOf(const QString& name) const { return folder_.filePath(name); }

    // A shown window; with a name, its document was loaded from that file.
    TestWindowController* openWindow(const QString& name = {}, const QByteArray& saved = "saved") {
        // The fixture keeps no pointer: a closed controller goes away through a posted deletion,
        // and TearDown deletes those still open.
        auto* controller = new TestWindowController;
        if (!name.isEmpty()) {
            WriteFile(pathOf(name), saved);
            EXPECT_TRUE(controller->doc()->loadNativeFile(pathOf(name)));
        }
        controller->window()->show();
        controller->window()->activateWindow();
        return controller;
    }

    // Changes the document in memory and leaves the file alone, so reading the disk tells a save
    // from a discard. Assigning contents sets neither the dirty flag nor the window's modified
    // mark, so both are set by hand.
    static void edit(TestWindowController* controller, const QByteArray& contents = "edited") {
        controller->testDoc()->contents = contents;
        controller->doc()->setDirty(true);
        controller->window()->setWindowModified(true);
    }

    // Null when no sheet is attached or it is of another kind, such as the save panel.
    static KLAlertController* sheetOf(KLDocumentWC* controller) {
        return qobject_cast<KLAlertController*>(AttachedSheet(controller->window()));
    }
    static QFileDialog* panelOf(KLDocumentWC* controller) {
        return qobject_cast<QFileDialog*>(AttachedSheet(controller->window()));
    }
    static void choose(QFileDialog* panel, const QString& path) {
        panel->selectFile(path);
        // accept is protected in QFileDialog, so it is invoked by name. The direct connection runs
        // it before choose returns, so tests can check the outcome on the next line.
        QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);
    }

    TestAppHooks hooks_;
    QTemporaryDir folder_;
};

// An unedited document closes without a question. The controller survives until posted deletions
// run, which is why its window and document can still be examined after the close.
TEST_F(DocumentWindowTest, CleanWindowClosesAtOnce) {
    TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
    QPointer<KLDocumentWC> watched = controller;
    TestDocument* doc = controller->testDoc();

    EXPECT_TRUE(controller->window()->close());

    EXPECT_FALSE(controller->window()->isVisible());
    // One close calls prepareToClose twice, so an override has to tolerate the repeat.
    EXPECT_EQ(doc->prepareToCloseCount, 2);
    EXPECT_TRUE(controller->isClosed());
    EXPECT_EQ(hooks_.lastWindowClosedCount, 1);
    // The file no longer leads to this window, even though the controller isn't destroyed yet.
    EXPECT_EQ(KLDocumentWC::windowForFile(pathOf(QStringLiteral("Register.HMpennyroll"))), nullptr);
    ProcessDeletions();
    EXPECT_TRUE(watched.isNull());
}

// One answer to the save question: the button pressed, whether the window survives it and what the
// file holds afterwards.
struct QuestionCase {
    const char* name;
    const char* button;
    bool windowStays;
    const char* fileAfter;
};

// googletest finds this by argument type and prints the name in failure messages instead of the
// struct's bytes.
void PrintTo(const QuestionCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveQuestionTest : public DocumentWindowTest, public ::testing::WithParamInterface<QuestionCase> {};

// close() is refused while the question is open, and the answer then closes the window with no
// second close() from the test. Save replaces "saved" with "edited" on disk and the window goes;
// Cancel keeps both the window and the old file.
TEST_P(SaveQuestionTest, ClosingADirtyWindowAsksFirst) {
    const QuestionCase& c = GetParam();
    TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
    edit(controller);

    EXPECT_FALSE(controller->window()->close());

    KLAlertController* sheet = sheetOf(controller);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->message(), QStringLiteral("Save changes to Register.HMpennyroll?"));
    EXPECT_EQ(sheet->moreInfo(), QStringLiteral("Your changes will be lost if you don't save them."));
    EXPECT_THAT(sheet->buttonStrings(),
                ElementsAre(QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")));
    ASSERT_TRUE(ClickAlertButton(sheet, QString::fromLatin1(c.button)));

    EXPECT_EQ(controller->window()->isVisible(), c.windowStays);
    EXPECT_EQ(ReadFile(pathOf(QStringLiteral("Register.HMpennyroll"))), QByteArray(c.fileAfter));
    // A plain close must not send the replies that belong to quitting.
    EXPECT_TRUE(hooks_.terminateReplies.isEmpty());
    EXPECT_EQ(hooks_.closeNextCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveQuestionTest,
                         ::testing::Values(QuestionCase{"Save", "Save", false, "edited"},
                                           QuestionCase{"Cancel", "Cancel", true, "saved"},
                                           QuestionCase{"DontSave", "Don't Save", false, "saved"}),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) {
                             // Test names can't hold spaces or apostrophes, so the case has a name
                             // apart from its button text.
                             return std::string(info.param.name);
                         });

// Without a path, Save leads to a panel instead of a write. The close requested at the start stays
// pending behind that panel and completes once the file is written.
TEST_F(DocumentWindowTest, SavingAnUntitledWindowRunsThePanelAndClosesAfterTheSave) {
    TestWindowController* controller = openWindow();
    edit(controller);
    controller->window()->close();
    ASSERT_TRUE(ClickAlertButton(sheetOf(controller), QStringLiteral("Save")));

    QFileDialog* panel = panelOf(controller);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(panel->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(panel->selectedFiles().first()).fileName(), QStringLiteral("Untitled.HMpennyroll"));
    choose(panel, pathOf(QStringLiteral("New.HMpennyroll")));

    EXPECT_EQ(ReadFile(pathOf(QStringLiteral("New.HMpennyroll"))), QByteArray("edited"));
    EXPECT_FALSE(controller->window()->isVisible());
}

// windowShouldClose returns true while its sheet still waits, so the outcome arrives through the
// hooks. Cancel replies false to the termination; Don't Save marks the window as answered and asks
// for the next dirty window.
TEST_F(DocumentWindowTest, QuitWaitsForTheQuestionAndHearsEachAnswer) {
    TestWindowController* cancelled = openWindow(QStringLiteral("A.HMpennyroll"));
    TestWindowController* discarded = openWindow(QStringLiteral("B.HMpennyroll"));
    edit(cancelled);
    edit(discarded);

    EXPECT_TRUE(cancelled->windowShouldClose(&hooks_));
    ASSERT_TRUE(ClickAlertButton(sheetOf(cancelled), QStringLiteral("Cancel")));
    EXPECT_THAT(hooks_.terminateReplies, ElementsAre(false));
    EXPECT_TRUE(cancelled->window()->isVisible());

    EXPECT_TRUE(discarded->windowShouldClose(&hooks_));
    ASSERT_TRUE(ClickAlertButton(sheetOf(discarded), QStringLiteral("Don't Save")));
    // It closes with the others once the quit goes through.
    EXPECT_TRUE(discarded->window()->isVisible());
    EXPECT_TRUE(discarded->answeredQuitQuestion());
    EXPECT_FALSE(cancelled->answeredQuitQuestion());
    EXPECT_EQ(hooks_.closeNextCount, 1);
    EXPECT_EQ(ReadFile(pathOf(QStringLiteral("B.HMpennyroll"))), QByteArray("saved"));
}

// The tab manager is prepared while the window has no path yet. Saving during the quit must
// therefore add the new path to both records: ahead of Other.HMpennyroll in the list of open
// files, and in the window's tab group.
TEST_F(DocumentWindowTest, UntitledSavedWhileQuittingComesFirstInTheReopenList) {
    KLWindowTabManager::sharedInstance().prepareToSaveState();
    hooks_.paths = {pathOf(QStringLiteral("Other.HMpennyroll"))};
    TestWindowController* controller = openWindow();
    edit(controller);

    EXPECT_TRUE(controller->windowShouldClose(&hooks_));
    ASSERT_TRUE(ClickAlertButton(sheetOf(controller), QStringLiteral("Save")));
    choose(panelOf(controller), pathOf(QStringLiteral("Named.HMpennyroll")));

    const QString named = pathOf(QStringLiteral("Named.HMpennyroll"));
    EXPECT_THAT(hooks_.paths, ElementsAre(named, pathOf(QStringLiteral("Other.HMpennyroll"))));
    EXPECT_EQ(hooks_.closeNextCount, 1);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(controller->answeredQuitQuestion());
    const auto& groups = KLWindowTabManager::sharedInstance().windowTabDicts();
    ASSERT_TRUE(groups && groups->size() == 1);
    EXPECT_EQ(groups->first().value(QStringLiteral("paths")).toStringList(), QStringList{named});
}

// The quit is pending behind the panel, so dismissing the panel has to send the false reply
// itself. The edits stay unsaved and the document dirty.
TEST_F(DocumentWindowTest, CancellingThePanelWhileQuittingCancelsTheQuit) {
    TestWindowController* controller = openWindow();
    edit(controller);
    EXPECT_TRUE(controller->windowShouldClose(&hooks_));
    ASSERT_TRUE(ClickAlertButton(sheetOf(controller), QStringLiteral("Save")));

    panelOf(controller)->reject();

    EXPECT_THAT(hooks_.terminateReplies, ElementsAre(false));
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(controller->doc()->isDirty());
}

// Agreeing to the panel's replace question isn't enough when another window shows the file. The
// refused save must leave that file unchanged and this document untitled and dirty.
TEST_F(DocumentWindowTest, SaveAsOntoAFileAnotherWindowShowsIsRefused) {
    openWindow(QStringLiteral("Open.HMpennyroll"), "theirs");
    TestWindowController* controller = openWindow();
    edit(controller, "mine");
    // Created before the choice is made, because the alerts come up during it and the timer must
    // already be running. An alert without a Yes button gets Return instead.
    AlertAnswerer answer(QStringLiteral("Yes"));

    controller->showSavePanel(kSaveOrSaveAs, false);
    choose(panelOf(controller), pathOf(QStringLiteral("Open.HMpennyroll")));

    ASSERT_EQ(answer.alerts().size(), 2);  // the panel's own replace question, then ours
    EXPECT_THAT(answer.alerts()[1].toStdString(), HasSubstr("Save failed."));
    EXPECT_THAT(answer.alerts()[1].toStdString(), HasSubstr("Another window shows that file"));
    EXPECT_EQ(ReadFile(pathOf(QStringLiteral("Open.HMpennyroll"))), QByteArray("theirs"));
    EXPECT_TRUE(controller->filePath().isEmpty());
    EXPECT_TRUE(controller->doc()->isDirty());
}

// A window shows this file too, but it is the one being saved, so finding the path among the open
// windows is no reason to refuse.
TEST_F(DocumentWindowTest, SaveAsOntoItsOwnFileIsAllowed) {
    TestWindowController* controller = openWindow(QStringLiteral("Mine.HMpennyroll"));
    edit(controller, "again");
    AlertAnswerer answer(QStringLiteral("Yes"));

    controller->showSavePanel(kSaveOrSaveAs, false);
    choose(panelOf(controller), pathOf(QStringLiteral("Mine.HMpennyroll")));

    EXPECT_EQ(ReadFile(pathOf(QStringLiteral("Mine.HMpennyroll"))), QByteArray("again"));
    EXPECT_TRUE(controller->window()->isVisible());
}

// fileAfter is what Foo.HMpennyroll holds at the end; saved tells whether the document took a
// path.
struct ExtensionCase {
    const char* name;
    const char* button;
    const char* fileAfter;
    bool saved;
};

void PrintTo(const ExtensionCase& c, std::ostream* out) {
    *out << c.name;
}

class AddedExtensionTest : public DocumentWindowTest, public ::testing::WithParamInterface<ExtensionCase> {};

// The name chosen is Foo, but the save goes to Foo.HMpennyroll, which exists. No plain Foo exists
// for the panel to ask about, so one alert is expected, about the completed name. Replace turns
// "old" into "new" and gives the document a path; Cancel leaves "old" and an empty path.
TEST_P(AddedExtensionTest, ReplacingTheLongerNameIsAskedAgain) {
    const ExtensionCase& c = GetParam();
    WriteFile(pathOf(QStringLiteral("Foo.HMpennyroll")), "old");
    TestWindowController* controller = openWindow();
    edit(controller, "new");
    AlertAnswerer answer(QString::fromLatin1(c.button));

    controller->showSavePanel(kSaveOrSaveAs, false);
    choose(panelOf(controller), pathOf(QStringLiteral("Foo")));

    ASSERT_EQ(answer.alerts().size(), 1);
    EXPECT_THAT(answer.alerts()[0].toStdString(),
                HasSubstr("\"Foo.HMpennyroll\" already exists. Do you want to replace it?"));
    EXPECT_EQ(ReadFile(pathOf(QStringLiteral("Foo.HMpennyroll"))), QByteArray(c.fileAfter));
    EXPECT_EQ(controller->filePath().isEmpty(), !c.saved);
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Foo"))));
}

INSTANTIATE_TEST_SUITE_P(Answers, AddedExtensionTest,
                         ::testing::Values(ExtensionCase{"Replace", "Replace", "new", true},
                                           ExtensionCase{"Cancel", "Cancel", "old", false}),
                         [](const ::testing::TestParamInfo<ExtensionCase>& info) {
                             return std::string(info.param.name);
                         });

// A copy doesn't count as saving the document: its path stays Register.HMpennyroll and it stays
// dirty, because the edits went to another file.
TEST_F(DocumentWindowTest, SaveACopyKeepsTheWindowOnItsFile) {
    TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
    edit(controller, "copied");

    controller->showSavePanel(kSaveCopy, false);
    choose(panelOf(controller), pathOf(QStringLiteral("Copy.HMpennyroll")));

    EXPECT_EQ(ReadFile(pathOf(QStringLiteral("Copy.HMpennyroll"))), QByteArray("copied"));
    EXPECT_EQ(controller->filePath(), pathOf(QStringLiteral("Register.HMpennyroll")));
    EXPECT_TRUE(controller->doc()->isDirty());
    EXPECT_TRUE(controller->window()->isVisible());
}

// Cancel leaves "edited" in memory. Revert reads the file again, which brings back "saved" and
// clears the dirty flag.
TEST_F(DocumentWindowTest, RevertQuestionReloadsOnlyWhenConfirmed) {
    TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
    edit(controller);

    controller->showRevertAlert();
    KLAlertController* sheet = sheetOf(controller);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->message(), QStringLiteral("Revert changes to \"Register.HMpennyroll\"?"));
    ASSERT_TRUE(ClickAlertButton(sheet, QStringLiteral("Cancel")));
    EXPECT_EQ(controller->testDoc()->contents, QByteArray("edited"));

    controller->showRevertAlert();
    ASSERT_TRUE(ClickAlertButton(sheetOf(controller), QStringLiteral("Revert")));
    EXPECT_EQ(controller->testDoc()->contents, QByteArray("saved"));
    EXPECT_FALSE(controller->doc()->isDirty());
}

// The questions before a change is lost, answered from the keyboard: Tab to
// a button and Return or the keypad's Enter press that button, not the
// default.
TEST_F(DocumentWindowTest, ReturnOnTheFocusedButtonAnswersWithThatButton) {
    struct Case {
        const char* name;
        const char* button;
        Qt::Key key;
    };
    // The revert sheet: Cancel must keep "edited" under Return and under Enter, while Revert
    // brings back "saved". Having both buttons in the table shows that the key follows the focus.
    for (const Case& c :
         {Case{"Cancel", "Cancel", Qt::Key_Return}, Case{"Cancel, Enter", "Cancel", Qt::Key_Enter},
          Case{"Revert", "Revert", Qt::Key_Return}}) {
        SCOPED_TRACE(c.name);
        TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
        edit(controller);
        controller->showRevertAlert();
        ASSERT_TRUE(PressOnAlertButton(sheetOf(controller), QString::fromLatin1(c.button), c.key));
        // The std::string makes this a comparison of text; two char pointers would compare
        // addresses.
        EXPECT_EQ(controller->testDoc()->contents,
                  QByteArray(c.button == std::string("Revert") ? "saved" : "edited"));
        // Removes this round's window, so the next round opens the same file with no other window
        // showing it.
        delete controller;
        ProcessDeletions();
    }
    // The close question: neither answer writes, so the file reads "saved" both times and the
    // window's visibility tells them apart.
    for (const Case& c :
         {Case{"Don't Save", "Don't Save", Qt::Key_Return}, Case{"Cancel", "Cancel", Qt::Key_Enter}}) {
        SCOPED_TRACE(c.name);
        TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
        edit(controller);
        EXPECT_FALSE(controller->window()->close());
        ASSERT_TRUE(PressOnAlertButton(sheetOf(controller), QString::fromLatin1(c.button), c.key));
        EXPECT_EQ(ReadFile(pathOf(QStringLiteral("Register.HMpennyroll"))), QByteArray("saved"));
        EXPECT_EQ(controller->window()->isVisible(), c.button == std::string("Cancel"));
        delete controller;
        ProcessDeletions();
    }
    // The replace question comes up inside choose, so the test can't press its button directly.
    // The answerer does it from its timer, going to Cancel with Tab and pressing Return there.
    WriteFile(pathOf(QStringLiteral("Foo.HMpennyroll")), "old");
    TestWindowController* controller = openWindow();
    edit(controller, "new");
    AlertAnswerer answer(QStringLiteral("Cancel"), Qt::Key_Return);
    controller->showSavePanel(kSaveOrSaveAs, false);
    choose(panelOf(controller), pathOf(QStringLiteral("Foo")));
    ASSERT_EQ(answer.alerts().size(), 1);
    EXPECT_EQ(ReadFile(pathOf(QStringLiteral("Foo.HMpennyroll"))), QByteArray("old")) << "replaced";
}

// pdfPrinter makes a new printer for each call because printWithInfo takes ownership of it. The
// initializer of pdf_ can use folder_, since the base class is constructed first.
class PrintingTest : public DocumentWindowTest {
  protected:
    std::unique_ptr<QPrinter> pdfPrinter() const {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf_);
        return printer;
    }
    QString pdf_ = pathOf(QStringLiteral("out.pdf"));
};

// Without the panel, printing finishes inside the call, so the file and the run count can be
// checked at once, and the view is no longer held.
TEST_F(PrintingTest, PrintsThePagesOfThePrintView) {
    TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
    controller->pages = 2;

    EXPECT_EQ(controller->printWithInfo(pdfPrinter(), false), kPrintRan);

    EXPECT_TRUE(ReadFile(pdf_).startsWith("%PDF"));
    EXPECT_EQ(controller->printRuns, 1);
    EXPECT_EQ(controller->printingView(), nullptr);
}

// pages stays 0, so printView returns null and no file is made. printOperationWasRun is still
// called once: it marks the end of an attempt, not its success.
TEST_F(PrintingTest, NothingToPrintFailsButCountsAsRun) {
    TestWindowController* controller = openWindow();

    EXPECT_EQ(controller->printWithInfo(pdfPrinter(), false), kPrintFailed);

    EXPECT_EQ(controller->printRuns, 1);
    EXPECT_FALSE(QFile::exists(pdf_));
}

// kPrintLater means that the outcome isn't known when the call returns. Dismissing the panel then
// counts the run and sends the delegate a Failure reply.
TEST_F(PrintingTest, WithThePanelTheResultComesWhenItEnds) {
    TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
    controller->pages = 1;

    EXPECT_EQ(controller->printWithInfo(pdfPrinter(), true), kPrintLater);
    auto* panel = qobject_cast<QPrintDialog*>(AttachedSheet(controller->window()));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(controller->printRuns, 0);
    panel->reject();

    EXPECT_THAT(hooks_.printReplies, ElementsAre(DelegateReply::Failure));
    EXPECT_EQ(controller->printRuns, 1);
    EXPECT_FALSE(QFile::exists(pdf_));
}

// Accepting the panel prints before the invoke returns, and the delegate hears Success.
TEST_F(PrintingTest, ConfirmedPanelPrintsAndReportsSuccess) {
    TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
    controller->pages = 3;

    EXPECT_EQ(controller->printWithInfo(pdfPrinter(), true), kPrintLater);
    auto* panel = qobject_cast<QPrintDialog*>(AttachedSheet(controller->window()));
    ASSERT_NE(panel, nullptr);
    QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);

    EXPECT_THAT(hooks_.printReplies, ElementsAre(DelegateReply::Success));
    EXPECT_TRUE(ReadFile(pdf_).startsWith("%PDF"));
}

// The page range reaches the document's last page, however many digits it has.
TEST_F(PrintingTest, PageRangeReachesTheLastPage) {
    TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
    controller->pages = 26480;

    EXPECT_EQ(controller->printWithInfo(pdfPrinter(), true), kPrintLater);
    auto* panel = qobject_cast<QPrintDialog*>(AttachedSheet(controller->window()));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->minPage(), 1);
    EXPECT_EQ(panel->maxPage(), 26480);
    // QPrintDialog has no accessors for these widgets, so they are found by the object names that
    // Qt gives them.
    auto* range = panel->findChild<QRadioButton*>(QStringLiteral("printRange"));
    auto* to = panel->findChild<QSpinBox*>(QStringLiteral("to"));
    ASSERT_NE(range, nullptr);
    ASSERT_NE(to, nullptr);
    range->click();
    EXPECT_EQ(to->maximum(), 26480);
    // Selected so that typing replaces the old number. Digits arrive one at a time and the box
    // refuses one that would pass its maximum: with a limit of 999, the entry would stop at 200.
    to->selectAll();
    QTest::keyClicks(to, QStringLiteral("20000"));
    EXPECT_EQ(to->value(), 20000);
    panel->reject();
}

// A page range that begins past the last page prints nothing and says why;
// one that ends past it prints up to the last page.
TEST_F(PrintingTest, ARangePastTheLastPageIsToldAndOneOverItPrintsToIt) {
    TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
    controller->pages = 3;
    // With 3 pages, a range of 4 to 9 begins past the end and must fail, while 2 to 9 overlaps the
    // document and prints.
    const struct {
        int from;
        int to;
        bool prints;
    } cases[] = {{4, 9, false}, {2, 9, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // A PDF left by an earlier round would make the check for the file meaningless.
        QFile::remove(pdf_);
        std::unique_ptr<QPrinter> printer = pdfPrinter();
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(c.from, c.to);
        // With no title, it dismisses the alert by pressing Return. Being local to the round, its
        // list of alerts starts empty.
        AlertAnswerer answerer;

        EXPECT_EQ(controller->printWithInfo(std::move(printer), false), c.prints ? kPrintRan : kPrintFailed);

        EXPECT_EQ(QFile::exists(pdf_), c.prints);
        if (c.prints) {
            EXPECT_TRUE(answerer.alerts().isEmpty());
            continue;
        }
        ASSERT_EQ(answerer.alerts().size(), 1);
        EXPECT_THAT(answerer.alerts()[0].toStdString(), HasSubstr("\"Register\" can't be printed."));
        EXPECT_THAT(
            answerer.alerts()[0].toStdString(),
            HasSubstr("The pages asked for begin at page 4, but on A4 paper it prints on 3 pages. Ask "
                      "for pages from 1 to 3, or choose smaller paper."));
    }
}

// Settings the view cannot print with are told, and nothing prints.
TEST_F(PrintingTest, RefusedSettingsAreToldBeforeAnythingPrints) {
    // A page count above 0 makes printView return a view, so the failure comes from the refusal
    // text and not from having nothing to print.
    TestWindowController* controller = openWindow(QStringLiteral("Register.HMpennyroll"));
    controller->pages = 1;
    controller->refusal = QStringLiteral("The margins leave no room to print on this paper.");
    AlertAnswerer answerer;

    EXPECT_EQ(controller->printWithInfo(pdfPrinter(), false), kPrintFailed);

    ASSERT_EQ(answerer.alerts().size(), 1);
    EXPECT_THAT(answerer.alerts()[0].toStdString(), HasSubstr("\"Register\" can't be printed."));
    EXPECT_THAT(answerer.alerts()[0].toStdString(), HasSubstr("no room to print on"));
    EXPECT_FALSE(QFile::exists(pdf_));
    // A refused attempt counts as a run too, as it does when there is nothing to print.
    EXPECT_EQ(controller->printRuns, 1);
}

}  // namespace
}  // namespace testing_support
