#include "foundation/process/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The machine's cores, asked once: the C library reads a file to answer.
int Cores() {
    static const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return cores;
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Set once the pool has been torn down at exit: later work runs on the caller.
std::atomic<bool> g_poolGone{false};

// One call's pieces, taken one by one by the caller and the workers it woke,
// and how many of those workers are still at it. A worker that wakes late
// finds the pieces taken and goes back to sleep, so no piece waits for it.
struct Job {
    const std::function<void(int)>* work = nullptr;
    int count = 0;
    std::atomic<int> next{1};
    // Changed under the pool's lock only; read without it while the caller
    // waits awake.
    std::atomic<int> pending{0};
    std::condition_variable ended;

    // Runs pieces not yet taken until none is left.
    void runPieces() {
        for (int piece = next.fetch_add(1); piece < count; piece = next.fetch_add(1)) {
            (*work)(piece);
        }
    }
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
        }
        wake_.notify_all();
        for (const std::unique_ptr<Worker>& worker : workers_) {
            worker->thread.join();
        }
        g_poolGone = true;
    }

    // Wakes up to `workers` idle workers to take pieces of the job. Those
    // asleep are woken by one call, after the lock is let go: a call per
    // worker, under the lock, kept the caller from its own piece for longer
    // than a short piece takes.
    void handOut(Job& job, int workers) {
        bool asleep = false;
        {
            const std::lock_guard<std::mutex> lock(lock_);
            for (int i = 0; i < workers && !stopping_; ++i) {
                Worker* worker = idleWorker();
                if (!worker) {
                    break;
                }
                worker->job = &job;
                worker->assigned.store(true, std::memory_order_release);
                ++job.pending;
                asleep = asleep || worker->asleep;
            }
        }
        if (asleep) {
            wake_.notify_all();
        }
    }

    // Waits until no worker is at the job any more. The caller took every
    // piece left: a woken worker not yet started is told it need not come.
    void waitFor(Job& job) {
        std::unique_lock<std::mutex> lock(lock_);
        for (const std::unique_ptr<Worker>& worker : workers_) {
            if (worker->job == &job && !worker->started) {
                worker->job = nullptr;
                worker->assigned.store(false, std::memory_order_relaxed);
                idle_.push_back(worker.get());
                --job.pending;
            }
        }
        if (job.pending > 0) {
            // The last workers are often a moment behind the caller.
            lock.unlock();
            AwaitAwake([&job] { return job.pending.load(std::memory_order_acquire) == 0; });
            lock.lock();
        }
        // Taking the lock waits for the last worker to be done with the job.
        job.ended.wait(lock, [&job] { return job.pending == 0; });
    }

  private:
    struct Worker {
        std::thread thread;
        Job* job = nullptr;
        // Waiting on wake_ rather than awake for a job.
        bool asleep = false;
        // Set once the worker has taken up its job.
        bool started = false;
        // Whether job is set, read without the lock while the worker waits
        // awake.
        std::atomic<bool> assigned{false};
    };

    // Waking a sleeping thread can take longer than a short step of work:
    // a thread about to wait stays awake a moment first, until done() or
    // the moment is over.
    template <class Done>
    static void AwaitAwake(const Done& done) {
        constexpr auto kAwake = std::chrono::microseconds(1000);
        const auto until = std::chrono::steady_clock::now() + kAwake;
        for (int turn = 1; !done(); ++turn) {
            if (turn % 64 == 0 && std::chrono::steady_clock::now() >= until) {
                return;
            }
            Pause();
        }
    }

    // Called with the lock held.
    Worker* idleWorker() {
        if (!idle_.empty()) {
            Worker* worker = idle_.back();
            idle_.pop_back();
            return worker;
        }
        const int most = std::min(Cores(), kMostWorkers) - 1;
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
        bool justWorked = false;
        while (true) {
            if (justWorked && !worker.job && !stopping_) {
                lock.unlock();
                // Jobs come in runs: the steps of one sort, say.
                AwaitAwake([&worker] { return worker.assigned.load(std::memory_order_acquire); });
                lock.lock();
            }
            worker.asleep = true;
            wake_.wait(lock, [&] { return worker.job || stopping_; });
            worker.asleep = false;
            if (!worker.job) {
                return;
            }
            Job& job = *worker.job;
            worker.started = true;
            worker.assigned.store(false, std::memory_order_relaxed);
            justWorked = true;
            lock.unlock();
            job.runPieces();
            lock.lock();
            worker.job = nullptr;
            worker.started = false;
            idle_.push_back(&worker);
            // Told under the lock: the caller cannot return and end the job
            // before this is done with it.
            if (--job.pending == 0) {
                job.ended.notify_one();
            }
        }
    }

    std::mutex lock_;
    // Every sleeping worker waits here; one not given a job sleeps on.
    std::condition_variable wake_;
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
    const int cores = Cores();
    const int64_t wanted = itemsPerThread > 0 ? items / itemsPerThread : 1;
    return int(std::clamp<int64_t>(wanted, 1, std::min(cores, kMostWorkers)));
}

void RunOnWorkers(int count, const std::function<void(int)>& work) {
    if (count <= 0) {
        return;
    }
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
    job.count = count;
    if (pool) {
        pool->handOut(job, count - 1);
    }
    // The first piece here, then whichever no worker has taken yet.
    guarded(0);
    job.runPieces();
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
