/*
 * Drives the updater through its window against a test server that offers a page of versions, a
 * file and the file's SHA-256 digest. Tests click or type as a user would, then wait for a pane,
 * because the fetches run in a worker and their results arrive later. The two automatic check
 * switches live in the shared defaults and the last check date in the standard ones; tests that
 * need such values store them before the updater is first used. The file hand-over is recorded
 * instead of opening anything.
 */
#include "updates/app_updater.h"

#include "platform/settings/user_defaults.h"
#include "shell/app/support_settings.h"
#include "shell/windows/panel_windows.h"
#include "tests/updates/updates_test_support.h"
#include "updates/live_workers.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace testing_support {
namespace {

// The digits in the name carry the version: 2110 is shown as 2.1.10.
constexpr char kNewFile[] = "/downloads/pennyroll_2110.deb";

class AppUpdaterTest : public UpdatesTest {
  protected:
    // The base fixture runs first because server_ is used below. Removing the three keys makes
    // each test start with no stored switches and as if no check had been made.
    void SetUp() override {
        UpdatesTest::SetUp();
        for (const char* key : {kAutoUpdateKey, kAutoUpdateMonthlyKey}) {
            KLUserDefaults::shared().remove(Key(key));
        }
        KLUserDefaults::standard().remove(Key(kLastUpdateCheckKey));
        // 200 * 1024 is 204800 bytes, which the window shows as 0.20 MB.
        body_ = QByteArray(200 * 1024, 'p');
        server_->setRoute(
            QStringLiteral("/downloads"),
            Page("<a href=\"pennyroll_100.deb\">1.0</a> <a href=\"pennyroll_2110.deb\">2.1.10</a>"));
        serveFile(Page(body_));
    }
    void TearDown() override {
        // The updater is destroyed before the base fixture is torn down, so it can't outlive what
        // that fixture provides.
        updater_.reset();
        UpdatesTest::TearDown();
    }

    // The digest is taken from body_ and not from the route, so body_ must be filled first. A
    // route that sends body_ slowly or without its length still matches the digest.
    void serveFile(TestRoute file) {
        server_->setRoute(QString::fromLatin1(kNewFile), std::move(file));
        server_->setRoute(QString::fromLatin1(kNewFile) + QStringLiteral(".sha256"),
                          Page(QCryptographicHash::hash(body_, QCryptographicHash::Sha256).toHex()));
    }

    // Created on first use, so a test can change routes and defaults beforehand, and created
    // afresh after updater_.reset(). The handler notes each path and gives handOverOpens_ as the
    // desktop's answer.
    KLAppUpdater& updater() {
        if (!updater_) {
            updater_ = std::make_unique<KLAppUpdater>();
            updater_->setFileHandler([this](const QString& path) {
                handedOver_ << path;
                return handOverOpens_;
            });
        }
        return *updater_;
    }

    // Waits instead of comparing at once, since the pane changes after the worker's answer has
    // come in.
    bool showsPane(QWidget* pane) {
        return WaitUntil([&] { return updater().window()->currentPane() == pane; });
    }
    // An idle updater doesn't prove that its result has been handled, so tests expecting a hidden
    // window also call DeliverPostedWork before they look.
    bool workerGone() {
        return WaitUntil([&] { return !updater().isWorking(); });
    }

    // The user opens the window and presses Check Now.
    void checkFromTheWindow() {
        updater().showUpdateDialog();
        // A failed ASSERT returns from this helper alone; the calling test goes on to its next
        // line.
        ASSERT_TRUE(updater().window()->isVisible());
        EXPECT_TRUE(updater().window()->property(kExcludedFromWindowsMenuProperty).toBool());
        ASSERT_EQ(updater().window()->currentPane(), updater().mainPane());
        QTest::mouseClick(Button(updater().mainPane(), QStringLiteral("Check Now")), Qt::LeftButton);
    }

    QByteArray body_;
    std::unique_ptr<KLAppUpdater> updater_;
    QStringList handedOver_;
    // What the desktop answers: a program opened the file, or none could.
    bool handOverOpens_ = true;
};

TEST_F(AppUpdaterTest, ANewerVersionIsOfferedDownloadedVerifiedAndHandedOver) {
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(updater().availablePane()));
    EXPECT_TRUE(updater().availableField()->text().startsWith(QStringLiteral("Version 2.1.10 of Pennyroll ")))
        << updater().availableField()->text().toStdString();
    // Asserted first because the optional is dereferenced below.
    ASSERT_TRUE(updater().lastCheckDate());
    EXPECT_LE(QDateTime::currentSecsSinceEpoch() - *updater().lastCheckDate(), 5);
    // The date is stored as whole seconds since the epoch, written as decimal text.
    EXPECT_EQ(KLUserDefaults::standard().string(Key(kLastUpdateCheckKey)),
              QString::number(*updater().lastCheckDate()));

