// The first lines of the fixture's three-item list with the list's first
// level made numbered or picture-marked: each item lays out its own marker.
// Widths come from the typesetter's measure of the pinned font.
#include "tests/text/layout/line_layout_support.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace layout_testing;
using namespace text_testing;

namespace {

const QByteArray kBulletLevel = R"(<mark type="bullet" prefix="IiA="/>)";

DocPtr MiniWithFirstLevel(const QByteArray& mark) {
    return ReadDocument(EditedMiniCopy(QStringLiteral("format.xml"), [mark](QByteArray& format) {
        ASSERT_TRUE(format.contains(kBulletLevel));
        format.replace(kBulletLevel, mark);
    }));
}

// The cps the list's items start their first lines at: the first takes the
// list's begin kink.
std::vector<int32_t> ItemStarts(DocRecord* doc) {
    return {CpOf(doc, QStringLiteral("One")) - 1, CpOf(doc, QStringLiteral("Two")),
            CpOf(doc, QStringLiteral("Three"))};
}

struct NumberedCase {
    const char* name;
    QByteArray mark;
    std::vector<QString> markers;
};

TEST(ListMarkerLines, NumberedItemsCountUp) {
    const NumberedCase cases[] = {
        {"arabic with a suffix", R"(<mark type="#" nof="1" suffix="LgA="/>)", {"1.", "2.", "3."}},
        {"lower roman", R"(<mark type="#" nof="rl" suffix="LgA="/>)", {"i.", "ii.", "iii."}},
        {"upper letters with a prefix",
         R"(<mark type="#" nof="au" prefix="KAA=" suffix="KQA="/>)",
         {"(A)", "(B)", "(C)"}},
    };
    for (const NumberedCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocPtr doc = MiniWithFirstLevel(c.mark);
        ASSERT_TRUE(doc);
        LineContext line(doc.get());
        const std::vector<int32_t> starts = ItemStarts(doc.get());
        for (size_t i = 0; i < starts.size(); ++i) {
            SCOPED_TRACE(c.markers[i].toStdString());
            line.format(starts[i], 300);
            ASSERT_EQ(line.kinds(), (std::vector<uint32_t>{kRunText, kRunTab, kRunText}));
            const LineRun& marker = (*line->runs)[0];
            EXPECT_EQ(marker.data.text.marker, 1);
            EXPECT_EQ(marker.startCp, kNoCp);
            EXPECT_EQ(marker.data.text.laidOutLength, uint32_t(c.markers[i].size()));
            EXPECT_NEAR(marker.width, Advance(c.markers[i]), 0.01);
            // The marker's tab takes the text to the list's indent, whatever
            // the marker's width.
            EXPECT_NEAR(line->leftX + (*line->runs)[2].x, 72.0, 0.01);
        }
    }
}

TEST(ListMarkerLines, PictureMarkedItemsShowACheckboxAndTab) {
    DocPtr doc = MiniWithFirstLevel(R"(<mark type="pic"/>)");
    ASSERT_TRUE(doc);
    LineContext line(doc.get());
    for (int32_t start : ItemStarts(doc.get())) {
        line.format(start, 300);
        const std::vector<uint32_t> kinds = line.kinds();
        ASSERT_EQ(kinds, (std::vector<uint32_t>{kRunText, kRunCheckbox, kRunTab, kRunText}));
        EXPECT_EQ((*line->runs)[0].data.text.marker, 1);
        EXPECT_FLOAT_EQ((*line->runs)[1].width, 0.0f);
        EXPECT_NEAR(line->leftX + (*line->runs)[3].x, 72.0, 0.01);
    }
}

}  // namespace
