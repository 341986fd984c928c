/*
 * Keeps text, tables, lists and dependent styles in step when a style is applied, changed or
 * brought over from another document. The core idea is rebasing: what a record changes against its
 * old base is taken as a set of differences and laid over the new base, so local formatting
 * survives. A style update stores the new record, recurses into the styles based on it, then walks
 * the document to rebase whatever names the style. Copying reuses a matching style in the
 * destination as it stands, while importing overwrites it and records each pair of indexes in a
 * map. Base and next links can form loops, so the recursions rely on depth limits, copy marks or
 * the map to end.
 */
#include "text/model/style_editing.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "foundation/formatting/format_string.h"
#include "foundation/logging/log_entry.h"
#include "text/model/atoms.h"
#include "text/model/deferred_display.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_replacement.h"
#include "text/model/styles.h"

#include <cstring>
#include <memory>

namespace {

// ForceRangeToStyleId takes ids 1 to 6 as character styles, and 0 or anything from 7 on as
// paragraph styles.
constexpr uint32_t kFirstParaStyleId = 7;

bool IsStyledKind(uint32_t kind) {
    return kind == kCharKind || kind == kParaKind || kind == kChapterKind || kind == kTableKind ||
           kind == kListKind;
}

// In the styled kinds the style index sits in the first two bytes of the record's payload,
// whichever kind it is, so one pair of accessors serves them all. Check IsStyledKind first where
// the kind is not known.
uint16_t StyleOf(const PropsRecord& record) {
    uint16_t style = 0;
    std::memcpy(&style, record.bytes, sizeof style);
    return style;
}

// Keeps the low 16 bits of the index, so kNoIndex must be dealt with before it gets here.
void SetStyleOf(PropsRecord& record, uint32_t style) {
    const uint16_t value = uint16_t(style);
    std::memcpy(record.bytes, &value, sizeof value);
}

// A record of another kind counts as a failure, so callers can use the matching member of the
// record without checking again. On failure *out may already have been written.
bool Props(DocRecord* doc, uint32_t index, uint32_t kind, PropsRecord* out) {
    return PropsAtIndex(doc, index, out) && out->kind == kind;
}

struct MoleculeDeleter {
    void operator()(Molecule* molecule) const { FreeMolecule(molecule); }
};

// How deep a base or next chain may go before it must be a cycle.
uint32_t DepthLimit(const DocRecord* doc) {
    // A chain without a loop visits each style at most once, so it cannot be deeper than the
    // number of styles.
    return uint32_t(doc->styles->count());
}

void LogCycle(const char* where) {
    LogString(FormatString(u"%s: the styles' base chain comes back on itself.", {where}));
}

}  // namespace

// Computes newBase + (derived - oldBase). If the old base has size 10, the derived record size 12
// and the new base size 11, the size differs and stays 12; a property equal in derived and oldBase
// takes the new base's value instead. The style index is kept out of this and comes from derived.
PropsRecord RebaseProps(DocRecord* doc, int32_t cp, const PropsRecord& derived, const PropsRecord& oldBase,
                        const PropsRecord& newBase) {
    PropsRecord comparable = derived;
    if (IsStyledKind(derived.kind)) {
        // With both style indexes equal, the style itself cannot show up as a difference.
        SetStyleOf(comparable, StyleOf(oldBase));
    }
    PropsRecord result = newBase;
    result.kind = derived.kind;
    std::unique_ptr<Molecule, MoleculeDeleter> molecule(MoleculeWithDifferences(comparable, oldBase));
    // With no molecule there is nothing to carry over, and the result is the new base under the
    // derived record's kind and style.
    if (molecule) {
        ApplyMoleculeToProps(doc, cp, &result, molecule.get());
    }
    if (IsStyledKind(derived.kind)) {
        SetStyleOf(result, StyleOf(derived));
    }
    // The result began as a copy of newBase, so it would otherwise still carry that record's index
    // although its content may differ.
    result.ownIndex = kNoIndex;
    return result;
}

