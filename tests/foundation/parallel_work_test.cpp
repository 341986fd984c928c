#include "foundation/parallel_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

int MostWorkers() {
    return int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
}

TEST(ParallelWork, WorkerCountsGrowWithTheItemsUpToTheCores) {
    struct Case {
        int64_t items;
        int64_t perThread;
        int expected;
    };
    const Case cases[] = {
        {0, 1000, 1},
        {999, 1000, 1},
        {2000, 1000, std::min(2, MostWorkers())},
        {3999, 1000, std::min(3, MostWorkers())},
        {1'000'000'000, 1000, MostWorkers()},
        {5, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParallelWorkerCount(c.items, c.perThread), c.expected) << c.items << " / " << c.perThread;
    }
}

TEST(ParallelWork, EveryPieceRunsOnceAndHasEndedOnReturn) {
    for (const int count : {0, 1, 2, 5, 8}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        std::mutex lock;
        std::set<std::thread::id> threads;
        RunOnWorkers(count, [&](int index) {
            std::this_thread::sleep_for(std::chrono::milliseconds(index % 3));
            runs[size_t(index)].fetch_add(1);
            const std::lock_guard<std::mutex> guard(lock);
            threads.insert(std::this_thread::get_id());
        });
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(runs[size_t(i)].load(), 1) << i;
        }
        EXPECT_EQ(int(threads.size()), count);
        EXPECT_EQ(threads.contains(std::this_thread::get_id()), count > 0);
    }
}

TEST(ParallelWork, AFailureIsRethrownAfterEveryPieceHasEnded) {
    std::atomic<int> finished{0};
    EXPECT_THROW(RunOnWorkers(4,
                              [&](int index) {
                                  if (index == 1) {
                                      throw std::runtime_error("piece failed");
                                  }
                                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                  finished.fetch_add(1);
                              }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 3);
}

}  // namespace
