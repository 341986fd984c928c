#include "foundation/parallel_chunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(ParallelChunks, ShortListsStayInOneChunkAndLongOnesTakeAtMostTheThreads) {
    EXPECT_EQ(ParallelChunkCount(0, 100), 1);
    EXPECT_EQ(ParallelChunkCount(199, 100), 1);
    EXPECT_GE(ParallelChunkCount(1000000, 100), 1);
    EXPECT_LE(ParallelChunkCount(1000000, 100), kMostChunks);
}

// Every item is worked once, in the chunk that holds it, whether the chunks
// split the list evenly or not, and even with more chunks than items.
TEST(ParallelChunks, EveryItemIsWorkedOnceInItsChunk) {
    for (const int64_t count : {0, 1, 3, 8, 1001, 65537}) {
        for (const int chunks : {1, 2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << count << " items in " << chunks << " chunks");
            std::vector<std::atomic<int>> worked(static_cast<size_t>(count));
            std::vector<std::atomic<int>> chunkOf(static_cast<size_t>(count));
            RunChunks(chunks, count, [&](int chunk, int64_t begin, int64_t end) {
                EXPECT_EQ(begin, ChunkBegin(chunk, chunks, count));
                EXPECT_EQ(end, ChunkBegin(chunk + 1, chunks, count));
                for (int64_t i = begin; i < end; ++i) {
                    ++worked[size_t(i)];
                    chunkOf[size_t(i)] = chunk;
                }
            });
            int64_t once = 0;
            for (int64_t i = 0; i < count; ++i) {
                once += worked[size_t(i)] == 1;
                if (i > 0) {
                    EXPECT_LE(chunkOf[size_t(i - 1)], chunkOf[size_t(i)]);
                }
            }
            EXPECT_EQ(once, count);
            EXPECT_EQ(ChunkBegin(chunks, chunks, count), count);
        }
    }
}

}  // namespace
