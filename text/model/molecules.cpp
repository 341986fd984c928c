/*
 * Packs property changes into a molecule, one byte buffer of variable-length atoms, and plays them
 * back onto a property record. An atom is a two-byte header (id, kind, length) followed by its
 * value. AddAtomToMolecule keeps atoms sorted by kind, id and, for tab atoms, position, and
 * application relies on that order: it stops at the first higher kind, puts a style in place
 * before the fields that override it, and removes tabs before adding them. MoleculeWithDifferences
 * uses the same insertion, walking the atom table and then merging the two tab lists.
 */
#include "foundation/logging/log_entry.h"
#include "text/model/atoms.h"
#include "text/model/doc_record.h"
#include "text/model/properties.h"
#include "text/model/styles.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kInitialAtomBytes = 256;
constexpr uint32_t kStyleAtom = 1;
constexpr uint32_t kRevertAtom = 2;
constexpr uint32_t kBoldAtom = 3;
constexpr uint32_t kItalicAtom = 4;
constexpr uint32_t kRelativeSizeAtom = 10;
constexpr uint32_t kSizeStepAtom = 19;
constexpr uint32_t kNoTabAtom = 23;
constexpr uint32_t kTabAtom = 24;
constexpr uint32_t kInsertTabAtom = 32;
constexpr uint32_t kClearTabsAtom = 33;

// Atoms are packed end to end and a 5-byte value makes a 7-byte atom, so a header can sit at an
// odd address; memcpy reads it without needing alignment. The word 0x6118 splits into id 24 (low
// byte), kind 1 and length 6, header included.
uint16_t Header(const uint8_t* atom) {
    uint16_t header;
    std::memcpy(&header, atom, sizeof header);
    return header;
}
uint32_t HeaderId(uint16_t header) {
    return header & 0xFF;
}
uint32_t HeaderKind(uint16_t header) {
    return (header >> 8) & 0xF;
}
uint32_t HeaderLength(uint16_t header) {
    return header >> 12;
}
// Even an empty value gets two bytes, so the shortest atom is 4. A 4-byte value gives 6, and 13
// bytes give 15, the largest length four header bits hold.
uint32_t AtomLength(uint32_t valueSize) {
    return valueSize + 2 < 4 ? 4 : valueSize + 2;
}
uint32_t TabPosition(const uint8_t* value) {
    uint32_t word;
    std::memcpy(&word, value, sizeof word);
    return word & kTabPositionMask;
}
bool IsTabAtom(uint32_t kind, uint32_t id) {
    return kind == kParaKind && (id == kNoTabAtom || id == kTabAtom);
}

// The size of an atom's value: the descriptor's, and 4 for the tab commands.
uint32_t ValueSize(uint32_t kind, uint32_t id) {
    const std::span<const AtomDesc> table = AtomTable(kind);
    if (kind == kParaKind && id == kClearTabsAtom) {
        return 0;
    }
    return id < table.size() ? table[id].size : 0;
}

// Writes the value into an atom's value bytes; a 1-byte value takes the low
// byte of a zeroed u16.
void StoreValue(uint8_t* destination, uint32_t valueSize, uint32_t length, const void* value) {
    std::memset(destination, 0, length - 2);
    if (value && valueSize) {
        std::memcpy(destination, value, valueSize);
    }
}

// Adds 256 spare bytes beyond the need so that later atoms seldom reallocate: 256 allocated and 6
// wanted become 518. If realloc fails, the old block and its size stay valid.
bool Grow(Molecule* molecule, uint32_t extra) {
    const uint32_t wanted = molecule->allocated + extra + kInitialAtomBytes;
    auto* atoms = static_cast<uint8_t*>(std::realloc(molecule->atoms, wanted));
    if (!atoms) {
        LogString(QStringLiteral("Allocation failed for %1 bytes.").arg(wanted));
        return false;
    }
    molecule->atoms = atoms;
    molecule->allocated = wanted;
    return true;
}

bool FlagOf(const uint8_t* field) {
    return *field != 0;
}

