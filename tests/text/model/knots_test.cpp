/*
 * Checks the look-ups that tell which knot surrounds a position, how far it reaches and which
 * parts of it are shown. Most tests query the fixture document at fixed positions, so a change to
 * the fixture's text means recounting them. A knot is a series of kinks, each standing on a mark
 * in the text, and its range runs from the first kink to just past the last. The later tests cover
 * the limit on kinks per knot and the two walks over a range.
 */
#include "text/model/knots.h"
#include "foundation/collections/kl_array_cp.h"
#include "tests/text/support/mini_document.h"
#include "text/model/package_reader.h"
#include "text/model/panes.h"
#include "text/model/text_store.h"

#include <gtest/gtest.h>

using namespace text_testing;

namespace {

// A one-chapter package holding a table of one row of the given cells.
QString WideRowPackage(int cells) {
    QString text = QStringLiteral(u"\u0000T\u0001\u0000\u0000");
    QString knots = QStringLiteral(
        "<knot cp=\"0\" type=\"chapter\" kink=\"beg\"/><knot cp=\"2\" type=\"chapter\" kink=\"end\"/>"
        "<knot cp=\"3\" type=\"table\" kink=\"beg\"/><knot cp=\"4\" type=\"row\" kink=\"beg\"/>");
    for (int i = 0; i < cells; ++i) {
        text += QStringLiteral("c\n");
        // The kink is written before its mark is appended, so text.size() is exactly the position
        // the mark will take. With one cell, the text has grown to 7 characters and the end kink
        // goes to 7.
        knots += QStringLiteral("<knot cp=\"%1\" type=\"row\" kink=\"%2\"/>")
                     .arg(text.size())
                     .arg(i + 1 == cells ? QStringLiteral("end") : QStringLiteral("mid"));
        text += QChar(kParaMark);
    }
    knots += QStringLiteral("<knot cp=\"%1\" type=\"table\" kink=\"end\"/>").arg(text.size());
    text += QChar(kParaMark);
    text += QStringLiteral("\n\n");
    return WritePackage(text, knots);
}

}  // namespace

TEST(Knots, FetchKnotFindsTheKnotAroundAPosition) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    DocRecord* d = doc.get();
    const int32_t help = CpOf(d, QStringLiteral("Help"));
    const int32_t cell = CpOf(d, QStringLiteral("B1"));
    const int32_t picture = CpOf(d, QStringLiteral("Picture ")) + 8;
    const struct {
        const char* name;
        int32_t cp;
        uint32_t type;
        // The expected results: for kKnotNone the numbers after it are not compared. kinkIndex is
        // that of the last kink at or before the position, so "Help", between the link's kinks at
        // 38 and 43, gives 1.
        uint32_t found;
        int32_t begin;
        int32_t limit;
        uint32_t kinks;
        uint32_t kinkIndex;
    } cases[] = {
        {"body text", CpOf(d, QStringLiteral("Welcome")), kKnotNone, kKnotNone, 0, 0, 0, 0},
        {"a link's shown text", help, kKnotNone, kKnotLink, 30, 44, 3, 1},
        {"a link's end kink", 43, kKnotNone, kKnotLink, 30, 44, 3, 2},
        {"a link asked for as a list", help, kKnotList, kKnotNone, 0, 0, 0, 0},
        {"a list item", CpOf(d, QStringLiteral("Two")), kKnotNone, kKnotList, 51, 67, 2, 0},
        {"a cell", cell, kKnotNone, kKnotRow, 122, 131, 3, 1},
        {"a cell asked for as a table", cell, kKnotTable, kKnotNone, 0, 0, 0, 0},
        {"the table's end", 140, kKnotNone, kKnotTable, 121, 141, 2, 1},
        {"a picture", picture, kKnotNone, kKnotPicture, picture, picture + 1, 1, 0},
        {"a chapter name", 3, kKnotNone, kKnotChapter, 0, 19, 8, 0},
        {"a chapter header", 9, kKnotNone, kKnotChapter, 0, 19, 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KnotRecord knot;
        FetchKnot(d, c.cp, &knot, c.type);
        if (c.found == kKnotNone) {
            // "No knot" is reported in the record itself, through entryIndex -1 and a kinkCount of
            // 0.
            EXPECT_EQ(knot.entryIndex, -1);
            EXPECT_EQ(knot.kinkCount, 0u);
            continue;
        }
        EXPECT_EQ(knot.entry.knotType, c.found);
        EXPECT_EQ(knot.range.start, c.begin);
        EXPECT_EQ(knot.range.end, c.limit);
        EXPECT_EQ(knot.kinkCount, c.kinks);
        EXPECT_EQ(knot.kinkIndex, c.kinkIndex);
        EXPECT_EQ(knot.kinkCps[0], c.begin);
    }
}

