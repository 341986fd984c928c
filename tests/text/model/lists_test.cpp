/*
 * Checks how list markers are worked out and how lists are made, refused and removed, on copies of
 * the small fixture document. MarkerOf and SetLevel find a paragraph by its text, so only the
 * refusal cases depend on fixed positions. MarkerOf takes the level from the paragraph's style and
 * the numbering from the list around it, while the marker formats come from a ListProps built in
 * the test, so formats can vary without an edit of the document. Tests that change the document
 * end with a consistency check, because such edits move text, knots and the list index together.
 */
#include "text/model/lists.h"

#include "foundation/collections/kl_array_cp.h"
#include "tests/text/support/alert_during.h"
#include "tests/text/support/document_consistency.h"
#include "tests/text/support/mini_document.h"
#include "text/model/deferred_display.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_replacement.h"
#include "text/model/style_editing.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"
#include "text/view/selection_core.h"

#include <gtest/gtest.h>

using namespace text_testing;

namespace {

// The fixture's list holds "One", "Two" and "Three" in "list 1".

ListProps Markers(std::initializer_list<ListMarker> levels, bool showAll = false) {
    // Levels the caller doesn't name keep zeroed markers. The "default markers" case relies on
    // this: with no level given, items still number as "1.", "2." and "3.".
    ListProps props{};
    props.showAllLevels = showAll ? 1 : 0;
    int i = 0;
    for (const ListMarker& marker : levels) {
        // Levels are filled from the outermost inwards, so the second marker passed is the one for
        // items nested once.
        props.markers[i++] = marker;
    }
    return props;
}

// Answers "(no list)" for a paragraph outside any list and "(none)" for one whose list gives it no
// text marker. The brackets keep both apart from a real marker in a failure message.
QString MarkerOf(DocRecord* doc, const QString& text, const ListProps& props) {
    const int32_t cp = CpOf(doc, text);
    PropsRecord para;
    FetchParaProps(doc, nullptr, cp, nullptr, &para);
    const uint32_t level = ListLevelOfStyle(doc, para.para.style);
    KnotRecord list;
    if (!FetchList(doc, cp, &list, nullptr)) {
        return QStringLiteral("(no list)");
    }
    // The style's level counts from 1 and the marker's from 0. A level of 0 is treated as the
    // first, so 0 and 1 both become 0, and 2 becomes 1.
    return ListEntryMarker(doc, nullptr, nullptr, cp, list.range.start, level ? level - 1 : 0, props)
        .value_or(QStringLiteral("(none)"));
}

void SetLevel(DocRecord* doc, const QString& text, uint32_t styleId) {
    // A range of one character is enough to name the paragraph. A failed ASSERT here leaves only
    // this helper, so the calling test goes on and fails again at its markers.
    const int32_t cp = CpOf(doc, text);
    const DocRange para{doc, cp, cp + 1};
    ASSERT_TRUE(ApplyParaStyle(&para, StyleIndexForStyleId(doc, styleId, true)));
}

}  // namespace

TEST(Lists, MarkersFollowTheLevelsAndFormats) {
    // The fields are type, number format, prefix and suffix. Type 3 numbers the items, format 2 as
    // i, ii, iii and format 1 as I, II, III, and the suffix puts the full stop after the number.
    const ListMarker roman{3, 2, 0, u'.'};
    const ListMarker upper{3, 1, 0, u'.'};
    const struct {
        const char* name;
        ListProps props;
        const char16_t* one;
        const char16_t* two;
        const char16_t* three;
    } cases[] = {
        {"default markers", Markers({}), u"1.", u"2.", u"3."},
        {"lower-case roman", Markers({roman}), u"i.", u"ii.", u"iii."},
        {"upper-case roman", Markers({upper}), u"I.", u"II.", u"III."},
        {"a bullet", Markers({ListMarker{1, 0, 0x2013, 0}}), u"\u2013", u"\u2013", u"\u2013"},
        {"a checkbox level", Markers({ListMarker{2, 0, 0, 0}}), u"(none)", u"(none)", u"(none)"},
        {"a picture level anywhere", Markers({ListMarker{}, ListMarker{4, 0, 0, 0}}), u"(none)", u"(none)",
         u"(none)"},
    };
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    // The items stay on the first level throughout. In the last case the picture marker belongs to
    // the second level, yet the first-level items lose their markers too.
    for (const auto& c : cases) {
        EXPECT_EQ(MarkerOf(d, QStringLiteral("One"), c.props), QString::fromUtf16(c.one)) << c.name;
        EXPECT_EQ(MarkerOf(d, QStringLiteral("Two"), c.props), QString::fromUtf16(c.two)) << c.name;
        EXPECT_EQ(MarkerOf(d, QStringLiteral("Three"), c.props), QString::fromUtf16(c.three)) << c.name;
    }
}

