/*
 * Pins the state in which a new document starts and the way live ranges are registered. The
 * document tests build blank documents of several kinds and read back their text, knots,
 * properties and panes. The live range tests work on a slot table that outlives the single guard:
 * a guard takes a slot when it is built and gives it up when it is destroyed. Since the tests
 * expect slot 0 to be free at their start, a guard left alive elsewhere would break them.
 */
#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "tests/text/support/mini_document.h"
#include "text/model/knots.h"
#include "text/model/live_ranges.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace text_testing;

TEST(DocRecord, ANewDocumentHoldsOneEmptyChapterAndNormal) {
    for (const int32_t kind : {kClipboardDoc, kPrefDoc, kObjectDoc}) {
        SCOPED_TRACE(kind);
        DocPtr doc(NewLumovexDoc(kind));
        ASSERT_TRUE(doc);
        // The two lengths differ by one, the closing paragraph mark at 15, which counts in the
        // total but not in the user's part.
        EXPECT_EQ(doc->totalLength, 16);
        EXPECT_EQ(doc->userLength, 15);
        // Position 0 holds the chapter's begin mark and the odd positions 1 to 13 its seven
        // further marks, which makes the 8 kinks checked below. The knot therefore ends at 14,
        // where the body's empty paragraph begins.
        EXPECT_EQ(RawTextString(doc.get(), 0, 16),
                  QStringLiteral(u"\u0000\u0001\n\u0001\n\u0001\n\u0001\n\u0001\n\u0001\n\u0001\n\n"));
        EXPECT_EQ(doc->knots->count(), 8);
        KnotRecord chapter;
        FetchKnot(doc.get(), 0, &chapter);
        EXPECT_EQ(chapter.entry.knotType, kKnotChapter);
        EXPECT_EQ(chapter.kinkCount, 8u);
        EXPECT_EQ(chapter.range.end, 14);
        EXPECT_EQ(chapter.entry.propsIndex, doc->normalChapterProps);
        EXPECT_EQ(doc->chapterCps->count(), 1);
        ASSERT_EQ(doc->styles->count(), 1);
        EXPECT_EQ(doc->styles->stringAtIndex(0), QStringLiteral("Normal"));
        EXPECT_EQ(doc->charRuns->count(), 1);
        EXPECT_EQ(doc->paraRuns->count(), 1);
        EXPECT_EQ(doc->markRuns1->count(), 1);
        EXPECT_EQ(doc->docProps.defaultTab, 457200);
        EXPECT_EQ(doc->docProps.scale, 1000);
        EXPECT_EQ(doc->tableKnotCache->range.start, -1);
        EXPECT_EQ(doc->lastCharIndex, kNoIndex);
        EXPECT_EQ(ChapterName(doc.get(), 0), QString());
        PropsRecord chapterProps;
        // 14 is the first body position, just past the chapter knot.
        FetchChapterProps(doc.get(), 14, nullptr, &chapterProps);
        EXPECT_EQ(chapterProps.chapter.columns, 1);
        EXPECT_EQ(chapterProps.chapter.spaceBetweenColumns, 457200);
    }
}

TEST(DocRecord, TheFirstPaneOfAnUnshownDocumentKeepsItsSetUp) {
    for (const int32_t kind : {kClipboardDoc, kPrefDoc}) {
        SCOPED_TRACE(kind);
        DocPtr doc(NewLumovexDoc(kind));
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->paneCount, 1u);
        const PaneRecord& pane = doc->panes[0];
        EXPECT_EQ(pane.displayMode, 4);
        EXPECT_EQ(pane.selection.cellAnchor, kNoIndex);
        // Clearing the pane would leave these zero and leak its lines cache.
        EXPECT_EQ(pane.zoom, 1.0f);
        EXPECT_NE(pane.lines, nullptr);
        EXPECT_EQ(pane.textInset, 12.0f);
        EXPECT_EQ(pane.chapterIndex, kNoIndex);
        PropsRecord normal;
        SetDefaultProperties(doc.get(), kCharKind, &normal);
        // memcmp also compares any padding bytes, so both records must have been filled the same
        // way, not merely hold equal fields.
        EXPECT_EQ(std::memcmp(&pane.selection.insertionProps, &normal.character, sizeof(CharProps)), 0);
    }
    DocPtr object(NewLumovexDoc(kObjectDoc));
    EXPECT_EQ(object->paneCount, 0u);
}

TEST(DocRecord, NormalHoldsNoTabs) {
    DocPtr doc(NewLumovexDoc(kObjectDoc));
    PropsRecord para;
    FetchParaProps(doc.get(), nullptr, 14, nullptr, &para);
    EXPECT_EQ(para.kind, kParaKind);
    EXPECT_EQ(para.para.tabCount, 0);
    EXPECT_EQ(para.para.border.innerColor, kNoKolor);
    EXPECT_EQ(para.para.border.backColor, kNoKolor);
    EXPECT_EQ(para.para.border.lineColor, kBlackKolor);
}

TEST(DocRecord, DestroyingNullDoesNothing) {
    DestroyDocument(nullptr);
}

TEST(LiveRanges, ANinthRangeIsNotRegistered) {
    // The slots hold the addresses of these ranges, so they sit in a fixed array and are declared
    // before the guards, which are destroyed first.
    std::array<DocRange, 9> ranges{};
    std::vector<std::unique_ptr<LiveRangeGuard>> guards;
    for (DocRange& range : ranges) {
        guards.push_back(std::make_unique<LiveRangeGuard>(&range));
    }
    // Slots are filled from the front: guard i gets slot i until the eight are taken.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(guards[i]->isRegistered());
        EXPECT_EQ(LiveRangeSlots()[i].range, &ranges[i]);
    }
    EXPECT_FALSE(guards[8]->isRegistered());
    // Releasing the unregistered one leaves the others in place.
    guards.pop_back();
    EXPECT_EQ(LiveRangeSlots()[7].range, &ranges[7]);
    guards.clear();
    for (int i = 0; i < kLiveRangeSlots; ++i) {
        EXPECT_EQ(LiveRangeSlots()[i].range, nullptr);
    }
}

TEST(LiveRanges, AFreedSlotIsReused) {
    DocRange a{};
    DocRange b{};
    {
        LiveRangeGuard first(&a, kLiveRangeBeingEdited);
        EXPECT_EQ(LiveRangeSlots()[0].flags, kLiveRangeBeingEdited);
    }
    // The inner scope has ended, so slot 0 is free again. The new guard passes no flags, and the
    // old ones must not linger in the slot.
    LiveRangeGuard second(&b);
    EXPECT_EQ(LiveRangeSlots()[0].range, &b);
    EXPECT_EQ(LiveRangeSlots()[0].flags, 0u);
}
