#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

// Work over a long list split into near-equal chunks, run on several threads
// at once; every chunk is done when the call returns. Worth it only for lists
// of some tens of thousands of items: below that, one chunk on the calling
// thread.

inline constexpr int kMostChunks = 8;

// How many chunks a list of the count is worth, each of at least the
// minimum items: 1 up to the number of threads used, at most kMostChunks.
int ParallelChunkCount(int64_t count, int64_t minimumPerChunk);

// Runs work(chunk, begin, end) for each of the chunks of [0, count), chunk 0
// on the calling thread, and waits for all of them. The chunks are the same
// for the same count and number of chunks.
void RunChunks(int chunks, int64_t count,
               const std::function<void(int chunk, int64_t begin, int64_t end)>& work);

// Where chunk number chunk of [0, count) begins.
inline int64_t ChunkBegin(int chunk, int chunks, int64_t count) {
    return count / chunks * chunk + std::min<int64_t>(chunk, count % chunks);
}
