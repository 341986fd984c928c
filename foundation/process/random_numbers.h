#pragma once

#include <array>
#include <cstdint>

// A number from 0 to n - 1, uniformly distributed; 0 when n is below 2. The
// generator is seeded from the clock on the first call and never reseeded.
// Main thread only.
uint32_t RandomNumber(uint32_t n);

// ISAAC, Bob Jenkins' generator with 256 words of memory, handing out its
// results 32 bits at a time from the first one up.
class IsaacGenerator {
  public:
    static constexpr int kSize = 256;

    explicit IsaacGenerator(const std::array<uint32_t, kSize>& seed);

    uint32_t next();

  private:
    void generate();

    std::array<uint32_t, kSize> results_{};
    std::array<uint32_t, kSize> memory_{};
    uint32_t accumulator_ = 0;
    uint32_t lastResult_ = 0;
    uint32_t counter_ = 0;
    int resultIndex_ = 0;
};
