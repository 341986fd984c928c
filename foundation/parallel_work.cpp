#include "foundation/parallel_work.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kMostWorkers = 8;

}  // namespace

int ParallelWorkerCount(int64_t items, int64_t itemsPerThread) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int64_t wanted = itemsPerThread > 0 ? items / itemsPerThread : 1;
    return int(std::clamp<int64_t>(wanted, 1, std::min(cores, kMostWorkers)));
}

void RunOnWorkers(int count, const std::function<void(int)>& work) {
    std::exception_ptr failure;
    std::mutex failureLock;
    auto guarded = [&](int index) {
        try {
            work(index);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(size_t(std::max(count - 1, 0)));
        // Work whose thread the system would not start is done here.
        int started = 1;
        for (; started < count; ++started) {
            try {
                threads.emplace_back(guarded, started);
            } catch (const std::system_error&) {
                break;
            }
        }
        for (int index = 0; index < count; ++index) {
            if (index == 0 || index >= started) {
                guarded(index);
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