    // Return presses Download.
    QTest::keyClick(updater().window(), Qt::Key_Return);
    ASSERT_TRUE(showsPane(updater().downloadedPane()));
    const QString saved = QDir(downloadsFolder()).filePath(QStringLiteral("pennyroll_2110.deb"));
    // Comparing the whole list also proves that the file was handed over exactly once.
    EXPECT_EQ(handedOver_, QStringList{saved});
    EXPECT_TRUE(
        updater().downloadedField()->text().endsWith(QStringLiteral("in a terminal in that folder with:")));
    // The "./" makes apt take the argument as a local file and not as the name of a package.
    EXPECT_EQ(updater().downloadedCommandField()->text(),
              QStringLiteral("sudo apt install ./pennyroll_2110.deb"));
    EXPECT_TRUE(updater().downloadedField()->text().contains(downloadsFolder()));
    EXPECT_EQ(updater().downloadAmountField()->text(), QStringLiteral("0.20 MB of 0.20 MB"));
    // The bar counts bytes, so a finished download has both its maximum and its value at 204800.
    EXPECT_EQ(updater().downloadSpinner()->maximum(), body_.size());
    EXPECT_EQ(updater().downloadSpinner()->value(), body_.size());
    QTest::mouseClick(Button(updater().downloadedPane(), QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_FALSE(updater().window()->isVisible());
}

// No launcher, no installer: the window must not promise one.
TEST_F(AppUpdaterTest, ADownloadNothingCouldOpenSaysSoAndWhereTheFileIs) {
    // Must be set before the download ends, because the handler reads it when the file is handed
    // over.
    handOverOpens_ = false;
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(updater().availablePane()));
    QTest::keyClick(updater().window(), Qt::Key_Return);
    ASSERT_TRUE(showsPane(updater().downloadedPane()));
    const QString text = updater().downloadedField()->text();
    EXPECT_EQ(
        text.toStdString(),
        QStringLiteral("The new version of Pennyroll is saved as “pennyroll_2110.deb” in %1. No program "
                       "could be found to open it, so nothing was installed. You can install it in a "
                       "terminal in that folder with:")
            .arg(QDir::toNativeSeparators(downloadsFolder()))
            .toStdString());
    EXPECT_EQ(updater().downloadedCommandField()->text(),
              QStringLiteral("sudo apt install ./pennyroll_2110.deb"));
    // The file has to stay in the folder, as the message tells the user to install it from there.
    EXPECT_TRUE(QFile::exists(QDir(downloadsFolder()).filePath(QStringLiteral("pennyroll_2110.deb"))));
}

// The command is never broken inside a path or after a "/": it stands whole
// on one line, to be selected and copied as it is.
TEST_F(AppUpdaterTest, TheInstallCommandIsOneWholeLineToSelectAndCopy) {
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(updater().availablePane()));
    QTest::keyClick(updater().window(), Qt::Key_Return);
    ASSERT_TRUE(showsPane(updater().downloadedPane()));
    const QString command = QStringLiteral("sudo apt install ./pennyroll_2110.deb");
    QLineEdit* field = updater().downloadedCommandField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), command);
    // The command stands in its own field and must not be repeated in the wrapping message.
    EXPECT_FALSE(updater().downloadedField()->text().contains(QStringLiteral("sudo")));
    EXPECT_TRUE(field->isReadOnly());
    const QMargins margins = field->textMargins();
    // The room left after the text margins must exceed the width of the command, or the field
    // would cut off part of it.
    EXPECT_GT(field->contentsRect().width() - margins.left() - margins.right(),
              field->fontMetrics().horizontalAdvance(command))
        << "the whole command shows";

    // A read-only field must still take the focus and the keys for selecting and copying.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), command);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), command);
}

