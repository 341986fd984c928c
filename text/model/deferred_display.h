#pragma once

#include "text/model/doc_range.h"

#include <cstdint>

// Deferred display: while several edits run as one action, their redisplay
// is accumulated into one range. A main-thread nesting count; every path
// that opens a level closes it with UndeferDisplay.

struct DeferStatus {
    uint32_t count;
    DocRange range;  // doc null: nothing accumulated
};

// The process-wide record (main thread only).
DeferStatus& DeferStatusRecord();
// Whether the calling thread is the application's main thread.
bool OnEngineMainThread();
// Opens a level on the main thread; the accumulated range is cleared when
// none was open.
void BeginDeferDisplay();
// For a document shown in a view: invalidates the range's text and widens
// the accumulated range to hold it.
void AccumulateDefer(const DocRange* range);
// Closes one level; the level is accepted and not used.
void UndeferDisplay(uint32_t level);

// Opens a level for its lifetime.
class DeferDisplayScope {
  public:
    explicit DeferDisplayScope(uint32_t level = 0);
    ~DeferDisplayScope();
    DeferDisplayScope(const DeferDisplayScope&) = delete;
    DeferDisplayScope& operator=(const DeferDisplayScope&) = delete;

  private:
    uint32_t level_;
    bool opened_;
};
