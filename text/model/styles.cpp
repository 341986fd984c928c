/*
 * Keeps a document's style table and the sorted reference list built from it, and supplies
 * definitions for the built-in styles. A built-in id is looked up in the table first; on a miss
 * its definition is taken from the preference document or built from defaults, then handed to
 * CreateStyle. CreateStyle reserves a table entry, interns the property records through
 * IndexForProperties, writes the finished record back and rebuilds the list. Table entries hold
 * indexes of interned records, so PropsOfStyle resolves a style in two steps: table entry, then
 * property record.
 */
#include "text/model/styles.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_string.h"
#include "shell/services/alert.h"
#include "text/model/properties.h"

#include <cstring>

namespace {

// The position is the style id, so order matters: kLinkStyleId (6) must land on "link" and ids 21
// to 29 on "list 1" to "list 9". Some spare names occur twice, for example at ids 3 and 12, so a
// name does not identify an id.
constexpr const char* kBuiltinStyleNames[kBuiltinStyleCount] = {
    "Normal",    "<Spare 7>", "note number", "<Spare 6>", "<Spare 5>", "page number", "link",
    "<Spare 4>", "<Spare 3>", "<Spare 2>",   "<Spare 1>", "<Spare 0>", "<Spare 6>",   "note text",
    "<Spare 5>", "header",    "footer",      "toc 1",     "toc 2",     "toc 3",       "toc 4",
    "list 1",    "list 2",    "list 3",      "list 4",    "list 5",    "list 6",      "list 7",
    "list 8",    "list 9",    "<Spare 4>",   "<Spare 3>", "<Spare 2>", "<Spare 1>",   "<Spare 0>"};

// Ids from here on are created as paragraph styles, lower ones as character styles; id 0 is Normal
// and is answered before that choice is made.
constexpr uint32_t kFirstParaStyleId = 7;
constexpr uint32_t kFirstListStyleId = 21;
constexpr uint32_t kLastListStyleId = 29;
constexpr Kolor kLinkKolor = 0x64D92B27;

StyleRecord NewStyleRecord(uint32_t bin, uint32_t type, uint32_t base) {
    return StyleRecord{bin, type, base, kNoStyle, kNoStyle, kNoIndex, kNoIndex};
}

void ReplaceStyle(DocRecord* doc, uint32_t index, const StyleRecord& record) {
    doc->styles->replaceEntryAtIndex(index, &record);
}

void RemoveStyleEntry(DocRecord* doc, int64_t index) {
    doc->styles->deleteEntryAtIndex(index);
}

// The kind a style reference sorts by.
uint32_t ReferenceKind(const DocRecord* doc, uint32_t ref) {
    // The number itself gives the kind for references of 4000 and up: 5002 is kind 2, 4006 a
    // character style, 4007 a paragraph style. Lower references need the table, and one past its
    // end gets kNoKind.
    if (ref >= kNormalPropsRef) {
        return ref - kNormalPropsRef;
    }
    if (ref >= kBuiltinStyleRef) {
        return ref - kBuiltinStyleRef < kFirstParaStyleId ? kCharKind : kParaKind;
    }
    StyleRecord record;
    return GetStyleRecord(doc, ref, &record) ? record.type : kNoKind;
}

std::optional<QString> ReferenceName(const DocRecord* doc, uint32_t ref) {
    if (ref >= kBuiltinStyleRef && ref < kNormalPropsRef) {
        return BuiltinStyleName(ref - kBuiltinStyleRef);
    }
    std::optional<QString> name;
    StyleRecord record;
    // The result can be ignored because a reference past the table leaves name empty, which
    // CompareStyles handles.
    GetStyleRecord(doc, ref, &record, &name);
    return name;
}

bool SortsFirst(uint32_t ref) {
    return ref == 0 || ref >= kNormalPropsRef;
}

// Answers whether first ranks above second: by kind, then normal entries against the rest, then by
// name without regard to case. Equal entries give false both ways, as an ordering needs.
bool CompareStyles(const void* first, const void* second, void* context) {
    const auto* doc = static_cast<const DocRecord*>(context);
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    const uint32_t kindA = ReferenceKind(doc, a);
    const uint32_t kindB = ReferenceKind(doc, b);
    if (kindA != kindB) {
        return kindA > kindB;
    }
    // If both are normal entries this gives false, so neither outranks the other; if one is, the
    // other ranks above it whatever the names.
    if (SortsFirst(a) || SortsFirst(b)) {
        return !SortsFirst(a);
    }
    const std::optional<QString> nameA = ReferenceName(doc, a);
    const std::optional<QString> nameB = ReferenceName(doc, b);
    if (!nameA || !nameB) {
        // A nameless entry ranks below a named one, and two nameless ones are equal; this also
        // keeps the comparison below from reading an empty optional.
        return nameA.has_value() && !nameB.has_value();
    }
    return nameA->compare(*nameB, Qt::CaseInsensitive) > 0;
}

// Step 1 of a built-in definition: the preference document's style of the id.
bool DefinitionFromPreferences(DocRecord* doc, uint32_t kind, uint32_t styleId, StyleRecord* outRecord,
                               PropsRecord* outProps, PropsRecord* outCharProps) {
    // The preference document cannot define its own styles from itself, so it falls through to the
    // defaults, as does a document that is neither an object document nor has a view service.
    if (!g_prefDoc || g_prefDoc == doc || !(doc->kind == kObjectDoc || doc->viewService)) {
        return false;
    }
    // Looked up without creating, so the preference document stays unchanged and a missing style
    // does not lead back into GetBuiltinStyleDef.
    const uint32_t index = StyleIndexForStyleId(g_prefDoc, styleId, false);
    StyleRecord prefStyle;
    if (index == kNoIndex || !GetStyleRecord(g_prefDoc, index, &prefStyle)) {
        return false;
    }
    uint32_t propsIndex = prefStyle.prop;
    // Index 0 stands for Normal of several kinds, but its entry holds only paragraph and character
    // records; the table and list ones are kept on the document.
    if (index == 0 && kind == kTableKind) {
        propsIndex = g_prefDoc->normalTableProps;
    } else if (index == 0 && kind == kListKind) {
        propsIndex = g_prefDoc->normalListProps;
    } else if (index == 0 && kind == kCharKind) {
        propsIndex = prefStyle.charProp;
    }
    if (!PropsAtIndex(g_prefDoc, propsIndex, outProps)) {
        return false;
    }
    outProps->ownIndex = propsIndex;
    if (kind != kParaKind) {
        *outCharProps = EmptyPropsRecord(kNoKind);
        return true;
    }
    if (!PropsAtIndex(g_prefDoc, prefStyle.charProp, outCharProps)) {
        *outCharProps = EmptyPropsRecord(kCharKind);
    }
    outCharProps->ownIndex = prefStyle.charProp;
    // Normal is followed by itself, and its font is set for doc instead of being left as the
    // preference style had it.
    if (styleId == 0) {
        outRecord->next = 0;
        SetDefaultFont(doc, &outCharProps->character);
    }
    return true;
}

}  // namespace

