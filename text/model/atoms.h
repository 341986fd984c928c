#pragma once

#include "text/model/property_records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

struct DocRecord;

// Every field of every property kind is described once by an atom
// descriptor. The descriptors drive the reading of the document format's
// "prop" elements, molecules (compact lists of property differences) and the
// RTF writer's keywords.

enum AtomValueKind : uint32_t {
    kCommandAtom = 0,
    kCharAtomChoice = 1,
    kFlagAtom = 2,
    kBookmarkRefAtom = 4,
    kKolorAtom = 9,
    kEnumAtom = 10,
    kFontIndexAtom = 11,
    kLineHeightAtom = 12,
    kListMarkerAtom = 13,
    kEmuAtom = 14,
    kBorderWidthAtom = 15,
    kIntegerAtom = 16,
    kPageNumberAtom = 18,
    kQuarterPointAtom = 19,
    kSizeStepsAtom = 20,
    kMultipleAtom = 21,
    kAffixAtom = 23,
    kTabStopAtom = 24,
    kTextBoxesAtom = 25,
};

using WordList = std::span<const char* const>;

struct AtomDesc {
    uint8_t id;    // its position in its table
    uint8_t size;  // bytes of the stored value; 0 none
    uint32_t valueKind;
    uint32_t position;        // byte offset of the field in the kind record
    const char* description;  // null when none
    const char* rtfKeyword;   // null when none
    uint32_t rtfFormat;
    const char* word;    // the document format's element name; null when none
    uint32_t element;    // column or level of the numbered atoms
    WordList enumWords;  // the words of an enum field
};

// The table of a property kind (empty for kind 6 and beyond the kinds).
std::span<const AtomDesc> AtomTable(uint32_t kind);
// The atom of the kind whose document word has the number; null when none.
const AtomDesc* AtomForDocumentKey(uint32_t kind, int32_t key);
// The DocumentKey number of a word of the vocabulary; 0 when it has none.
int32_t DocumentKeyOfWord(const char* word);

// Word lists shared by the reader and the property records.
WordList UnderlineWords();
WordList PageNumberFormatWords();
WordList TabAlignWords();
WordList TabLeaderWords();
WordList ListMarkerTypeWords();
WordList VerticalAlignWords();
WordList PropertyKindWords();

// Index of the first word equal to the text ignoring case; 0 when none
// matches, the text is empty or there are no words. A null text matches
// only a null word.
uint32_t EnumAtomValueForString(const std::optional<QString>& text, WordList words);

// A flat list of property differences: atoms sorted by kind, then id (tab
// atoms of one id by position). Each atom is a u16 header (bits 0-7 id,
// 8-11 kind, 12-15 total length) and its value.
struct Molecule {
    uint32_t atomCount;
    uint32_t allocated;
    uint32_t used;
    uint8_t spare[4];
    uint8_t* atoms;
};
static_assert(sizeof(Molecule) == 24);

// A new empty molecule; null when memory runs out.
Molecule* NewMolecule();
bool AddAtomToMolecule(Molecule* molecule, uint32_t kind, uint32_t atomId, const void* value);
void FreeMolecule(Molecule* molecule);
// The fields in which the new record differs from the old one (same kind);
// null when memory runs out.
Molecule* MoleculeWithDifferences(const PropsRecord& newRecord, const PropsRecord& oldRecord);
void ApplyMoleculeToProps(DocRecord* doc, int32_t cp, PropsRecord* record, const Molecule* molecule);
