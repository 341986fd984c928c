#pragma once

#include "text/model/doc_range.h"

#include <cstdint>
#include <memory>

class KLArray;

// The navigation history of a help window: the selections it showed, in
// order, and the one shown now. Recording drops every entry after the
// current one, as a browser does.

// One entry: the document and its selection (the layout of a DocRange).
struct HelpHistoryEntry {
    DocRecord* doc;
    int32_t start;
    int32_t end;
};
static_assert(sizeof(HelpHistoryEntry) == 16);

class HelpHistory {
  public:
    HelpHistory();
    ~HelpHistory();
    HelpHistory(const HelpHistory&) = delete;
    HelpHistory& operator=(const HelpHistory&) = delete;

    int64_t count() const;
    // -1 while empty.
    int64_t position() const { return position_; }
    bool canGoBack() const { return position_ > 0; }
    bool canGoForward() const { return position_ + 1 < count(); }

    void record(const HelpHistoryEntry& entry);
    // Steps one back or forward; false, with nothing changed, at either end.
    bool step(bool backward, HelpHistoryEntry* entry);
    HelpHistoryEntry entryAt(int64_t index) const;

  private:
    std::unique_ptr<KLArray> entries_;
    int64_t position_ = -1;
};