namespace {

// Re-derives one paragraph (and its character runs) from oldRecord to the
// new style (kNoIndex: the style it names).
bool RemapParaStyle(DocRecord* doc, DocRange para, const PropsRecord& paraProps, uint32_t newStyle,
                    const StyleRecord& oldRecord) {
    const uint32_t target = newStyle != kNoIndex ? newStyle : StyleOf(paraProps);
    StyleRecord targetRecord;
    PropsRecord oldProps;
    PropsRecord newProps;
    if (!GetStyleRecord(doc, target, &targetRecord) || targetRecord.type != kParaKind ||
        !Props(doc, oldRecord.prop, kParaKind, &oldProps) ||
        !Props(doc, targetRecord.prop, kParaKind, &newProps)) {
        return false;
    }
    // The paragraph's differences are measured against the style it had, then laid over the target
    // style, so a change of style and a change inside one style take the same path.
    PropsRecord result = RebaseProps(doc, para.start, paraProps, oldProps, newProps);
    SetStyleOf(result, target);
    // ApplyPropsToRange takes a range it may modify, so it gets a copy; para's bounds are still
    // needed for the walk over the runs.
    DocRange applied = para;
    if (!ApplyPropsToRange(&applied, &result)) {
        return false;
    }
    PropsRecord oldChar;
    PropsRecord newChar;
    // Without both character records there is nothing to rebase the runs on. The paragraph itself
    // is already done, so this counts as success.
    if (!Props(doc, oldRecord.charProp, kCharKind, &oldChar) ||
        !Props(doc, targetRecord.charProp, kCharKind, &newChar)) {
        return true;
    }
    for (int32_t cp = para.start; cp < para.end;) {
        DocRange run;
        PropsRecord runProps;
        FetchCharProps(doc, cp, &run, &runProps);
        // The piece stays inside the paragraph and covers at least one position. With cp 10, a run
        // ending at 40 and a paragraph ending at 25, it is 10 to 25; a run end of 10 gives 10 to
        // 11, so the loop moves on.
        DocRange piece{doc, cp, std::min(std::max(run.end, cp + 1), para.end)};
        PropsRecord asUnstyled = runProps;
        SetStyleOf(asUnstyled, 0);
        PropsRecord rebased = RebaseProps(doc, cp, asUnstyled, oldChar, newChar);
        // The run keeps the character style it names; only the properties beneath it move to the
        // new paragraph style's character record.
        SetStyleOf(rebased, StyleOf(runProps));
        if (!ApplyPropsToRange(&piece, &rebased)) {
            return false;
        }
        cp = piece.end;
    }
    return true;
}

// A run that names a character style is measured against that style's old record, while a run with
// style 0 is measured against the old character record of a paragraph style. The new base is
// looked up at the run's start, so the range should not cross into a paragraph with another base.
bool RemapCharRun(DocRecord* doc, DocRange run, const PropsRecord& runProps, uint32_t styleIndex,
                  const StyleRecord& oldRecord) {
    PropsRecord oldBase;
    if (!Props(doc, StyleOf(runProps) != 0 ? oldRecord.prop : oldRecord.charProp, kCharKind, &oldBase)) {
        return false;
    }
    PropsRecord newBase;
    if (!PropsOfStyle(doc, kCharKind, styleIndex, run.start, &newBase)) {
        return false;
    }
    PropsRecord result = RebaseProps(doc, run.start, runProps, oldBase, newBase);
    return ApplyPropsToRange(&run, &result);
}

// Column widths of a remapped table: the result after the differences, the
// table's previous record, and the old and new bases.
void MergeColumns(TableProps& result, const TableProps& previous, const TableProps& oldBase,
                  const TableProps& newBase) {
    // Fixed widths on both sides merge column by column. Say result has two columns of 0 and 50,
    // previous 80 and 50, the old base 0 and 0, the new base 0 and 60: the first becomes 80 from
    // the table itself, the second 60 because the style has only now set it. Slots past the column
    // count are cleared.
    if (!result.autoFit && !newBase.autoFit) {
        for (int i = 0; i < kMaxTableColumns; ++i) {
            int32_t& word = result.columnWidths[i];
            if (i >= result.columns) {
                word = 0;
            } else if (word == 0) {
                word = previous.columnWidths[i];
            } else if (oldBase.columnWidths[i] == 0 && newBase.columnWidths[i] != 0) {
                word = newBase.columnWidths[i];
            }
        }
    } else if (result.autoFit && newBase.autoFit && newBase.columns == result.columns) {
        // When both sides fit automatically and have equally many columns, the style's widths
        // replace the table's own. In the remaining cases the widths stay as the differences left
        // them.
        std::memcpy(result.columnWidths, newBase.columnWidths,
                    sizeof(int32_t) * std::min<int>(result.columns, kMaxTableColumns));
    }
}

// Tables (kind 4) or lists (kind 5) of the style.
bool RemapKnots(DocRecord* doc, uint32_t styleIndex, uint32_t kind, uint32_t oldPropIndex) {
    KLArrayCP* index = kind == kTableKind ? doc->tableCps : doc->listCps;
    const uint32_t knotType = kind == kTableKind ? kKnotTable : kKnotList;
    PropsRecord oldBase;
    PropsRecord newBase;
    if (!Props(doc, oldPropIndex, kind, &oldBase) || !PropsOfStyle(doc, kind, styleIndex, -1, &newBase)) {
        return false;
    }
    for (int64_t i = 0; i < index->count(); ++i) {
        KnotRecord knot;
        FetchKnot(doc, index->cpAtIndex(i), &knot, knotType);
        PropsRecord own;
        if (knot.entryIndex < 0 || !Props(doc, knot.entry.propsIndex, kind, &own) ||
            StyleOf(own) != styleIndex) {
            continue;
        }
        PropsRecord result = RebaseProps(doc, knot.range.start, own, oldBase, newBase);
        if (kind == kTableKind) {
            // Whether a table fits automatically stays its own setting, and it must be put back
            // before MergeColumns, which picks its branch by it.
            result.table.autoFit = own.table.autoFit;
            MergeColumns(result.table, own.table, oldBase.table, newBase.table);
        }
        // A knot refers to its properties by index, so the rebased record has to be interned
        // before the knot can point to it.
        const uint32_t interned = IndexForProperties(doc, &result);
        if (interned == kNoIndex) {
            return false;
        }
        SetPropsOnKink(doc, knot.entryIndex, interned);
        AccumulateDefer(&knot.range);
    }
    return true;
}

// Steps through the user text by paragraph or by character run, rebasing those that name the
// style. Each step ends at least one position past cp, so an empty range cannot stall the loop.
bool RemapText(DocRecord* doc, uint32_t styleIndex, uint32_t kind, const StyleRecord& oldRecord) {
    for (int32_t cp = 0; cp < doc->userLength;) {
        if (kind == kParaKind) {
            DocRange para;
            PropsRecord props;
            FetchParaProps(doc, nullptr, cp, &para, &props);
            para.end = std::max(para.end, cp + 1);
            if (StyleOf(props) == styleIndex && !RemapParaStyle(doc, para, props, kNoIndex, oldRecord)) {
                return false;
            }
            cp = para.end;
            continue;
        }
        DocRange run;
        PropsRecord props;
        FetchCharProps(doc, cp, &run, &props);
        run.start = cp;
        run.end = std::min(std::max(run.end, cp + 1), doc->userLength);
        // Runs of style 0 are cut at the paragraph's end, since the base RemapCharRun looks up at
        // the run's start is used for the whole run. A run from 10 to 40 in a paragraph ending at
        // 25 is handled as 10 to 25 and then from 25 on.
        if (styleIndex == 0) {
            DocRange para;
            FetchParaProps(doc, nullptr, cp, &para, nullptr);
            run.end = std::min(run.end, std::max(para.end, cp + 1));
        }
        if (StyleOf(props) == styleIndex && !RemapCharRun(doc, run, props, styleIndex, oldRecord)) {
            return false;
        }
        cp = run.end;
    }
    return true;
}

// A paragraph style's own and character records.
bool StyleProps(DocRecord* doc, const StyleRecord& record, PropsRecord* props, PropsRecord* charProps) {
    if (!PropsAtIndex(doc, record.prop, props)) {
        return false;
    }
    if (record.type == kParaKind) {
        return PropsAtIndex(doc, record.charProp, charProps);
    }
    *charProps = EmptyPropsRecord(kNoKind);
    return true;
}

// Stores the changed style, updates the styles based on it, and remaps the document last. It
// writes the style index into *newProps, so the caller's record changes too. A failure does not
// undo records or text already updated.
bool UpdateStyleCore(DocRecord* doc, uint32_t styleIndex, uint32_t kind, StyleRecord newRecord,
                     const StyleRecord& oldRecord, PropsRecord* newProps, PropsRecord* newCharProps,
                     uint32_t depth) {
    if (depth > DepthLimit(doc)) {
        LogCycle("UpdateStyle");
        return false;
    }
    uint32_t oldPropIndex = kNoIndex;
    if (kind == kParaKind) {
        SetStyleOf(*newProps, styleIndex);
        const uint32_t result = SetParaStyle(doc, &newRecord, newProps, newCharProps);
        if (result == 0) {
            return false;
        }
        // Result 23 ends the update only if the base and next links are unchanged too; otherwise
        // the record must still be stored below.
        if (result == 23 && newRecord.base == oldRecord.base && newRecord.next == oldRecord.next) {
            return true;
        }
    } else {
        SetStyleOf(*newProps, styleIndex);
        if (kind == kCharKind) {
            newProps->character.linkFlag = 0;
        }
        if (styleIndex == 0 && kind != kTableKind && kind != kListKind) {
            return false;
        }
        const uint32_t interned = IndexForProperties(doc, newProps);
        if (interned == kNoIndex) {
            return false;
        }
        // For index 0 the table and list defaults live in the document rather than in the style
        // table, so the slot points there. For other styles it points into the local newRecord,
        // which is written back below.
        uint32_t& slot = styleIndex == 0 ? (kind == kTableKind ? doc->normalTableProps : doc->normalListProps)
                                         : newRecord.prop;
        oldPropIndex = styleIndex == 0 ? slot : oldRecord.prop;
        // An unchanged index means equal properties, so neither dependents nor text need work.
        // This also stops the recursion at a dependent the change does not reach.
        if (interned == oldPropIndex) {
            return true;
        }
        slot = interned;
    }
    // Must come before the remap, which reads the new base from the stored style. The defaults for
    // tables and lists were already stored through slot.
    if (styleIndex != 0 || kind == kParaKind) {
        doc->styles->replaceEntryAtIndex(styleIndex, &newRecord);
    }
    PropsRecord oldProps;
    PropsRecord oldChar;
    const bool haveOld = StyleProps(doc, oldRecord, &oldProps, &oldChar) ||
                         (oldPropIndex != kNoIndex && PropsAtIndex(doc, oldPropIndex, &oldProps));
    for (int64_t i = 0; haveOld && i < doc->styleList->count(); ++i) {
        uint32_t ref = 0;
        std::memcpy(&ref, doc->styleList->entryAtIndex(i), sizeof ref);
        StyleRecord dependent;
        // Only live styles resting directly on this one are handled here; those further down are
        // reached by the recursion.
        if (ref >= kMaxStyles || ref == styleIndex || !GetStyleRecord(doc, ref, &dependent) ||
            dependent.base != styleIndex || dependent.type == kFreeStyleSlot) {
            continue;
        }
        PropsRecord props;
        PropsRecord charProps;
        if (!StyleProps(doc, dependent, &props, &charProps)) {
            continue;
        }
        PropsRecord rebased;
        PropsRecord rebasedChar = charProps;
        // Character styles based on style 0 rest on that paragraph style's character record, not
        // on its paragraph properties, so they are rebased against the character pair.
        if (styleIndex == 0 && kind == kParaKind && dependent.type == kCharKind) {
            rebased = RebaseProps(doc, -1, props, oldChar, *newCharProps);
        } else if (dependent.type == kind) {
            rebased = RebaseProps(doc, -1, props, oldProps, *newProps);
            if (kind == kParaKind) {
                rebasedChar = RebaseProps(doc, -1, charProps, oldChar, *newCharProps);
            }
        } else {
            continue;
        }
        // The dependent is passed as both new and old record. The new one goes by value, so
        // writing its property index leaves the old one intact for measuring text against.
        if (!UpdateStyleCore(doc, ref, dependent.type, dependent, dependent, &rebased, &rebasedChar,
                             depth + 1)) {
            return false;
        }
    }
    return RemapStyle(doc, styleIndex, kind, oldRecord, oldPropIndex);
}

struct PaneVisibility {
    PaneRecord* pane;
    int32_t displayMode;
    uint8_t allTextVisible;
    uint8_t rawKinkVisibility;
};

}  // namespace

