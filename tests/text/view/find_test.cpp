/*
 * Checks searching in a document, from the codes typed in a find string to the hit that ends up
 * selected. The find settings live in one shared FindState: a test writes type, options and string
 * there, and performFind then answers whether it found something, while the selection of the
 * current pane shows where. Hits are pairs of start and end cp, with the end just behind the last
 * character. A package must be loaded before the helpers that reach the document are used. The
 * later tests cover hits announced by a help document and the edits that make the shared state
 * drop a find.
 */
#include "foundation/collections/kl_array_cp.h"
#include "platform/base/notification_center.h"
#include "platform/base/system_beep.h"
#include "tests/text/support/mini_document.h"
#include "text/model/doc_record.h"
#include "text/model/find_state.h"
#include "text/model/package_reader.h"
#include "text/model/panes.h"
#include "text/model/range_replacement.h"
#include "text/model/text_scan.h"
#include "text/model/text_store.h"
#include "text/view/found_text.h"
#include "text/view/lx_document.h"
#include "text/view/selection_core.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace text_testing;

namespace {

// A document object holding a package, shown in a (stand-in) view so that
// hits are selected; the find state is reset for each test.
class FindTest : public ::testing::Test {
  protected:
    // FindState and g_lumovexConfig outlive a single test, so what one test leaves there would
    // steer the next. Byte 7 is switched on by the quote folding test and byte 9 by the beep test;
    // both have to start at 0.
    void SetUp() override {
        FindState& state = FindState::shared();
        state.findType = kFindNothing;
        state.knotIndex = 0;
        state.findOptions = 0;
        state.setFindString(std::nullopt);
        g_lumovexConfig.bytes[7] = 0;
        g_lumovexConfig.bytes[9] = 0;
    }
    // The help test registers an observer under this fixture's address, with a callback that
    // writes to locals of the test body. It has to be gone before another find can post a
    // notification.
    void TearDown() override {
        g_lumovexConfig.bytes[7] = 0;
        g_lumovexConfig.bytes[9] = 0;
        KLNotificationCenter::defaultCenter().removeObserver(this);
    }

    // Replaces the document of an earlier load, so a test may call it twice. On failure it records
    // the reader's reason and returns false; callers wrap it in ASSERT_TRUE because the other
    // helpers would then use a null document_.
    bool load(const QString& path) {
        document_ = LXDocument::create();
        DocRecord* record = document_->lumovexDoc();
        std::optional<QString> reason;
        if (!ReadLumovexDocument(record, path, &reason)) {
            ADD_FAILURE() << qPrintable(reason.value_or(QString()));
            // release() gives up the pointer without deleting the document, so no destructor runs
            // over the freed record.
            document_.release();  // the reader freed the record
            return false;
        }
        // The fixture itself plays the view. Its address comes back as the object of the help
        // notification, which is how that test recognises the sender.
        record->viewService = this;
        return true;
    }
    // A paragraph document after a one-letter chapter heading (cp 3 on).
    bool loadText(const QString& body) {
        // The heading takes cp 0 to 2: a mark, the letter T and a second mark, matching the two
        // knots. Character i of the body is therefore at cp 3 + i, which is why the tests count
        // from b = 3. The added line feed closes the paragraph.
        return load(WritePackage(QStringLiteral(u"\u0000T\u0001") + body + u'\n',
                                 QStringLiteral("<knot cp=\"0\" type=\"chapter\" kink=\"beg\"/>"
                                                "<knot cp=\"2\" type=\"chapter\" kink=\"end\"/>")));
    }

    DocRecord* doc() const { return document_->lumovexDoc(); }
    // Looked up through the current pane on each call, so a test that loads a second document
    // reads the new selection.
    SelectionRecord& selection() const { return CurrentPane(doc())->selection; }
    std::pair<int32_t, int32_t> selected() const { return {selection().start, selection().end}; }
    void select(int32_t start, int32_t end) { SelectCpsCore(doc(), start, end); }
    int32_t cpOf(const QString& text) const { return CpOf(doc(), text); }

