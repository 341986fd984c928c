/*
 * Keeps the entries in one array with an index to the current one. Stepping only moves the index;
 * if the array is missing, the history behaves as empty.
 */
#include "help/help_history.h"

#include "foundation/collections/kl_array.h"

namespace {
constexpr uint64_t kInitialEntries = 100;
}

HelpHistory::HelpHistory() : entries_(KLArray::create(sizeof(HelpHistoryEntry), kInitialEntries)) {}

HelpHistory::~HelpHistory() = default;

int64_t HelpHistory::count() const {
    return entries_ ? entries_->count() : 0;
}

void HelpHistory::record(const HelpHistoryEntry& entry) {
    if (!entries_) {
        return;
    }
    // With five entries and position 1, the count is cut to 2 and the new entry lands at index 2.
    if (position_ + 1 < count()) {
        entries_->setCount(position_ + 1);
    }
    if (entries_->addEntry(&entry) >= 0) {
        position_ = count() - 1;
    }
}

bool HelpHistory::step(bool backward, HelpHistoryEntry* entry) {
    if (backward ? !canGoBack() : !canGoForward()) {
        return false;
    }
    position_ += backward ? -1 : 1;
    *entry = entryAt(position_);
    return true;
}

// An index out of range gives a zeroed entry with a null doc.
HelpHistoryEntry HelpHistory::entryAt(int64_t index) const {
    HelpHistoryEntry entry{};
    if (entries_ && index >= 0 && index < count()) {
        entries_->getEntry(&entry, index);
    }
    return entry;
}
