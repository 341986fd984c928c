/*
 * Keeps the cached lines of a document's panes in step with its text. A listener registered at
 * program start receives edits: it first shifts the cached line positions, then InvalText widens
 * the changed range backwards and InvalPane marks the lines it may touch. Nothing is laid out
 * here; a marked line stays in the cache with its needsLayout byte set. DraftWidth separately
 * derives the text width in EMU, from paper and margins or from the view.
 */
#include "text/layout/pane_lines.h"

#include "foundation/collections/kl_array_cp.h"
#include "text/layout/continuous_layout.h"
#include "text/model/doc_record.h"
#include "text/model/document_changes.h"
#include "text/model/panes.h"
#include "text/model/range_replacement.h"
#include "text/model/text_store.h"

#include <algorithm>
#include <cstddef>

namespace {

LineCacheEntry LineAt(const KLArrayCP* lines, int64_t index) {
    LineCacheEntry entry;
    lines->cpGetEntry(&entry, index);
    return entry;
}

bool IsParagraphBoundary(char16_t c) {
    return c == kParaMark || c == u'\n' || c == 0x000B || c == 0x000C;
}

void InvalPane(PaneRecord* pane, int32_t scanStart, int32_t end) {
    KLArrayCP* lines = pane->lines;
    const int64_t count = lines ? lines->count() : 0;
    if (!pane->view || count == 0 || lines->cpAtIndex(0) > end) {
        return;
    }
    // One past the line that holds end + 1, so the line just after the change is marked too; a
    // position past the cache gives count, and the min keeps hi within it.
    const int64_t hi = std::min<int64_t>(count, 1 + SafeIndexOfCp(lines, end + 1, true));
    if (lines->cpAtIndex(hi) < scanStart) {
        return;
    }
    int64_t lo = SafeIndexOfCp(lines, scanStart, false);
    if (lo >= count) {
        return;
    }
    // lookAhead is measured from where the next line starts: the earlier line's break depended on
    // that much text. With line lo at 100, a look-ahead of 5 and scanStart 103, 105 > 103, so line
    // lo - 1 is marked as well.
    if (lo > 0 && lines->cpAtIndex(lo) + LineAt(lines, lo - 1).lookAhead > scanStart) {
        --lo;
    }
    for (int64_t i = lo; i < hi; ++i) {
        MarkNeedsLayout(lines, i);
    }
}

}  // namespace

// Written as a byte: cached lines follow a 4-byte position, so the entry
// itself is not aligned for its doubles.
void MarkNeedsLayout(KLArrayCP* lines, int64_t index) {
    auto* entry = static_cast<uint8_t*>(lines->entryAtIndex(index));
    entry[offsetof(LineCacheEntry, needsLayout)] = 1;
}

void InvalText(const DocRange* change, bool toParagraphStart) {
    DocRecord* doc = change->doc;
    if (!doc || !doc->viewService || doc->paneCount == 0) {
        return;
    }
    int32_t scanStart = std::max(change->start - 1, 0);
    if (toParagraphStart) {
        scanStart = std::clamp(change->start, 0, doc->totalLength);
        // Stops at the cp right after a boundary character, or at 0. documentChanged asks for this
        // when the edit joined lines.
        while (scanStart > 0 && !IsParagraphBoundary(CharacterAt(doc, scanStart - 1))) {
            --scanStart;
        }
    }
    for (uint32_t i = 0; i < doc->paneCount && i < 2; ++i) {
        InvalPane(&doc->panes[i], scanStart, change->end);
    }
}

uint32_t SafeIndexOfCp(const KLArrayCP* lines, int32_t cp, bool countWhenAfter) {
    const int64_t count = lines ? lines->count() : 0;
    if (count == 0 || cp < lines->cpAtIndex(0)) {
        return 0;
    }
    if (cp >= lines->maxCp()) {
        return countWhenAfter ? uint32_t(count) : 0;
    }
    int64_t index = 0;
    while (index + 1 < count && lines->cpAtIndex(index + 1) <= cp) {
        ++index;
    }
    return uint32_t(index);
}

int32_t DraftWidth(DocRecord* doc, PaneRecord* pane) {
    if (!pane) {
        pane = CurrentPane(doc);
    }
    const DocProps& props = doc->docProps;
    if (props.ignoreMargins) {
        const double bounds =
            pane->view && g_draftViewHooks.boundsWidth ? g_draftViewHooks.boundsWidth(pane->view) : 0.0;
        const double zoom = SanitizedZoom(pane->zoom);
        return int32_t((bounds - 2.0 * pane->textInset / zoom) * 12700.0);
    }
    return int32_t(double(doc->paperWidth) * 12700.0) - props.leftMargin - props.rightMargin;
}

namespace {

// Each shown pane's cached lines move with an edit and are marked where it
// may have changed them.
class PaneLinesListener final : public DocumentChangeListener {
  public:
    void documentChanged(DocRecord* doc, int32_t from, int32_t removed, int32_t added,
                         bool joinedLines) override {
        const DocRange edit{doc, from, from + removed};
        for (uint32_t i = 0; i < doc->paneCount && i < 2; ++i) {
            PaneRecord& pane = doc->panes[i];
            if (doc->viewService && pane.view && pane.lines) {
                // Takes the old range and the length difference, and must run before InvalText,
                // which looks lines up by their new positions. Replacing 3 cps at 10 with 5 passes
                // 10..13 and +2 here, then 10..15 to InvalText.
                DeleteAndShift(edit, pane.lines, true, added - removed);
            }
        }
        const DocRange inserted{doc, from, from + added};
        InvalText(&inserted, joinedLines);
    }
    void rangeChanged(const DocRange& range) override { InvalText(&range, false); }
};

// Listening from the start: every program that lays text out links this file.
PaneLinesListener g_paneLinesListener;
const bool g_paneLinesListening = (AddDocumentChangeListener(&g_paneLinesListener), true);

}  // namespace