// Flags compare by truth, so 1 and 2 count as equal. An affix is a length followed by up to four
// units; units past the length are ignored, and a length above 4 is cut to 4 so the compare stays
// inside the field.
bool FieldsDiffer(const AtomDesc& atom, const uint8_t* newField, const uint8_t* oldField) {
    if (atom.valueKind == kFlagAtom) {
        return FlagOf(newField) != FlagOf(oldField);
    }
    if (atom.valueKind == kAffixAtom) {
        uint16_t newLength = 0;
        uint16_t oldLength = 0;
        std::memcpy(&newLength, newField, 2);
        std::memcpy(&oldLength, oldField, 2);
        const uint32_t units = 1 + (newLength > 4 ? 4 : newLength);
        return newLength != oldLength || std::memcmp(newField, oldField, 2 * units) != 0;
    }
    return std::memcmp(newField, oldField, atom.size) != 0;
}

// Merges two lists sorted by position. Equal stops cancel out; otherwise the lower position goes
// first, a new stop as a tab atom and an old one as a removal. A stop at 720 that changes
// alignment yields both atoms. Id 23 sorts before 24 in the molecule, so the old stop is taken out
// first and the new one survives.
bool AddTabDifferences(Molecule* molecule, const ParaProps& newPara, const ParaProps& oldPara) {
    const uint32_t newCount = newPara.tabCount > kMaxTabs ? kMaxTabs : newPara.tabCount;
    const uint32_t oldCount = oldPara.tabCount > kMaxTabs ? kMaxTabs : oldPara.tabCount;
    uint32_t n = 0;
    uint32_t o = 0;
    while (n < newCount || o < oldCount) {
        if (n < newCount && o < oldCount && newPara.tabs[n] == oldPara.tabs[o]) {
            ++n;
            ++o;
            continue;
        }
        const bool takeNew = o >= oldCount || (n < newCount && (newPara.tabs[n] & kTabPositionMask) <=
                                                                   (oldPara.tabs[o] & kTabPositionMask));
        if (takeNew) {
            if (!AddAtomToMolecule(molecule, kParaKind, kTabAtom, &newPara.tabs[n++])) {
                return false;
            }
        } else if (!AddAtomToMolecule(molecule, kParaKind, kNoTabAtom, &oldPara.tabs[o++])) {
            return false;
        }
    }
    return true;
}

int FindTab(const ParaProps& para, uint32_t position) {
    for (int i = 0; i < para.tabCount && i < kMaxTabs; ++i) {
        if ((para.tabs[i] & kTabPositionMask) == position) {
            return i;
        }
    }
    return -1;
}

// Keeps tabs ascending, a new stop going after those at the same position. With the list full, a
// stop beyond the last is dropped, and one in between pushes the last out; lowering count first
// keeps the memmove inside the array.
void InsertTab(ParaProps& para, TabStop tab) {
    int count = para.tabCount > kMaxTabs ? kMaxTabs : para.tabCount;
    int at = 0;
    while (at < count && (para.tabs[at] & kTabPositionMask) <= (tab & kTabPositionMask)) {
        ++at;
    }
    if (count == kMaxTabs) {
        --count;  // a full list drops its last tab
        if (at > count) {
            return;
        }
    }
    std::memmove(&para.tabs[at + 1], &para.tabs[at], sizeof(TabStop) * (count - at));
    para.tabs[at] = tab;
    para.tabCount = uint16_t(count + 1);
}

void RemoveTab(ParaProps& para, int index) {
    const int count = para.tabCount > kMaxTabs ? kMaxTabs : para.tabCount;
    std::memmove(&para.tabs[index], &para.tabs[index + 1], sizeof(TabStop) * (count - index - 1));
    para.tabs[count - 1] = 0;
    para.tabCount = uint16_t(count - 1);
}

void ApplyTabAtom(ParaProps& para, uint32_t id, TabStop tab) {
    const int existing = FindTab(para, tab & kTabPositionMask);
    if (id == kNoTabAtom) {
        if (existing >= 0) {
            RemoveTab(para, existing);
        }
    } else if (id == kTabAtom && existing >= 0) {
        para.tabs[existing] = tab;
    } else {
        InsertTab(para, tab);
    }
}

