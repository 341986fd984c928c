#include "foundation/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Set once the pool has been torn down at exit: later work runs on the caller.
std::atomic<bool> g_poolGone{false};

// One call's pieces handed to workers, and how many of them are still running.
struct Job {
    const std::function<void(int)>* work = nullptr;
    int pending = 0;
    std::condition_variable ended;
};

// Threads kept parked between jobs: starting a thread per piece cost more
// than a short piece of work. Each worker takes one piece at a time; a call
// gets only the workers idle at that moment, so a piece that starts work of
// its own never waits for a worker held by its own job.
class WorkerPool {
  public:
    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    ~WorkerPool() {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            stopping_ = true;
            for (const std::unique_ptr<Worker>& worker : workers_) {
                worker->wake.notify_one();
            }
        }
        for (const std::unique_ptr<Worker>& worker : workers_) {
            worker->thread.join();
        }
        g_poolGone = true;
    }

    // Hands pieces first .. up to last - 1 to idle workers; answers the first
    // piece none took, which the caller runs itself.
    int handOut(Job& job, int first, int last) {
        const std::lock_guard<std::mutex> lock(lock_);
        int piece = first;
        for (; piece < last && !stopping_; ++piece) {
            Worker* worker = idleWorker();
            if (!worker) {
                break;
            }
            worker->job = &job;
            worker->piece = piece;
            ++job.pending;
            worker->wake.notify_one();
        }
        return piece;
    }

    void waitFor(Job& job) {
        std::unique_lock<std::mutex> lock(lock_);
        job.ended.wait(lock, [&job] { return job.pending == 0; });
    }

  private:
    struct Worker {
        std::thread thread;
        std::condition_variable wake;
        Job* job = nullptr;
        int piece = 0;
    };

    // Called with the lock held.
    Worker* idleWorker() {
        if (!idle_.empty()) {
            Worker* worker = idle_.back();
            idle_.pop_back();
            return worker;
        }
        const int most = std::min(int(std::max(1u, std::thread::hardware_concurrency())), kMostWorkers) - 1;
        if (int(workers_.size()) >= most) {
            return nullptr;
        }
        auto worker = std::make_unique<Worker>();
        try {
            worker->thread = std::thread([this, w = worker.get()] { run(*w); });
        } catch (const std::system_error&) {
            return nullptr;
        }
        workers_.push_back(std::move(worker));
        return workers_.back().get();
    }

    void run(Worker& worker) {
        std::unique_lock<std::mutex> lock(lock_);
        while (true) {
            worker.wake.wait(lock, [&] { return worker.job || stopping_; });
            if (!worker.job) {
                return;
            }
            Job& job = *worker.job;
            lock.unlock();
            (*job.work)(worker.piece);
            lock.lock();
            worker.job = nullptr;
            idle_.push_back(&worker);
            // Told under the lock: the caller cannot return and end the job
            // before this is done with it.
            if (--job.pending == 0) {
                job.ended.notify_one();
            }
        }
    }

    std::mutex lock_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_;
    bool stopping_ = false;
};

WorkerPool* Pool() {
    static WorkerPool pool;
    return g_poolGone ? nullptr : &pool;
}

}  // namespace

int ParallelWorkerCount(int64_t items, int64_t itemsPerThread) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int64_t wanted = itemsPerThread > 0 ? items / itemsPerThread : 1;
    return int(std::clamp<int64_t>(wanted, 1, std::min(cores, kMostWorkers)));
}

void RunOnWorkers(int count, const std::function<void(int)>& work) {
    std::exception_ptr failure;
    std::mutex failureLock;
    const std::function<void(int)> guarded = [&](int index) {
        try {
            work(index);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    WorkerPool* pool = count > 1 ? Pool() : nullptr;
    Job job;
    job.work = &guarded;
    // Work no worker was free for is done here, after the first piece.
    const int handedTo = pool ? pool->handOut(job, 1, count) : 1;
    for (int index = 0; index < count; ++index) {
        if (index == 0 || index >= handedTo) {
            guarded(index);
        }
    }
    if (pool) {
        pool->waitFor(job);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void RunOnPieces(int pieces, int64_t items,
                 const std::function<void(int piece, int64_t begin, int64_t end)>& work) {
    pieces = std::max(pieces, 1);
    RunOnWorkers(pieces, [&](int piece) {
        work(piece, PieceBegin(piece, pieces, items), PieceBegin(piece + 1, pieces, items));
    });
}
