/*
 * Tests applying, updating, importing and copying styles. A style refers to a base style and to
 * property records by index, and those indexes hold only within one document, so importing goes
 * through a map from source styles to destination styles. The tests build small style sets with
 * the helpers below, make one change and then read the properties back from the text or the style
 * table. Cyclic bases and names already used by a style of another kind are covered too.
 */
#include "text/model/style_editing.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "tests/text/support/document_consistency.h"
#include "tests/text/support/mini_document.h"
#include "text/model/deferred_display.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_copy.h"
#include "text/model/range_replacement.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <gtest/gtest.h>

using namespace text_testing;

namespace {

// Bold goes where the kind keeps its character properties: a character style has it in its main
// record and gets an empty second record, while other kinds have it in the character record that
// accompanies them.
uint32_t AddStyle(DocRecord* doc, const QString& name, uint32_t kind, bool bold = false) {
    PropsRecord props;
    PropsRecord charProps;
    SetDefaultProperties(doc, kind, &props);
    SetDefaultProperties(doc, kCharKind, &charProps);
    if (kind == kCharKind) {
        props.character.bold = bold ? 1 : 0;
        charProps = EmptyPropsRecord(kNoKind);
    } else {
        charProps.character.bold = bold ? 1 : 0;
    }
    return CreateStyle(doc, name, kUserStyleBin, 0, kNoStyle, &props, &charProps);
}

// Changes only the link to the base and leaves the style's properties as they are. Nothing is
// checked, which is what allows a test to build a cycle.
void SetBase(DocRecord* doc, uint32_t style, uint32_t base) {
    StyleRecord record;
    GetStyleRecord(doc, style, &record);
    record.base = base;
    doc->styles->replaceEntryAtIndex(style, &record);
}

// One slot for each style of the source, filled with kNoIndex to say that the style has not been
// imported yet.
std::unique_ptr<KLArray> EmptyMap(DocRecord* source) {
    std::unique_ptr<KLArray> map = KLArray::create(4, 8);
    for (int64_t i = 0; i < source->styles->count(); ++i) {
        const uint32_t none = kNoIndex;
        map->addEntry(&none);
    }
    return map;
}

QString NameOf(DocRecord* doc, uint32_t index) {
    StyleRecord record;
    std::optional<QString> name;
    GetStyleRecord(doc, index, &record, &name);
    return name.value_or(QString());
}

}  // namespace

TEST(StyleEditing, ForcingTheLinkStyleKeepsEachRunsFont) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const int32_t start = CpOf(d, QStringLiteral("Left"));
    PropsRecord serif;
    FetchCharProps(d, start, nullptr, &serif);
    serif.character.font = 1;
    DocRange word{d, start, start + 4};
    // Only the four letters of "Left" get font 1, so the ten characters forced below span two runs
    // with different fonts.
    ASSERT_TRUE(ApplyPropsToRange(&word, &serif));
    DocRange range{d, start, start + 10};
    const uint8_t allVisible = CurrentPane(d)->allTextVisible;
    // The style index comes back, here 1, the same style that the fixture's own link text carries.
    EXPECT_EQ(ForceRangeToStyleId(&range, kLinkStyleId), 1u);
    EXPECT_EQ(CurrentPane(d)->allTextVisible, allVisible);
    PropsRecord first;
    PropsRecord later;
    // Offset 1 lies in the run with font 1 and offset 6 in the run after it, so one read from each
    // shows whether the fonts were merged.
    FetchCharProps(d, start + 1, nullptr, &first);
    FetchCharProps(d, start + 6, nullptr, &later);
    EXPECT_EQ(first.character.font, 1);
    EXPECT_EQ(later.character.font, 0);  // each run keeps its own
    EXPECT_EQ(first.character.underline, 1);
    EXPECT_EQ(later.character.color, first.character.color);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

TEST(StyleEditing, ForcingAListStyleOverParagraphs) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const int32_t start = CpOf(d, QStringLiteral("Before"));
    DocRange range{d, start, start + 3};
    EXPECT_NE(ForceRangeToStyleId(&range, 22), kNoIndex);
    PropsRecord para;
    // The range covers just three characters, yet the style is read from the paragraph, which
    // takes it as a whole.
    FetchParaProps(d, nullptr, start + 1, nullptr, &para);
    StyleRecord record;
    ASSERT_TRUE(GetStyleRecord(d, para.para.style, &record));
    EXPECT_EQ(record.bin, 22u);
    // The indent grows by 457200 for each style number: 22 * 457200 - 8686800 = 1371600, which is
    // three such steps, or 108 points.
    EXPECT_EQ(para.para.leftIndent, 22 * 457200 - 8686800);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

TEST(StyleEditing, UpdatingAStyleCarriesItsChangeIntoStylesAndText) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const uint32_t body = AddStyle(d, QStringLiteral("Body"), kParaKind);
    const uint32_t quote = AddStyle(d, QStringLiteral("Quote"), kParaKind);
    // The paragraph wears only the derived style, so a change to the base can reach it only by
    // passing through that style.
    SetBase(d, quote, body);
    const int32_t start = CpOf(d, QStringLiteral("Before"));
    const DocRange para{d, start, start + 1};
    ASSERT_TRUE(ApplyParaStyle(&para, quote));
    StyleRecord old;
    GetStyleRecord(d, body, &old);
    PropsRecord props;
    PropsRecord charProps;
    // Starting from the style's present records makes the space before and the italic the only
    // differences the update has to carry on.
    PropsAtIndex(d, old.prop, &props);
    PropsAtIndex(d, old.charProp, &charProps);
    props.para.spaceBefore = 12700;
    charProps.character.italic = 1;
    ASSERT_TRUE(UpdateStyle(d, body, kParaKind, old, old, &props, &charProps));
    PropsRecord quoted;
    FetchParaProps(d, nullptr, start, nullptr, &quoted);
    // The paragraph still names the derived style. The new spacing arrived by inheritance, not by
    // giving the paragraph the updated style.
    EXPECT_EQ(quoted.para.style, quote);
    EXPECT_EQ(quoted.para.spaceBefore, 12700);
    PropsRecord text;
    FetchCharProps(d, start + 1, nullptr, &text);
    EXPECT_EQ(text.character.italic, 1);
    EXPECT_EQ(DeferStatusRecord().count, 0u);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