// The record a style atom puts in place; false when the style has none.
void ApplyStyle(DocRecord* doc, int32_t cp, PropsRecord* record, uint32_t styleIndex) {
    // In this state just the style number, the record's first two bytes, changes.
    if (doc->stateFlags[kStatePlainStyleAtoms]) {
        const uint16_t style = uint16_t(styleIndex);
        std::memcpy(record->bytes, &style, sizeof style);
        return;
    }
    PropsRecord styleProps;
    // A successful lookup replaces the whole record, direct formatting included; a failed one
    // leaves it alone.
    if (PropsOfStyle(doc, record->kind, styleIndex, cp, &styleProps)) {
        *record = styleProps;
        if (record->kind == kCharKind) {
            record->character.style = uint16_t(styleIndex);
        }
    }
}

uint16_t StyleField(const PropsRecord& record) {
    uint16_t style;
    std::memcpy(&style, record.bytes, sizeof style);
    return style;
}

}  // namespace

Molecule* NewMolecule() {
    auto* molecule = static_cast<Molecule*>(AllocateAndClearMemory(sizeof(Molecule)));
    if (!molecule) {
        return nullptr;
    }
    molecule->atoms = static_cast<uint8_t*>(AllocateMemory(kInitialAtomBytes));
    if (!molecule->atoms) {
        std::free(molecule);
        return nullptr;
    }
    molecule->allocated = kInitialAtomBytes;
    return molecule;
}

void FreeMolecule(Molecule* molecule) {
    if (molecule) {
        std::free(molecule->atoms);
        std::free(molecule);
    }
}

// Walks to the atom's sorted place. An atom with the same kind and id is overwritten there, so the
// last value added wins; tab atoms must also match in position, which lets one molecule hold many
// stops. False means the value was too long or memory ran out, and the atoms are then unchanged.
bool AddAtomToMolecule(Molecule* molecule, uint32_t kind, uint32_t atomId, const void* value) {
    const uint32_t valueSize = ValueSize(kind, atomId);
    const uint32_t length = AtomLength(valueSize);
    if (length > 15) {
        return false;  // the 4-bit length cannot describe it
    }
    const bool tab = IsTabAtom(kind, atomId);
    const uint32_t position = tab && value ? (*static_cast<const uint32_t*>(value) & kTabPositionMask) : 0;
    uint32_t offset = 0;
    while (offset < molecule->used) {
        uint8_t* atom = molecule->atoms + offset;
        const uint16_t header = Header(atom);
        const uint32_t k = HeaderKind(header);
        const uint32_t id = HeaderId(header);
        if (k > kind || (k == kind && id > atomId)) {
            break;
        }
        if (k == kind && id == atomId) {
            const uint32_t existing = tab ? TabPosition(atom + 2) : 0;
            if (!tab || existing == position) {
                StoreValue(atom + 2, valueSize, length, value);
                return true;
            }
            if (existing > position) {
                break;
            }
        }
        offset += HeaderLength(header);
    }
    if (molecule->used + length > molecule->allocated && !Grow(molecule, length)) {
        return false;
    }
    // Computed from the offset after Grow, because realloc may have moved the buffer and a pointer
    // kept from the search would dangle.
    uint8_t* at = molecule->atoms + offset;
    std::memmove(at + length, at, molecule->used - offset);
    const uint16_t header = uint16_t((atomId & 0xFF) | ((kind & 0xF) << 8) | (length << 12));
    std::memcpy(at, &header, sizeof header);
    StoreValue(at + 2, valueSize, length, value);
    molecule->used += length;
    ++molecule->atomCount;
    return true;
}

