#pragma once

#include <cstdint>
#include <functional>

// Work split over a few threads for a job over many items, where a thread
// pays for itself only from some tens of thousands of items on.

// The threads a job of `items` is worth: one per `itemsPerThread` items, at
// least one, at most the machine's cores and eight.
int ParallelWorkerCount(int64_t items, int64_t itemsPerThread);

// Runs work(0) .. work(count - 1), each on a thread of its own (work(0) on
// the caller's, and any whose thread the system refuses to start after it),
// and returns when every one has ended; no thread outlives the call. An
// exception thrown by a piece of work is rethrown here, after all have ended.
void RunOnWorkers(int count, const std::function<void(int)>& work);
