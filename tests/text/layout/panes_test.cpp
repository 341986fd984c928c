/*
 * Checks how panes are made, freed and given their range, how a text change marks cached lines for
 * layout, and which character properties typing at the caret would take. The tests work on the
 * mini fixture, 240 cps long with chapters starting at 0, 99 and 167. A pane comes from
 * CurrentPane, which makes one if the document has none, or from SetupPane with an invented view
 * pointer. Line caches are filled by hand, so the expected marks follow from cps and look-ahead
 * alone.
 */
#include "text/model/panes.h"
#include "foundation/collections/kl_array_cp.h"
#include "tests/text/support/mini_document.h"
#include "text/layout/pane_lines.h"
#include "text/model/properties.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace text_testing;

namespace {

// The pointer serves only to tell panes apart; no view stands behind it, so it must not be
// dereferenced.
LXDraftView* FakeView(uintptr_t n) {
    return reinterpret_cast<LXDraftView*>(n);
}

// A pane's lines cache holding lines starting at the cps, the last one
// ending at end, each with the look-ahead.
void FillLines(PaneRecord* pane, std::initializer_list<int32_t> starts, int32_t end, uint16_t lookAhead) {
    // Emptying the cache with this end lets the last line run up to end. Each line is then added
    // behind the others, so the starts must be given in ascending order.
    pane->lines->setCount(0, end);
    for (int32_t start : starts) {
        LineCacheEntry line{};
        line.lookAhead = lookAhead;
        pane->lines->insertEntry(&line, pane->lines->count(), start);
    }
}

// Answers one number for each cached line, in order, so that a case can state its marks as a plain
// list.
std::vector<int> Marked(const PaneRecord* pane) {
    std::vector<int> marked;
    for (int64_t i = 0; i < pane->lines->count(); ++i) {
        LineCacheEntry line;
        pane->lines->cpGetEntry(&line, i);
        marked.push_back(line.needsLayout);
    }
    return marked;
}

}  // namespace

TEST(Panes, ADocumentWithoutPanesGetsOneAtItsFirstVisiblePosition) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    ASSERT_EQ(d->paneCount, 0u);
    // This call makes the pane: the count is 0 before it and 1 after.
    PaneRecord* pane = CurrentPane(d);
    ASSERT_EQ(d->paneCount, 1u);
    EXPECT_EQ(pane, &d->panes[0]);
    EXPECT_EQ(pane->view, nullptr);
    EXPECT_EQ(pane->zoom, 1.0f);
    EXPECT_EQ(pane->displayMode, 1);
    EXPECT_EQ(pane->textInset, 12.0f);
    EXPECT_EQ(pane->firstVisibleCp, 0);
    EXPECT_EQ(pane->selection.start, 19);  // after the hidden chapter knot
    EXPECT_EQ(pane->selection.end, 19);
    EXPECT_EQ(pane->selection.cellAnchor, kNoIndex);
    EXPECT_EQ(pane->selection.goalX, -1.0f);
    EXPECT_EQ(pane->paraCacheStart, -1);
    // The new cache already spans the whole text of 240 cps.
    EXPECT_EQ(pane->lines->maxCp(), 240);
}

TEST(Panes, SettingUpAndFreeing) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    ASSERT_TRUE(SetupPane(d, FakeView(1)));
    ASSERT_TRUE(SetupPane(d, FakeView(2)));
    EXPECT_EQ(d->currentPane, 1u);
    PaneRecord before[2];
    std::memcpy(before, d->panes, sizeof before);
    // Two panes are the limit. The refused third must leave both records as they were, byte for
    // byte, which is what the copy taken before is for.
    EXPECT_FALSE(SetupPane(d, FakeView(3)));
    EXPECT_EQ(std::memcmp(before, d->panes, sizeof before), 0);
    EXPECT_EQ(d->paneCount, 2u);

    // With two panes the valid indexes are 0 and 1, so -1 and 2 lie just outside on either side
    // and change nothing.
    FreePane(d, -1);
    FreePane(d, 2);
    EXPECT_EQ(d->paneCount, 2u);
    EXPECT_EQ(std::memcmp(before, d->panes, sizeof before), 0);

    // Releasing pane 0 moves pane 1 down; current index 1 is then reset.
    FreePane(d, 0);
    EXPECT_EQ(d->paneCount, 1u);
    EXPECT_EQ(d->panes[0].view, FakeView(2));
    EXPECT_EQ(CurrentPane(d), &d->panes[0]);
    EXPECT_EQ(d->currentPane, 0u);
    FreeAllPanes(d);
    EXPECT_EQ(d->paneCount, 0u);
}

