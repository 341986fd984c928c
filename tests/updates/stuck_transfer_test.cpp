#include "updates/live_workers.h"
#include "updates/updater_thread.h"

#include "shell/app/support_settings.h"
#include "tests/updates/silent_port.h"
#include "tests/updates/unanswered_lookups.h"
#include "tests/updates/updates_test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace testing_support {
namespace {

// Far beyond what an ended transfer needs, so that only one that waits for
// what it was stuck on fails.
constexpr int kGenerousWaitMs = 20000;

class StuckTransferTest;

// Where a transfer waits when the user cancels it or quits.
struct StuckTransfer {
    const char* name;
    // The worker of a transfer that gets stuck there, not started.
    std::function<KLAppUpdaterThread*(StuckTransferTest&)> make;
    // YES once the worker waits there.
    std::function<bool(StuckTransferTest&, KLAppUpdaterThread*)> waitsThere;
    // What it waits for is a name lookup, which still waits when the worker has ended.
    bool lookup = false;
};

void PrintTo(const StuckTransfer& transfer, std::ostream* os) {
    *os << transfer.name;
}

// The Cancel button of a checker's window, or the quit, which cancels and
// joins every live worker.
enum class EndedBy { Cancel, Quit };
constexpr const char* kEndedByNames[] = {"Cancel", "Quit"};

void PrintTo(EndedBy by, std::ostream* os) {
    *os << kEndedByNames[int(by)];
}

class StuckTransferTest : public UpdatesTest,
                          public testing::WithParamInterface<std::tuple<StuckTransfer, EndedBy>> {
  public:
    HttpsTestServer& server() { return *server_; }

    UnansweredLookups lookups_;
    SilentPort silent_;
    std::unique_ptr<ScopedVariable> proxy_;
};

KLAppUpdaterThread* CheckOf(const QString& site) {
    return KLAppUpdaterThread::forCheck(site, QStringLiteral("1.0.0"));
}

bool LookupWaits(StuckTransferTest&, KLAppUpdaterThread*) {
    return UnansweredLookups::waiting() == 1;
}

KLAppUpdaterThread* CheckWhoseLookupHangs(StuckTransferTest&) {
    return CheckOf(QStringLiteral("https://%1").arg(QLatin1String(kUnansweredHost)));
}

KLAppUpdaterThread* CheckWhoseProxyLookupHangs(StuckTransferTest& test) {
    test.proxy_ =
        std::make_unique<ScopedVariable>("https_proxy", QByteArray("http://") + kUnansweredHost + ":3128");
    return CheckOf(WebSiteAddress());
}

KLAppUpdaterThread* CheckOfASilentPort(StuckTransferTest& test) {
    return CheckOf(QStringLiteral("https://127.0.0.1:%1").arg(test.silent_.number()));
}

bool ConnectionWaits(StuckTransferTest& test, KLAppUpdaterThread*) {
    return test.silent_.isBeingConnected();
}

KLAppUpdaterThread* CheckWhoseHeaderNeverComes(StuckTransferTest& test) {
    TestRoute silent;
    silent.silent = true;
    test.server().setRoute(QStringLiteral("/downloads"), silent);
    return CheckOf(WebSiteAddress());
}

bool RequestWasRead(StuckTransferTest& test, KLAppUpdaterThread*) {
    return test.server().requests().size() == 1;
}

constexpr int kStalledAfter = 64 * 1024;

KLAppUpdaterThread* DownloadWhoseBodyStalls(StuckTransferTest& test) {
    const QByteArray body(4 * kStalledAfter, 'p');
    TestRoute stalled = Page(body);
    stalled.chunkSize = 16 * 1024;
    stalled.stallAfter = kStalledAfter;
    test.server().setRoute(QStringLiteral("/downloads/pennyroll_217.deb"), stalled);
    test.server().setRoute(QStringLiteral("/downloads/pennyroll_217.deb.sha256"),
                           Page(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
    return KLAppUpdaterThread::forDownload(test.server().baseAddress() +
                                           QStringLiteral("/downloads/pennyroll_217.deb"));
}

bool PartOfTheBodyCame(StuckTransferTest&, KLAppUpdaterThread* worker) {
    return worker->doneLength() >= kStalledAfter;
}

// Ends at once whatever the transfer waits for: the worker completes as
// cancelled, its thread ends and nothing of it is kept, while a lookup it
// was waiting for may go on waiting on a thread of the resolver's own.
TEST_P(StuckTransferTest, EndsAtOnceWhateverItWaitsFor) {
    const auto& [transfer, by] = GetParam();
    ASSERT_TRUE(JoinLiveWorkers());  // none of an earlier test counts
    ASSERT_NE(silent_.number(), 0);
    KLAppUpdaterThread* worker = transfer.make(*this);
    QString reason;
    QObject context;
    QObject::connect(worker, &KLAppUpdaterThread::completed, &context,
                     [&reason, worker] { reason = worker->failureReason(); });
    const QPointer<KLAppUpdaterThread> alive(worker);
    worker->start();
    ASSERT_TRUE(WaitUntil([&] { return transfer.waitsThere(*this, worker); }));

    if (by == EndedBy::Cancel) {
        worker->cancel();
        EXPECT_TRUE(WaitUntil([&] { return !alive; }, kGenerousWaitMs));
    } else {
        EXPECT_TRUE(JoinLiveWorkers(std::chrono::milliseconds(kGenerousWaitMs)));
        ASSERT_TRUE(alive);  // nothing ran the event loop that deletes it
        EXPECT_TRUE(worker->isFinished());
    }
    EXPECT_EQ(RunningWorkerCount(), 0);
    if (transfer.lookup) {
        EXPECT_EQ(UnansweredLookups::waiting(), 1);
    }
    DeliverPostedWork();
    if (by == EndedBy::Cancel) {
        EXPECT_EQ(reason.toStdString(), "Cancelled.");
    }
    EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty()) << FilesIn(downloadsFolder()).join(u' ').toStdString();
}

std::string CaseName(const testing::TestParamInfo<StuckTransferTest::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) + kEndedByNames[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StuckTransferTest,
    testing::Combine(
        testing::Values(StuckTransfer{"LookupOfTheSite", CheckWhoseLookupHangs, LookupWaits, true},
                        StuckTransfer{"LookupOfTheProxy", CheckWhoseProxyLookupHangs, LookupWaits, true},
                        StuckTransfer{"SilentPort", CheckOfASilentPort, ConnectionWaits},
                        StuckTransfer{"PendingHeader", CheckWhoseHeaderNeverComes, RequestWasRead},
                        StuckTransfer{"PendingBody", DownloadWhoseBodyStalls, PartOfTheBodyCame}),
        testing::Values(EndedBy::Cancel, EndedBy::Quit)),
    CaseName);

}  // namespace
}  // namespace testing_support
