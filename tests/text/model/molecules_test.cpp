/*
 * Checks molecules, which are packed runs of atoms that each set one property of a record.
 * MoleculeWithDifferences takes the new record first and the old one second, and
 * ApplyMoleculeToProps must then turn the old record into the new. Other tests build molecules
 * atom by atom with AddAtomToMolecule and look at the packed bytes, the order, the growth and the
 * refusal of long values. Records are compared byte for byte, so the helpers start from base
 * properties and clear unused tab slots.
 */
#include "tests/text/support/mini_document.h"
#include "text/model/atoms.h"
#include "text/model/properties.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace text_testing;

namespace {

// The molecules come from the library as raw pointers and must go back through FreeMolecule, not
// delete, also when an ASSERT leaves the test early.
struct MoleculeDeleter {
    void operator()(Molecule* molecule) const { FreeMolecule(molecule); }
};
using MoleculePtr = std::unique_ptr<Molecule, MoleculeDeleter>;

PropsRecord BasePara() {
    PropsRecord para;
    SetBaseProperties(kParaKind, &para);
    return para;
}

void SetTabs(ParaProps& para, std::initializer_list<TabStop> tabs) {
    para.tabCount = 0;
    // Slots beyond the count must be zero, or two records with the same tabs could differ in the
    // bytes that memcmp looks at.
    std::memset(para.tabs, 0, sizeof para.tabs);
    for (TabStop tab : tabs) {
        para.tabs[para.tabCount++] = tab;
    }
}

}  // namespace

TEST(Molecules, EqualRecordsDifferInNothing) {
    PropsRecord a = BasePara();
    PropsRecord b = BasePara();
    b.para.keep = 2;  // flags 1 and 2 are both on
    a.para.keep = 1;
    // The stored values 1 and 2 differ but mean the same, so no atom may come of them. The applied
    // record therefore keeps its 2.
    MoleculePtr molecule(MoleculeWithDifferences(a, b));
    ASSERT_TRUE(molecule);
    EXPECT_EQ(molecule->atomCount, 0u);
    PropsRecord applied = b;
    ApplyMoleculeToProps(nullptr, 0, &applied, molecule.get());
    EXPECT_EQ(std::memcmp(&applied, &b, sizeof applied), 0);
}

TEST(Molecules, AppliedToTheOldRecordTheDifferencesGiveTheNewOne) {
    DocPtr doc(NewLumovexDoc(kObjectDoc));
    PropsRecord old = BasePara();
    SetTabs(old.para, {MakeTabStop(1000, 0, 0), MakeTabStop(2000, 0, 0), MakeTabStop(3000, 3, 0)});
    PropsRecord changed = old;
    changed.para.leftIndent = 914400;
    changed.para.align = 3;
    changed.para.checkboxOn = 1;
    // The first element is the length of the prefix and the units follow it, here the two units
    // "-" and a space.
    changed.para.prefix[0] = 2;
    changed.para.prefix[1] = u'-';
    changed.para.prefix[2] = u' ';
    changed.para.border.kind = 7;
    changed.para.border.lineColor = 0x64FF0000;
    // 2000 changes its alignment, 3000 goes, 2500 and 4000 come.
    SetTabs(changed.para, {MakeTabStop(1000, 0, 0), MakeTabStop(2000, 2, 1), MakeTabStop(2500, 1, 0),
                           MakeTabStop(4000, 0, 0)});
    // The tabs need a replacement at 2000, a removal at 3000 and insertions at 2500 and 4000.
    // Three old tabs less one plus two give the four of the new record, in order of position.
    MoleculePtr molecule(MoleculeWithDifferences(changed, old));
    ASSERT_TRUE(molecule);
    PropsRecord applied = old;
    ApplyMoleculeToProps(doc.get(), 0, &applied, molecule.get());
    // Only the paragraph part of the record is compared, since that's the part the molecule
    // describes.
    EXPECT_EQ(std::memcmp(applied.bytes, changed.bytes, sizeof(ParaProps)), 0);

    PropsRecord oldChar;
    SetBaseProperties(kCharKind, &oldChar);
    PropsRecord newChar = oldChar;
    newChar.character.bold = 1;
    newChar.character.size = 96;
    newChar.character.color = 0x64D92B27;
    newChar.character.underline = 3;
    MoleculePtr chars(MoleculeWithDifferences(newChar, oldChar));
    // Four character fields were changed, and each gives one atom.
    EXPECT_EQ(chars->atomCount, 4u);
    ApplyMoleculeToProps(doc.get(), 0, &oldChar, chars.get());
    EXPECT_EQ(std::memcmp(oldChar.bytes, newChar.bytes, sizeof(CharProps)), 0);
}

