/*
 * Counts nested display deferrals and merges changed ranges into one process-wide range. While
 * that range holds a document it is registered as a live range by its address, so it is
 * unregistered before being cleared. Opening the first level starts afresh; closing the last drops
 * the range.
 */
#include "text/model/deferred_display.h"

#include "text/model/doc_record.h"
#include "text/model/document_changes.h"
#include "text/model/live_ranges.h"
#include "text/model/panes.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

DeferStatus g_deferStatus = {};

}  // namespace

DeferStatus& DeferStatusRecord() {
    return g_deferStatus;
}

bool OnEngineMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void BeginDeferDisplay() {
    if (!OnEngineMainThread()) {
        return;
    }
    if (g_deferStatus.count++ == 0) {
        // AccumulateDefer does not look at the count, so a call outside any level can leave a
        // range here.
        if (g_deferStatus.range.doc) {
            UnregisterLiveRange(&g_deferStatus.range);
        }
        g_deferStatus.range = DocRange{nullptr, 0, 0};
    }
}

void AccumulateDefer(const DocRange* range) {
    if (!range->doc || !range->doc->viewService) {
        return;
    }
    NotifyRangeChanged(*range);
    DocRange& held = g_deferStatus.range;
    if (!held.doc) {
        held = *range;
        // Later edits shift the held range like any other live range.
        RegisterLiveRange(&held, 0);
        return;
    }
    // Only the first document's range grows: 10 to 20, then 15 to 40, gives 10 to 40.
    if (held.doc == range->doc) {
        held.start = std::min(held.start, range->start);
        held.end = std::max(held.end, range->end);
    }
}

void UndeferDisplay(uint32_t) {
    // The zero test keeps an unmatched call from wrapping the unsigned count.
    if (g_deferStatus.count == 0 || !OnEngineMainThread()) {
        return;
    }
    if (--g_deferStatus.count == 0 && g_deferStatus.range.doc) {
        UnregisterLiveRange(&g_deferStatus.range);
        g_deferStatus.range = DocRange{nullptr, 0, 0};
    }
}

DeferDisplayScope::DeferDisplayScope(uint32_t level) : level_(level), opened_(OnEngineMainThread()) {
    if (opened_) {
        BeginDeferDisplay();
    }
}

DeferDisplayScope::~DeferDisplayScope() {
    // Closes only a level that the constructor really opened.
    if (opened_) {
        UndeferDisplay(level_);
    }
}
