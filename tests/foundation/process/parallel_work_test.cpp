#include "foundation/process/parallel_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

// The first pieces, one per thread the call may use, each wait until all of
// them have started: they can only end if each runs on a thread of its own.
TEST(ParallelWork, EveryPieceRunsOnceAndHasEndedOnReturn) {
    for (const int count : {0, 1, 2, 5, 8, 13}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        const int together = std::min(count, MostWorkers());
        std::mutex lock;
        std::condition_variable arrived;
        int started = 0;
        std::set<std::thread::id> threads;
        RunOnWorkers(count, [&](int index) {
            std::unique_lock<std::mutex> guard(lock);
            threads.insert(std::this_thread::get_id());
            if (index < together) {
                ++started;
                arrived.notify_all();
                arrived.wait(guard, [&] { return started == together; });
            }
            guard.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(index % 3));
            runs[size_t(index)].fetch_add(1);
        });
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(runs[size_t(i)].load(), 1) << i;
        }
        EXPECT_EQ(int(threads.size()), std::min(count, MostWorkers()));
        EXPECT_EQ(threads.contains(std::this_thread::get_id()), count > 0);
    }
}

// The workers are kept between calls: many calls in a row, each with more
// pieces than there are workers, still run every piece once.
TEST(ParallelWork, CallsInARowRunEveryPieceOnce) {
    for (int call = 0; call < 200; ++call) {
        const int count = 1 + call % 11;
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        RunOnWorkers(count, [&](int index) { runs[size_t(index)].fetch_add(1); });
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(runs[size_t(i)].load(), 1) << "call " << call << " piece " << i;
        }
    }
}

// Work started from a piece of work, while every worker may be busy with the
// outer call's pieces, runs whole and does not wait for itself.
TEST(ParallelWork, WorkStartedFromAPieceRunsWhole) {
    constexpr int kOuter = 8;
    constexpr int kInner = 6;
    std::vector<std::atomic<int>> runs(kOuter * kInner);
    RunOnWorkers(kOuter, [&](int outer) {
        RunOnPieces(kInner, kInner, [&](int, int64_t begin, int64_t end) {
            for (int64_t inner = begin; inner < end; ++inner) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                runs[size_t(outer * kInner + inner)].fetch_add(1);
            }
        });
    });
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].load(), 1) << i;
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

// Every item is worked once, in the piece that holds it, whether the pieces
// cut the items evenly or not, and with more pieces than items.
TEST(ParallelWork, EveryItemIsWorkedOnceInItsPiece) {
    for (const int64_t items : {0, 1, 3, 8, 1001, 65537}) {
        for (const int pieces : {1, 2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << items << " items in " << pieces << " pieces");
            std::vector<std::atomic<int>> worked(static_cast<size_t>(items));
            std::vector<std::atomic<int>> pieceOf(static_cast<size_t>(items));
            RunOnPieces(pieces, items, [&](int piece, int64_t begin, int64_t end) {
                EXPECT_EQ(begin, PieceBegin(piece, pieces, items));
                EXPECT_EQ(end, PieceBegin(piece + 1, pieces, items));
                for (int64_t i = begin; i < end; ++i) {
                    ++worked[size_t(i)];
                    pieceOf[size_t(i)] = piece;
                }
            });
            int64_t once = 0;
            for (int64_t i = 0; i < items; ++i) {
                once += worked[size_t(i)] == 1;
                if (i > 0) {
                    EXPECT_LE(pieceOf[size_t(i - 1)], pieceOf[size_t(i)]);
                }
            }
            EXPECT_EQ(once, items);
            EXPECT_EQ(PieceBegin(pieces, pieces, items), items);
        }
    }
}

}  // namespace
