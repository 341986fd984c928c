// The register application's launch, its windows for files and untitled
// documents, and its own commands.

#include "register/app/app_controller.h"
#include "platform/keys/menu_mnemonics.h"
#include "platform/lifecycle/open_request_server.h"
#include "platform/settings/user_defaults.h"
#include "register/dialogs/page_setup_dialog.h"
#include "register/prefs/preferences.h"
#include "shell/app/document_application.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/event_waits.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace register_testing {
namespace {

// Each test starts with a new controller and an empty temporary folder. Documents, alerts and the
// launch itself then go through the same objects as in the running application.
class AppControllerTest : public testing::Test {
  protected:
    void SetUp() override {
        // create() yields null while another controller exists, so the one of the previous test
        // must be gone by now; it goes with that test's fixture.
        app = PRAppController::create();
        ASSERT_TRUE(app);
        // Quitting would end the test process. The empty terminator lets closing the last window
        // run through its steps and then do nothing.
        app->quitCoordinator().setTerminator([] {});
        // Closing the last window quits, which marks the run as done.
        KLUserDefaults::standard().setValue(QString::fromLatin1(PRAppController::kRunKey), false);
    }

    void TearDown() override {
        for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
            // A changed document would make closing ask about saving, and there is nobody to
            // answer.
            controller->doc()->setDirty(false);
            controller->closeWindow();
        }
        Settle();
        // Every launch is a first run: a remembered document of an earlier
        // release, gone with its test's folder, would open at the next one.
        KLUserDefaults::standard().remove(QString::fromLatin1(PRAppController::kOldOpenDocKey));
    }

    // Starts without a server unless a test does so itself, so no files can arrive from other
    // launches. Windows are looked at after Settle(), once the pending events have run.
    void launch(const QStringList& paths = {}) {
        StartDocumentApplication(*app, paths, nullptr);
        Settle();
    }

    // Keeps the order of openControllers(), which the tests use: front() is the window opened
    // first and back() the latest.
    static QList<PRWindowController*> registerWindows() {
        QList<PRWindowController*> windows;
        for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
            if (auto* window = qobject_cast<PRWindowController*>(controller)) {
                windows.append(window);
            }
        }
        return windows;
    }

    // Tests open this copy, so nothing they do can alter the shared fixture file. It has the same
    // path each time within one test.
    QString copyOfFixture() {
        const QString path = folder.filePath(QStringLiteral("household.HMpennyroll"));
        QFile::copy(testing_support::FixturePath(QStringLiteral("household.HMpennyroll")), path);
        return path;
    }

    // Members are destroyed in reverse order: the controller goes first, while the folder with its
    // documents and the alert recorder still exist.
    AlertRecorder alerts;
    QTemporaryDir folder;
    std::unique_ptr<PRAppController> app;
};

TEST_F(AppControllerTest, ThereIsOneApplicationController) {
    EXPECT_EQ(PRAppController::sharedInstance(), app.get());
    // A second controller is refused with null, and the first one stays the shared instance.
    EXPECT_EQ(PRAppController::create(), nullptr);
    EXPECT_EQ(app->reopenFilesKey(), QStringLiteral("hmpennyroll.openFiles"));
    EXPECT_EQ(app->aboutString(), QStringLiteral("Paperless register for checking and savings accounts."));
}

TEST_F(AppControllerTest, LaunchingOpensAnUntitledRegisterWithItsMenus) {
    launch();
    const QList<PRWindowController*> windows = registerWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows.front()->window()->isVisible());
    EXPECT_EQ(windows.front()->miniwindowTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(KLDocumentWC::saveTypes(), QStringList{QStringLiteral("HMpennyroll")});
    // Launching also sets the default date for new transactions to today.
    EXPECT_EQ(g_newTransactionDate, DayIndexForToday());
    QStringList menus;
    for (QAction* action : windows.front()->window()->menuBar()->actions()) {
        // Compared as plain text, so the test does not depend on which letter of a menu is its
        // mnemonic.
        menus.append(mnemonics::plainText(action->text()));
    }
    EXPECT_EQ(menus,
              (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Transaction"),
                           QStringLiteral("View"), QStringLiteral("Window"), QStringLiteral("Help")}));
}

TEST_F(AppControllerTest, AFileOpensInTheBlankUntitledWindow) {
    launch();
    PRWindowController* blank = registerWindows().front();
    ASSERT_TRUE(app->openFile(copyOfFixture(), true));
    ASSERT_EQ(registerWindows().size(), 1);
    // Comparing pointers shows that the same window was filled. A count of one would also fit a
    // blank window closed and replaced by a new one.
    EXPECT_EQ(registerWindows().front(), blank);
    EXPECT_FALSE(blank->document()->displayTrans().isEmpty());
    EXPECT_EQ(blank->miniwindowTitle(), QStringLiteral("household.HMpennyroll"));
}

