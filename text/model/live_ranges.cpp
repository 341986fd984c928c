/*
 * Fills and clears the calling thread's slot table: registration takes the first free slot, and
 * the guard's destructor gives a slot back just when its constructor obtained one.
 */
#include "text/model/live_ranges.h"

namespace {

thread_local LiveRangeSlot t_slots[kLiveRangeSlots] = {};

}  // namespace

bool RegisterLiveRange(DocRange* range, uint32_t flags) {
    for (LiveRangeSlot& slot : t_slots) {
        if (!slot.range) {
            slot.range = range;
            slot.flags = flags;
            return true;
        }
    }
    return false;
}

void UnregisterLiveRange(DocRange* range) {
    for (LiveRangeSlot& slot : t_slots) {
        if (slot.range == range) {
            slot = LiveRangeSlot{};
            return;
        }
    }
}

LiveRangeSlot* LiveRangeSlots() {
    return t_slots;
}

LiveRangeGuard::LiveRangeGuard(DocRange* range, uint32_t flags)
    : range_(range), registered_(range && RegisterLiveRange(range, flags)) {}

LiveRangeGuard::~LiveRangeGuard() {
    // A guard that found no slot must not remove another registration of the same range.
    if (registered_) {
        UnregisterLiveRange(range_);
    }
}