TEST(Panes, APaneShowsItsChapterOrTheWholeText) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    PaneRecord* pane = CurrentPane(d);
    const struct {
        uint32_t chapter;
        int32_t start;
        int32_t end;
    } cases[] = {{kNoIndex, 0, 240}, {0, 0, 99}, {1, 99, 167}, {2, 167, 240}, {3, 0, 240}};
    // There are three chapters, so index 3 is one too many and gives the whole text, as kNoIndex
    // does.
    for (const auto& c : cases) {
        pane->chapterIndex = c.chapter;
        DocRange range;
        GetPaneRange(d, pane, &range);
        EXPECT_EQ(range.start, c.start) << c.chapter;
        EXPECT_EQ(range.end, c.end) << c.chapter;
    }
    pane->chapterIndex = 1;
    // The flag outranks the pane's chapter: chapter 1 would end at 167, but the range now runs to
    // 240. It is cleared again because the scan ranges below rely on the chapter.
    d->stateFlags[kStateWholeDocScan] = 1;
    DocRange range;
    GetPaneRange(d, pane, &range);
    EXPECT_EQ(range.end, 240);
    d->stateFlags[kStateWholeDocScan] = 0;
    pane->selection.start = pane->selection.end = 120;
    // Without the flag argument the scan starts at the selection, 120; with it, at the start of
    // the pane's chapter, 99.
    GetScanRange(d, false, &range);
    EXPECT_EQ(range.start, 120);
    GetScanRange(d, true, &range);
    EXPECT_EQ(range.start, 99);
}

TEST(Panes, InvalTextMarksTheLinesAChangeMayAffect) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    ASSERT_TRUE(SetupPane(d, FakeView(1)));
    PaneRecord* pane = CurrentPane(d);
    int dummy = 0;
    // A document counts as shown once viewService is set, and InvalText marks nothing before that.
    // Any address will do here.
    d->viewService = &dummy;
    const struct {
        const char* name;
        int32_t start;
        int32_t end;
        uint16_t lookAhead;
        std::vector<int> marked;
    } cases[] = {
        {"inside the first line", 22, 23, 0, {1, 0, 0}},
        {"within the previous line's look-ahead", 32, 32, 3, {1, 1, 0}},
        {"past the look-ahead", 35, 35, 3, {0, 1, 0}},
        {"well after the last line", 80, 80, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lines cover 19 to 30, 30 to 45 and 45 to 60. With a look-ahead of 3 the first
        // depends on text up to 33, so a change at 32 marks it along with the second line, while
        // one at 35 marks only the second.
        FillLines(pane, {19, 30, 45}, 60, c.lookAhead);
        const DocRange change{d, c.start, c.end};
        InvalText(&change, false);
        EXPECT_EQ(Marked(pane), c.marked);
    }
    // A document that is not shown has nothing to invalidate.
    d->viewService = nullptr;
    // Filling the cache afresh clears the marks of the last case, so a mark found below could only
    // come from this call.
    FillLines(pane, {19, 30, 45}, 60, 0);
    const DocRange change{d, 22, 23};
    InvalText(&change, false);
    EXPECT_EQ(Marked(pane), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(SafeIndexOfCp(pane->lines, 10, true), 0u);
    EXPECT_EQ(SafeIndexOfCp(pane->lines, 31, false), 1u);
    // Cp 60 is the end of the last line and lies in none: the last argument chooses between the
    // line count, 3, and index 0. A cp before the first line gives 0.
    EXPECT_EQ(SafeIndexOfCp(pane->lines, 60, true), 3u);
    EXPECT_EQ(SafeIndexOfCp(pane->lines, 60, false), 0u);
    FreeAllPanes(d);
}

TEST(Panes, TypingAfterALinkIsNotALink) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    PaneRecord* pane = CurrentPane(d);
    PropsRecord normal;
    SetDefaultProperties(d, kCharKind, &normal);
    const struct {
        const char* name;
        int32_t caret;
        bool bold;
    } cases[] = {
        {"after a link", 44, false}, {"inside bold text", 85, true}, {"at a paragraph start", 19, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane->selection.start = pane->selection.end = c.caret;
        SetInsertionPropsFromText(d, pane);
        EXPECT_EQ(pane->selection.insertionProps.style, 0);
        EXPECT_EQ(pane->selection.insertionProps.bold, c.bold ? 1 : 0);
        EXPECT_EQ(pane->selection.insertionProps.underline, 0);
    }
    // The loop left the caret at 19, so it goes back behind the link. The byte comparison then
    // covers the whole record, not just the three fields checked above.
    pane->selection.start = pane->selection.end = 44;
    SetInsertionPropsFromText(d, pane);
    EXPECT_EQ(std::memcmp(&pane->selection.insertionProps, &normal.character, sizeof(CharProps)), 0);
    CharProps fromSelection;
    // Set by hand, so that the check shows the flag being dropped on the way out of the selection.
    pane->selection.insertionProps.linkFlag = 1;
    FetchCharPropsFromSelection(d, &fromSelection);
    EXPECT_EQ(fromSelection.linkFlag, 0);
}