// Handles whole paragraphs, even where the range covers only part of one, and an empty range still
// reaches the paragraph at its start. Local formatting is rebased from each paragraph's current
// style. References from kNormalPropsRef on mean style 0. The first failure stops the walk,
// leaving earlier paragraphs restyled.
bool ApplyParaStyle(const DocRange* range, uint32_t styleRef) {
    DocRecord* doc = range->doc;
    const uint32_t newStyle = styleRef < kNormalPropsRef ? styleRef : 0;
    const DocRange walk = *range;
    bool ok = true;
    for (int32_t cp = walk.start; ok && cp < std::max(walk.end, walk.start + 1) && cp < doc->totalLength;) {
        DocRange para;
        PropsRecord props;
        FetchParaProps(doc, nullptr, cp, &para, &props);
        StyleRecord oldRecord;
        ok = GetStyleRecord(doc, StyleOf(props), &oldRecord) &&
             RemapParaStyle(doc, para, props, newStyle, oldRecord);
        cp = std::max(para.end, cp + 1);
    }
    InvalListCache(range);
    return ok;
}

// Lays the style's records over the range directly, without rebasing, so differences from the
// former style are not carried over. Returns 1 on success, 0 when applying fails and kNoIndex when
// the style or its properties cannot be had; test the result against 1, since kNoIndex is not
// zero.
uint32_t ForceRangeToStyleId(DocRange* range, uint32_t styleId) {
    DocRecord* doc = range->doc;
    const uint32_t index = StyleIndexForStyleId(doc, styleId, true);
    StyleRecord record;
    if (index == kNoIndex || !GetStyleRecord(doc, index, &record)) {
        return kNoIndex;
    }
    PropsRecord props;
    PropsRecord charProps;
    if (!StyleProps(doc, record, &props, &charProps)) {
        return kNoIndex;
    }
    const bool paragraphStyle = styleId == 0 || styleId >= kFirstParaStyleId;
    DocRange first = *range;
    if (paragraphStyle) {
        if (!ApplyPropsToRange(&first, &props)) {
            return 0;
        }
        // Each call gets a fresh copy of the range, so the character record goes to the caller's
        // original bounds whatever the first call did to its own.
        DocRange second = *range;
        const bool ok = ApplyPropsToRange(&second, &charProps);
        InvalListCache(range);
        return ok ? 1 : 0;
    }
    if (styleId != kLinkStyleId) {
        return ApplyPropsToRange(&first, &props) ? 1 : 0;
    }
    PaneRecord* pane = CurrentPane(doc);
    const uint8_t saved = pane->allTextVisible;
    // The link style is applied with the pane set to show all text, and the pane's setting is
    // restored whether or not this succeeds. kKeepFont leaves each run its own font.
    pane->allTextVisible = 1;
    props.character.font = kKeepFont;
    const bool ok = ApplyPropsToRange(&first, &props);
    pane->allTextVisible = saved;
    return ok ? 1 : 0;
}

