// Pictures, header tabs and tab words as the line layout meets them.
#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "shell/images/kl_image.h"
#include "tests/text/layout/line_layout_support.h"
#include "text/layout/header_tabs.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/properties.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace layout_testing;
using namespace text_testing;

namespace {

// The fixture with its picture replaced by one of the size, zoomed as asked.
struct PictureFixture {
    // Each fixture reads its own document, because the constructor edits the picture and knot
    // tables in place and those edits must not reach another case.
    DocPtr doc = ReadMini();
    int32_t cp = 0;

    // The edits go in before a line is formatted: picture entry 0 takes the new image, and the
    // picture's knot takes the zoom and the index that it looks the picture up by.
    PictureFixture(QSizeF size, uint16_t zoom, uint32_t pictureIndex = 0) {
        // "Picture " is eight characters long, so the picture's knot sits at the cp right after
        // the space.
        cp = CpOf(doc.get(), QStringLiteral("Picture ")) + 8;
        PictureEntry entry;
        doc->pictures->getEntry(&entry, 0);
        // The local entry is a copy that still holds the old image pointer, so the image is
        // deleted before the pointer is overwritten. Then release() gives up the new image,
        // leaving the table's entry to hold it.
        delete entry.image;
        entry.image = KLImage::createWithSize(size).release();
        std::memcpy(doc->pictures->entryAtIndex(0), &entry, sizeof entry);
        KnotRecord knot;
        FetchKnot(doc.get(), cp, &knot);
        // Copying the fetched entry, changing two fields and writing it back at the same index
        // keeps the knot's other values from the fixture.
        KnotEntry kink = knot.entry;
        kink.shortValue1 = zoom;
        kink.value = pictureIndex;
        std::memcpy(doc->knots->entryAtIndex(knot.entryIndex), &kink, sizeof kink);
    }

