/*
 * Exercises a document's style table: the order of its sorted list, the creation of built-in
 * styles on first request, the source of their definitions, and the refusal once the table is
 * full. The usual path asks StyleIndexForStyleId for an index, reads the StyleRecord there, then
 * follows the record's prop into the property table with PropsAtIndex. StyleList flattens the
 * sorted list so that a whole order compares in one step. One test replaces the global g_prefDoc
 * and must put the old value back before it ends.
 */
#include "text/model/styles.h"
#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_string.h"
#include "tests/text/support/alert_during.h"
#include "tests/text/support/mini_document.h"
#include "text/model/properties.h"

#include <gtest/gtest.h>

#include <vector>

using namespace text_testing;

namespace {

std::vector<uint32_t> StyleList(const DocRecord* doc) {
    std::vector<uint32_t> list;
    for (int64_t i = 0; i < doc->styleList->count(); ++i) {
        uint32_t ref;
        // Copying the bytes reads the reference without relying on the entry's alignment or
        // declared type.
        std::memcpy(&ref, doc->styleList->entryAtIndex(i), sizeof ref);
        list.push_back(ref);
    }
    return list;
}

}  // namespace

TEST(Styles, ANewDocumentListsOnlyTheNormalReferences) {
    DocPtr doc(NewLumovexDoc(kObjectDoc));
    EXPECT_EQ(StyleList(doc.get()), (std::vector<uint32_t>{5000, 5001, 5002, 5004, 5005}));
}

TEST(Styles, AskingForLinkCreatesABlueUnderlinedCharacterStyle) {
    DocPtr doc(NewLumovexDoc(kObjectDoc));
    DocRecord* d = doc.get();
    // Passing false only looks the style up, so this proves the new document lacks it; the next
    // call may then create it.
    EXPECT_EQ(StyleIndexForStyleId(d, kLinkStyleId, false), kNoIndex);
    const uint32_t link = StyleIndexForStyleId(d, kLinkStyleId, true);
    ASSERT_EQ(link, 1u);
    EXPECT_EQ(StyleIndexForStyleId(d, kLinkStyleId, true), link);
    StyleRecord record;
    std::optional<QString> name;
    ASSERT_TRUE(GetStyleRecord(d, link, &record, &name));
    EXPECT_EQ(name, QStringLiteral("link"));
    EXPECT_EQ(record.type, kCharKind);
    EXPECT_EQ(record.base, 0u);
    EXPECT_EQ(record.bin, kLinkStyleId);
    PropsRecord props;
    ASSERT_TRUE(PropsAtIndex(d, record.prop, &props));
    EXPECT_EQ(props.character.color, 0x64D92B27u);
    EXPECT_EQ(props.character.underline, 1);
    EXPECT_EQ(props.character.style, link);
    EXPECT_EQ(StyleList(d), (std::vector<uint32_t>{5000, 1, 5001, 5002, 5004, 5005}));
}

TEST(Styles, ListStylesHangHalfAnInchAndSortByKindThenName) {
    DocPtr doc(NewLumovexDoc(kObjectDoc));
    DocRecord* d = doc.get();
    // The higher list style is created first on purpose, so the final order below can't come from
    // creation order.
    const uint32_t list3 = StyleIndexForStyleId(d, 23, true);
    const uint32_t list1 = StyleIndexForStyleId(d, 21, true);
    const uint32_t link = StyleIndexForStyleId(d, kLinkStyleId, true);
    StyleRecord record;
    ASSERT_TRUE(GetStyleRecord(d, list1, &record));
    EXPECT_EQ(record.type, kParaKind);
    EXPECT_EQ(record.next, list1);  // a paragraph style with no next style continues itself
    PropsRecord para;
    ASSERT_TRUE(PropsAtIndex(d, record.prop, &para));
    // The first line starts at 914400 - 457200 = 457200. Two ids further on, the left indent has
    // grown by another 914400, to 1828800.
    EXPECT_EQ(para.para.leftIndent, 914400);
    EXPECT_EQ(para.para.firstIndent, -457200);
    ASSERT_TRUE(GetStyleRecord(d, list3, &record));
    ASSERT_TRUE(PropsAtIndex(d, record.prop, &para));
    EXPECT_EQ(para.para.leftIndent, 1828800);
    EXPECT_EQ(StyleList(d), (std::vector<uint32_t>{5000, link, 5001, list1, list3, 5002, 5004, 5005}));
}

TEST(Styles, BuiltinDefinitionsOfAShownDocumentComeFromThePreferences) {
    // Until the restore at the end, use EXPECT rather than ASSERT: a failed ASSERT leaves the test
    // at once, and the global would still point to this test's own document.
    DocRecord* saved = g_prefDoc;
    DocPtr preferences(NewLumovexDoc(kPrefDoc));
    const uint32_t prefLink = StyleIndexForStyleId(preferences.get(), kLinkStyleId, true);
    StyleRecord prefRecord;
    GetStyleRecord(preferences.get(), prefLink, &prefRecord);
    PropsRecord prefProps;
    PropsAtIndex(preferences.get(), prefRecord.prop, &prefProps);
    // This differs from the 0x64D92B27 a document builds for itself, so finding it later shows
    // that the definition was read from the preferences.
    prefProps.character.color = 0x64112233;
    preferences->props->replaceEntryAtIndex(prefRecord.prop, &prefProps);
    g_prefDoc = preferences.get();

    DocPtr doc(NewLumovexDoc(kObjectDoc));
    StyleRecord record;
    PropsRecord props;
    PropsRecord charProps;
    GetBuiltinStyleDef(doc.get(), kCharKind, kLinkStyleId, &record, &props, &charProps);
    EXPECT_EQ(props.character.color, 0x64112233u);
    EXPECT_EQ(props.ownIndex, prefRecord.prop);
    EXPECT_EQ(charProps.kind, kNoKind);
    // An unshown document of another kind builds its own.
    DocPtr clipboard(NewLumovexDoc(kClipboardDoc));
    GetBuiltinStyleDef(clipboard.get(), kCharKind, kLinkStyleId, &record, &props, &charProps);
    EXPECT_EQ(props.character.color, 0x64D92B27u);
    g_prefDoc = saved;
}

TEST(Styles, The4001stStyleIsRefusedWithAnAlert) {
    DocPtr doc(NewLumovexDoc(kObjectDoc));
    DocRecord* d = doc.get();
    // Counting starts at 1 because a new document already holds one style; the loop adds
    // kMaxStyles - 1 more and fills the table exactly.
    for (uint32_t i = 1; i < kMaxStyles; ++i) {
        const StyleRecord record{254, kCharKind, 0, kNoStyle, kNoStyle, 0, kNoIndex};
        d->styles->addEntry(&record, QStringLiteral("S%1").arg(i));
    }
    PropsRecord props;
    SetDefaultProperties(d, kCharKind, &props);
    PropsRecord none = EmptyPropsRecord(kNoKind);
    // The refusal shows an alert, so the call runs inside AlertDuring, which closes it. The count
    // checked afterwards shows that nothing was added.
    const QString shown = AlertDuring([&] {
        EXPECT_EQ(CreateStyle(d, QStringLiteral("One too many"), 254, 0, kNoStyle, &props, &none), kNoIndex);
    });
    EXPECT_EQ(d->styles->count(), int64_t(kMaxStyles));
    EXPECT_EQ(shown,
              QStringLiteral("Can't create style.|I can't create the new style. You have exceeded the limit "
                             "for the number of styles in a document."));
}