TEST(Lists, NestedItemsNumberUnderTheirParents) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    // "Three" moves one level down and becomes the first item under "Two". Its own number restarts
    // at 1, so it reads "2.1." with the parents' numbers shown and "1." without them.
    SetLevel(d, QStringLiteral("Three"), 22);
    const ListProps all = Markers({}, true);
    EXPECT_EQ(MarkerOf(d, QStringLiteral("Two"), all), QStringLiteral("2."));
    EXPECT_EQ(MarkerOf(d, QStringLiteral("Three"), all), QStringLiteral("2.1."));
    EXPECT_EQ(MarkerOf(d, QStringLiteral("Three"), Markers({})), QStringLiteral("1."));
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

TEST(Lists, NumbersFollowEditsOfTheList) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const ListProps plain = Markers({});
    EXPECT_EQ(MarkerOf(d, QStringLiteral("Three"), plain), QStringLiteral("3."));
    const int32_t two = CpOf(d, QStringLiteral("Two"));
    // An empty range makes the replacement a pure insertion in front of "Two", so "Three" moves
    // from third to fourth place.
    DocRange at{d, two, two};
    ASSERT_TRUE(ReplaceRangeSimpleWithString(&at, nullptr, QStringLiteral("New\n")));
    EXPECT_EQ(MarkerOf(d, QStringLiteral("Three"), plain), QStringLiteral("4."));
    const int32_t fresh = CpOf(d, QStringLiteral("New"));
    // Each of the two paragraphs is three letters and a newline, hence 4 + 4 = 8. With both gone
    // only "One" stands before "Three".
    DocRange gone{d, fresh, fresh + 8};  // "New\nTwo\n"
    ASSERT_TRUE(ReplaceRangeSimpleWithString(&gone, nullptr, QString()));
    EXPECT_EQ(MarkerOf(d, QStringLiteral("Three"), plain), QStringLiteral("2."));
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

TEST(Lists, RefusedListsLeaveTheDocumentAsItWas) {
    const struct {
        const char* name;
        int32_t start;
        int32_t end;
        const char* reason;
    } cases[] = {
        {"a table", 123, 135, "The selection contains a table. I can't convert it to a list."},
        {"a list plus other text", 45, 60,
         "The selection contains a list plus other text. I can't convert it to a list."},
        {"a divider", 195, 205, "The selection contains a divider. I can't convert it to a list."},
        {"a part of a table", 127, 133,
         "The selection contains a part of something like a table or a TOC entry. I can't convert it to a "
         "list."},
    };
    for (const auto& c : cases) {
        for (bool alerts : {false, true}) {
            // Each run needs a document of its own, so that a case that did change something can't
            // spoil the next one.
            DocPtr doc = ReadMini();
            DocRecord* d = doc.get();
            const QString before = RawTextString(d, 0, d->totalLength).value();
            const int64_t knots = d->knots->count();
            // The count of deferred displays is shared rather than kept in the document. A refusal
            // that returned early without ending its deferral would leave it raised.
            const uint32_t defers = DeferStatusRecord().count;
            SelectCpsCore(d, c.start, c.end);
            PropsRecord props;
            SetDefaultProperties(d, kListKind, &props);
            const QString shown = AlertDuring([&] { InsertList(d, &props, false, true, alerts); });
            // AlertDuring joins the message and its reason with a bar. With alerts off the refusal
            // must be silent, so the expected text is empty.
            EXPECT_EQ(shown,
                      alerts ? QStringLiteral("I can't insert a list there.|") + QString::fromLatin1(c.reason)
                             : QString())
                << c.name;
            EXPECT_EQ(RawTextString(d, 0, d->totalLength).value(), before) << c.name;
            EXPECT_EQ(d->knots->count(), knots) << c.name;
            EXPECT_EQ(DeferStatusRecord().count, defers) << c.name;
        }
    }
}

TEST(Lists, AListIsMadeOfWholeParagraphs) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const int32_t before = CpOf(d, QStringLiteral("Before"));
    // Only the third letter of "Before" is selected, to show that the list grows to the
    // paragraph's bounds by itself.
    SelectCpsCore(d, before + 2, before + 3);
    PropsRecord props;
    SetDefaultProperties(d, kListKind, &props);
    InsertList(d, &props, false, true, false);
    KnotRecord list;
    ASSERT_TRUE(FetchList(d, before + 2, &list, nullptr));
    EXPECT_EQ(list.range.start, before);
    // The opening mark takes the position where "B" stood, so the list starts at the old cp and
    // the text moves on by one. The range's end lies past the closing mark: 1 + 6 + 1 + 1 = 9
    // units.
    EXPECT_EQ(RawTextString(d, before, list.range.end), QStringLiteral(u"\u0000Before\n\u0001"));
    EXPECT_EQ(MarkerOf(d, QStringLiteral("Before"), Markers({})), QStringLiteral("1."));
    // The fixture's own list is the other one.
    EXPECT_EQ(d->listCps->count(), 2);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
    EXPECT_TRUE(DeleteList(d));
    EXPECT_EQ(d->listCps->count(), 1);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}
