#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

// Work split over a few threads for a job over many items, where a thread
// pays for itself only from some tens of thousands of items on.

inline constexpr int kMostWorkers = 8;

// The threads a job of `items` is worth: one per `itemsPerThread` items, at
// least one, at most the machine's cores and eight.
int ParallelWorkerCount(int64_t items, int64_t itemsPerThread);

// Runs work(0) .. work(count - 1) on up to count threads (work(0) on the
// caller's; the others each on the first of the caller and the woken workers
// to be free: the workers are at most the machine's cores and eight, less the
// caller), and returns when every one has ended; no work outlives the call. The workers are kept parked
// between calls and joined at exit; work may itself call this. An exception
// thrown by a piece of work is rethrown here, after all have ended.
void RunOnWorkers(int count, const std::function<void(int)>& work);

// Where piece number `piece` of [0, items) cut in `pieces` near-equal pieces
// begins; the same cut for the same items and pieces.
inline int64_t PieceBegin(int piece, int pieces, int64_t items) {
    return items / pieces * piece + std::min<int64_t>(piece, items % pieces);
}

// Runs work(piece, begin, end) for each of the pieces of [0, items) with
// RunOnWorkers.
void RunOnPieces(int pieces, int64_t items,
                 const std::function<void(int piece, int64_t begin, int64_t end)>& work);
