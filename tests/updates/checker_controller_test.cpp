#include "updates/checker_controller.h"

#include "tests/updates/updates_test_support.h"
#include "updates/app_updater.h"
#include "updates/news_updater.h"

#include <gtest/gtest.h>

#include <QPointer>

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

}  // namespace
}  // namespace testing_support
