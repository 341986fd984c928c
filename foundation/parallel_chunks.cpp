#include "foundation/parallel_chunks.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <latch>
#include <thread>

namespace {

// Set on the pool's threads: work they start runs in place, never waiting
// for the pool it runs on.
thread_local bool t_onChunkThread = false;

int ThreadCount() {
    static const int count = std::clamp(int(std::thread::hardware_concurrency()), 1, kMostChunks);
    return count;
}

// Threads kept for the chunks, apart from the application's pool, so that
// other work queued there never delays them. Idle ones end after a while;
// the rest are joined when the program ends.
QThreadPool& ChunkPool() {
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(1, ThreadCount() - 1));
        pool.setExpiryTimeout(30000);
        return true;
    }();
    (void)sized;
    return pool;
}

}  // namespace

int ParallelChunkCount(int64_t count, int64_t minimumPerChunk) {
    if (t_onChunkThread || count < 2 * minimumPerChunk) {
        return 1;
    }
    return int(std::min<int64_t>(ThreadCount(), count / std::max<int64_t>(minimumPerChunk, 1)));
}

void RunChunks(int chunks, int64_t count,
               const std::function<void(int chunk, int64_t begin, int64_t end)>& work) {
    chunks = std::max(chunks, 1);
    if (chunks == 1 || t_onChunkThread) {
        for (int chunk = 0; chunk < chunks; ++chunk) {
            work(chunk, ChunkBegin(chunk, chunks, count), ChunkBegin(chunk + 1, chunks, count));
        }
        return;
    }
    std::latch done(chunks - 1);
    for (int chunk = 1; chunk < chunks; ++chunk) {
        ChunkPool().start([&work, &done, chunk, chunks, count] {
            t_onChunkThread = true;
            work(chunk, ChunkBegin(chunk, chunks, count), ChunkBegin(chunk + 1, chunks, count));
            t_onChunkThread = false;
            done.count_down();
        });
    }
    work(0, 0, ChunkBegin(1, chunks, count));
    done.wait();
}
