// Navigation keys: (key, modifiers, selection) -> new selection.
#include "text/view/keyboard_navigation.h"

#include "tests/text/view/view_pane_support.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/view/selection_core.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace layout_testing;
using namespace view_testing;

namespace {

// Paragraphs at 3 ("One two, three. Four five."), 30 ("Second para here")
// and 47 ("End", whose line feed is the final mark at 50).
const QString kText = QStringLiteral("One two, three. Four five.\nSecond para here\nEnd\n");
// These cps follow from the lengths in kText: 27 units for the first paragraph and 17 for the
// second, so 3 + 27 = 30 and 30 + 17 = 47. They have to change together with the text.
constexpr int32_t kSecondPara = 30;
constexpr int32_t kThirdPara = 47;
constexpr int32_t kLast = 50;

struct KeyCase {
    const char* name;
    uint32_t key;
    uint32_t modifiers;
    int32_t start;
    int32_t end;
    int32_t newStart;
    int32_t newEnd;
};

// Each row sets its own selection, so rows can be added or moved freely. A plain arrow on a range
// only collapses it to the side of the arrow, and a move past either end of the text stays at 3 or
// 50.
TEST(KeyboardNavigation, KeysMoveAndExtendTheSelection) {
    ViewPane v(MakeDocument(kText, {}));
    // Word right stops behind the word: from 3 to 6, the space after "One". Word left stops at a
    // word's start: from 12 it skips the space and the comma and lands on "two" at 7. A sentence
    // begins behind the space, so "Four" at 19 is the target from both sides. Paragraph down goes
    // to the line feed at 29, not to the next paragraph at 30.
    const KeyCase cases[] = {
        {"right", kKeyRight, 0, 3, 3, 4, 4},
        {"left at the first cp", kKeyLeft, 0, 3, 3, 3, 3},
        {"right at the last cp", kKeyRight, 0, kLast, kLast, kLast, kLast},
        {"left collapses a range", kKeyLeft, 0, 7, 10, 7, 7},
        {"right collapses a range", kKeyRight, 0, 7, 10, 10, 10},
        {"word right", kKeyRight, kModCommand, 3, 3, 6, 6},
        {"word left inside a word", kKeyLeft, kModCommand, 9, 9, 7, 7},
        {"word left from a word start", kKeyLeft, kModCommand, 7, 7, 3, 3},
        {"word left skips punctuation", kKeyLeft, kModCommand, 12, 12, 7, 7},
        {"extend right", kKeyRight, kModShift, 5, 5, 5, 6},
        {"extend left", kKeyLeft, kModShift, 5, 5, 4, 5},
        {"extend left at the first cp", kKeyLeft, kModShift, 3, 3, 3, 3},
        {"line start", kKeyLeft, kModOption, 10, 10, 3, 3},
        {"sentence right", kKeyRight, kModControl, 3, 3, 19, 19},
        {"sentence left inside", kKeyLeft, kModControl, 22, 22, 19, 19},
        {"sentence left from a start", kKeyLeft, kModControl, 19, 19, 3, 3},
        {"down on the last line", kKeyDown, 0, kThirdPara + 1, kThirdPara + 1, kLast, kLast},
        {"up on the first line", kKeyUp, 0, 5, 5, 3, 3},
        {"paragraph down", kKeyDown, kModCommand, 5, 5, 29, 29},
        {"paragraph up inside", kKeyUp, kModCommand, 35, 35, kSecondPara, kSecondPara},
        {"paragraph up from a start", kKeyUp, kModCommand, kSecondPara, kSecondPara, 3, 3},
        {"text end", kKeyDown, kModOption, 5, 5, kLast, kLast},
        {"text start", kKeyUp, kModOption, 40, 40, 3, 3},
        {"end key", kKeyEnd, 0, 5, 5, kLast, kLast},
        {"start key", kKeyStart, 0, 40, 40, 3, 3},
        {"extend to the end", kKeyEnd, kModShift, 5, 5, 5, kLast},
        {"extend to the start", kKeyStart, kModShift, 40, 40, 3, 40},
        {"an unknown key", 8, 0, 7, 10, 7, 10},
    };
    for (const KeyCase& c : cases) {
        v.select(c.start, c.end);
        SelectKeyDraft(v.doc.get(), c.key, c.modifiers, false);
        EXPECT_EQ(v.start(), c.newStart) << c.name;
        EXPECT_EQ(v.end(), c.newEnd) << c.name;
    }
}

// Without a recorded moving end the key alone picks the end to move: left takes 5-5 to 4-5, and
// right then pushes the other end to 6.
TEST(KeyboardNavigation, ShiftLeftThenShiftRightSelectsBothSides) {
    ViewPane v(MakeDocument(kText, {}));
    v.select(5, 5);
    SelectKeyDraft(v.doc.get(), kKeyLeft, kModShift, false);
    SelectKeyDraft(v.doc.get(), kKeyRight, kModShift, false);
    EXPECT_EQ(v.start(), 4);
    EXPECT_EQ(v.end(), 6);
}

TEST(KeyboardNavigation, DownKeepsTheColumnOfTheCaret) {
    ViewPane v(MakeDocument(kText, {}));
    v.select(5, 5);
    SelectKeyDraft(v.doc.get(), kKeyDown, 0, false);
    // The caret at 5 stands behind "On", and its distance from the line start is the column to
    // keep.
    const double x = Advance(QStringLiteral("On"));
    const QString second = QStringLiteral("Second para here");
    int nearest = 0;
    // Works out the expected place independently: the boundary in the second paragraph whose x is
    // closest to the caret's. The loop includes size(), since the caret may also stand behind the
    // last letter.
    for (int i = 0; i <= second.size(); ++i) {
        if (std::fabs(Advance(second.left(i)) - x) < std::fabs(Advance(second.left(nearest)) - x)) {
            nearest = i;
        }
    }
    EXPECT_EQ(v.start(), kSecondPara + nearest);
    EXPECT_EQ(v.end(), v.start());
    SelectKeyDraft(v.doc.get(), kKeyDown, kModShift, false);
    EXPECT_EQ(v.start(), kSecondPara + nearest);
    // The cp before kThirdPara is the second paragraph's line feed, so the moving end must have
    // reached the third paragraph. Its exact place there is left open.
    EXPECT_GT(v.end(), kThirdPara - 1);
}

// Tries nine key values with all sixteen modifier sets, from a caret at either end and from the
// whole text selected. Whatever a key does, the selection must stay ordered and between cp 3 and
// the last one.
TEST(KeyboardNavigation, EveryKeyAndModifierAtTheEndsStaysInTheText) {
    for (const QString& text : {kText, QStringLiteral("Only one paragraph\n"), QStringLiteral("\n")}) {
        ViewPane v(MakeDocument(text, {}));
        // For the text that is a single line feed this is 3, so all three selections become the
        // same caret.
        const int32_t last = v.doc->totalLength - 1;
        for (const auto& [start, end] : {std::pair{3, 3}, std::pair{last, last}, std::pair{3, last}}) {
            for (uint32_t key = 0; key <= 8; ++key) {
                for (uint32_t mods = 0; mods < 16; ++mods) {
                    // Each bit of mods stands for one modifier; 5, for example, gives Command and
                    // Option together.
                    const uint32_t modifiers =
                        (mods & 1 ? uint32_t{kModCommand} : 0u) | (mods & 2 ? uint32_t{kModControl} : 0u) |
                        (mods & 4 ? uint32_t{kModOption} : 0u) | (mods & 8 ? uint32_t{kModShift} : 0u);
                    v.select(std::min(start, last), std::min(end, last));
                    SelectKeyDraft(v.doc.get(), key, modifiers, false);
                    EXPECT_GE(v.start(), 3) << key << " " << modifiers;
                    EXPECT_LE(v.start(), v.end()) << key << " " << modifiers;
                    EXPECT_LE(v.end(), last) << key << " " << modifiers;
                }
            }
        }
    }
}

// The counterpart of the test that selects both sides. With config byte 15 set, the end moved by
// the first key is remembered: left gives 4-5, and right moves the 4 back to 5, which leaves a
// caret.
TEST(KeyboardNavigation, WithTheRecordedMovingEndTheSecondKeyTurnsBack) {
    // The configuration is global, so it is saved whole and put back at the end. The checks in
    // between are EXPECTs, which do not leave the function early and skip the restore.
    const LumovexConfig saved = g_lumovexConfig;
    g_lumovexConfig.bytes[15] = 1;
    {
        ViewPane v(MakeDocument(kText, {}));
        v.select(5, 5);
        SelectKeyDraft(v.doc.get(), kKeyLeft, kModShift, false);
        EXPECT_EQ(v.start(), 4);
        SelectKeyDraft(v.doc.get(), kKeyRight, kModShift, false);
        EXPECT_EQ(v.start(), 5);
        EXPECT_EQ(v.end(), 5);
    }
    g_lumovexConfig = saved;
}

TEST(KeyboardNavigation, OptionRightEndsAWrappedLineAtItsEnd) {
    // The pane is four units wider than "aaaa bbbb ", too narrow for "cccc", so the text wraps.
    ViewPane v(MakeDocument(QStringLiteral("aaaa bbbb cccc dddd eeee ffff\n"), {}),
               Advance(QStringLiteral("aaaa bbbb ")) + 4);
    ASSERT_GE(v.lineCount(), 2);
    const int32_t next = v.lineCp(1);
    v.select(kBase + 1, kBase + 1);
    SelectKeyDraft(v.doc.get(), kKeyRight, kModOption, false);
    // The end of the first line and the start of the second are the same cp. Only lineEnd tells on
    // which of the two the caret is drawn.
    EXPECT_EQ(v.start(), next);
    EXPECT_EQ(v.pane->selection.lineEnd, 1);  // drawn at the end of the first line
}

TEST(KeyboardNavigation, ShiftPageDownExtendsToTheLastShownLine) {
    QString text;
    for (int i = 0; i < 40; ++i) {
        text += QStringLiteral("Line %1\n").arg(i, 2, 10, QLatin1Char('0'));
    }
    // Forty paragraphs in a pane five lines high, so that a page is far shorter than the text.
    ViewPane v(MakeDocument(text, {}), 400, 5 * LineHeight());
    v.select(kBase, kBase);
    const int32_t shownEnd = v.lineCp(v.lineCount());
    SelectKeyDraft(v.doc.get(), kKeyPageDown, kModShift, false);
    EXPECT_EQ(v.start(), kBase);
    EXPECT_GE(v.end(), shownEnd - 1);
    // Together with the check above, this pins the end to roughly one page: not short of the last
    // shown line, and not at the end of the text.
    EXPECT_LT(v.end(), v.doc->totalLength - 1);
    // Without Shift the view scrolls and the selection stays.
    v.select(kBase, kBase);
    const int32_t first = v.pane->firstVisibleCp;
    SelectKeyDraft(v.doc.get(), kKeyPageDown, 0, false);
    EXPECT_GT(v.pane->firstVisibleCp, first);
    EXPECT_EQ(v.start(), kBase);
}

}  // namespace
