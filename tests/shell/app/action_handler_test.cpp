/*
 * Runs the application-wide commands and checks what they send out: the mail or web address caught
 * by a UrlCatcher, the alert taken by an AlertAnswerer, the text on the clipboard, or the window
 * that becomes active. The catcher or answerer is made before the command is called. The handler,
 * the user defaults, the application's name and version and the subsystem services are shared by
 * the whole process, so the base fixture sets them to known values before a test. WebSiteTest
 * repeats one test for several configured sites, and NextWindowTest adds real document windows.
 */
#include "shell/app/action_handler.h"

#include "foundation/environment/kernel.h"
#include "foundation/log_files/log_collector.h"
#include "foundation/log_files/logger.h"
#include "platform/settings/user_defaults.h"
#include "platform/windows/window_tabbing.h"
#include "shell/app/about_controller.h"
#include "shell/app/subsystem_services.h"
#include "shell/app/support_mail.h"
#include "shell/app/support_settings.h"
#include "shell/commands/framework_commands.h"
#include "shell/documents/window_tab_manager.h"
#include "tests/shell/app/document_app_test_support.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/event_waits.h"
#include "tests/support/url_catcher.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace testing_support {
namespace {

// Returns the value with its percent escapes resolved, so that it can be compared with the plain
// text that went in.
QString QueryItem(const QUrl& url, const QString& key) {
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

// Name, version and services are put back after a test. The two stored settings are cleared before
// each one instead, so a test may set them without tidying up.
class ActionHandlerTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The crash reports are looked for in an empty folder and the system log has no source, so
        // the collected logs hold just what a test writes with writeOwnLog.
        KLLogCollector::sharedInstance().setCrashReportFolders({dir_.path()});
        KLLogCollector::sharedInstance().setSystemLogSource({}, QString());
        // A log left by an earlier test would spoil the test that expects no logs at all.
        QFile::remove(KLLogger::logFilePath());
        KLActionHandler::sharedInstance();
        savedName_ = g_appName;
        savedVersion_ = g_appVersionString;
        // The spaces and the ampersand are deliberate: unescaped, the "&" would end the subject in
        // the middle of the name.
        g_appName = QStringLiteral("Notes & Co");
        g_appVersionString = QStringLiteral("2.0");
        KLUserDefaults::standard().remove(QString::fromLatin1(kSupportEmailKey));
        KLUserDefaults::standard().remove(QString::fromLatin1(kWebSiteKey));
    }
    void TearDown() override {
        g_appName = savedName_;
        g_appVersionString = savedVersion_;
        // The functions a test puts here may refer to its local variables, so they must not
        // outlive it.
        SubsystemServices() = {};
        CloseAllWindows();
    }