QString BuiltinStyleName(uint32_t styleId) {
    return styleId < kBuiltinStyleCount ? QString::fromLatin1(kBuiltinStyleNames[styleId]) : QString();
}

bool GetStyleRecord(const DocRecord* doc, uint32_t styleIndex, StyleRecord* out,
                    std::optional<QString>* name) {
    // Past the table neither out nor name is written, so callers must test the result or preset
    // them.
    if (styleIndex >= uint32_t(doc->styles->count())) {
        return false;
    }
    const std::optional<QString> stored = doc->styles->stringAndEntry(out, styleIndex);
    if (name) {
        *name = stored;
    }
    return true;
}

uint32_t StyleIndexForStyleId(DocRecord* doc, uint32_t styleId, bool create) {
    if (styleId == 0) {
        return 0;
    }
    const int64_t count = doc->styles->count();
    // Starts at 1 because index 0 is Normal, answered above. Free slots are skipped so that a bin
    // left in one cannot match, and the lowest matching index wins.
    for (int64_t i = 1; i < count; ++i) {
        StyleRecord record;
        doc->styles->getEntry(&record, i);
        if (record.type != kFreeStyleSlot && record.bin == styleId) {
            return uint32_t(i);
        }
    }
    if (!create || styleId >= kBuiltinStyleCount) {
        return kNoIndex;
    }
    StyleRecord definition;
    PropsRecord props;
    PropsRecord charProps;
    // Definitions made here have base 0, so CreateStyle does not need to create a further built-in
    // style for the base.
    GetBuiltinStyleDef(doc, styleId >= kFirstParaStyleId ? kParaKind : kCharKind, styleId, &definition,
                       &props, &charProps);
    return CreateStyle(doc, BuiltinStyleName(styleId), styleId, definition.base, definition.next, &props,
                       &charProps);
}