TEST_F(AppControllerTest, AWindowOnceTypedInIsNotReused) {
    launch();
    PRWindowController* untitled = registerWindows().front();
    untitled->addTransaction();
    Settle();
    // Undoing leaves the document clean and without content, so neither can tell this window from
    // a fresh one. What counts is that it was once edited, and the file must open in a second
    // window.
    untitled->undoEdit();
    ASSERT_FALSE(untitled->document()->isDirty());
    ASSERT_TRUE(app->openFile(copyOfFixture(), true));
    EXPECT_EQ(registerWindows().size(), 2);
    EXPECT_TRUE(untitled->document()->filePath().isEmpty());
}

// The blank window a file would have opened in stays as it was: the file is
// refused, not the window.
TEST_F(AppControllerTest, ADamagedFileIsToldAndTheBlankWindowStays) {
    launch();
    const QList<PRWindowController*> before = registerWindows();
    ASSERT_EQ(before.size(), 1);
    const QString path = folder.filePath(QStringLiteral("damaged.HMpennyroll"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off inside a tag, so reading it as XML fails. Closing the file below writes
    // the bytes out before the application reads them.
    file.write("<pennyroll version=\"1\"><accounts><account");
    file.close();
    EXPECT_FALSE(app->openFile(path, true));
    // One message and no more: the recorder stands in for the modal alert, so openFile() returns
    // without waiting for a user.
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Can't open file.")});
    Settle();
    // Comparing the whole list shows that no window was added and that the blank one was not
    // replaced.
    ASSERT_EQ(registerWindows(), before);
    EXPECT_TRUE(before.front()->window()->isVisible());
    EXPECT_EQ(before.front()->miniwindowTitle(), QStringLiteral("Untitled"));
    EXPECT_TRUE(before.front()->document()->filePath().isEmpty());
    EXPECT_TRUE(before.front()->document()->displayTrans().isEmpty());
    // Still blank: the next file opens in it.
    ASSERT_TRUE(app->openFile(copyOfFixture(), true));
    EXPECT_EQ(registerWindows(), before);
    EXPECT_EQ(before.front()->miniwindowTitle(), QStringLiteral("household.HMpennyroll"));
}

// A double click in the file manager hands the file to the running copy. Its
// alert about a bad or missing file runs an event loop that ends the
// finished connection; the copy must go on running with its windows.
TEST_F(AppControllerTest, BadMissingAndGoodFilesFromLaterLaunchesLeaveTheCopyRunning) {
    // The path is shared by the server and the handover below; both have to name the same socket
    // for the requests to arrive.
    const QString socket =
        QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("app-test.socket"));
    KLOpenRequestServer server(socket);
    ASSERT_TRUE(server.listen());
    StartDocumentApplication(*app, {}, &server);
    Settle();
    PRWindowController* untitled = registerWindows().front();
    // The edit makes this document dirty, so the good file cannot take over its window. That is
    // why two windows are awaited at the end.
    untitled->addTransaction();
    Settle();
    ASSERT_TRUE(untitled->document()->isDirty());

    // The real modal alert, dismissed the way a user does.
    SetRegisterAlertHandler({});
    QStringList told;
    QTimer dismisser;
    // The alert blocks in its own event loop, so nothing after the call could dismiss it. The
    // timer keeps firing inside that loop and answers from there.
    QObject::connect(&dismisser, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The text is read before the key press, since the press may close the alert and
            // delete its label.
            told.append(modal->findChild<QLabel*>() ? modal->findChild<QLabel*>()->text() : QString());
            QTest::keyClick(modal, Qt::Key_Return);
        }
    });
    dismisser.start(20);

    const QString bad = folder.filePath(QStringLiteral("bad.HMpennyroll"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<pennyroll version=\"1\"><accounts><account");
    file.close();
    // The good file comes last, after both failures: a second window at the end proves that the
    // copy still serves requests after two alerts.
    const QStringList requests{bad, folder.filePath(QStringLiteral("missing.HMpennyroll")), copyOfFixture()};
    for (const QString& path : requests) {
        EXPECT_TRUE(testing_support::HandOverToRunningCopy(socket, {path})) << path.toStdString();
        // processEvents() alone leaves objects waiting for deleteLater() when it is called outside
        // an event loop. The extra call deletes them now, so a finished connection really goes
        // away between the requests.
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Waits for the good file's window beside the untitled one before the timer stops, as an alert
    // still open then would have nobody to dismiss it.
    ASSERT_TRUE(testing_support::BecomesEqual([&] { return registerWindows().size(); }, 2));
    dismisser.stop();

    // One alert for the damaged file and one for the missing one; the good file raises none.
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(server.isListening());
    EXPECT_EQ(registerWindows().front(), untitled);
    EXPECT_TRUE(untitled->document()->isDirty()) << "the unsaved work is still there";
    EXPECT_EQ(registerWindows().back()->filePath(), requests.back());
}

TEST_F(AppControllerTest, TheFirstRunOpensTheDocumentOfAnEarlierRelease) {
    const QString path = copyOfFixture();
    // SetUp() stored false under the run key, so this launch counts as a first run and looks at
    // the old document key.
    KLUserDefaults::standard().setValue(QString::fromLatin1(PRAppController::kOldOpenDocKey), path);
    // What an earlier release on another system left in the home folder is
    // the user's own here.
    const QString leftover =
        QDir::homePath() + QStringLiteral("/Library/Spotlight/Varnik Pennyroll.mdimporter");
    ASSERT_TRUE(QDir().mkpath(leftover));
    launch();
    EXPECT_TRUE(app->firstV2Run());
    ASSERT_EQ(registerWindows().size(), 1);
    EXPECT_EQ(registerWindows().front()->filePath(), path);
    EXPECT_TRUE(QFileInfo::exists(leftover));
    // Marks the run as done, so the next launch would no longer open the old document.
    app->prepareToQuit();
    EXPECT_TRUE(KLUserDefaults::standard().boolean(QString::fromLatin1(PRAppController::kRunKey)));
    QDir(QDir::homePath() + QStringLiteral("/Library")).removeRecursively();
}

TEST_F(AppControllerTest, AfterTheFirstRunTheOldDocumentIsLeftAlone) {
    // Replaces the false stored by SetUp(). The old document is real and its key is set, so the
    // run key is the one reason left for ignoring it.
    KLUserDefaults::standard().setValue(QString::fromLatin1(PRAppController::kRunKey), true);
    KLUserDefaults::standard().setValue(QString::fromLatin1(PRAppController::kOldOpenDocKey),
                                        copyOfFixture());
    launch();
    EXPECT_FALSE(app->firstV2Run());
    ASSERT_EQ(registerWindows().size(), 1);
    EXPECT_TRUE(registerWindows().front()->filePath().isEmpty());
}

TEST_F(AppControllerTest, QuittingCommitsTheCellBeingEdited) {
    launch();
    PRWindowController* window = registerWindows().front();
    window->addTransaction();
    Settle();
    // The new transaction opens with an editor in place. The typed date lives in that editor until
    // normalize() commits it to the document.
    QTest::keyClicks(window->transactionTable()->currentEditor(), QStringLiteral("1/2/2024"));
    app->normalize();
    // Dates are stored as year, month and day in one number, with the month typed first: 1/2/2024
    // gives 2024 * 10000 + 1 * 100 + 2 = 20240102.
    EXPECT_EQ(window->document()->displayTrans().front()->date(), 20240102);
    EXPECT_FALSE(window->transactionTable()->isEditing());
}

TEST_F(AppControllerTest, AModalWindowDisablesTheApplicationsCommands) {
    launch();
    const QStringList commands{QStringLiteral("newUntitledDocument"), QStringLiteral("openDocument"),
                               QStringLiteral("runPageLayout"), QStringLiteral("showPreferences")};
    // Checked as enabled first, so the refusals below can be put down to the modal window.
    for (const QString& command : commands) {
        EXPECT_TRUE(app->validateAction(command, nullptr)) << command.toStdString();
    }
    QDialog modal;
    // Modality has to be set before the window is shown to take effect. show() is used because
    // exec() would not return to the checks.
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    Settle();
    for (const QString& command : commands) {
        EXPECT_FALSE(app->validateAction(command, nullptr)) << command.toStdString();
    }
    modal.hide();
}

// The message handler is a plain function pointer, so its lambda cannot capture a local list. A
// static one reached through this function takes the messages instead.
QStringList& HeardMessages() {
    static QStringList messages;
    return messages;
}

// Page Setup opens on a machine without a printer without a word on
// standard error, and keeps the page setup as the dialog showed it.
TEST_F(AppControllerTest, PageSetupOpensQuietlyAndKeepsWhatItShows) {
    launch();
    // A copy of the shared preferences, put back at the end because that object outlives the test.
    const QPageLayout saved = PRPreferences::sharedInstance().printInfo();
    HeardMessages().clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            HeardMessages().append(message);
        });
    QTimer answer;
    QMarginsF shown;
    // Answers the dialog from inside its event loop, since performAction() does not return until
    // it closes. While no page setup dialog is in front the timer simply tries again.
    QObject::connect(&answer, &QTimer::timeout, [&answer, &shown] {
        auto* dialog = qobject_cast<PRPageSetupDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        answer.stop();
        // Changes one margin so that the result differs from the saved layout. Otherwise accepting
        // without storing anything would go unnoticed.
        dialog->marginFields[1]->setValue(dialog->marginFields[1]->value() + 1.0);
        // Read from the dialog after the change and before accept(), so it is what the dialog
        // itself shows, including any rounding by the field.
        shown = dialog->pageLayout().margins(QPageLayout::Point);
        dialog->accept();
    });
    answer.start(10);
    app->performAction(QStringLiteral("runPageLayout"), nullptr);
    // Put back before the checks, so messages from here on reach the usual handler again.
    qInstallMessageHandler(previous);

    // The offscreen platform's own notes are no word of the dialog's.
    const QStringList told = HeardMessages().filter(QRegularExpression(QStringLiteral("^(?!This plugin)")));
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    EXPECT_NE(shown, saved.margins(QPageLayout::Point));
    EXPECT_EQ(PRPreferences::sharedInstance().printInfo().margins(QPageLayout::Point), shown);
    PRPreferences::sharedInstance().printInfo() = saved;
}

}  // namespace
}  // namespace register_testing