    // Formats the line from the picture's own cp and answers null if no picture run came out. The
    // answer points into the context's run array, so the context must outlive it.
    const LineRun* pictureRun(LineContext& line, double width) {
        line.format(cp, width);
        for (const LineRun& run : *line->runs) {
            if (run.kind == kRunPicture) {
                return &run;
            }
        }
        return nullptr;
    }
};

TEST(LinePictures, SizesByZoom) {
    struct Case {
        const char* name;
        QSizeF image;
        uint16_t zoom;
        double width;
        QSizeF laidOut;
    };
    // Zoom 0 leaves the size alone, and 500 per mille turns 200 by 100 into 100 by 50. A zoom of
    // 100 would make 2 points 0.2, which is raised to 1. Fitting 400 by 200 into a width of 100
    // scales both sides by a quarter, while a picture 40 wide already fits and is not enlarged.
    const Case cases[] = {
        {"own size", {40, 20}, 0, 300, {40, 20}},
        {"per mille", {200, 100}, 500, 300, {100, 50}},
        {"never below a point", {2, 2}, 100, 300, {1, 1}},
        // The fixture has no paper height: only the width limits a fit.
        {"fit to the width", {400, 200}, 16383, 100, {100, 50}},
        {"fit keeps a smaller picture", {40, 800}, 16383, 100, {40, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureFixture fixture(c.image, c.zoom);
        ASSERT_EQ(fixture.doc->paperHeight, 0u);
        LineContext line(fixture.doc.get());
        const LineRun* run = fixture.pictureRun(line, c.width);
        ASSERT_TRUE(run);
        EXPECT_NEAR(run->width, c.laidOut.width(), 0.01);
        EXPECT_NEAR(run->data.picture.height, c.laidOut.height(), 0.01);
        // The line may be higher than its picture, as with the one-point picture, so this is only
        // a lower bound.
        EXPECT_GE(line->height, c.laidOut.height());
    }
}

TEST(LinePictures, FitHeightIsThePaperLessItsMargins) {
    PictureFixture fixture({100, 400}, 16383);
    fixture.doc->paperHeight = 300;
    // The margins are in units of 12700 to the point, the paper height in whole points. The room
    // is 300 - 50 - 50 = 200 points, half the picture's 400, so its width halves to 50 as well;
    // the line width of 400 does not limit it.
    fixture.doc->docProps.topMargin = 50 * kPoint;
    fixture.doc->docProps.bottomMargin = 50 * kPoint;
    LineContext line(fixture.doc.get());
    const LineRun* run = fixture.pictureRun(line, 400);
    ASSERT_TRUE(run);
    EXPECT_NEAR(run->data.picture.height, 200.0, 0.01);
    EXPECT_NEAR(run->width, 50.0, 0.01);
}

TEST(LinePictures, AnIndexPastThePictureTableIsTheMissingPicture) {
    // The size of 100 by 400 belongs to entry 0, which index 99 does not reach, so neither number
    // may show up in the run.
    PictureFixture fixture({100, 400}, 0, 99);
    LineContext line(fixture.doc.get());
    const LineRun* run = fixture.pictureRun(line, 400);
    ASSERT_TRUE(run);
    EXPECT_FLOAT_EQ(run->width, 32.0f);
    EXPECT_FLOAT_EQ(run->data.picture.height, 32.0f);
}

TEST(LinePictures, APictureThatDoesNotFitMovesOn) {
    PictureFixture fixture({100, 20}, 0);
    LineContext line(fixture.doc.get());
    const int32_t start = fixture.cp - 8;
    // The room is the word's width plus 50 points, half of what the picture needs, so the line
    // ends before the picture's cp.
    line.format(start, Advance("Picture ") + 50);
    EXPECT_EQ(line->endCp, fixture.cp);
    EXPECT_EQ(line->endReason, kEndFull);
    // At the line's start it goes on anyway.
    line.format(fixture.cp, 50);
    // The picture is still wider than the line, but a line that took nothing would end where it
    // started and the next one could not get further. The picture takes one cp.
    EXPECT_EQ(line->endCp, fixture.cp + 1);
    ASSERT_FALSE(line->runs->empty());
    EXPECT_EQ(line->runs->front().kind, kRunPicture);
}

TEST(HeaderTabs, NoRoomMeansNoTabs) {
    DocPtr doc =
        MakeDocument(QStringLiteral("Left\tCentre\tRight\n\n"), {QStringLiteral("<hdrtab>1</hdrtab>")});
    ASSERT_TRUE(doc);
    ParaProps para{};
    // No paper less two margins of 72 points leaves -144 points. The signed cast below lets such a
    // result count as less than zero.
    doc->paperWidth = 0;
    doc->docProps.ignoreMargins = 0;
    doc->docProps.leftMargin = doc->docProps.rightMargin = 72 * kPoint;
    EXPECT_LE(int32_t(AddHeaderTabs(doc.get(), nullptr, &para)), 0);
    EXPECT_EQ(para.tabCount, 0);
    // A pane without a view has no width either.
    doc->docProps.ignoreMargins = 1;
    AddHeaderTabs(doc.get(), nullptr, &para);
    EXPECT_EQ(para.tabCount, 0);
    doc->docProps.ignoreMargins = 0;
    doc->paperWidth = 612;
    AddHeaderTabs(doc.get(), nullptr, &para);
    // The room is now 612 - 144 = 468 points, which gives a centred tab and a right tab at the far
    // edge. The top three bits of a tab word hold the alignment, 1 for centred.
    ASSERT_EQ(para.tabCount, 2);
    EXPECT_EQ(para.tabs[0] >> 29, 1u);
    EXPECT_EQ(para.tabs[1] & kTabPositionMask, uint32_t((612 - 144) * kPoint));
}

TEST(HeaderTabs, LineWithHeaderTabsCentresAndRightAligns) {
    DocPtr doc = MakeDocument(QStringLiteral("L\tMid\tEnd\n\n"), {QStringLiteral("<hdrtab>1</hdrtab>")});
    ASSERT_TRUE(doc);
    doc->paperWidth = 400;
    doc->docProps.leftMargin = doc->docProps.rightMargin = 0;
    LineContext line(doc.get());
    line.format(kBase, 400);
    std::vector<const LineRun*> texts;
    for (const LineRun& run : *line->runs) {
        if (run.kind == kRunText) {
            texts.push_back(&run);
        }
    }
    ASSERT_EQ(texts.size(), 3u);
    // Without margins the tabs stand at 200 and 400: the middle of "Mid" falls on the first and
    // the right edge of "End" on the second.
    EXPECT_NEAR(texts[1]->x + texts[1]->width / 2, 200.0, 0.01);
    EXPECT_NEAR(texts[2]->x + texts[2]->width, 400.0, 0.01);
}

TEST(TabWords, PositionsAreClampedNotWrapped) {
    // A negative position becomes 0; left as it was, its high bits would spill into the fields
    // above the position.
    EXPECT_EQ(MakeTabStop(-5, 2, 1), MakeTabStop(0, 2, 1));
    // The six bits above bit 26 hold the second argument over the third, here 2 * 8 + 1 = 17.
    // Clamping the position must leave them alone.
    EXPECT_EQ(MakeTabStop(-5, 2, 1) >> 26, (2u << 3) | 1u);
    EXPECT_EQ(MakeTabStop(40000000, 3, 4) & kTabPositionMask, kTabPositionMask);
    EXPECT_EQ(MakeTabStop(40000000, 3, 4) >> 26, (3u << 3) | 4u);
    EXPECT_EQ(MakeTabStop(1270000, 1, 0) & kTabPositionMask, 1270000u);
}

}  // namespace

namespace {

TEST(LinePictures, ABorderWidensThePictureAndIsRecorded) {
    PictureFixture fixture({40, 20}, 0);
    DocRecord* doc = fixture.doc.get();
    PropsRecord frame = EmptyPropsRecord(kFrameKind);
    frame.frame.border.kind = 7;
    frame.frame.border.width = kPoint;
    frame.frame.border.offset = kPoint;
    frame.frame.border.lineColor = kBlackKolor;
    frame.frame.border.innerColor = kNoKolor;
    frame.frame.border.backColor = kNoKolor;
    // The knot refers to its frame by index, so the record has to be in the document's properties
    // before the knot is changed.
    const uint32_t index = IndexForProperties(doc, &frame);
    ASSERT_NE(index, kNoIndex);
    KnotRecord knot;
    FetchKnot(doc, fixture.cp, &knot);
    KnotEntry kink = knot.entry;
    kink.propsIndex = index;
    kink.value2 = 1;  // hangs below the baseline
    std::memcpy(doc->knots->entryAtIndex(knot.entryIndex), &kink, sizeof kink);
    LineContext line(doc);
    const LineRun* run = fixture.pictureRun(line, 400);
    ASSERT_TRUE(run);
    // Line and offset take a point each, 2 on a side and 4 across: 40 + 4 = 44. The run's height
    // stays the picture's own 20, and the line makes room for 20 + 4 = 24.
    EXPECT_FLOAT_EQ(run->width, 44.0f);
    EXPECT_FLOAT_EQ(run->data.picture.borderAllowance, 4.0f);
    EXPECT_FLOAT_EQ(run->data.picture.height, 20.0f);
    // Only the descent grows: the baseline stays where the text puts it.
    EXPECT_NEAR(line->baseline, EngineFont(kFamily, 12).ascent(), 0.01);
    EXPECT_GE(line->height, 24.0f);
}

}  // namespace