bool UpdateStyle(DocRecord* doc, uint32_t styleIndex, uint32_t kind, StyleRecord newRecord,
                 const StyleRecord& oldRecord, PropsRecord* newProps, PropsRecord* newCharProps) {
    return UpdateStyleCore(doc, styleIndex, kind, newRecord, oldRecord, newProps, newCharProps, 0);
}

// Runs the walk under temporary pane and document state, which both outcomes restore, so do not
// add an early return between the two halves. The style's new record must already be stored. Kinds
// other than character, paragraph, table and list change nothing and succeed.
bool RemapStyle(DocRecord* doc, uint32_t styleIndex, uint32_t kind, const StyleRecord& oldRecord,
                uint32_t oldPropIndex) {
    DeferDisplayScope defer;
    PaneRecord* pane = CurrentPane(doc);
    const PaneVisibility saved{pane, pane->displayMode, pane->allTextVisible, pane->rawKinkVisibility};
    pane->allTextVisible = 1;
    pane->rawKinkVisibility = 1;
    // Paragraph bounds cached under the former visibility may not fit the walk, and those cached
    // during it may not fit afterwards, so the cache is emptied at both ends.
    pane->paraCacheStart = pane->paraCacheEnd = kNoCp;
    doc->stateFlags[kStateWholeDocScan] = 1;
    bool ok = true;
    if (kind == kCharKind || kind == kParaKind) {
        ok = RemapText(doc, styleIndex, kind, oldRecord);
    } else if (kind == kTableKind || kind == kListKind) {
        ok = RemapKnots(doc, styleIndex, kind, oldPropIndex != kNoIndex ? oldPropIndex : oldRecord.prop);
    }
    doc->stateFlags[kStateWholeDocScan] = 0;
    saved.pane->displayMode = saved.displayMode;
    saved.pane->allTextVisible = saved.allTextVisible;
    saved.pane->rawKinkVisibility = saved.rawKinkVisibility;
    saved.pane->paraCacheStart = saved.pane->paraCacheEnd = kNoCp;
    return ok;
}