TEST(Knots, LimitsNextKnotsAndOuterKnots) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    // A limit is given only for a position holding a begin or single kink; for others the answer
    // is kNoCp, even inside a knot.
    EXPECT_EQ(KnotLimitCp(d, 30), 44);
    EXPECT_EQ(KnotLimitCp(d, 38), kNoCp);  // a middle kink
    EXPECT_EQ(KnotLimitCp(d, 43), kNoCp);  // an end kink
    EXPECT_EQ(KnotLimitCp(d, 96), 97);     // a single kink
    EXPECT_EQ(KnotLimitCp(d, 97), kNoCp);  // no kink
    EXPECT_EQ(KnotLimitCp(d, 0), 19);
    EXPECT_EQ(NextKnotCp(d, 19), 30);
    EXPECT_EQ(NextKnotCp(d, 31), 51);  // the link's later kinks are not begins
    EXPECT_EQ(NextKnotCp(d, 215), kNoCp);

    DocRange outer;
    const DocRange row{d, 122, 131};
    // The row's outer knot is the table. The table has none, as the chapter whose body holds it
    // does not count as a knot around it.
    ASSERT_TRUE(FindOuterKnot(&row, &outer));
    EXPECT_EQ(outer.start, 121);
    EXPECT_EQ(outer.end, 141);
    const DocRange table{d, 121, 141};
    EXPECT_FALSE(FindOuterKnot(&table, &outer));
    const DocRange chapter{d, 0, 19};
    EXPECT_FALSE(FindOuterKnot(&chapter, &outer));

    DocRange within;
    // Unlike FetchKnot with a type, this does search outwards: the same cell lies within both its
    // row and the table.
    EXPECT_TRUE(CpIsWithinKnot(d, CpOf(d, QStringLiteral("B2")), kKnotTable, &within));
    EXPECT_EQ(within.start, 121);
    EXPECT_EQ(within.end, 141);
    EXPECT_TRUE(CpIsWithinKnot(d, CpOf(d, QStringLiteral("B2")), kKnotRow, &within));
    EXPECT_EQ(within.start, 131);
    EXPECT_FALSE(CpIsWithinKnot(d, 121, kKnotRow));  // the table's own mark
    EXPECT_TRUE(CpIsWithinKnot(d, CpOf(d, QStringLiteral("Two")), kKnotList));
    EXPECT_FALSE(CpIsWithinKnot(d, CpOf(d, QStringLiteral("Welcome")), kKnotList));
    EXPECT_TRUE(CpIsWithinKnot(d, 96, kKnotVariable, &within));
    EXPECT_EQ(within.end, 97);
    EXPECT_FALSE(CpIsWithinKnot(d, 97, kKnotVariable));
}

TEST(Knots, BookmarksShowOnlyTheirBeginMarkAndNeverInHelp) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    KnotRecord bookmark;
    FetchKnot(d, 71, &bookmark);
    ASSERT_EQ(bookmark.entry.knotType, kKnotBookmark);
    const PaneModeWord draft{1, 0, 0};
    DocRange part;
    // The part returned is the piece of the knot around the position, filled in whether or not it
    // shows. At 71 it is the begin mark alone, 71-72; at 84 it starts after that mark.
    EXPECT_TRUE(ShouldShowKnot(&bookmark, 71, draft, &part));
    EXPECT_EQ(part.start, 71);
    EXPECT_EQ(part.end, 72);
    EXPECT_FALSE(ShouldShowKnot(&bookmark, 84, draft, &part));
    EXPECT_EQ(part.start, 72);
    // With the second mode field set, the bookmark's otherwise hidden text is shown.
    EXPECT_TRUE(ShouldShowKnot(&bookmark, 84, PaneModeWord{1, 1, 0}, &part));
    EXPECT_FALSE(ShouldShowKnot(&bookmark, 200, draft, &part));
    // In a help document even the begin mark is hidden. The kind is not set back, so the chapter
    // and list checks below also run on a help document.
    d->kind = kHelpDoc;
    EXPECT_FALSE(ShouldShowKnot(&bookmark, 71, draft, &part));

    KnotRecord chapter;
    FetchKnot(d, 3, &chapter);
    EXPECT_FALSE(ShouldShowKnot(&chapter, 3, draft, &part));
    KnotRecord list;
    FetchKnot(d, 52, &list);
    // A list hides its marks and shows its items: the part at 52 stops at 66, before the end mark.
    EXPECT_FALSE(ShouldShowKnot(&list, 51, draft, &part));
    EXPECT_TRUE(ShouldShowKnot(&list, 52, draft, &part));
    EXPECT_EQ(part.start, 52);
    EXPECT_EQ(part.end, 66);
}