TEST_F(AppUpdaterTest, AVersionWithoutPatchIsShownInTwoParts) {
    // The link has no text, so the version can come only from the file name: 320 is 3, 2 and 0,
    // and a patch of 0 is left out.
    server_->setRoute(QStringLiteral("/downloads"), Page("<a href=\"pennyroll_320.zip\">"));
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(updater().availablePane()));
    EXPECT_TRUE(updater().availableField()->text().startsWith(QStringLiteral("Version 3.2 of Pennyroll ")));
}

TEST_F(AppUpdaterTest, TheNewestVersionShowsTheUpToDatePane) {
    // With 1.0 as the sole offer nothing is newer. The check still counts as successful, so it
    // leaves a date but no update path.
    server_->setRoute(QStringLiteral("/downloads"), Page("<a href=\"pennyroll_100.deb\">"));
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(updater().upToDatePane()));
    EXPECT_TRUE(updater().lastCheckDate());
    EXPECT_FALSE(updater().updatePath());
}

TEST_F(AppUpdaterTest, AFailedCheckTheUserAskedForShowsWhyAndKeepsNoDate) {
    server_->setRoute(QStringLiteral("/downloads"), Page("", 500));
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(updater().checkFailPane()));
    EXPECT_EQ(updater().checkFailReasonField()->text(),
              QStringLiteral("The server answered with status 500."));
    // Without a date the next scheduled check stays due, so a server failure doesn't put it off by
    // a week or a month.
    EXPECT_FALSE(updater().lastCheckDate());
    EXPECT_FALSE(KLUserDefaults::standard().contains(Key(kLastUpdateCheckKey)));
}

TEST_F(AppUpdaterTest, ARefusedConnectionNamesTheSiteAsked) {
    // The refusal comes while connecting, before any TLS exchange, so the https address needs no
    // certificate here.
    const ClosedPort closed;
    const QString site = QStringLiteral("https://127.0.0.1:%1").arg(closed.number());
    KLUserDefaults::standard().setValue(QString::fromLatin1(kWebSiteKey), site);
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(updater().checkFailPane()));
    EXPECT_EQ(
        updater().checkFailReasonField()->text().toStdString(),
        QStringLiteral("The server at %1 can't be reached: Connection refused.").arg(site).toStdString());
}

TEST_F(AppUpdaterTest, AFailedAutomaticCheckLeavesNoTrace) {
    server_->setRoute(QStringLiteral("/downloads"), Page("", 404));
    // False marks a check the user did not ask for, whose failure must stay silent.
    updater().startCheck(false);
    ASSERT_TRUE(workerGone());
    // Handles whatever the worker posted, so a window that was about to open would be open by now.
    DeliverPostedWork();
    EXPECT_FALSE(updater().window()->isVisible());
    EXPECT_FALSE(updater().lastCheckDate());
    EXPECT_FALSE(KLUserDefaults::standard().contains(Key(kLastUpdateCheckKey)));
}

TEST_F(AppUpdaterTest, AnAutomaticCheckShowsTheWindowOnlyForANewerVersion) {
    updater().startCheck(false);
    ASSERT_TRUE(showsPane(updater().availablePane()));
    EXPECT_TRUE(updater().window()->isVisible());
    EXPECT_TRUE(updater().window()->isModal());
}

TEST_F(AppUpdaterTest, AnAutomaticCheckFindingNothingNewStaysHidden) {
    server_->setRoute(QStringLiteral("/downloads"), Page("<a href=\"pennyroll_100.deb\">"));
    updater().startCheck(false);
    ASSERT_TRUE(workerGone());
    DeliverPostedWork();
    EXPECT_FALSE(updater().window()->isVisible());
    // Unlike a failed check, one that finds nothing new records its date even though no window
    // appears.
    EXPECT_TRUE(updater().lastCheckDate());
}

// One stored state and whether a tick must then fetch. The last check is a function so that its
// date is worked out when the test runs, not when the cases are registered. The name becomes part
// of the test's name, so it must be unique and hold no spaces.
struct ScheduleCase {
    const char* name;
    std::function<QString()> storedLastCheck;  // nothing stored when null
    bool monthly;
    bool fetches;
};

// GoogleTest finds this overload and prints the case's name in place of its raw bytes.
void PrintTo(const ScheduleCase& c, std::ostream* os) {
    *os << c.name;
}

class AppUpdaterScheduleTest : public AppUpdaterTest, public testing::WithParamInterface<ScheduleCase> {};