// Null means memory ran out or an atom could not be added; equal records, or a kind out of range,
// give an empty molecule. The caller owns the result and releases it with FreeMolecule.
Molecule* MoleculeWithDifferences(const PropsRecord& newRecord, const PropsRecord& oldRecord) {
    Molecule* molecule = NewMolecule();
    if (!molecule || newRecord.kind >= kPropKindCount) {
        return molecule;
    }
    for (const AtomDesc& atom : AtomTable(newRecord.kind)) {
        if (!atom.size || atom.valueKind == kCommandAtom || atom.valueKind == kTabStopAtom ||
            atom.size > 13) {
            continue;
        }
        const uint8_t* newField = newRecord.bytes + atom.position;
        if (FieldsDiffer(atom, newField, oldRecord.bytes + atom.position) &&
            !AddAtomToMolecule(molecule, newRecord.kind, atom.id, newField)) {
            FreeMolecule(molecule);
            return nullptr;
        }
    }
    if (newRecord.kind == kParaKind && !AddTabDifferences(molecule, newRecord.para, oldRecord.para)) {
        FreeMolecule(molecule);
        return nullptr;
    }
    return molecule;
}

// Plays the atoms in stored order, so a later atom overrides what a style atom put there. Atoms of
// other kinds and unknown ids are passed over, which lets one molecule serve records of several
// kinds.
void ApplyMoleculeToProps(DocRecord* doc, int32_t cp, PropsRecord* record, const Molecule* molecule) {
    if (!molecule || !record) {
        return;
    }
    const std::span<const AtomDesc> table = AtomTable(record->kind);
    for (uint32_t offset = 0; offset < molecule->used;) {
        const uint8_t* atom = molecule->atoms + offset;
        const uint16_t header = Header(atom);
        // A zero length would never advance the loop; 4 is the shortest real atom.
        offset += HeaderLength(header) ? HeaderLength(header) : 4;
        const uint32_t kind = HeaderKind(header);
        const uint32_t id = HeaderId(header);
        // Atoms are sorted by kind, so none for this record can follow.
        if (kind > record->kind) {
            break;
        }
        if (kind < record->kind || (id >= table.size() && !(kind == kParaKind && id == kClearTabsAtom))) {
            continue;
        }
        const uint8_t* value = atom + 2;
        const bool styled = kind == kCharKind || kind == kParaKind || kind == kChapterKind ||
                            kind == kTableKind || kind == kListKind;
        if (styled && id == kStyleAtom) {
            uint16_t style;
            std::memcpy(&style, value, sizeof style);
            ApplyStyle(doc, cp, record, style);
        } else if ((kind == kCharKind || kind == kParaKind) && id == kRevertAtom) {
            ApplyStyle(doc, cp, record, StyleField(*record));
        } else if (kind == kCharKind && (id == kBoldAtom || id == kItalicAtom) && value[0] == 0) {
            // A font field names a family and the flags pick its face, so
            // clearing the flag is all it takes to drop the trait.
            (id == kBoldAtom ? record->character.bold : record->character.italic) = 0;
        } else if (kind == kCharKind && id == kRelativeSizeAtom) {
            // Sign-extended through int8_t: the byte 0xFE becomes -2, not 254.
            record->character.relativeSize = int16_t(int8_t(value[0]));
        } else if (kind == kCharKind && id == kSizeStepAtom) {
            uint16_t step;
            std::memcpy(&step, value, sizeof step);
            // Sizes are held in quarter points: 48 is 12 points, stepped up when step is 1 and
            // down otherwise, then multiplied back. The division drops a fraction, so 50 also
            // steps from 12.
            const int32_t points = record->character.size / 4;
            record->character.size = int16_t(4 * StepOffsetFontSize(points, step == 1 ? 1 : -1));
        } else if (kind == kParaKind && (IsTabAtom(kind, id) || id == kInsertTabAtom)) {
            TabStop tab;
            std::memcpy(&tab, value, sizeof tab);
            ApplyTabAtom(record->para, id, tab);
        } else if (kind == kParaKind && id == kClearTabsAtom) {
            std::memset(record->para.tabs, 0, sizeof record->para.tabs);
            record->para.tabCount = 0;
        } else if (table[id].size && table[id].size <= 13 && table[id].valueKind != kCommandAtom) {
            std::memcpy(record->bytes + table[id].position, value, table[id].size);
        }
    }
}
