/*
 * Checks how a page layout and a font are written to bytes and read back, and which bytes are
 * refused. Layouts and fonts go out through one function and return through its counterpart as an
 * optional, empty when the data can't be used. Handwritten JSON records stand beside these round
 * trips to cover malformed input and records without the mark that says their margins were chosen.
 * Margins and sizes are in points, 72 to the inch, and the tests share no state.
 */
#include "register/prefs/print_settings_archive.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QPageSize>
#include <QSizeF>

// The A4 case with zero margins shows that written records carry the marginsChosen mark: without
// it the reader would put the default margins in place of the zeros. The 300 by 500 paper has to
// keep its own size as well as its custom id, and the 1.5 margin shows that fractions survive.
TEST(PrintSettingsArchive, PageLayoutRoundTrips) {
    const QPageLayout layouts[] = {
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(54, 54, 54, 36)),
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)),
        QPageLayout(QPageSize(QSizeF(300, 500), QPageSize::Point), QPageLayout::Portrait,
                    QMarginsF(1.5, 2, 3, 4)),
    };
    for (const QPageLayout& layout : layouts) {
        const std::optional<QPageLayout> back = PageLayoutFromData(PageLayoutToData(layout));
        // Ends the test here if nothing came back, since the lines below dereference the optional.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pageSize().id(), layout.pageSize().id());
        EXPECT_EQ(back->pageSize().size(QPageSize::Point), layout.pageSize().size(QPageSize::Point));
        EXPECT_EQ(back->orientation(), layout.orientation());
        EXPECT_EQ(back->margins(QPageLayout::Point), layout.margins(QPageLayout::Point));
    }
}

// Negative or too few margins are refused even without marginsChosen, although the defaults would
// replace them. The record with 400 on both sides does need the mark: only then do its own
// margins, 800 points across in all, count against the paper.
TEST(PrintSettingsArchive, UnusablePageLayoutDataGivesNothing) {
    const char* const records[] = {
        "",
        "garbage",
        "[1, 2]",
        R"({"pageSize": 0, "orientation": 1})",
        R"({"pageSize": -1, "orientation": 1, "margins": [0, 0, 0, 0]})",
        R"({"pageSize": 9999, "orientation": 1, "margins": [0, 0, 0, 0]})",
        R"({"pageSize": "A4", "orientation": 1, "margins": [0, 0, 0, 0]})",
        R"({"pageSize": 0, "orientation": 7, "margins": [0, 0, 0, 0]})",
        R"({"pageSize": 0, "orientation": 1, "margins": [0, -5, 0, 0]})",
        R"({"pageSize": 0, "orientation": 1, "margins": [0, 0, 0]})",
        R"({"pageSize": 0, "orientation": 1, "margins": [400, 0, 400, 0], "marginsChosen": true})",
        R"({"pageSize": 31, "width": 0, "height": 100, "orientation": 0, "margins": [0, 0, 0, 0]})",
        R"({"pageSize": 31, "width": 1e300, "height": 100, "orientation": 0, "margins": [0, 0, 0, 0]})",
    };
    // Should Qt renumber its sizes, this stops the build instead of letting the records with width
    // and height quietly test some other paper.
    static_assert(QPageSize::Custom == 31, "the records below name the custom size by number");
    for (const char* record : records) {
        SCOPED_TRACE(record);
        EXPECT_FALSE(PageLayoutFromData(QByteArray(record)));
    }
}

// Earlier releases stored the print settings' quarter inch, which never
// reached the page: their records print with the default margins, and a
// record of ours keeps the margins of the page setup.
TEST(PrintSettingsArchive, MarginsAreThePageSetupsOnlyInRecordsThatSaySo) {
    const struct {
        const char* record;
        QMarginsF margins;
    } cases[] = {
        {R"({"pageSize": 2, "orientation": 1, "margins": [18, 18, 18, 18]})", DefaultPrintMargins()},
        {R"({"pageSize": 2, "orientation": 1, "margins": [18, 18, 18, 18], "marginsChosen": false})",
         DefaultPrintMargins()},
        {R"({"pageSize": 2, "orientation": 1, "margins": [18, 18, 18, 18], "marginsChosen": true})",
         QMarginsF(18, 18, 18, 18)},
        {R"({"pageSize": 2, "orientation": 1, "margins": [0, 144, 0, 0], "marginsChosen": true})",
         QMarginsF(0, 144, 0, 0)},
    };
    // The same 18 point margins appear in three of the records, so the mark alone decides whether
    // they or the defaults come back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const std::optional<QPageLayout> layout = PageLayoutFromData(QByteArray(c.record));
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->margins(QPageLayout::Point), c.margins);
    }
    EXPECT_EQ(DefaultPrintMargins(), QMarginsF(54, 54, 54, 36));
    EXPECT_EQ(DefaultPrintLayout().margins(QPageLayout::Point), DefaultPrintMargins());
}

