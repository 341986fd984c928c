#include "updates/live_workers.h"

#include "shell/app/support_settings.h"
#include "tests/updates/updates_test_support.h"
#include "updates/updater_thread.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <chrono>
#include <functional>
#include <ostream>

namespace testing_support {
namespace {

// What the quit path and the application's teardown rely on: a worker that
// nobody holds any more is still found, cancelled and waited for.
struct DroppedWorkerCase {
    const char* name;
    bool waitForTheRequest;  // else dropped while its thread is still starting
    bool cancelledFirst;
};

void PrintTo(const DroppedWorkerCase& c, std::ostream* os) {
    *os << c.name;
}

class LiveWorkersTest : public UpdatesTest, public testing::WithParamInterface<DroppedWorkerCase> {};
class JoinWorkersTest : public UpdatesTest {};

TEST_P(LiveWorkersTest, JoiningEndsEveryDroppedWorkerPromptly) {
    TestRoute silent;
    silent.silent = true;
    server_->setRoute(QStringLiteral("/downloads"), silent);
    // None of an earlier test counts.
    ASSERT_TRUE(JoinLiveWorkers());
    QList<QPointer<KLAppUpdaterThread>> workers;
    for (int i = 0; i < 3; ++i) {
        KLAppUpdaterThread* worker = KLAppUpdaterThread::forCheck(WebSiteAddress(), QStringLiteral("1.0.0"));
        workers << worker;
        worker->start();
    }
    EXPECT_EQ(RunningWorkerCount(), 3);
    if (GetParam().waitForTheRequest) {
        ASSERT_TRUE(WaitUntil([&] { return server_->requests().size() == 3; }));
    }
    if (GetParam().cancelledFirst) {
        for (KLAppUpdaterThread* worker : workers) {
            worker->cancel();
        }
    }
    // Far more than a cancelled worker needs, far less than the transfer time-out.
    EXPECT_TRUE(JoinLiveWorkers(std::chrono::seconds(5)));
    for (const QPointer<KLAppUpdaterThread>& worker : workers) {
        ASSERT_TRUE(worker);  // nothing ran the event loop that deletes them
        EXPECT_TRUE(worker->isFinished());
        EXPECT_FALSE(worker->wasSuccessful());
    }
    EXPECT_EQ(RunningWorkerCount(), 0);
    // Once their threads are over, the workers go and leave the registry.
    ASSERT_TRUE(WaitUntil([&] { return workers.count(nullptr) == 3; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveWorkersTest,
                         testing::Values(DroppedWorkerCase{"Starting", false, false},
                                         DroppedWorkerCase{"StartingCancelled", false, true},
                                         DroppedWorkerCase{"Waiting", true, false},
                                         DroppedWorkerCase{"WaitingCancelled", true, true}),
                         [](const testing::TestParamInfo<DroppedWorkerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(JoinWorkersTest, AJoinedWorkerReportsNothingMore) {
    TestRoute silent;
    silent.silent = true;
    server_->setRoute(QStringLiteral("/news/index.html"), silent);
    auto* worker = new KLNewsUpdaterThread(WebSiteAddress());
    int completions = 0;
    QObject context;
    QObject::connect(worker, &KLAppUpdaterThread::completed, &context, [&] { ++completions; });
    worker->start();
    ASSERT_TRUE(WaitUntil([&] { return server_->requests().size() == 1; }));
    EXPECT_TRUE(JoinWorkers({worker}));
    // The thread has ended: whatever it posted is queued by now.
    DeliverPostedWork();
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace testing_support