    // Overwrites all three text settings, so options such as kFindWrap never carry over from the
    // previous call. With fromStart false the search goes on from the selection, in the direction
    // given by forward.
    bool findText(const QString& text, uint32_t options, bool fromStart = true, bool forward = true) {
        FindState& state = FindState::shared();
        state.findType = kFindText;
        state.findOptions = options;
        state.setFindString(text);
        return document_->performFind(fromStart, forward);
    }
    // Leaves findOptions as it is, unlike findText. A caller that wants wrapping sets kFindWrap in
    // the shared state beforehand and clears it afterwards.
    bool findKnots(uint32_t type, bool fromStart, bool forward = true) {
        FindState::shared().findType = type;
        FindState::shared().knotIndex = 1;
        return document_->performFind(fromStart, forward);
    }

    std::unique_ptr<LXDocument> document_;
};

using Hit = std::pair<int32_t, int32_t>;

}  // namespace

// In "^^p" the first two carets become one and the scan moves on behind them, so the p is not
// joined with the kept caret to make a line feed. In "a^gb^c" the knot codes are dropped although
// isFind is true, because they are not the whole string.
TEST(FindCodes, CaretCodesAreTranslatedInPlace) {
    const struct {
        const char16_t* typed;
        bool isFind;
        const char16_t* translated;
    } cases[] = {
        {u"a^pb", true, u"a\nb"}, {u"^t^l^m^n^-", true, u"\t\u2028\u000B\u000C\u00AD"},
        {u"^^p", true, u"^p"},                         // the scan goes on after the kept caret
        {u"^^^^", true, u"^^"},   {u"^", true, u"^"},  // too short to hold a code
        {u"^x^P", true, u"^x^P"},                      // no code, or not in lower case: unchanged
        {u"^g", true, u"\u0001"},                      // a knot code only as the whole find string
        {u"^c", true, u"\u0002"}, {u"^d", true, u"\u0003"},
        {u"^>", true, u"\u0004"}, {u"^g", false, u""},  // elsewhere removed
        {u"a^gb^c", true, u"ab"}, {u"end^", true, u"end^"},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf16(c.typed);
        // Taken before the translation, which changes text in place; a failure message therefore
        // shows what was typed.
        SCOPED_TRACE(text.toStdString());
        TranslateCodes(text, c.isFind);
        EXPECT_EQ(text, QString::fromUtf16(c.translated));
    }
}

TEST(FindCodes, TheFindStringKeeps255UnitsAndNeverHalfAPair) {
    FindState& state = FindState::shared();
    state.setFindString(QString(300, u'x'));
    EXPECT_EQ(state.findString()->size(), 255);
    // A pair across the cut goes whole.
    const QString pair = QString::fromUtf16(u"\U0001F600");
    // The pair takes units 254 and 255. A cut at 255 would keep only its first half, so the string
    // ends at 254.
    state.setFindString(QString(254, u'x') + pair + QStringLiteral("tail"));
    EXPECT_EQ(state.findString()->size(), 254);
    // One x fewer puts the pair at units 253 and 254. It just fits, and the last unit kept is its
    // low half.
    state.setFindString(QString(253, u'x') + pair + QStringLiteral("tail"));
    EXPECT_EQ(state.findString()->size(), 255);
    EXPECT_TRUE(state.findString()->at(254).isLowSurrogate());
    // No string at all is a state of its own. This test has no fixture to tidy up after it, so
    // this also leaves the shared state without a string.
    state.setFindString(std::nullopt);
    EXPECT_FALSE(state.findString());
}