TEST(StyleEditing, ABaseCycleEndsInsteadOfRecursingForever) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const uint32_t a = AddStyle(d, QStringLiteral("A"), kParaKind);
    const uint32_t b = AddStyle(d, QStringLiteral("B"), kParaKind);
    SetBase(d, a, b);
    // Each style is now the other's base, so a walk along the bases never reaches an end by
    // itself.
    SetBase(d, b, a);
    StyleRecord ra;
    GetStyleRecord(d, a, &ra);
    PropsRecord props;
    PropsRecord charProps;
    PropsAtIndex(d, ra.prop, &props);
    PropsAtIndex(d, ra.charProp, &charProps);
    props.para.spaceAfter = 25400;
    // The result is not tested because returning at all is the point; the deferral count after it
    // shows that the call also cleaned up.
    UpdateStyle(d, a, kParaKind, ra, ra, &props, &charProps);  // returns
    EXPECT_EQ(DeferStatusRecord().count, 0u);

    DocPtr dest(NewLumovexDoc(kObjectDoc));
    std::unique_ptr<KLArray> map = EmptyMap(d);
    // Importing directly gives up on the cycle, whereas copying a record that uses the style has
    // to succeed, as the text needs some style.
    EXPECT_EQ(ImportStyle(dest.get(), d, a, map.get()), kNoIndex);
    PropsRecord styled;
    PropsAtIndex(d, ra.prop, &styled);
    bool changed = false;
    EXPECT_TRUE(CopyStyle(dest.get(), d, &styled, &changed));  // the cycle's base becomes Normal
    EXPECT_TRUE(changed);
}

TEST(StyleEditing, ImportedStylesTakeFreeNamesWhenAKindClashes) {
    DocPtr source(NewLumovexDoc(kObjectDoc));
    DocPtr dest(NewLumovexDoc(kObjectDoc));
    const uint32_t body = AddStyle(source.get(), QStringLiteral("Body"), kParaKind, true);
    const uint32_t title = AddStyle(source.get(), QStringLiteral("Title9"), kParaKind);
    // The destination already uses both names for character styles, so the paragraph styles cannot
    // take them or be merged with them.
    AddStyle(dest.get(), QStringLiteral("Body"), kCharKind);
    AddStyle(dest.get(), QStringLiteral("Title9"), kCharKind);
    std::unique_ptr<KLArray> map = EmptyMap(source.get());
    const uint32_t imported = ImportStyle(dest.get(), source.get(), body, map.get());
    ASSERT_NE(imported, kNoIndex);
    // A digit is added to the end of the name and a digit already there is not counted up: "Body"
    // becomes "Body1", and "Title9" becomes "Title91".
    EXPECT_EQ(NameOf(dest.get(), imported), QStringLiteral("Body1"));
    EXPECT_EQ(ImportStyle(dest.get(), source.get(), body, map.get()), imported);  // mapped once
    EXPECT_EQ(NameOf(dest.get(), ImportStyle(dest.get(), source.get(), title, map.get())),
              QStringLiteral("Title91"));

    DocPtr second(NewLumovexDoc(kObjectDoc));
    const uint32_t again = AddStyle(second.get(), QStringLiteral("Body1"), kParaKind);
    // A longer name that merely begins with "Body1" must not be taken for a clash.
    AddStyle(dest.get(), QStringLiteral("Body1x"), kCharKind);
    // A map belongs to one source document, as its slots are that document's style indexes, so the
    // second source needs its own.
    std::unique_ptr<KLArray> secondMap = EmptyMap(second.get());
    StyleRecord clash;
    GetStyleRecord(dest.get(), imported, &clash);
    EXPECT_EQ(ImportStyle(dest.get(), second.get(), again, secondMap.get()), imported);  // same kind: updated
}

TEST(StyleEditing, CopiedRunsBringTheirStyles) {
    DocPtr source = ReadMini();
    DocRecord* s = source.get();
    const uint32_t strong = AddStyle(s, QStringLiteral("Strong"), kCharKind, true);
    const int32_t start = CpOf(s, QStringLiteral("Left"));
    PropsRecord props;
    StyleRecord record;
    GetStyleRecord(s, strong, &record);
    PropsAtIndex(s, record.prop, &props);
    DocRange word{s, start, start + 4};
    ASSERT_TRUE(ApplyPropsToRange(&word, &props));
    DocPtr dest(NewLumovexDoc(kObjectDoc));
    DocRecord* d = dest.get();
    DocRange at{d, 14, 14};
    // The eighteen characters start with the four in the new style and go on past them, so the
    // copy brings more than one run.
    DocRange from{s, start, start + 18};
    ASSERT_TRUE(ReplaceRangeCore(&at, &from, false));
    PropsRecord copied;
    FetchCharProps(d, at.start + 1, nullptr, &copied);
    // Compared by name because the style may have a different index in the destination. Reading at
    // at.start + 1 works because the replacement leaves the range around the copied text.
    EXPECT_EQ(NameOf(d, copied.character.style), QStringLiteral("Strong"));
    EXPECT_EQ(copied.character.bold, 1);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}