TEST(Molecules, TabAtomsReplaceInsertAndRemoveByPosition) {
    PropsRecord para = BasePara();
    SetTabs(para.para, {MakeTabStop(1000, 0, 0), MakeTabStop(3000, 0, 0)});
    MoleculePtr molecule(NewMolecule());
    const TabStop replaced = MakeTabStop(1000, 2, 1);
    const TabStop inserted = MakeTabStop(2000, 1, 0);
    const TabStop absent = MakeTabStop(5000, 0, 0);
    // Atom 24 sets a tab and atom 23 removes one. The tab at 2000 is added before the one at 1000,
    // so the order of adding differs from the order of position.
    ASSERT_TRUE(AddAtomToMolecule(molecule.get(), kParaKind, 24, &inserted));
    ASSERT_TRUE(AddAtomToMolecule(molecule.get(), kParaKind, 24, &replaced));
    // Removing a tab the record doesn't have still takes an atom, but applying it changes nothing.
    ASSERT_TRUE(AddAtomToMolecule(molecule.get(), kParaKind, 23, &absent));
    EXPECT_EQ(molecule->atomCount, 3u);
    ApplyMoleculeToProps(nullptr, 0, &para, molecule.get());
    ASSERT_EQ(para.para.tabCount, 3);
    EXPECT_EQ(para.para.tabs[0], replaced);
    EXPECT_EQ(para.para.tabs[1], inserted);
    EXPECT_EQ(para.para.tabs[2], MakeTabStop(3000, 0, 0));
    // The same atom again replaces its value in place.
    const TabStop again = MakeTabStop(2000, 3, 0);
    // A tab atom is identified by its kind, its number and its position. The new alignment at 2000
    // therefore overwrites the earlier atom and the count stays at 3.
    ASSERT_TRUE(AddAtomToMolecule(molecule.get(), kParaKind, 24, &again));
    EXPECT_EQ(molecule->atomCount, 3u);
}

TEST(Molecules, AtomsStaySortedAcrossGrowth) {
    MoleculePtr molecule(NewMolecule());
    // The table atoms use ten numbers, 15 to 24, so later rounds only overwrite them. The tabs
    // have 100 different positions, added from 10000 down to 100 so that each belongs before the
    // earlier ones. That makes 10 + 100 = 110 atoms.
    for (uint32_t i = 0; i < 100; ++i) {
        const uint32_t value = i;
        ASSERT_TRUE(AddAtomToMolecule(molecule.get(), kTableKind, 15 + (i % 10), &value));
        const TabStop tab = MakeTabStop(100 * (100 - i), 0, 0);
        ASSERT_TRUE(AddAtomToMolecule(molecule.get(), kParaKind, 24, &tab));
    }
    EXPECT_EQ(molecule->atomCount, 110u);
    // The tab atoms alone need at least 100 times 6 bytes, a 2-byte header and a 4-byte tab, so
    // the buffer must have grown past 256.
    EXPECT_GT(molecule->allocated, 256u);
    uint32_t previous = 0;
    uint32_t previousTab = 0;
    for (uint32_t offset = 0; offset < molecule->used;) {
        uint16_t header;
        std::memcpy(&header, molecule->atoms + offset, 2);
        // The header holds the atom's length in its top 4 bits, the kind in the next 4 and the
        // atom number in the low 8. Kind before number is the sort order. Tab atoms of one kind
        // share the same value, so equal neighbours are allowed.
        const uint32_t order = ((header >> 8) & 0xF) << 8 | (header & 0xFF);
        EXPECT_GE(order, previous);
        if ((header & 0xFF) == 24 && order == previous) {
            uint32_t tab;
            std::memcpy(&tab, molecule->atoms + offset + 2, 4);
            EXPECT_GT(tab & kTabPositionMask, previousTab);
            previousTab = tab & kTabPositionMask;
        }
        previous = order;
        // The length counts the header too, so it leads straight to the next atom.
        offset += header >> 12;
    }
}

