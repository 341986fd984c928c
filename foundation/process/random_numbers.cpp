/*
 * RandomNumber draws 32-bit words from one static generator and scales them to the range asked
 * for. The generator's constructor spreads the clock seed over its memory and computes a first
 * batch of 256 results. next() hands these out in order and calls generate() for another batch
 * once they are used up.
 */
#include "foundation/process/random_numbers.h"

#include "foundation/dates/app_calendar.h"

#include <QDateTime>

#include <cstdlib>

namespace {

using Mix = std::array<uint32_t, 8>;

void MixVector(Mix& v) {
    auto& [a, b, c, d, e, f, g, h] = v;
    a ^= b << 11;
    d += a;
    b += c;
    b ^= c >> 2;
    e += b;
    c += d;
    c ^= d << 8;
    f += c;
    d += e;
    d ^= e >> 16;
    g += d;
    e += f;
    e ^= f << 10;
    h += e;
    f += g;
    f ^= g >> 4;
    a += f;
    g += h;
    g ^= h << 8;
    b += g;
    h += a;
    h ^= a >> 9;
    c += h;
    a += b;
}

// One pass over the memory, eight words at a time, adding the source words
// before each mix.
void FillMemory(Mix& mix, const std::array<uint32_t, IsaacGenerator::kSize>& source,
                std::array<uint32_t, IsaacGenerator::kSize>& memory) {
    // The mix carries over between blocks, so each block written also depends on the source words
    // before it.
    for (int i = 0; i < IsaacGenerator::kSize; i += 8) {
        for (int j = 0; j < 8; ++j) {
            mix[j] += source[i + j];
        }
        MixVector(mix);
        for (int j = 0; j < 8; ++j) {
            memory[i + j] = mix[j];
        }
    }
}

// The shift depends on the step's low two bits, so the pattern repeats every four words: step 5
// gives a >> 6.
uint32_t Shifted(uint32_t a, int step) {
    switch (step & 3) {
        case 0:
            return a << 13;
        case 1:
            return a >> 6;
        case 2:
            return a << 2;
        default:
            return a >> 16;
    }
}

// Seconds since 1 January 2001, the platform's reference date.
long SecondsSinceReferenceDate() {
    return long(QDateTime::currentSecsSinceEpoch() - kReferenceDateOffset);
}

std::array<uint32_t, IsaacGenerator::kSize> ClockSeed() {
    srandom(unsigned(SecondsSinceReferenceDate()));
    std::array<uint32_t, IsaacGenerator::kSize> seed{};
    for (uint32_t& word : seed) {
        const uint32_t high = uint32_t(random()) & 0xFFFFFF;
        const uint32_t low = uint32_t(random()) & 0xF0FFF;
        // The product can need 44 bits; unsigned arithmetic keeps the low 32.
        word = high * low;
    }
    return seed;
}

}  // namespace

IsaacGenerator::IsaacGenerator(const std::array<uint32_t, kSize>& seed) {
    Mix mix;
    mix.fill(0x9E3779B9);  // the golden ratio
    for (int i = 0; i < 4; ++i) {
        MixVector(mix);
    }
    FillMemory(mix, seed, memory_);
    const std::array<uint32_t, kSize> firstPass = memory_;
    // The mix still holds the end of the first pass, so the last seed words now reach the first
    // memory words too.
    FillMemory(mix, firstPass, memory_);
    generate();
}

void IsaacGenerator::generate() {
    constexpr int kHalf = kSize / 2;
    uint32_t a = accumulator_;
    uint32_t b = lastResult_ + ++counter_;
    for (int i = 0; i < kSize; ++i) {
        // The old word is kept because it picks the lookup below and is added to the result after
        // its slot is overwritten.
        const uint32_t x = memory_[i];
        a = (a ^ Shifted(a, i)) + memory_[(i + kHalf) % kSize];
        const uint32_t y = memory_[(x >> 2) & (kSize - 1)] + a + b;
        memory_[i] = y;
        // Must follow the store above: this lookup can land on the word just written.
        b = memory_[(y >> 10) & (kSize - 1)] + x;
        results_[i] = b;
    }
    accumulator_ = a;
    lastResult_ = b;
    resultIndex_ = 0;
}

uint32_t IsaacGenerator::next() {
    if (resultIndex_ == kSize) {
        generate();
    }
    return results_[resultIndex_++];
}

uint32_t RandomNumber(uint32_t n) {
    static IsaacGenerator generator(ClockSeed());
    // Also keeps n = 0 from the division below; no number is drawn.
    if (n < 2) {
        return 0;
    }
    const uint32_t x = generator.next();
    const uint32_t answer = x / (0xFFFFFFFFu / n);
    // The division rounds down, so the top few values overshoot: for n = 10 the divisor is
    // 429496729, and x = 4294967295 gives 10, brought back to 9.
    return answer < n ? answer : n - 1;
}