void GetBuiltinStyleDef(DocRecord* doc, uint32_t kind, uint32_t styleId, StyleRecord* outRecord,
                        PropsRecord* outProps, PropsRecord* outCharProps) {
    *outRecord = NewStyleRecord(styleId, kind, styleId == 0 ? kNoStyle : 0);
    if (DefinitionFromPreferences(doc, kind, styleId, outRecord, outProps, outCharProps)) {
        return;
    }
    // Normal is built from an empty record, since it is the root that has no base; the other
    // definitions start from SetDefaultProperties.
    if (styleId == 0 && kind == kParaKind) {
        outRecord->next = 0;
        *outProps = EmptyPropsRecord(kParaKind);
        outProps->para.border.lineColor = kBlackKolor;
        // Only the two colours are "no colour": the tab count after them
        // stays 0, so Normal holds no tabs.
        outProps->para.border.innerColor = kNoKolor;
        outProps->para.border.backColor = kNoKolor;
        *outCharProps = EmptyPropsRecord(kCharKind);
        outCharProps->character.color = kBlackKolor;
        outCharProps->character.backColor = kNoKolor;
        SetDefaultFont(doc, &outCharProps->character);
        return;
    }
    SetDefaultProperties(doc, kind, outProps);
    outProps->ownIndex = kNoIndex;
    if (kind == kParaKind) {
        SetDefaultProperties(doc, kCharKind, outCharProps);
        outCharProps->ownIndex = kNoIndex;
    } else {
        *outCharProps = EmptyPropsRecord(kNoKind);
    }
    if (styleId >= kFirstListStyleId && styleId <= kLastListStyleId && kind == kParaKind) {
        // Each list level is indented 457200 more than the one before: id 21 gives 9601200 -
        // 8686800 = 914400, id 29 gives 4572000. The negative first indent starts the first line
        // one step to the left, at 457200 for id 21.
        outProps->para.leftIndent = int32_t(styleId) * 457200 - 8686800;
        outProps->para.firstIndent = -457200;
    } else if (styleId == kLinkStyleId && kind == kCharKind) {
        outProps->character.color = kLinkKolor;
        outProps->character.underline = 1;
    }
}

uint32_t CreateStyle(DocRecord* doc, const QString& name, uint32_t bin, uint32_t baseRef, uint32_t nextRef,
                     PropsRecord* props, PropsRecord* charProps) {
    uint32_t base = baseRef;
    if (baseRef >= kNormalPropsRef) {
        base = 0;
    } else if (baseRef >= kBuiltinStyleRef) {
        // A built-in base is made on demand: 4015 becomes the index of "header", which is added
        // first if the document lacks it.
        base = StyleIndexForStyleId(doc, baseRef - kBuiltinStyleRef, true);
        if (base == kNoIndex) {
            return kNoIndex;
        }
    }
    StyleRecord record = NewStyleRecord(bin, props->kind, base);
    // The entry is added before its properties exist because they must contain the style's own
    // index, known only now. From here on each failure has to remove the entry again.
    const int64_t added = doc->styles->addEntry(&record, name);
    if (added == kNotFound) {
        return kNoIndex;
    }
    const uint32_t index = uint32_t(added);
    // Indexes end at 3999, since 4000 would read as a reference to built-in style 0.
    if (index >= kMaxStyles) {
        RemoveStyleEntry(doc, added);
        KLAlert::sharedInstance().giveAlertMessage(
            QStringLiteral("Can't create style."),
            QStringLiteral(
                "I can't create the new style. You have exceeded the limit for the number of styles "
                "in a document."));
        return kNoIndex;
    }
    bool ok = true;
    if (props->kind == kParaKind) {
        // Without a given next style, the style follows itself; a normal-properties reference
        // becomes index 0.
        record.next = nextRef == kNoStyle ? index : (nextRef < kNormalPropsRef ? nextRef : 0);
        props->para.style = uint16_t(index);
        ok = SetParaStyle(doc, &record, props, charProps) != 0;
    } else {
        // For the other kinds the style index sits in the first two bytes of the record, and a
        // value below 4000 fits there. It must be written before interning, which fixes the
        // record's contents.
        std::memcpy(props->bytes, &index, sizeof(uint16_t));
        if (props->kind == kCharKind) {
            props->character.linkFlag = 0;
        }
        record.prop = IndexForProperties(doc, props);
        ok = record.prop != kNoIndex;
    }
    if (!ok) {
        RemoveStyleEntry(doc, added);
        return kNoIndex;
    }
    // The table still holds the entry as first added, without property indexes; this stores the
    // completed one.
    ReplaceStyle(doc, index, record);
    RebuildStyleList(doc);
    return index;
}