TEST(Molecules, EnumWordsMatchIgnoringCase) {
    EXPECT_EQ(EnumAtomValueForString(QStringLiteral("VACENTER"), VerticalAlignWords()), 2u);
    // An unknown word, a missing word and an empty word list all give 0, so a caller can't tell
    // them apart by the result.
    EXPECT_EQ(EnumAtomValueForString(QStringLiteral("sideways"), VerticalAlignWords()), 0u);
    EXPECT_EQ(EnumAtomValueForString(std::nullopt, VerticalAlignWords()), 0u);
    EXPECT_EQ(EnumAtomValueForString(QStringLiteral("x"), {}), 0u);
}

TEST(Molecules, AStyleAtomPutsTheStylesRecordInPlace) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    PropsRecord plain;
    SetBaseProperties(kCharKind, &plain);
    plain.character.size = 72;
    MoleculePtr molecule(NewMolecule());
    const uint16_t link = 1;
    ASSERT_TRUE(AddAtomToMolecule(molecule.get(), kCharKind, 1, &link));
    PropsRecord styled = plain;
    // Applying the style atom brings in the underline and colour of style 1 from the document,
    // which is why this molecule needs a document while the tab atoms above do not.
    ApplyMoleculeToProps(d, 20, &styled, molecule.get());
    EXPECT_EQ(styled.character.style, 1);
    EXPECT_EQ(styled.character.underline, 1);
    EXPECT_EQ(styled.character.color, 0x64D92B27u);
    // With plain style atoms only the style field is written.
    d->stateFlags[kStatePlainStyleAtoms] = 1;
    // Starting again from the plain record matters, or the underline from the first application
    // would still be there.
    styled = plain;
    ApplyMoleculeToProps(d, 20, &styled, molecule.get());
    EXPECT_EQ(styled.character.style, 1);
    EXPECT_EQ(styled.character.underline, 0);
    EXPECT_EQ(styled.character.size, 72);
}

TEST(Molecules, AValueLongerThanAnAtomCanDescribeIsRefused) {
    // The chapter's text boxes (80 bytes) do not fit the atom's 4-bit length.
    MoleculePtr molecule(NewMolecule());
    ASSERT_TRUE(molecule);
    uint8_t boxes[80] = {1};
    // The length field ends at 15, and 80 bytes plus the header make 82. The refusal must leave
    // the molecule empty, with no half-written atom.
    EXPECT_FALSE(AddAtomToMolecule(molecule.get(), kChapterKind, 34, boxes));
    EXPECT_EQ(molecule->atomCount, 0u);
    EXPECT_EQ(molecule->used, 0u);
    PropsRecord a;
    PropsRecord b;
    SetBaseProperties(kChapterKind, &a);
    SetBaseProperties(kChapterKind, &b);
    a.chapter.textBoxes[5] = 7;
    a.chapter.columns = 2;
    // A difference that fits no atom is left out without failing the whole molecule. The text
    // boxes thus keep their old value after applying, while the columns become 2.
    MoleculePtr differences(MoleculeWithDifferences(a, b));
    ASSERT_TRUE(differences);
    EXPECT_EQ(differences->atomCount, 1u);  // the columns only
    PropsRecord applied = b;
    ApplyMoleculeToProps(nullptr, 0, &applied, differences.get());
    EXPECT_EQ(applied.chapter.columns, 2);
    EXPECT_EQ(applied.chapter.textBoxes[5], 0);
}