// A negative count gives a date ahead: DaysAgo(-30) lies 30 days in the future.
QString DaysAgo(int days) {
    return QString::number(QDateTime::currentDateTime().addDays(-days).toSecsSinceEpoch());
}

TEST_P(AppUpdaterScheduleTest, TheTickFetchesOnlyWhenDue) {
    // Nothing newer is offered, so a due check ends without a download and the request count stays
    // at one.
    server_->setRoute(QStringLiteral("/downloads"), Page("<a href=\"pennyroll_100.deb\">"));
    if (GetParam().storedLastCheck) {
        KLUserDefaults::standard().setValue(Key(kLastUpdateCheckKey), GetParam().storedLastCheck());
    }
    KLUserDefaults::shared().setValue(Key(kAutoUpdateKey), true);
    KLUserDefaults::shared().setValue(Key(kAutoUpdateMonthlyKey), GetParam().monthly);
    // Starting the schedule also checks at once when a check is due; the requests counted below
    // come from this and not from the timer.
    updater().startAutoCheck();
    ASSERT_TRUE(updater().autoCheckTimer());
    // 86400 * 1000 milliseconds is one day. The timer ticks daily whatever the chosen period, and
    // each tick decides whether a check is due.
    EXPECT_EQ(updater().autoCheckTimer()->interval(), 86400 * 1000);
    ASSERT_TRUE(workerGone());
    DeliverPostedWork();
    EXPECT_EQ(server_->requests().size(), GetParam().fetches ? 1 : 0);
    // A second tick on the same day after a successful check fetches nothing more.
    updater().autoCheckTimerFired();
    ASSERT_TRUE(workerGone());
    EXPECT_EQ(server_->requests().size(), GetParam().fetches ? 1 : 0);
}

// Eight days is past a week but short of a month, so the same date fetches for weekly checks and
// not for monthly ones; forty days is past both. A stored value that is no number, or lies in the
// future, counts as due, so a bad date can't block checks for good.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppUpdaterScheduleTest,
    testing::Values(ScheduleCase{"NeverChecked", nullptr, false, true},
                    ScheduleCase{"YesterdayWeekly", [] { return DaysAgo(1); }, false, false},
                    ScheduleCase{"EightDaysAgoWeekly", [] { return DaysAgo(8); }, false, true},
                    ScheduleCase{"EightDaysAgoMonthly", [] { return DaysAgo(8); }, true, false},
                    ScheduleCase{"FortyDaysAgoMonthly", [] { return DaysAgo(40); }, true, true},
                    ScheduleCase{"NotANumber", [] { return QStringLiteral("soon"); }, false, true},
                    ScheduleCase{"InTheFuture", [] { return DaysAgo(-30); }, false, true}),
    [](const testing::TestParamInfo<ScheduleCase>& info) { return std::string(info.param.name); });

// Check Now pressed while an automatic check waits for the server: the user
// gets the answer of that check, whatever it is, from one fetch.
struct JoinedCheckCase {
    const char* name;
    TestRoute page;
    // Looks the pane up later, since no updater exists yet when the cases are built.
    std::function<QWidget*(const KLAppUpdater&)> pane;
};

void PrintTo(const JoinedCheckCase& c, std::ostream* os) {
    *os << c.name;
}

class JoinedCheckTest : public AppUpdaterTest, public testing::WithParamInterface<JoinedCheckCase> {};

TEST_P(JoinedCheckTest, CheckNowDuringAnAutomaticCheckShowsItsResult) {
    TestRoute page = GetParam().page;
    // A held route keeps its answer back until releaseHeld, so the button is pressed while the
    // automatic check is still open.
    page.held = true;
    server_->setRoute(QStringLiteral("/downloads"), page);
    KLUserDefaults::shared().setValue(Key(kAutoUpdateKey), true);
    updater().startAutoCheck();  // never checked: due at once
    // Waiting for the request to arrive proves that the automatic check is under way before the
    // window is used.
    ASSERT_TRUE(WaitUntil([&] { return server_->requests().size() == 1; }));
    checkFromTheWindow();
    // No wait is needed here: the press joins the running check and shows the checking pane at
    // once.
    EXPECT_EQ(updater().window()->currentPane(), updater().checkingPane());
    server_->releaseHeld();
    ASSERT_TRUE(showsPane(GetParam().pane(updater())));
    EXPECT_TRUE(updater().window()->isVisible());
    // Still one request, so the press did not start a fetch of its own.
    EXPECT_EQ(server_->requests().size(), 1);
}