TEST_F(FindTest, TextFindsOverTheVisibleTextOfEveryKind) {
    ASSERT_TRUE(load(MiniPath()));
    // ", also " is seven units long, so adding 7 gives the cp right behind it, where the variable
    // stands. The variable takes one cp in the text however long the text it shows, hence the hit
    // from variable to variable + 1.
    const int32_t variable = cpOf(QStringLiteral(", also ")) + 7;
    const struct {
        const char* find;
        uint32_t options;
        Hit hit;  // {-1, -1}: nothing
    } cases[] = {
        {"Welcome", 0, {cpOf(QStringLiteral("Welcome")), cpOf(QStringLiteral("Welcome")) + 7}},
        {"welcome", 0, {-1, -1}},
        {"WELCOME", kFindIgnoreCase, {cpOf(QStringLiteral("Welcome")), cpOf(QStringLiteral("Welcome")) + 7}},
        // A link is searched in the text it shows; its hit selects the link.
        {"Help", 0, {30, 44}},
        {"#target", 0, {-1, -1}},
        // A variable in the text it shows, as a whole; a bookmark's text is hidden.
        {"Target", 0, {variable, variable + 1}},
        {"bm-guid", 0, {-1, -1}},
        {"B2", 0, {cpOf(QStringLiteral("B2")), cpOf(QStringLiteral("B2")) + 2}},
        {"Two\nThree", 0, {cpOf(QStringLiteral("Two")), cpOf(QStringLiteral("Two")) + 9}},
        {"tagged", 0, {-1, -1}},  // inside a tag knot
        {"Intro", 0, {-1, -1}},   // a chapter's name
        {"Middle\tRight", 0, {cpOf(QStringLiteral("Middle")), cpOf(QStringLiteral("Middle")) + 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        select(0, 0);
        // Read back instead of assumed to be {0, 0}, so the check on a failed find holds even if
        // the selection was moved when it was set.
        const Hit before = selected();
        const bool found = findText(QString::fromLatin1(c.find), c.options);
        // A first cp of -1 in the table means that nothing may be found; the selection must then
        // be the one from before.
        EXPECT_EQ(found, c.hit.first >= 0);
        EXPECT_EQ(selected(), found ? c.hit : before);
    }
}

// Offsets in the body: "cat" at 2, "scatters" at 6, "cats" at 15, "the cat sat" at 21 and "cat's"
// at 36. A phrase is checked at its two outer ends: "the cat s" fails because the s runs on into
// "sat". The apostrophe counts as part of the word, so "CAT'S" matches from 36 to 41.
TEST_F(FindTest, WholeWordsAndPhrasesStandAlone) {
    ASSERT_TRUE(loadText(QStringLiteral("a cat scatters cats; the cat sat, a cat's toy")));
    const int32_t b = 3;
    const struct {
        const char* find;
        uint32_t options;
        Hit hit;
    } cases[] = {
        {"cat", 0, {b + 2, b + 5}},
        {"cat", kFindWholeWord, {b + 2, b + 5}},
        {"cats", kFindWholeWord, {b + 15, b + 19}},
        {"atter", kFindWholeWord, {-1, -1}},
        {"the cat sat", kFindWholeWord, {b + 21, b + 32}},  // a phrase of whole words
        {"the cat s", kFindWholeWord, {-1, -1}},
        {"CAT'S", kFindWholeWord | kFindIgnoreCase, {b + 36, b + 41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        // A caret on the space before the first "cat", so that a search from the selection still
        // meets every word of the table.
        select(b + 1, b + 1);
        const bool found = findText(QString::fromLatin1(c.find), c.options, false);
        EXPECT_EQ(found, c.hit.first >= 0);
        EXPECT_EQ(selected(), found ? c.hit : Hit(b + 1, b + 1));
    }
    // From after the first stand-alone "cat" the next one is the one after "the".
    select(b + 5, b + 5);
    // The "cat" inside "scatters" at 8 - 1 = 7 and the one beginning "cats" at 15 are passed over,
    // since letters adjoin them. The next one alone is at 25.
    EXPECT_TRUE(findText(QStringLiteral("cat"), kFindWholeWord, false));
    EXPECT_EQ(selected(), Hit(b + 25, b + 28));
}

// "one" stands at offsets 0, 8 and 16, "two" at 4 and 12. The steps build on each other: each hit
// becomes the selection from which the next search starts, so they cannot be reordered.
TEST_F(FindTest, DirectionAndWrapAroundTheSelection) {
    ASSERT_TRUE(loadText(QStringLiteral("one two one two one")));
    const int32_t b = 3;
    select(b + 4, b + 7);  // the first "two"
    EXPECT_TRUE(findText(QStringLiteral("one"), 0, false));
    EXPECT_EQ(selected(), Hit(b + 8, b + 11));
    // The hit at 8 is now the selection and is not found again; going backward the next "one" is
    // at 0.
    EXPECT_TRUE(findText(QStringLiteral("one"), 0, false, false));
    EXPECT_EQ(selected(), Hit(b + 0, b + 3));
    // Backward from the first hit there is nothing without wrapping.
    EXPECT_FALSE(findText(QStringLiteral("one"), 0, false, false));
    EXPECT_EQ(selected(), Hit(b + 0, b + 3));
    // The same search with kFindWrap goes on from the end of the text and reaches the last "one"
    // at 16.
    EXPECT_TRUE(findText(QStringLiteral("one"), kFindWrap, false, false));
    EXPECT_EQ(selected(), Hit(b + 16, b + 19));
    // The wrap option of the previous call is gone, and nothing follows the last "one", so this
    // fails and the selection stays at 16.
    EXPECT_FALSE(findText(QStringLiteral("one"), 0, false));
    EXPECT_TRUE(findText(QStringLiteral("two"), kFindWrap, false));
    EXPECT_EQ(selected(), Hit(b + 4, b + 7));
    // With fromStart true the selection at 4 does not matter, and the first "one" is hit at 0.
    EXPECT_TRUE(findText(QStringLiteral("ONE"), kFindIgnoreCase, true));
    EXPECT_EQ(selected(), Hit(b + 0, b + 3));
}

// Walks through all hits in both directions and compares them as sets, since the two walks meet
// them in opposite order. No positions are written down, so the test holds for hits in plain text,
// links and variables alike.
TEST_F(FindTest, BackwardFindsWhatForwardFindsInTheMini) {
    ASSERT_TRUE(load(MiniPath()));
    const struct {
        uint32_t options;
        std::vector<const char*> texts;  // each found at least once
    } cases[] = {
        {0, {"e", "o", "Help", "Target", "B1", "\t", "."}},
        {kFindIgnoreCase | kFindWholeWord, {"target", "b1", "two", "help", "."}},
    };
    for (const auto& c : cases) {
        for (const char* text : c.texts) {
            SCOPED_TRACE(testing::Message() << text << " options " << c.options);
            const QString find = QString::fromLatin1(text);
            std::set<Hit> forward;
            select(0, 0);
            // The first search starts at the beginning, the later ones from the last hit. insert()
            // answers false for a hit already seen, which ends the loop should a find ever return
            // the same place twice.
            for (bool found = findText(find, c.options); found && forward.insert(selected()).second;
                 found = findText(find, c.options, false)) {
            }
            std::set<Hit> backward;
            // The caret goes on the last cp of the document, so that the backward walk has the
            // whole text before it.
            select(doc()->totalLength - 1, doc()->totalLength - 1);
            while (findText(find, c.options, false, false) && backward.insert(selected()).second) {
            }
            // Two empty sets would be equal as well, so at least one hit is asked for.
            EXPECT_FALSE(forward.empty());
            EXPECT_EQ(forward, backward);
        }
    }
}

// Offsets in the body: the caret sign at 1, the accented letter at 5, and the emoji as a surrogate
// pair at 8 and 9. The search wraps and ignores case, so a miss is not owed to the place where it
// began. A find that fails must leave the selection at 4 to 6.
TEST_F(FindTest, BadFindStringsFailCleanly) {
    ASSERT_TRUE(loadText(QStringLiteral(u"a^b x\u00E9y \U0001F600 end")));
    const int32_t b = 3;
    const QString lone = QString(QChar(u'\xD83D'));
    const struct {
        QString find;
        Hit hit;
    } cases[] = {
        {QString(), {-1, -1}},
        {QStringLiteral("^"), {b + 1, b + 2}},
        {QStringLiteral("^^^^"), {-1, -1}},  // translated by its owner; as typed it is not in the text
        {QString(300, u'e'), {-1, -1}},
        {lone, {b + 8, b + 9}},             // a lone half matches the half of a pair
        {QString(QChar(u'\0')), {-1, -1}},  // knot marks are never text
        {QString(QChar(u'\x01')), {-1, -1}},
        {QString(QChar(u'\x02')), {-1, -1}},  // a knot code as a text find
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find.toStdString());
        select(b + 4, b + 6);
        const bool found = findText(c.find, kFindIgnoreCase | kFindWrap);
        EXPECT_EQ(found, c.hit.first >= 0);
        EXPECT_EQ(selected(), found ? c.hit : Hit(b + 4, b + 6));
    }
    // The engine's beep option answers a failed find.
    g_lumovexConfig.bytes[9] = 1;
    const uint64_t beeps = SystemBeepCount();
    EXPECT_FALSE(findText(QStringLiteral("absent"), 0));
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
}

// The text has curly quotes, the find strings have straight ones. A quote of either form is one
// unit, so a folded hit is as long as the typed string: "don't" covers offsets 0 to 5 and the
// quoted "no" covers 10 to 14.
TEST_F(FindTest, QuotesFoldOnlyWithTheEngineOption) {
    ASSERT_TRUE(loadText(QStringLiteral(u"don\u2019t say \u201Cno\u201D")));
    const int32_t b = 3;
    EXPECT_FALSE(findText(QStringLiteral("don't"), 0));
    g_lumovexConfig.bytes[7] = 1;
    EXPECT_TRUE(findText(QStringLiteral("don't"), 0));
    EXPECT_EQ(selected(), Hit(b, b + 5));
    EXPECT_TRUE(findText(QStringLiteral("\"no\""), 0));
    EXPECT_EQ(selected(), Hit(b + 10, b + 14));
}

// In a help document a hit is not selected but posted as a notification, even if it lies in a
// topic the pane does not show. The test turns an ordinary package into such a document by setting
// kind after loading.
TEST_F(FindTest, AHelpDocumentAnnouncesHitsInAnyTopic) {
    ASSERT_TRUE(load(MiniPath()));
    doc()->kind = kHelpDoc;
    CurrentPane(doc())->chapterIndex = 1;  // the pane shows the second topic
    QVariantMap announced;
    const void* object = nullptr;
    // The callback writes into locals of this test by reference, so both keep the values of the
    // latest hit until the next one is announced.
    KLNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kHelpFoundNotification),
                                                      nullptr, [&](const KLNotification& note) {
                                                          announced = note.userInfo;
                                                          object = note.object;
                                                      });
    select(121, 121);
    // A caret is kept inside the shown topic.
    const Hit before = selected();
    EXPECT_TRUE(findText(QStringLiteral("Right"), 0, false));
    int32_t start = 0;
    int32_t length = 0;
    ASSERT_TRUE(FoundRangeFromInfo(announced, &start, &length));
    EXPECT_EQ(start, cpOf(QStringLiteral("Right")));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(object, this);
    EXPECT_EQ(selected(), before);  // the help window selects it
    // A search beyond the shown topic must not leave this flag set, whatever it needed while it
    // ran.
    EXPECT_FALSE(doc()->stateFlags[kStateWholeDocScan]);
    // Backward a text in the first topic; forward, knots are not looked for.
    EXPECT_TRUE(findText(QStringLiteral("Welcome"), 0, false, false));
    ASSERT_TRUE(FoundRangeFromInfo(announced, &start, &length));
    EXPECT_EQ(start, cpOf(QStringLiteral("Welcome")));
    // The package does hold a picture, at cp 149, yet the forward knot search answers false in a
    // help document.
    EXPECT_FALSE(findKnots(kFindPictures, true));
    select(160, 160);
    EXPECT_TRUE(findKnots(kFindPictures, false, false));
    ASSERT_TRUE(FoundRangeFromInfo(announced, &start, &length));
    // Until a new hit is announced, announced still holds the place of "Welcome". The 149 shows
    // that the picture was posted too.
    EXPECT_EQ(start, 149);
}

// Runs each knot type through the same steps: from the start, onward, backward and wrapped. A
// picture, divider or checkbox is one cp long, while a link is selected from its first kink to
// behind its last, 30 to 44.
TEST_F(FindTest, KnotFindsSelectTheirKnots) {
    ASSERT_TRUE(load(MiniPath()));
    const struct {
        uint32_t type;
        Hit hit;
    } cases[] = {
        {kFindPictures, {149, 150}},
        {kFindDividers, {200, 201}},
        {kFindLinks, {30, 44}},  // the whole link
        {kFindCheckboxes, {159, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        select(0, 0);
        EXPECT_TRUE(findKnots(c.type, true));
        EXPECT_EQ(selected(), c.hit);
        // Nothing further on without wrapping; with it, the same knot again.
        EXPECT_FALSE(findKnots(c.type, false));
        EXPECT_EQ(selected(), c.hit);
        // The caret stands right behind the knot. A knot that ends exactly there still counts as
        // lying before it for a backward search.
        select(c.hit.second, c.hit.second);
        EXPECT_TRUE(findKnots(c.type, false, false));
        EXPECT_EQ(selected(), c.hit);
        // One cp further on the knot is behind the search, so only wrapping can reach it again.
        select(c.hit.second + 1, c.hit.second + 1);
        FindState::shared().findOptions = kFindWrap;
        EXPECT_TRUE(findKnots(c.type, false));
        EXPECT_EQ(selected(), c.hit);
        // findKnots does not reset the options. Left on, wrapping would turn the expected miss of
        // the next row into a hit.
        FindState::shared().findOptions = 0;
    }
}

// findBrokenLink leaves its type in the shared state, so plain performFind calls can continue the
// search. A miss beeps here even though config byte 9 is 0.
TEST_F(FindTest, BrokenReferencesAreFoundAndTheirAbsenceBeeps) {
    ASSERT_TRUE(load(MiniPath()));
    const uint64_t beeps = SystemBeepCount();
    EXPECT_FALSE(document_->findBrokenLink(true));
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    EXPECT_EQ(FindState::shared().findType, uint32_t(kFindBrokenLinks));

    // Changing the reference from bookmark 0 to 7 breaks it, and the variable that uses it becomes
    // the only hit. The position below must be looked up after this load, as it belongs to the new
    // document.
    ASSERT_TRUE(load(EditedMiniCopy(QStringLiteral("structure.xml"), [](QByteArray& xml) {
        xml.replace("<bookmark>0</bookmark>", "<bookmark>7</bookmark>");
    })));
    const int32_t variable = cpOf(QStringLiteral(", also ")) + 7;
    EXPECT_TRUE(document_->findBrokenLink(true));
    EXPECT_EQ(selected(), Hit(variable, variable + 1));
    EXPECT_FALSE(document_->performFind(false, true));  // none further on
    // The count is still measured from the start of the test: one beep for the intact package and
    // one for the search just above. The successful find added none.
    EXPECT_EQ(SystemBeepCount(), beeps + 2);
    select(variable + 1, variable + 1);
    EXPECT_TRUE(document_->performFind(false, false));
    EXPECT_EQ(selected(), Hit(variable, variable + 1));
}

// Shows which finds survive a change to the document. The outcome depends on both findType and
// knotIndex, so the order of the steps matters: the deletion leaves knotIndex at 1 for the two
// wipes that follow.
TEST_F(FindTest, DeletedBookmarksAndClosedDocumentsForgetKnotFinds) {
    ASSERT_TRUE(load(MiniPath()));
    FindState& state = FindState::shared();
    state.findType = kFindPictures;
    state.knotIndex = 0;
    DocRange bookmark{doc(), 71, 89};
    // Replacing cp 71 to 89 with nothing deletes the bookmark there. With knotIndex 0 this resets
    // the find to kFindNothing and the index to 1.
    ASSERT_TRUE(ReplaceRangeSimple(&bookmark, nullptr, nullptr, 0));
    EXPECT_EQ(state.findType, uint32_t(kFindNothing));
    EXPECT_EQ(state.knotIndex, 1u);
    // Every picture asked for: the find stays.
    state.findType = kFindPictures;
    document_->wipeDocMemory();
    EXPECT_EQ(state.findType, uint32_t(kFindPictures));
    // The index is 1 as before, so it is the type alone that makes this find go. The document has
    // already been wiped once, and a second wipe must work as well.
    state.findType = kFindBookmarkReferences;
    document_->wipeDocMemory();
    EXPECT_EQ(state.findType, uint32_t(kFindNothing));
}

TEST_F(FindTest, InvalidatingFindResultsEmptiesTheList) {
    ASSERT_TRUE(load(MiniPath()));
    const int32_t length = 5;
    // Puts one entry in by hand, so that the list is known to hold something without running a
    // find.
    ASSERT_TRUE(doc()->foundRanges->insertEntry(&length, 0, 40));
    InvalidateFindResults(doc());
    EXPECT_EQ(doc()->foundRanges->count(), 0);
    InvalidateFindResults(doc());  // an empty list stays empty
    EXPECT_EQ(doc()->foundRanges->count(), 0);
}