namespace {

bool HasNoStyles(const DocRecord* doc) {
    return doc->stateFlags[kStateRangeCopy] != 0;
}

// A mark of 0 means two things: in the source, that the style is being copied right now; in the
// destination, that its next link still holds a source index. kNoStyle is the resting value.
void SetCopyMark(DocRecord* doc, uint32_t index, uint32_t mark) {
    StyleRecord record;
    if (GetStyleRecord(doc, index, &record)) {
        record.copyMark = mark;
        doc->styles->replaceEntryAtIndex(index, &record);
    }
}

void RestCopyMarks(DocRecord* doc) {
    for (int64_t i = 0; i < doc->styles->count(); ++i) {
        StyleRecord record;
        doc->styles->getEntry(&record, i);
        if (record.type != kFreeStyleSlot) {
            SetCopyMark(doc, uint32_t(i), kNoStyle);
        }
    }
}

// The live user style of the name, searched from the last index down to 1.
uint32_t UserStyleNamed(DocRecord* doc, const std::optional<QString>& name) {
    for (int64_t i = doc->styles->count() - 1; i >= 1; --i) {
        StyleRecord record;
        std::optional<QString> other;
        GetStyleRecord(doc, uint32_t(i), &record, &other);
        if (record.type != kFreeStyleSlot && record.bin == kUserStyleBin && other == name) {
            return uint32_t(i);
        }
    }
    return kNoIndex;
}

// Returns the destination's index for the style, reusing one with the same built-in id or user
// name unchanged, and otherwise copying the base first, since CreateStyle needs its new index. A
// base that cannot be copied becomes style 0.
uint32_t CopyStyleCore(DocRecord* dest, DocRecord* source, uint32_t sourceIndex, uint32_t kind, bool* changed,
                       uint32_t depth) {
    StyleRecord record;
    std::optional<QString> name;
    if (depth > DepthLimit(source)) {
        LogCycle("CopyStyle");
        return kNoIndex;
    }
    if (!GetStyleRecord(source, sourceIndex, &record, &name) || record.type != kind) {
        return kNoIndex;
    }
    if (sourceIndex == 0) {
        return 0;
    }
    if (record.bin != kUserStyleBin) {
        const uint32_t found = StyleIndexForStyleId(dest, record.bin, false);
        if (found != kNoIndex) {
            return found;
        }
    } else if (const uint32_t found = UserStyleNamed(dest, name); found != kNoIndex) {
        return found;
    }
    SetCopyMark(source, sourceIndex, 0);
    uint32_t base = record.base;
    if (base != kNoStyle) {
        StyleRecord baseRecord;
        // If A is based on B and B on A, copying A marks A, goes on to B and finds A marked. B is
        // then created on style 0 and A on B.
        if (GetStyleRecord(source, base, &baseRecord) && baseRecord.copyMark == 0) {
            base = 0;  // in progress: a cycle
        } else {
            base = CopyStyleCore(dest, source, base, baseRecord.type, changed, depth + 1);
            base = base == kNoIndex ? 0 : base;
        }
    }
    PropsRecord props;
    PropsRecord charProps;
    uint32_t created = kNoIndex;
    if (StyleProps(source, record, &props, &charProps)) {
        created = CreateStyle(dest, name.value_or(QString()), record.bin, base, kNoStyle, &props, &charProps);
    }
    if (created != kNoIndex) {
        *changed = true;
        if (record.type == kParaKind && record.next != sourceIndex && record.next != kNoStyle) {
            StyleRecord made;
            GetStyleRecord(dest, created, &made);
            // The next style may not exist in the destination yet, so the link is parked under a
            // mark of 0 for ResolveNextStyles instead of being followed here.
            made.copyMark = 0;
            made.next = record.next;  // a source index, resolved by the sweep
            dest->styles->replaceEntryAtIndex(created, &made);
        }
    }
    SetCopyMark(source, sourceIndex, kNoStyle);
    return created;
}

// Resolves the next styles of the paragraph styles just copied.
void ResolveNextStyles(DocRecord* dest, DocRecord* source, bool* changed) {
    // Resolving a link may copy a style that has a parked link of its own, perhaps at an index
    // already passed, so sweeps repeat until one finds nothing. Each resolved entry gets its mark
    // reset, which keeps it from being taken twice. A link that cannot be resolved points to the
    // style itself.
    for (bool swept = true; swept;) {
        swept = false;
        for (int64_t i = 0; i < dest->styles->count(); ++i) {
            StyleRecord record;
            dest->styles->getEntry(&record, i);
            if (record.type == kFreeStyleSlot || record.copyMark != 0) {
                continue;
            }
            StyleRecord next;
            uint32_t resolved = uint32_t(i);
            if (GetStyleRecord(source, record.next, &next)) {
                resolved = CopyStyleCore(dest, source, record.next, next.type, changed, 0);
            }
            dest->styles->getEntry(&record, i);
            record.next = resolved == kNoIndex ? uint32_t(i) : resolved;
            record.copyMark = kNoStyle;
            dest->styles->replaceEntryAtIndex(i, &record);
            swept = true;
        }
    }
}

// Counts a final digit up from 1 to 9 and otherwise appends 1: "Note" gives "Note1", "Note8" gives
// "Note9", and "Note9" gives "Note91". An empty name gives "1".
QString NextFreeName(const QString& name) {
    const QChar last = name.isEmpty() ? QChar() : name.back();
    if (last >= u'1' && last <= u'8') {
        return FormatString(u"%@%C", {name.left(name.size() - 1), QChar(last.unicode() + 1)});
    }
    return FormatString(u"%@1", {name});
}

// An index past the map's end reads as kNoIndex, just like a padding entry, so the map can start
// out empty.
uint32_t MapEntry(const KLArray* map, uint32_t index) {
    uint32_t value = kNoIndex;
    if (index < uint32_t(map->count())) {
        std::memcpy(&value, map->entryAtIndex(index), sizeof value);
    }
    return value;
}

// Pads the map with kNoIndex up to the index. If it cannot grow, the pair is silently left out.
void SetMapEntry(KLArray* map, uint32_t index, uint32_t value) {
    while (uint32_t(map->count()) <= index) {
        const uint32_t none = kNoIndex;
        if (map->addEntry(&none) == kNotFound) {
            return;
        }
    }
    map->replaceEntryAtIndex(index, &value);
}

// The dest style a user style of the name and kind maps to; the name may
// change when one of another kind holds it. kNoIndex: a new style.
uint32_t DestUserStyle(DocRecord* dest, QString* name, uint32_t kind) {
    for (int64_t i = 0; i < dest->styles->count(); ++i) {
        StyleRecord record;
        std::optional<QString> other;
        GetStyleRecord(dest, uint32_t(i), &record, &other);
        if (record.type == kFreeStyleSlot || other.value_or(QString()) != *name) {
            continue;
        }
        if (record.type == kind) {
            return uint32_t(i);
        }
        *name = NextFreeName(*name);
        // The loop's increment brings i back to 0. If a paragraph style "Quote" meets a character
        // style of that name, the search restarts with "Quote1"; a paragraph style called "Quote1"
        // would then be returned and updated.
        i = -1;  // scan again under the new name
    }
    return kNoIndex;
}

// The base is imported before the style because its new index is needed for the record. The map
// gets the style only after that, so a loop of bases is caught by the depth limit, not by the map.
uint32_t ImportStyleCore(DocRecord* dest, DocRecord* source, uint32_t sourceIndex, KLArray* map,
                         uint32_t depth) {
    if (const uint32_t mapped = MapEntry(map, sourceIndex); mapped != kNoIndex) {
        return mapped;
    }
    if (depth > DepthLimit(source)) {
        LogCycle("ImportStyle");
        return kNoIndex;
    }
    StyleRecord record;
    std::optional<QString> sourceName;
    PropsRecord props;
    PropsRecord charProps;
    if (!GetStyleRecord(source, sourceIndex, &record, &sourceName) || record.type == kFreeStyleSlot ||
        !StyleProps(source, record, &props, &charProps)) {
        return kNoIndex;
    }
    if (record.base != kNoStyle) {
        record.base = ImportStyleCore(dest, source, record.base, map, depth + 1);
        if (record.base == kNoIndex) {
            return kNoIndex;
        }
    }
    const uint32_t sourceNext = record.next;
    record.next = kNoStyle;
    QString name = sourceName.value_or(QString());
    uint32_t index = kNoIndex;
    if (dest == source || sourceIndex == 0) {
        index = sourceIndex;
    } else if (record.bin != kUserStyleBin) {
        index = StyleIndexForStyleId(dest, record.bin, false);
    } else {
        index = DestUserStyle(dest, &name, record.type);
    }
    if (index != kNoIndex) {
        StyleRecord old;
        GetStyleRecord(dest, index, &old);
        StyleRecord updated = old;
        // Style 0 is the root of the base chain and gets no base. The rest of the destination's
        // record, its next link included, is kept for now.
        updated.base = index == 0 ? kNoStyle : record.base;
        if (!UpdateStyle(dest, index, record.type, updated, old, &props, &charProps)) {
            return kNoIndex;
        }
    } else {
        index = CreateStyle(dest, name, record.bin, record.base, kNoStyle, &props, &charProps);
        if (index == kNoIndex) {
            return kNoIndex;
        }
    }
    // Must come before the next link is followed: when A leads to B and B back to A, the second
    // visit to A finds this entry and returns.
    SetMapEntry(map, sourceIndex, index);
    if (sourceNext != kNoStyle && sourceNext != sourceIndex && record.type == kParaKind) {
        const uint32_t next = ImportStyleCore(dest, source, sourceNext, map, depth + 1);
        StyleRecord made;
        GetStyleRecord(dest, index, &made);
        // A failed next import clears the link and fails the whole call, but the style made here
        // stays in the destination and in the map.
        made.next = next == kNoIndex ? kNoStyle : next;
        dest->styles->replaceEntryAtIndex(index, &made);
        if (next == kNoIndex) {
            return kNoIndex;
        }
    }
    return index;
}

}  // namespace