// The defaults narrow in proportion on paper narrower than A5 as it lies,
// and only there; an earlier release's record on such paper takes them.
TEST(PrintSettingsArchive, DefaultMarginsFollowThePaperAsItLies) {
    // A6 is about 298 points wide and A5 about 420, so the share is near 0.71 and a 54 point
    // margin shrinks to about 38. Turned to landscape, A6 lies as wide as upright A5 and gets the
    // full margins.
    const double a6Share = QPageSize(QPageSize::A6).size(QPageSize::Point).width() /
                           QPageSize(QPageSize::A5).size(QPageSize::Point).width();
    const struct {
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
        QMarginsF margins;
    } cases[] = {
        {QPageSize::A4, QPageLayout::Portrait, QMarginsF(54, 54, 54, 36)},
        {QPageSize::Letter, QPageLayout::Landscape, QMarginsF(54, 54, 54, 36)},
        {QPageSize::A5, QPageLayout::Portrait, QMarginsF(54, 54, 54, 36)},
        {QPageSize::A6, QPageLayout::Portrait, QMarginsF(54, 54, 54, 36) * a6Share},
        {QPageSize::A6, QPageLayout::Landscape, QMarginsF(54, 54, 54, 36)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QPageSize(c.size).name().toStdString() + (c.orientation ? " landscape" : " portrait"));
        EXPECT_EQ(DefaultPrintMarginsFor(QPageSize(c.size), c.orientation), c.margins);
    }
    const std::optional<QPageLayout> earlier =
        PageLayoutFromData(R"({"pageSize": 9, "orientation": 0, "margins": [18, 18, 18, 18]})");
    static_assert(QPageSize::A6 == 9, "the record names A6 by number");
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->margins(QPageLayout::Point), QMarginsF(54, 54, 54, 36) * a6Share);
}

// A page setup must leave an inch across and down to print on: one with
// less is no record to print with, and reads as nothing.
TEST(PrintSettingsArchive, PageSetupsWithoutRoomToPrintAreRefused) {
    const struct {
        QMarginsF margins;
        bool room;
    } cases[] = {
        {QMarginsF(54, 54, 54, 36), true},
        {QMarginsF(720, 54, 720, 36), false},  // 10 in left and right on 11 in
        {QMarginsF(360, 54, 360, 36), true},   // 1 in left of 11 in
        {QMarginsF(360, 54, 360.5, 36), false},
        {QMarginsF(54, 270, 54, 270), true},  // 1 in left of 8.5 in
        {QMarginsF(54, 270, 54, 270.5), false},
    };
    // Landscape Letter is 792 by 612 points. Side margins of 360 and 360 leave 792 - 720 = 72,
    // exactly an inch, which is still enough; 360.5 on one side leaves 71.5 and is refused. Down
    // the page, 270 and 270 leave 612 - 540 = 72 in the same way.
    for (const auto& c : cases) {
        const QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, c.margins);
        SCOPED_TRACE(testing::Message() << c.margins.left() << ", " << c.margins.top() << ", "
                                        << c.margins.right() << ", " << c.margins.bottom());
        EXPECT_EQ(HasRoomToPrint(layout), c.room);
        // The reader has to apply the same limit as HasRoomToPrint, so the two are held to one
        // expected answer.
        EXPECT_EQ(PageLayoutFromData(PageLayoutToData(layout)).has_value(), c.room);
    }
}

TEST(PrintSettingsArchive, DefaultLayoutIsLandscapeOnRealPaper) {
    const QPageLayout layout = DefaultPrintLayout();
    EXPECT_TRUE(layout.isValid());
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_NE(layout.pageSize().id(), QPageSize::Custom);
}

TEST(PrintSettingsArchive, FontRoundTripsItsDescription) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSizeF(10.5);
    font.setBold(true);
    const std::optional<QFont> back = FontFromData(FontToData(font));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->family(), font.family());
    EXPECT_EQ(back->pointSizeF(), 10.5);
    EXPECT_TRUE(back->bold());
    // Pins the stored form to QFont's own description in UTF-8; another form would leave fonts
    // already saved unreadable.
    EXPECT_EQ(FontToData(font), font.toString().toUtf8());
}

TEST(PrintSettingsArchive, UnreadableFontDataGivesNothing) {
    QFont pixelFont(QStringLiteral("DejaVu Sans"));
    // A font sized in pixels has no point size, and Qt reports -1 for it. Its description is well
    // formed, yet it must be refused like the garbage beside it.
    pixelFont.setPixelSize(14);
    for (const QByteArray& data : {QByteArray(), QByteArray("not a font"), FontToData(pixelFont)}) {
        SCOPED_TRACE(data.toStdString());
        EXPECT_FALSE(FontFromData(data));
    }
}
