/*
 * Checks how character, paragraph and chapter properties are looked up by text position, and how
 * property records are shared through one table. Runs hold an index into that table, so several
 * tests damage an index or a record on purpose and then check what a fetch makes of it. The
 * remaining tests cover font size steps and the tabs added to a header. Numeric positions refer to
 * the mini document, which is 240 characters long.
 */
#include "text/model/properties.h"
#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "tests/text/support/mini_document.h"
#include "text/layout/header_tabs.h"
#include "text/model/panes.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

using namespace text_testing;
using namespace std::literals;

namespace {

// Overwrites the property index at the front of a run's entry without going through interning,
// which lets a test plant an index that no normal edit would store.
void SetRunIndex(KLArrayCP* runs, int64_t run, uint32_t index) {
    std::memcpy(runs->entryAtIndex(run), &index, sizeof index);
}

uint32_t RunIndex(const KLArrayCP* runs, int64_t run) {
    uint32_t index;
    std::memcpy(&index, runs->entryAtIndex(run), sizeof index);
    return index;
}

}  // namespace

TEST(Properties, FetchCharPropsGivesTheRunAndReadsAroundKinks) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    DocRange run;
    PropsRecord props;
    FetchCharProps(d, CpOf(d, QStringLiteral("Help")), &run, &props);
    // The run holds the four letters at 39 to 42 and the link's end kink at 43, as the end is
    // exclusive.
    EXPECT_EQ(run.start, 39);
    EXPECT_EQ(run.end, 44);
    EXPECT_EQ(props.character.style, 1);
    // A link's end kink reads the character before it, its begin kink the one after.
    FetchCharProps(d, 43, nullptr, &props);
    EXPECT_EQ(props.character.style, 1);
    FetchCharProps(d, 38, nullptr, &props);
    EXPECT_EQ(props.character.style, 1);
    // A bookmark's middle kink reads the next character, its end kink the
    // one before it.
    FetchCharProps(d, 81, nullptr, &props);
    EXPECT_EQ(props.character.bold, 1);
    // Asking for the run changes the answer at a kink: with a run pointer, position 88 gives the
    // kink's own record, which is not bold, and without one it gives the bold neighbour's.
    FetchCharProps(d, 88, &run, &props);
    EXPECT_EQ(props.character.bold, 0);
    FetchCharProps(d, 88, nullptr, &props);
    EXPECT_EQ(props.character.bold, 1);
    // Positions outside the text clamp.
    FetchCharProps(d, -7, &run, &props);
    EXPECT_EQ(run.start, 0);
    FetchCharProps(d, 900, &run, &props);
    EXPECT_EQ(run.end, 240);
}

TEST(Properties, RunsNamingAWrongRecordReadAsNormal) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    PropsRecord normalChar;
    SetDefaultProperties(d, kCharKind, &normalChar);
    // A character record after every other: an index past the table must not
    // read it, as the table's last record.
    PropsRecord last = EmptyPropsRecord(kCharKind);
    SetBaseProperties(kCharKind, &last);
    last.character.italic = 1;
    last.character.size = 96;
    // The italic record must be the very last in the table. If an index of 9999 were clamped to
    // the last entry, the fetch would return this record and the comparison with Normal below
    // would fail.
    const uint32_t lastIndex = IndexForProperties(d, &last);
    ASSERT_EQ(lastIndex, uint32_t(d->props->count() - 1));

    const struct {
        const char* name;
        uint32_t index;
    } cases[] = {{"a paragraph record", 1}, {"past the table", 9999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRunIndex(d->charRuns, 1, c.index);
        PropsRecord props;
        FetchCharProps(d, 40, nullptr, &props);
        // Comparing the bytes of the whole struct means that no character property may differ from
        // Normal's, not just the italic and size set above.
        EXPECT_EQ(std::memcmp(&props.character, &normalChar.character, sizeof(CharProps)), 0);
        EXPECT_EQ(props.kind, kCharKind);
    }
    // The fetch also repairs the run: the bad index is gone and the run now names Normal's record,
    // so later reads find a valid one.
    EXPECT_EQ(RunIndex(d->charRuns, 1), normalChar.ownIndex);

    PropsRecord normalPara;
    SetDefaultProperties(d, kParaKind, &normalPara);
    SetRunIndex(d->paraRuns, 1, 0);  // a character record
    PropsRecord para;
    FetchParaProps(d, nullptr, CpOf(d, QStringLiteral("Two")), nullptr, &para);
    EXPECT_EQ(para.kind, kParaKind);
    EXPECT_EQ(RunIndex(d->paraRuns, 1), normalPara.ownIndex);
}

TEST(Properties, SizesOutsideTheRangeReadAs12Points) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    // Sizes count quarter points, so 48 is 12 points. The limits 16 and 8000 are themselves
    // allowed and read back unchanged, while 15 and 8001 fall just outside and read as 48.
    for (const int16_t size : {int16_t(15), int16_t(8001), int16_t(16), int16_t(8000)}) {
        SCOPED_TRACE(size);
        PropsRecord record;
        d->props->getEntry(&record, 0);
        record.character.size = size;
        // Replacing the record in place changes what every run with index 0 reads, without
        // touching the runs.
        d->props->replaceEntryAtIndex(0, &record);
        PropsRecord props;
        FetchCharProps(d, 20, nullptr, &props);
        EXPECT_EQ(props.character.size, size == 15 || size == 8001 ? 48 : size);
    }
}