// The first two results would stay hidden after an automatic check alone; the press on Check Now
// is what makes them show.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinedCheckTest,
    testing::Values(JoinedCheckCase{"UpToDate", Page("<a href=\"pennyroll_100.deb\">"),
                                    [](const KLAppUpdater& u) { return u.upToDatePane(); }},
                    JoinedCheckCase{"Failed", Page("", 500),
                                    [](const KLAppUpdater& u) { return u.checkFailPane(); }},
                    JoinedCheckCase{"Newer", Page("<a href=\"pennyroll_2110.deb\">"),
                                    [](const KLAppUpdater& u) { return u.availablePane(); }}),
    [](const testing::TestParamInfo<JoinedCheckCase>& info) { return std::string(info.param.name); });

TEST_F(AppUpdaterTest, TurningAutomaticChecksOffInTheWindowStopsTheTimer) {
    KLUserDefaults::shared().setValue(Key(kAutoUpdateKey), true);
    // A check made yesterday isn't due, so starting the schedule sets up the timer without a
    // fetch.
    KLUserDefaults::standard().setValue(Key(kLastUpdateCheckKey), DaysAgo(1));
    updater().startAutoCheck();
    ASSERT_TRUE(updater().autoCheckTimer());
    updater().showUpdateDialog();
    EXPECT_TRUE(updater().autoCheckBox()->isChecked());
    EXPECT_TRUE(updater().monthlyBox()->isEnabled());
    QTest::mouseClick(updater().autoCheckBox(), Qt::LeftButton);
    EXPECT_FALSE(updater().monthlyBox()->isEnabled());
    QTest::keyClick(updater().window(), Qt::Key_Escape);
    EXPECT_FALSE(updater().window()->isVisible());
    // Escape closes the window but does not undo the box: the timer is gone and the switch is
    // stored as off.
    EXPECT_FALSE(updater().autoCheckTimer());
    EXPECT_FALSE(KLUserDefaults::shared().boolean(Key(kAutoUpdateKey)));
}

TEST_F(AppUpdaterTest, TurningMonthlyChecksOnInTheWindowIsStored) {
    // With yesterday's date stored, turning automatic checks on has nothing due to fetch.
    KLUserDefaults::standard().setValue(Key(kLastUpdateCheckKey), DaysAgo(1));
    updater().showUpdateDialog();
    EXPECT_FALSE(updater().monthlyBox()->isEnabled());
    // The order matters: the monthly box is disabled until automatic checks are on, and a disabled
    // box ignores the click.
    QTest::mouseClick(updater().autoCheckBox(), Qt::LeftButton);
    QTest::mouseClick(updater().monthlyBox(), Qt::LeftButton);
    QTest::mouseClick(Button(updater().mainPane(), QStringLiteral("Cancel")), Qt::LeftButton);
    // Cancel dismisses the window and keeps the changed boxes, and the timer now runs.
    EXPECT_TRUE(KLUserDefaults::shared().boolean(Key(kAutoUpdateKey)));
    EXPECT_TRUE(KLUserDefaults::shared().boolean(Key(kAutoUpdateMonthlyKey)));
    EXPECT_TRUE(updater().autoCheckTimer());
}

TEST_F(AppUpdaterTest, CancelDuringADownloadClosesTheWindowAndKeepsNoFile) {
    TestRoute slow = Page(body_);
    slow.chunkSize = 16 * 1024;
    // The server stops after 102400 of 204800 bytes, which holds the window at "0.10 MB of 0.20
    // MB" and leaves the download open to be cancelled.
    slow.stallAfter = 100 * 1024;
    serveFile(slow);
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(updater().availablePane()));
    QTest::mouseClick(Button(updater().availablePane(), QStringLiteral("Download")), Qt::LeftButton);
    ASSERT_EQ(updater().window()->currentPane(), updater().downloadPane());
    ASSERT_TRUE(WaitUntil([&] { return updater().downloadAmountField()->text() == "0.10 MB of 0.20 MB"; }))
        << updater().downloadAmountField()->text().toStdString();
    EXPECT_EQ(updater().downloadSpinner()->value(), 100 * 1024);
    // Escape is the Cancel button of the pane.
    QTest::keyClick(updater().window(), Qt::Key_Escape);
    EXPECT_FALSE(updater().window()->isVisible());
    // The updater counts as idle at once, while the cancelled worker may still be running; that is
    // why the folder is looked at after the worker count reaches zero.
    EXPECT_FALSE(updater().isWorking());
    EXPECT_FALSE(updater().updatePath());
    // The worker removes what it wrote on its own thread, before that thread ends.
    EXPECT_TRUE(WaitUntil([&] { return RunningWorkerCount() == 0; }));
    EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty());
    EXPECT_TRUE(handedOver_.isEmpty());
}