uint32_t SetParaStyle(DocRecord* doc, StyleRecord* record, PropsRecord* paraProps, PropsRecord* charProps) {
    // The character part is brought to one fixed form before interning, with no character style or
    // link flags of its own, so that these leftovers cannot make otherwise equal records differ.
    charProps->kind = kCharKind;
    charProps->character.style = 0;
    charProps->character.noLink = 0;
    charProps->character.linkFlag = 0;
    const uint32_t charIndex = IndexForProperties(doc, charProps);
    paraProps->para.checkboxOn = 0;
    const uint32_t paraIndex = IndexForProperties(doc, paraProps);
    // Tested before record is touched, so a failure leaves the caller's indexes as they were. The
    // caller also has to store record in the table, as CreateStyle does.
    if (charIndex == kNoIndex || paraIndex == kNoIndex) {
        return 0;
    }
    const bool unchanged = charIndex == record->charProp && paraIndex == record->prop;
    record->charProp = charIndex;
    record->prop = paraIndex;
    return unchanged ? 23 : 1;
}

bool SetNormalStyleIndexes(DocRecord* doc) {
    // 5003 is left out, so the list offers no normal entry for kind 3.
    for (uint32_t ref : {5000u, 5001u, 5002u, 5004u, 5005u}) {
        if (doc->styleList->addEntry(&ref) == kNotFound) {
            return false;
        }
    }
    return true;
}

bool RebuildStyleList(DocRecord* doc) {
    doc->styleList->deleteAllEntries();
    if (!SetNormalStyleIndexes(doc)) {
        return false;
    }
    const int64_t count = doc->styles->count();
    // Index 0 is not listed, as the normal references already stand for it. A failed add returns
    // early with the list partly filled and unsorted.
    for (int64_t i = 1; i < count; ++i) {
        StyleRecord record;
        doc->styles->getEntry(&record, i);
        const uint32_t ref = uint32_t(i);
        if (record.type != kFreeStyleSlot && doc->styleList->addEntry(&ref) == kNotFound) {
            return false;
        }
    }
    SortDynamicArray(*doc->styleList, CompareStyles, doc);
    return true;
}

bool PropsOfStyle(DocRecord* doc, uint32_t kind, uint32_t styleIndex, int32_t cp, PropsRecord* out) {
    // Character style 0 means the text looks as its paragraph style says, so the answer depends on
    // cp. A paragraph style index past the table falls back to Normal.
    if (kind == kCharKind && styleIndex == 0) {
        uint32_t paraStyle = 0;
        if (cp >= 0) {
            PropsRecord para;
            FetchParaProps(doc, nullptr, cp, nullptr, &para);
            paraStyle = para.para.style;
        }
        StyleRecord record;
        if (!GetStyleRecord(doc, paraStyle, &record) && !GetStyleRecord(doc, 0, &record)) {
            return false;
        }
        return PropsAtIndex(doc, record.charProp, out) && out->kind == kCharKind;
    }
    if (styleIndex == 0 && (kind == kTableKind || kind == kListKind)) {
        return PropsAtIndex(doc, kind == kTableKind ? doc->normalTableProps : doc->normalListProps, out);
    }
    StyleRecord record;
    // The kind must match too: asking for a character style with a paragraph style's index gives
    // false, although out has been filled by then.
    return GetStyleRecord(doc, styleIndex, &record) && PropsAtIndex(doc, record.prop, out) &&
           out->kind == kind;
}
