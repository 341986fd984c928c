#pragma once

#include <cstdint>

struct DocRecord;

// A range of character positions of one document, [start, end).
struct DocRange {
    DocRecord* doc;
    int32_t start;
    int32_t end;
};

static_assert(sizeof(DocRange) == 16);

inline constexpr int32_t kNoCp = -1;