// Tab to Cancel and Return (or the keypad's Enter) cancel: nothing is checked
// or downloaded, and only the focused button is drawn as the default.
TEST_F(AppUpdaterTest, ReturnOnTheFocusedCancelCancels) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        for (const bool offered : {false, true}) {
            // Names the round in any failure message, as the same checks run for four combinations
            // of key and pane.
            SCOPED_TRACE(testing::Message() << (offered ? "the offer" : "the first pane") << ", key " << key);
            if (offered) {
                checkFromTheWindow();
                ASSERT_TRUE(showsPane(updater().availablePane()));
            } else {
                updater().showUpdateDialog();
            }
            QWidget* pane = updater().window()->currentPane();
            QPushButton* cancel = Button(pane, QStringLiteral("Cancel"));
            QPushButton* proceed =
                Button(pane, offered ? QStringLiteral("Download") : QStringLiteral("Check Now"));
            // Focus arrives through window events some time after the pane shows, so it is waited
            // for; Tab would otherwise start from the wrong widget.
            ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == proceed; }));
            // Each Tab goes to whichever widget has the focus now. The limit of 8 ends the loop if
            // Cancel can't be reached, and the assertion after it then fails.
            for (int tabs = 0; tabs < 8 && QApplication::focusWidget() != cancel; ++tabs) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            ASSERT_EQ(QApplication::focusWidget(), cancel);
            EXPECT_TRUE(cancel->isDefault());
            EXPECT_FALSE(proceed->isDefault());
            // A real keypad Enter carries the keypad modifier, so the simulated one does too.
            QTest::keyClick(cancel, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_FALSE(updater().window()->isVisible());
            EXPECT_FALSE(updater().isWorking());
            EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty());
            // The offer appears after a successful check, which has stored a date; cancelling on
            // the first pane means no check ran.
            EXPECT_EQ(offered, updater().lastCheckDate().has_value());
            // The next round needs a new updater and no date left over from this one.
            updater_.reset();
            KLUserDefaults::standard().remove(Key(kLastUpdateCheckKey));
        }
    }
}

TEST_F(AppUpdaterTest, ADownloadWithoutLengthShowsTheBytesAlone) {
    TestRoute slow = Page(body_);
    // Without a length the total is unknown, so the text gives just the bytes received.
    slow.omitLength = true;
    slow.chunkSize = 16 * 1024;
    slow.stallAfter = 100 * 1024;
    serveFile(slow);
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(updater().availablePane()));
    QTest::keyClick(updater().window(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return updater().downloadAmountField()->text() == "0.10 MB"; }))
        << updater().downloadAmountField()->text().toStdString();
    // With no total to use, the bar's maximum is 5 * 1024 * 1024 = 5242880 instead of the body's
    // 204800.
    EXPECT_EQ(updater().downloadSpinner()->maximum(), 5242880);
    QTest::mouseClick(Button(updater().downloadPane(), QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_FALSE(updater().window()->isVisible());
}

TEST_F(AppUpdaterTest, AFileThatFailsItsDigestShowsTheDownloadFailedPane) {
    // Replaces just the digest route. The file itself arrives whole, so the failure comes from
    // comparing the digests and not from the transfer.
    server_->setRoute(QString::fromLatin1(kNewFile) + QStringLiteral(".sha256"),
                      Page(QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex()));
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(updater().availablePane()));
    QTest::keyClick(updater().window(), Qt::Key_Return);
    ASSERT_TRUE(showsPane(updater().downloadFailPane()));
    EXPECT_TRUE(updater().downloadFailReasonField()->text().contains(QStringLiteral("SHA-256")));
    // A file that fails the comparison must neither stay in the folder nor reach the hand-over.
    EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty());
    EXPECT_TRUE(handedOver_.isEmpty());
}

}  // namespace
}  // namespace testing_support