TEST(Knots, VisiblePositionsSkipHiddenParts) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    PaneRecord* pane = CurrentPane(d);
    // The chapter knot hides: the first visible position is the body's first.
    EXPECT_EQ(VisibleCpCore(d, pane, 0, true, true), 19);
    EXPECT_EQ(FirstVisibleCp(d), 19);
    // A link is one visible position at its begin kink.
    EXPECT_EQ(VisibleCpCore(d, pane, 35, true, false), 44);
    EXPECT_EQ(VisibleCpCore(d, pane, 30, true, false), 30);
    EXPECT_EQ(VisibleCpCore(d, pane, 96, true, false), 96);  // a variable
    EXPECT_EQ(FirstVisibleCpInPara(d, pane, 51), 52);        // past a list's begin mark
    // Two marks are skipped here, the table's at 121 and the row's at 122, so the first cell's
    // text at 123 is reached.
    EXPECT_EQ(FirstVisibleCpInPara(d, pane, 121), 123);      // a table's and its row's marks
}

TEST(Knots, AKnotOfMoreThan101KinksIsNoKnot) {
    std::optional<QString> reason;
    // 100 cells make 101 kinks, which is accepted; 101 cells make 102, and the reader refuses the
    // package as damaged.
    EXPECT_TRUE(ReadDocument(WideRowPackage(100), &reason)) << reason.value_or(QString()).toStdString();
    EXPECT_FALSE(ReadDocument(WideRowPackage(101), &reason));
    EXPECT_EQ(reason, QString::fromLatin1(kDamagedDocument));

    // 101 kinks in all: the most a knot record holds.
    DocPtr doc = ReadDocument(WideRowPackage(100));
    ASSERT_TRUE(doc);
    KnotRecord row;
    FetchKnot(doc.get(), 6, &row);
    EXPECT_EQ(row.entry.knotType, kKnotRow);
    EXPECT_EQ(row.kinkCount, 101u);
    // One kink more, made in place: the look-up answers "no knot".
    const int32_t cp = 5;
    auto* unit = const_cast<char16_t*>(DocumentTextPtr(doc.get(), cp));
    *unit = kParaMark;
    KnotEntry middle{kKnotRow, kKinkMiddle, kNoIndex, kNoIndex, 0, 0, 0};
    // Index 4 keeps the entries in order of position: the chapter's two kinks, the table's begin
    // and the row's begin at 4 come first, and the first cell's kink at 7 follows.
    ASSERT_TRUE(doc->knots->insertEntry(&middle, 4, cp));
    FetchKnot(doc.get(), 8, &row);
    EXPECT_EQ(row.entryIndex, -1);
    EXPECT_EQ(row.kinkCount, 0u);
}

TEST(Knots, TheWholeKnotWalkGivesEachKnotOnce) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    DocRange range{d, 19, 99};
    std::vector<std::pair<int32_t, int32_t>> pieces;
    DocRange piece;
    // Called with 6, the walk skips the body text between knots and gives each knot in one piece,
    // whatever its number of kinks.
    while (NextEditRange(&range, &piece, nullptr, 6)) {
        pieces.emplace_back(piece.start, piece.end);
    }
    EXPECT_EQ(pieces, (std::vector<std::pair<int32_t, int32_t>>{{30, 44}, {51, 67}, {71, 89}, {96, 97}}));
}

TEST(Knots, TheVisibleTextWalkStopsWhenTheCallbackSaysSo) {
    DocPtr doc = ReadMini();
    DocRange range{doc.get(), 19, 99};
    struct Seen {
        int calls = 0;
        std::vector<uint32_t> knots;
    } seen;
    FetchVisibleText(
        &range, nullptr,
        [](DocRange* piece, PaneRecord*, KnotRecord* knot, void* context) {
            auto* s = static_cast<Seen*>(context);
            s->knots.push_back(knot ? knot->entry.knotType : kKnotNone);
            // The count is raised before the comparison, so the third call returns false and ends
            // the walk before the list is reached.
            return ++s->calls < 3;
        },
        &seen);
    // Body text, the link whole, the text after it; then the walk ends.
    EXPECT_EQ(seen.knots, (std::vector<uint32_t>{kKnotNone, kKnotLink, kKnotNone}));
}