// On success the style index in *props is rewritten to the destination's. Documents flagged as
// having no styles, unstyled kinds and style 0 pass through unchanged as success. *changed is set
// when a style is created but not cleared here, so the caller must initialise it.
bool CopyStyle(DocRecord* dest, DocRecord* source, PropsRecord* props, bool* changed) {
    if (HasNoStyles(dest) || HasNoStyles(source) || !IsStyledKind(props->kind) || StyleOf(*props) == 0) {
        return true;
    }
    if (props->kind == kParaKind) {
        // Marks left at 0 would be read as copies in progress or parked links, so both documents
        // start from resting marks.
        RestCopyMarks(dest);
        RestCopyMarks(source);
    }
    const uint32_t index = CopyStyleCore(dest, source, StyleOf(*props), props->kind, changed, 0);
    if (index == kNoIndex) {
        return false;
    }
    if (props->kind == kParaKind) {
        ResolveNextStyles(dest, source, changed);
    }
    SetStyleOf(*props, index);
    return true;
}

// Passing the same map for several styles of one source lets later calls reuse what earlier ones
// imported. The style list is rebuilt even on failure, since bases or the style itself may already
// have been created.
uint32_t ImportStyle(DocRecord* dest, DocRecord* source, uint32_t sourceIndex, KLArray* map) {
    const uint32_t index = ImportStyleCore(dest, source, sourceIndex, map, 0);
    RebuildStyleList(dest);
    return index;
}
