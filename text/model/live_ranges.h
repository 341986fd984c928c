#pragma once

#include "text/model/doc_range.h"

#include <cstdint>

// The per-thread registry of live ranges: while a range is registered, every
// text replacement on its thread shifts its positions. Eight slots; a ninth
// range is simply not registered and is not shifted.

struct LiveRangeSlot {
    DocRange* range;  // null: a free slot
    uint32_t flags;   // 4 for the range a replacement itself edits
    uint8_t spare[4];
};

inline constexpr int kLiveRangeSlots = 8;
inline constexpr uint32_t kLiveRangeClearedByEdits = 2;
inline constexpr uint32_t kLiveRangeBeingEdited = 4;
inline constexpr uint32_t kLiveRangeStaysCollapsed = 8;

static_assert(sizeof(LiveRangeSlot) == 16);

// The calling thread's 8 slots (128 bytes).
LiveRangeSlot* LiveRangeSlots();

// Registration for a range that outlives one scope (the deferred display's
// accumulated range); false when every slot is taken.
bool RegisterLiveRange(DocRange* range, uint32_t flags);
void UnregisterLiveRange(DocRange* range);

// Registers a range for the guard's lifetime: registration and removal are
// always paired in one scope.
class LiveRangeGuard {
  public:
    explicit LiveRangeGuard(DocRange* range, uint32_t flags = 0);
    ~LiveRangeGuard();
    LiveRangeGuard(const LiveRangeGuard&) = delete;
    LiveRangeGuard& operator=(const LiveRangeGuard&) = delete;

    // False when every slot was taken.
    bool isRegistered() const { return registered_; }

  private:
    DocRange* range_;
    bool registered_;
};
