#include "updates/checker_controller.h"

#include "platform/keys/menu_bar_factory.h"
#include "platform/settings/user_defaults.h"
#include "shell/app/document_app_delegate.h"
#include "shell/app/document_application.h"
#include "shell/app/support_settings.h"
#include "shell/commands/framework_commands.h"
#include "shell/documents/document.h"
#include "shell/documents/document_window_controller.h"
#include "tests/updates/unanswered_lookups.h"
#include "tests/updates/updates_test_support.h"
#include "updates/app_updater.h"
#include "updates/live_workers.h"
#include "updates/news_updater.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace testing_support {
namespace {

struct CheckerKind {
    const char* name;
    const char* page;
    std::function<std::unique_ptr<KLCheckerController>()> make;
};

void PrintTo(const CheckerKind& kind, std::ostream* os) {
    *os << kind.name;
}

// When the checker goes: its worker just started, waiting for a server that
// never answers, or already cancelled by the user and dropped.
enum class Moment { Starting, Waiting, CancelledFirst };
constexpr const char* kMomentNames[] = {"Starting", "Waiting", "CancelledFirst"};

void PrintTo(Moment moment, std::ostream* os) {
    *os << kMomentNames[int(moment)];
}

const CheckerKind kUpdates{"Updates", "/downloads", [] { return std::make_unique<KLAppUpdater>(); }};
const CheckerKind kNews{"News", "/news/index.html", [] { return std::make_unique<KLNewsUpdater>(); }};

class CheckerTeardownTest : public UpdatesTest,
                            public testing::WithParamInterface<std::tuple<CheckerKind, Moment>> {};

TEST_P(CheckerTeardownTest, NoWorkerThreadOutlivesItsChecker) {
    const auto& [kind, moment] = GetParam();
    TestRoute silent;
    silent.silent = true;
    server_->setRoute(QString::fromLatin1(kind.page), silent);
    std::unique_ptr<KLCheckerController> checker = kind.make();
    checker->showUpdateDialog();
    checker->proceed();  // Check Now
    const QPointer<KLAppUpdaterThread> worker = checker->currentDownload();
    ASSERT_TRUE(worker);
    if (moment != Moment::Starting) {
        ASSERT_TRUE(WaitUntil([&] { return server_->requests().size() == 1; }));
    }
    if (moment == Moment::CancelledFirst) {
        checker->cancel();
        EXPECT_FALSE(checker->isWorking());
    }
    checker.reset();
    // Joined, not merely told to stop.
    EXPECT_TRUE(!worker || worker->isFinished());
}

std::string CaseName(const testing::TestParamInfo<CheckerTeardownTest::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) + kMomentNames[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckerTeardownTest,
                         testing::Combine(testing::Values(kUpdates, kNews),
                                          testing::Values(Moment::Starting, Moment::Waiting,
                                                          Moment::CancelledFirst)),
                         CaseName);

// --- Quitting while a checker's window is up

// An application of empty documents that quits for real.
class EmptyDocumentApp : public KLDocumentAppDelegate {
  public:
    QMainWindow* openUntitled(const QString&) override {
        auto* controller = new KLDocumentWC(std::make_unique<KLDocument>());
        controller->window()->resize(300, 200);
        controller->window()->show();
        return controller->window();
    }
};

QAction* MenuItem(QMainWindow* window, const char* action) {
    QList<QAction*> pending = menu_bar_factory::menuBarOf(window)->actions();
    while (!pending.isEmpty()) {
        QAction* item = pending.takeFirst();
        if (menu_bar_factory::actionOf(item) == QLatin1String(action)) {
            return item;
        }
        if (item->menu()) {
            pending.append(item->menu()->actions());
        }
    }
    return nullptr;
}

// What is running when the user quits.
struct RunningTransfer {
    const char* name;
    std::function<std::unique_ptr<KLCheckerController>()> make;
    // Serves the transfer and starts it from the window; its worker once it runs, else null.
    std::function<KLAppUpdaterThread*(KLCheckerController&, HttpsTestServer&)> start;
};

void PrintTo(const RunningTransfer& transfer, std::ostream* os) {
    *os << transfer.name;
}

// How the user quits: the key in the checker's window, or the File menu's
// item of a document window (which the window blocks for the mouse).
enum class QuitBy { KeyInTheWindow, FileMenu };
constexpr const char* kQuitByNames[] = {"KeyInTheWindow", "FileMenu"};

void PrintTo(QuitBy by, std::ostream* os) {
    *os << kQuitByNames[int(by)];
}

KLAppUpdaterThread* RunningWorker(KLCheckerController& checker, const std::function<bool()>& running) {
    return WaitUntil([&] { return checker.isWorking() && running(); }) ? checker.currentDownload() : nullptr;
}

KLAppUpdaterThread* StartDownload(KLCheckerController& checker, HttpsTestServer& server) {
    const QByteArray body(400 * 1024, 'p');
    server.setRoute(QStringLiteral("/downloads"), Page("<a href=\"pennyroll_2110.deb\">"));
    TestRoute stalled = Page(body);
    stalled.chunkSize = 16 * 1024;
    stalled.stallAfter = 100 * 1024;
    server.setRoute(QStringLiteral("/downloads/pennyroll_2110.deb"), stalled);
    server.setRoute(QStringLiteral("/downloads/pennyroll_2110.deb.sha256"),
                    Page(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
    auto& updater = static_cast<KLAppUpdater&>(checker);
    updater.proceed();  // Check Now
    if (!WaitUntil([&] { return updater.window()->currentPane() == updater.availablePane(); })) {
        return nullptr;
    }
    updater.proceed();  // Download
    return RunningWorker(checker, [&] { return updater.currentDownload()->doneLength() >= 100 * 1024; });
}

KLAppUpdaterThread* StartNewsFetch(KLCheckerController& checker, HttpsTestServer& server) {
    TestRoute silent;
    silent.silent = true;
    server.setRoute(QStringLiteral("/news/index.html"), silent);
    checker.proceed();  // Check Now
    return RunningWorker(checker, [&] { return server.requests().size() == 1; });
}

// A check whose site's name the resolver never answers (a network whose DNS server is down).
KLAppUpdaterThread* StartCheckWhoseLookupHangs(KLCheckerController& checker, HttpsTestServer&) {
    KLUserDefaults::standard().setValue(Key(kWebSiteKey),
                                        QStringLiteral("https://%1").arg(QLatin1String(kUnansweredHost)));
    checker.proceed();  // Check Now
    return RunningWorker(checker, [] { return UnansweredLookups::waiting() == 1; });
}

// The same check, cancelled in its window before the user quits.
KLAppUpdaterThread* StartAndCancelCheckWhoseLookupHangs(KLCheckerController& checker,
                                                        HttpsTestServer& server) {
    KLAppUpdaterThread* worker = StartCheckWhoseLookupHangs(checker, server);
    checker.cancel();
    return worker;
}

class QuitWhileCheckingTest : public UpdatesTest,
                              public testing::WithParamInterface<std::tuple<RunningTransfer, QuitBy>> {
  protected:
    void TearDown() override {
        delegate_.reset();
        UpdatesTest::TearDown();
    }
    std::unique_ptr<EmptyDocumentApp> delegate_ = std::make_unique<EmptyDocumentApp>();
    UnansweredLookups lookups_;
};

// The application's event loop ends; the transfer is cancelled, keeps
// nothing, and its thread has ended by then.
TEST_P(QuitWhileCheckingTest, CancelsTheTransferAndQuits) {
    const auto& [transfer, by] = GetParam();
    StartDocumentApplication(*delegate_, {}, nullptr);
    ASSERT_TRUE(WaitUntil([] { return KLDocumentWC::openControllers().size() == 1; }));
    QMainWindow* document = KLDocumentWC::openControllers().first()->window();
    std::unique_ptr<KLCheckerController> checker = transfer.make();
    QPointer<KLAppUpdaterThread> worker;
    bool dialogReturned = false;
    // As the menu command runs it: the window's own modal loop inside the application's.
    QTimer::singleShot(0, checker.get(), [&] {
        checker->displayUpdateDialog();
        dialogReturned = true;
    });
    QTimer::singleShot(0, checker.get(), [&] {
        worker = transfer.start(*checker, *server_);
        if (!worker) {
            QCoreApplication::exit(2);
            return;
        }
        if (by == QuitBy::KeyInTheWindow) {
            QTest::keyClick(checker->window(), Qt::Key_Q, Qt::ControlModifier);
        } else {
            MenuItem(document, framework_command::kTerminate)->trigger();
        }
    });
    // Only a quit that never comes ends the loop this way.
    QTimer::singleShot(20000, checker.get(), [] { QCoreApplication::exit(1); });
    ASSERT_EQ(QApplication::exec(), 0);

    EXPECT_TRUE(dialogReturned);
    EXPECT_TRUE(delegate_->quitCoordinator().isQuitting());
    EXPECT_FALSE(checker->window()->isVisible());
    EXPECT_FALSE(checker->isWorking());
    EXPECT_TRUE(!worker || worker->isFinished());
    EXPECT_EQ(RunningWorkerCount(), 0);
    EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty()) << FilesIn(downloadsFolder()).join(u' ').toStdString();
}

std::string QuitCaseName(const testing::TestParamInfo<QuitWhileCheckingTest::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) + kQuitByNames[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuitWhileCheckingTest,
    testing::Combine(
        testing::Values(
            RunningTransfer{"Download", [] { return std::make_unique<KLAppUpdater>(); }, StartDownload},
            RunningTransfer{"NewsFetch", [] { return std::make_unique<KLNewsUpdater>(); }, StartNewsFetch},
            RunningTransfer{"CheckWhoseLookupHangs", [] { return std::make_unique<KLAppUpdater>(); },
                            StartCheckWhoseLookupHangs}),
        testing::Values(QuitBy::KeyInTheWindow, QuitBy::FileMenu)),
    QuitCaseName);

// Cancelled first, the window has gone: the quit comes from a document window.
INSTANTIATE_TEST_SUITE_P(CancelledFirst, QuitWhileCheckingTest,
                         testing::Combine(testing::Values(RunningTransfer{
                                              "CheckWhoseLookupHangs",
                                              [] { return std::make_unique<KLAppUpdater>(); },
                                              StartAndCancelCheckWhoseLookupHangs}),
                                          testing::Values(QuitBy::FileMenu)),
                         QuitCaseName);

}  // namespace
}  // namespace testing_support