TEST(Properties, InterningTheSameRecordTwiceAddsItOnce) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const int64_t before = d->props->count();
    PropsRecord para = EmptyPropsRecord(kParaKind);
    SetBaseProperties(kParaKind, &para);
    para.para.spaceBefore = 12700;
    const uint32_t first = IndexForProperties(d, &para);
    d->lastParaIndex = kNoIndex;  // found by the search, not the cache
    PropsRecord again = EmptyPropsRecord(kParaKind);
    SetBaseProperties(kParaKind, &again);
    again.para.spaceBefore = 12700;
    EXPECT_EQ(IndexForProperties(d, &again), first);
    EXPECT_EQ(d->props->count(), before + 1);
    // A border of kind 0 is interned as the empty border.
    PropsRecord bordered = again;
    // Only the width and colour are set and the kind stays 0, so these leftovers must not make the
    // record count as a new one.
    bordered.para.border.width = 9;
    bordered.para.border.innerColor = 0x64FF0000;
    EXPECT_EQ(IndexForProperties(d, &bordered), first);
}

TEST(Properties, ParagraphsEndAtTheirMarksAndCellsAndKnotPartsArePargraphs) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    PaneRecord* pane = CurrentPane(d);
    const struct {
        const char16_t* at;
        // The paragraphs that contain U+0000 are written with the sv suffix, because a view built
        // from a bare pointer would stop at the first such character.
        std::u16string_view paragraph;
    } cases[] = {
        {u"Two", u"Two\n"},
        {u"Welcome", u"Welcome to \u0000#target\u0000Help\u0000 here.\n"sv},
        {u"B1", u"B1\n"},
        {u"After", u"After \u0000tagged\u0000 end.\n"sv},
    };
    for (const auto& c : cases) {
        const QString at = QString::fromUtf16(c.at);
        SCOPED_TRACE(at.toStdString());
        DocRange para;
        // The range includes the closing paragraph mark, and a link's hidden target and kinks
        // count as part of the paragraph around it.
        FetchParaProps(d, pane, CpOf(d, at), &para, nullptr);
        EXPECT_EQ(RawTextString(d, para.start, para.end),
                  QString::fromUtf16(c.paragraph.data(), c.paragraph.size()));
    }
    // The pane caches the last paragraph.
    DocRange para;
    // Starting one character into the cell's text shows that the cached bounds are those of the
    // whole paragraph, not of the position asked for.
    FetchParaProps(d, pane, CpOf(d, QStringLiteral("B1")) + 1, &para, nullptr);
    EXPECT_EQ(pane->paraCacheStart, para.start);
    EXPECT_EQ(pane->paraCacheEnd, para.end);
}

TEST(Properties, ChapterPropsAndNames) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    DocRange chapter;
    PropsRecord props;
    FetchChapterProps(d, 150, &chapter, &props);
    EXPECT_EQ(chapter.start, 99);
    EXPECT_EQ(chapter.end, 167);
    EXPECT_EQ(props.kind, kChapterKind);
    EXPECT_EQ(props.chapter.headerOffset, 457200);
    // A position past the end is clamped to the text and so finds the last chapter, which ends at
    // 240.
    FetchChapterProps(d, 9999, &chapter, nullptr);
    EXPECT_EQ(chapter.end, 240);
}

TEST(Properties, StepOffsetFontSize) {
    const struct {
        int32_t size;
        int32_t steps;
        int32_t result;
    } cases[] = {{12, -1, 10}, {25, -1, 24}, {24, 1, 36},  {9, 1, 10},   {11, 1, 12},
                 {12, 3, 14},  {1, -5, 4},   {36, -1, 24}, {30, -2, 22}, {2000, 1, 2000}};
    // A single step goes to the next size in a fixed series, also from a size between two entries:
    // 25 down gives 24, and 24 up gives 36. The result is kept within 4 and 2000, so 1 with -5
    // steps gives 4 and 2000 with one step up stays put.
    for (const auto& c : cases) {
        EXPECT_EQ(StepOffsetFontSize(c.size, c.steps), c.result) << c.size << " " << c.steps;
    }
}

TEST(Properties, HeaderTabsAddACentreAndARightTab) {
    DocPtr doc(NewLumovexDoc(kObjectDoc));
    DocRecord* d = doc.get();
    d->paperWidth = 612;
    // The text width is the paper width less a margin of 914400 on each side, with 12700 units to
    // a point: 7772400 - 1828800 = 5943600. The centre tab therefore belongs at 2971800.
    const int32_t width = 612 * 12700 - 2 * 914400;
    PropsRecord record;
    SetDefaultProperties(d, kParaKind, &record);
    ParaProps para = record.para;
    EXPECT_EQ(AddHeaderTabs(d, nullptr, &para), uint32_t(width));
    ASSERT_EQ(para.tabCount, 2);
    EXPECT_EQ(para.tabs[0], MakeTabStop(width / 2, 1, 0));
    EXPECT_EQ(para.tabs[1], MakeTabStop(width, 2, 0));

    // 24 tabs, the last before the centre: only the centred one fits.
    para.tabCount = 24;
    for (int i = 0; i < 24; ++i) {
        // These stops run from 1000 to 24000, all well left of the centre at 2971800, so the new
        // tab goes last and the order by position holds.
        para.tabs[i] = MakeTabStop(1000 * (i + 1), 0, 0);
    }
    AddHeaderTabs(d, nullptr, &para);
    EXPECT_EQ(para.tabCount, 25);
    EXPECT_EQ(para.tabs[24], MakeTabStop(width / 2, 1, 0));
    // With 25 tabs in place a further call must leave the count alone.
    AddHeaderTabs(d, nullptr, &para);
    EXPECT_EQ(para.tabCount, 25);
}