    static void writeOwnLog(const QByteArray& text) {
        // The log's folder may not exist yet, and opening a file for writing does not create it.
        QDir().mkpath(QFileInfo(KLLogger::logFilePath()).path());
        QFile file(KLLogger::logFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    static KLActionHandler& handler() { return KLActionHandler::sharedInstance(); }

    QTemporaryDir dir_;
    QString savedName_;
    QString savedVersion_;
};

// Support mail.

// The maker's addresses come from the application's settings file, so a
// packager changes them without touching the code.
TEST_F(ActionHandlerTest, SupportAddressAndWebSiteAreApplicationSettings) {
    EXPECT_EQ(ApplicationSetting(kSupportEmailKey), QStringLiteral("support@harrowmint.com"));
    EXPECT_EQ(ApplicationSetting(kWebSiteKey), QStringLiteral("https://www.harrowmint.com"));
    EXPECT_EQ(SupportEmailAddress(), ApplicationSetting(kSupportEmailKey));
    EXPECT_EQ(WebSiteAddress(), ApplicationSetting(kWebSiteKey));
    EXPECT_EQ(WebSiteHostName(), QStringLiteral("www.harrowmint.com"));
    // A stored user default goes before the application's own setting.
    KLUserDefaults::standard().setValue(QString::fromLatin1(kSupportEmailKey),
                                        QStringLiteral("help@example.org"));
    EXPECT_EQ(SupportEmailAddress(), QStringLiteral("help@example.org"));
    // Text that is no mail address is passed over, and the application's setting counts again.
    KLUserDefaults::standard().setValue(QString::fromLatin1(kSupportEmailKey), QStringLiteral("no address"));
    EXPECT_EQ(SupportEmailAddress(), QStringLiteral("support@harrowmint.com"));
}

TEST_F(ActionHandlerTest, MailedLogsKeepEverySpecialCharacterOfSubjectAndBody) {
    // Each of these signs has a meaning in a URL: "#" starts the fragment, "&" and "=" divide the
    // query, "%" starts an escape. The line break has to survive too.
    const QByteArray logs = "2024-01-02 10:00:00 id total #3 & more?x=1\n   frame 100%\n";
    writeOwnLog(logs);
    UrlCatcher mail(QStringLiteral("mailto"));

    handler().emailLogs();

    ASSERT_EQ(mail.urls.size(), 1);
    const QUrl url = mail.urls[0];
    EXPECT_EQ(url.path(), QStringLiteral("support@harrowmint.com"));
    // Checks the raw form as well: a space has to be %20, since a mail program may show a "+" as
    // it is.
    EXPECT_TRUE(url.toEncoded().contains("subject=Logs%20for%20Notes%20%26%20Co%202.0&body="));
    EXPECT_EQ(QueryItem(url, "subject"), "Logs for Notes & Co 2.0");
    EXPECT_EQ(QueryItem(url, "body"), QString::fromUtf8(logs));
    // A "#" left unescaped would have cut the body short and put the rest here.
    EXPECT_TRUE(url.fragment().isEmpty());
}

TEST_F(ActionHandlerTest, LongLogsAreMailedFromTheirLastLinesWithinTheLimit) {
    QByteArray logs;
    // Three times the limit makes sure the text must be cut. The accented letters take two bytes
    // each in UTF-8, so counting characters instead of bytes would exceed the limit.
    for (int line = 0; logs.size() < 3 * kMaximumMailBodyBytes; ++line) {
        logs += QByteArray("2024-01-02 10:00:00 id line ") + QByteArray::number(line) + " éé\n";
    }
    writeOwnLog(logs);
    UrlCatcher mail(QStringLiteral("mailto"));

    handler().emailLogs();

    ASSERT_EQ(mail.urls.size(), 1);
    const QByteArray body = QueryItem(mail.urls[0], "body").toUtf8();
    EXPECT_LE(body.size(), kMaximumMailBodyBytes);
    // The cut moves forward to the start of a line, which costs less than one line. The lines are
    // about 40 bytes long, so 100 is ample.
    EXPECT_GT(body.size(), kMaximumMailBodyBytes - 100);
    EXPECT_TRUE(logs.endsWith(body));
    EXPECT_TRUE(body.startsWith("2024-01-02"));
}

TEST_F(ActionHandlerTest, TailOfShortTextIsTheWholeText) {
    EXPECT_EQ(TailOfText(QStringLiteral("one\ntwo\n"), 100), QByteArray("one\ntwo\n"));
    // The last six bytes are "e", a line break and "two" with its own line break; the piece of the
    // first line is dropped.
    EXPECT_EQ(TailOfText(QStringLiteral("one\ntwo\n"), 6), QByteArray("two\n"));
    // A cut inside a character starts at the next one.
    EXPECT_EQ(TailOfText(QStringLiteral("ééé"), 3), QByteArray("é"));
}

TEST_F(ActionHandlerTest, MailThatCannotBeSentExplainsWhatToDoInstead) {
    writeOwnLog("2024-01-02 10:00:00 id line\n");
    AlertAnswerer answerer;

    // No UrlCatcher takes the mailto address here, so opening the mail fails and the alert has to
    // give the address instead.
    handler().emailLogs();

    ASSERT_EQ(answerer.alerts().size(), 1);
    EXPECT_TRUE(answerer.alerts()[0].startsWith("Contact failed."));
    EXPECT_TRUE(answerer.alerts()[0].contains("email them to support@harrowmint.com."));
}

TEST_F(ActionHandlerTest, ContactMailNamesTheTopicTheApplicationAndTheSystem) {
    KLUserDefaults::standard().setValue(QString::fromLatin1(kSupportEmailKey),
                                        QStringLiteral("help@example.org"));
    UrlCatcher mail(QStringLiteral("mailto"));
    QAction problem;
    // The same command serves both menu items; this property on the sending action makes it a
    // problem report. Without an action it is a question or comment.
    problem.setProperty(kProblemReportProperty, true);

    handler().performAction(QString::fromLatin1(framework_command::kContact), nullptr);
    handler().performAction(QString::fromLatin1(framework_command::kContact), &problem);

    ASSERT_EQ(mail.urls.size(), 2);
    EXPECT_EQ(mail.urls[0].path(), "help@example.org");
    EXPECT_EQ(QueryItem(mail.urls[0], "subject"), "Question or comment (Notes & Co 2.0)");
    EXPECT_EQ(QueryItem(mail.urls[1], "subject"), "Problem report (Notes & Co 2.0)");
    // The two line breaks at the end leave the user's own words below the line that names the
    // application and the system.
    EXPECT_EQ(QueryItem(mail.urls[0], "body"),
              QStringLiteral("--- Please do not delete this line: Notes & Co 2.0, %1 ---\n\n")
                  .arg(g_systemVersionString));
}

TEST_F(ActionHandlerTest, ContactThatCannotBeSentNamesTheWebSite) {
    AlertAnswerer answerer;
    handler().contactHarrowmint(false);
    ASSERT_EQ(answerer.alerts().size(), 1);
    EXPECT_TRUE(
        answerer.alerts()[0].contains("Please visit our website, www.harrowmint.com, or send email to "
                                      "support@harrowmint.com."));
}

// Copying the logs.

TEST_F(ActionHandlerTest, CopiedLogsAreOnTheClipboard) {
    writeOwnLog("2024-01-02 10:00:00 id copied line\n");
    // A known text first, so that something left from elsewhere cannot pass for the copied log.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    handler().copyLogs();

    EXPECT_EQ(QGuiApplication::clipboard()->text(), "2024-01-02 10:00:00 id copied line\n");
}

TEST_F(ActionHandlerTest, NoLogsAtAllAreReportedAndTheClipboardStays) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    AlertAnswerer answerer;

    // SetUp removed the log file and emptied the other sources, so there is nothing to collect.
    // The clipboard must then keep what the user had on it.
    handler().copyLogs();

    ASSERT_EQ(answerer.alerts().size(), 1);
    EXPECT_TRUE(answerer.alerts()[0].startsWith("No log information."));
    EXPECT_TRUE(answerer.alerts()[0].contains("I could not find any crash reports or log entries for"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// Web pages.

struct WebSiteCase {
    // Null leaves the setting unset, while an empty string is stored as a value; both have to end
    // at the default site.
    const char* setting;
    // The site expected in the end, without a closing slash, because the test appends "/donate/"
    // to it.
    const char* site;
};

class WebSiteTest : public ActionHandlerTest, public testing::WithParamInterface<WebSiteCase> {};

TEST_P(WebSiteTest, PagesOpenBelowTheConfiguredSite) {
    if (GetParam().setting) {
        KLUserDefaults::standard().setValue(QString::fromLatin1(kWebSiteKey),
                                            QString::fromUtf8(GetParam().setting));
    }
    // Only https addresses are caught, so a page opened with another scheme would be missing from
    // the list compared below.
    UrlCatcher web(QStringLiteral("https"));

    handler().visitWebsite();
    handler().donations();

    const QString site = QString::fromUtf8(GetParam().site);
    EXPECT_EQ(web.urls, QList<QUrl>({QUrl(site), QUrl(site + "/donate/")}));
}

// The closing slash of the second case is dropped, or the donation page would get two in a row.
// Values with another scheme than https, or with none, give way to the default site.
INSTANTIATE_TEST_SUITE_P(Settings, WebSiteTest,
                         testing::Values(WebSiteCase{nullptr, "https://www.harrowmint.com"},
                                         WebSiteCase{"https://example.org/", "https://example.org"},
                                         WebSiteCase{"http://example.org", "https://www.harrowmint.com"},
                                         WebSiteCase{"javascript:alert(1)", "https://www.harrowmint.com"},
                                         WebSiteCase{"", "https://www.harrowmint.com"}));

// Validation.

TEST_F(ActionHandlerTest, OnlyTheWebSiteStaysAvailableWhileAModalWindowRuns) {
    const QStringList commands{framework_command::kNextWindow,  framework_command::kCopyLogs,
                               framework_command::kEmailLogs,   framework_command::kContact,
                               framework_command::kShowAbout,   framework_command::kDonations,
                               framework_command::kVisitWebsite};
    // Without these functions the update and news commands would be disabled anyway, and the modal
    // window would prove nothing about them.
    SubsystemServices().displayUpdateDialog = [] {};
    SubsystemServices().displayNewsDialog = [] {};
    QStringList enabledWhileModal;
    QDialog modal;
    // exec() does not return until the dialog ends, so the check is queued beforehand and runs
    // inside its event loop. The reject() at its end is what lets the test go on.
    QTimer::singleShot(0, &modal, [&] {
        for (const QString& command :
             commands + QStringList{framework_command::kCheckUpdates, framework_command::kCheckNews}) {
            if (handler().validateAction(command, nullptr)) {
                enabledWhileModal << command;
            }
        }
        modal.reject();
    });
    modal.exec();

    EXPECT_EQ(enabledWhileModal, QStringList({framework_command::kVisitWebsite}));
    for (const QString& command :
         commands + QStringList{framework_command::kCheckUpdates, framework_command::kCheckNews}) {
        EXPECT_TRUE(handler().validateAction(command, nullptr)) << command.toStdString();
    }
    // A command the handler does not know is not enabled by it.
    EXPECT_FALSE(handler().validateAction(QStringLiteral("saveDocument"), nullptr));
}

TEST_F(ActionHandlerTest, UpdateAndNewsChecksWaitForTheirSubsystem) {
    EXPECT_FALSE(handler().validateAction(QString::fromLatin1(framework_command::kCheckUpdates), nullptr));
    EXPECT_FALSE(handler().validateAction(QString::fromLatin1(framework_command::kCheckNews), nullptr));
    int shown = 0;
    SubsystemServices().displayUpdateDialog = [&shown] { ++shown; };
    handler().checkUpdates();
    // No news function is set, so this call does nothing, and the count stays at the one update
    // dialog.
    handler().checkNewsUpdates();
    EXPECT_EQ(shown, 1);
}

// The about box.

TEST_F(ActionHandlerTest, AboutBoxShowsTheApplicationAndOpensOnce) {
    // The delegate supplies the description line; the next test goes without it and gets the
    // general one.
    NoteAppDelegate delegate;
    handler().showAbout();
    KLAboutController* about = KLAboutController::aboutWindow();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    // The name shown is not g_appName, which SetUp made "Notes & Co", whereas the version does
    // begin with the 2.0 set there.
    EXPECT_EQ(about->appName(), "Pennyroll");
    EXPECT_EQ(about->version(), "2.0 (100)");
    EXPECT_EQ(about->description(), "Notes for testing.");
    EXPECT_TRUE(about->copyright().contains("Harrowmint"));
    EXPECT_TRUE(about->link().toHtml().contains("https://www.harrowmint.com"));
    EXPECT_TRUE(about->link().toPlainText().contains("www.harrowmint.com"));
    EXPECT_TRUE(about->licenseLink().toHtml().contains("https://www.harrowmint.com/license/"));
    EXPECT_TRUE(about->linkView()->isReadOnly());
    const QImage icon = about->iconView()->pixmap().toImage();
    ASSERT_FALSE(icon.isNull()) << "the application's icon";
    // Measured in device-independent pixels, so the check holds on a scaled screen too.
    EXPECT_EQ(icon.deviceIndependentSize().toSize(), QSize(64, 64));
    // An opaque or partly opaque centre shows that the picture is not just an empty pixmap of the
    // right size.
    EXPECT_GT(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)), 0);

    // Introducing the box again while it is open must bring back the same window with its first
    // text.
    KLAboutController::introduceVarnikApp(QStringLiteral("another description"));
    EXPECT_EQ(KLAboutController::aboutWindow(), about);
    EXPECT_EQ(about->description(), "Notes for testing.");
    int shownAbouts = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        shownAbouts += qobject_cast<KLAboutController*>(window) && window->isVisible();
    }
    EXPECT_EQ(shownAbouts, 1);

    about->close();
    // The pointer is cleared as soon as the box closes, without waiting for the event loop, so the
    // next call can make a new one.
    EXPECT_EQ(KLAboutController::aboutWindow(), nullptr);
}

TEST_F(ActionHandlerTest, AboutBoxWithoutTheApplicationsLineSaysWhoMadeIt) {
    handler().showAbout();
    ASSERT_TRUE(KLAboutController::aboutWindow());
    EXPECT_EQ(KLAboutController::aboutWindow()->description(), "A Harrowmint app.");
}

// Next Window.

class NextWindowTest : public ActionHandlerTest {
  protected:
    // Waiting until each note is active makes the stacking order the order of opening, with the
    // newest in front.
    NoteWindowController* openNote(const QString& title) {
        auto* note = new NoteWindowController;
        note->window()->setWindowTitle(title);
        note->window()->show();
        bringForward(note->window());
        return note;
    }
    static void bringForward(QMainWindow* window) {
        window_tabbing::makeKeyAndOrderFront(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    static QString activeTitle() {
        // No window may be active for a moment while the activation passes from one to another.
        return QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle() : QString();
    }

    NoteAppDelegate delegate_;
};

TEST_F(NextWindowTest, CyclesThroughTheDocumentWindowsBackMostFirst) {
    openNote("A");
    openNote("B");
    // This window, the excluded one and the panel are all visible but must be skipped: none of
    // them is a document window that takes part in the cycle.
    QMainWindow plain;
    plain.setWindowTitle("not a document");
    plain.show();
    QMainWindow excluded;
    excluded.setProperty("kl.excludedFromWindowsMenu", true);
    excluded.show();
    QDialog panel;
    panel.show();
    openNote("C");

    // Each step starts from the window the last one activated.
    for (const char* next : {"A", "B", "C", "A"}) {
        // From front to back the notes are C, B, A. The backmost, A, comes forward and gives A, C,
        // B; then B gives B, A, C, and so on round.
        handler().nextWindow();
        ASSERT_TRUE(BecomesEqual([&] { return activeTitle(); }, QString::fromLatin1(next)));
    }
}

TEST_F(NextWindowTest, OneDocumentWindowOrOneTabGroupStaysPut) {
    NoteWindowController* a = openNote("A");
    handler().nextWindow();
    EXPECT_EQ(activeTitle(), "A");

    KLWindowTabManager::sharedInstance().setTabOverride(2);
    NoteWindowController* b = openNote("B");
    // A and B now count as one group, so there is still no other window to go to.
    window_tabbing::addTabbedWindow(a->window(), b->window(), window_tabbing::Placement::Above);
    bringForward(b->window());
    handler().nextWindow();
    // Staying put asks for no activation: what was asked has arrived once the window events are in.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(activeTitle(), "B");

    NoteWindowController* c = openNote("C");
    Q_UNUSED(c);
    // Opening C made it active, so B is brought back first. The step from B then has to reach C
    // and not A, its neighbour in the tabs.
    bringForward(b->window());
    handler().nextWindow();
    EXPECT_TRUE(BecomesEqual([&] { return activeTitle(); }, QStringLiteral("C")));
    // The tab manager is shared by the process, and later tests must not inherit the override.
    KLWindowTabManager::sharedInstance().setTabOverride(0);
}

}  // namespace
}  // namespace testing_support
