/*
 * Computes which formatting fields differ between two records and writes RTF keywords for them.
 * EmitProps obtains the differences as a molecule of packed atoms, EmitKeywordsForMolecule unpacks
 * them, and EmitAtom chooses the output by the atom's rtfFormat, handing format 22 to a function
 * per kind. EmitFormatting drives this for the paragraph and then its characters: state.para and
 * state.chars hold what is wanted, writtenPara and writtenChars what the reader already has. The
 * written records must keep step with the output, or later differences leave out keywords or
 * repeat them.
 */
#include "text/export/rtf_keywords.h"
#include "text/export/rtf_writer_state.h"
#include "text/export/style_parts.h"
#include "text/model/doc_record.h"
#include "text/model/properties.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Formatting written as the keywords of the differences between the record
// in force and the one last written.

namespace {

constexpr uint32_t kCharColorAtom = 15;
constexpr uint32_t kCharBackAtom = 16;
constexpr uint32_t kBorderBackAtom = 30;
constexpr uint32_t kFrameBackAtom = 22;

// Colours that write the index of "no colour" rather than nothing.
bool ColorAlwaysWritten(uint32_t kind, uint32_t id) {
    return (kind == kCharKind && id == kCharColorAtom) ||
           ((kind == kParaKind || kind == kTableKind) && id == kBorderBackAtom) ||
           (kind == kFrameKind && id == kFrameBackAtom);
}

uint32_t WordOf(const AtomDesc& atom) {
    return atom.rtfKeyword ? RtfKeyIndexOf(atom.rtfKeyword) : 0;
}

void EmitSpecialChar(RtfWriterState& state, uint32_t id, int32_t value, const PropsRecord& current) {
    switch (id) {
        case 5:
            EmitControlWord(state, RtfKeyForValue(kRtfKeysForUnderlines, value));
            return;
        case 7:
            EmitControlWord(state, RtfKeyForValue(kRtfKeysForCapStyles, value));
            if (RtfKeyForValue(kRtfKeysForCapStyles, value) == kRtfKeysForCapStyles[0]) {
                EmitControlAndValue(state, RtfKey("caps"), 0, 2);
                EmitControlAndValue(state, RtfKey("scaps"), 0, 2);
            }
            return;
        case 10:
            if (value < 0 && current.character.subscript != 0) {
                EmitControlWord(state, current.character.subscript > 0 ? RtfKey("sub") : RtfKey("super"));
            }
            EmitControlAndValue(state, RtfKey("lmvxrelsize"), value);
            return;
        case 12:
            // The size is in quarter points and fs takes half points: 48, which is 12 points,
            // writes 24.
            EmitControlAndValue(state, RtfKey("fs"), value / 2);
            return;
        case 13: {
            // Spacing is in EMU, 12700 to the point, and expnd takes quarter points, so 12700
            // gives 4. The result is held between -7 and 56; expndtw after it gets the value
            // uncut.
            int32_t quarters = std::min(value / 3175, 56);
            if (quarters < -6) {
                quarters = -7;
            }
            EmitControlAndValue(state, RtfKey("expnd"), quarters);
            EmitControlAndValue(state, RtfKey("expndtw"), value, 15);
            return;
        }
        case 14: {
            // Half points again, cut toward zero: 12700 gives dn 2 and -6350 gives up 1. Zero, or
            // less than half a point down, is written as up 0, which cancels an earlier shift.
            const int32_t halfPoints = int32_t(std::trunc(float(value) * 2.0f / 12700.0f));
            if (halfPoints < 1) {
                EmitControlAndValue(state, RtfKey("up"), -halfPoints);
            } else {
                EmitControlAndValue(state, RtfKey("dn"), halfPoints);
            }
            return;
        }
        default:
            return;
    }
}

void EmitTabStop(RtfWriterState& state, uint32_t tab) {
    // One word packs the stop: position in the low bits, leader in bits 26 to 28, alignment in
    // bits 29 to 31. With 0x44000000 the leader is 1 and the alignment 2.
    const uint32_t position = tab & kTabPositionMask;
    const uint32_t leader = (tab >> 26) & 7;
    const uint32_t align = (tab >> 29) & 7;
    // Leader and alignment words come before tx or tb, because in RTF they apply to the stop that
    // follows. Alignment 4 is a bar tab and takes tb in place of tx.
    if (leader >= 1 && leader <= 5) {
        EmitControlWord(state, kRtfKeysForLeaders[leader]);
    }
    if (align == 4) {
        EmitControlAndValue(state, RtfKey("tb"), position, 15);
        return;
    }
    if (align >= 1 && align <= 3) {
        EmitControlWord(state, kRtfKeysForTabAligns[align]);
    }
    EmitControlAndValue(state, RtfKey("tx"), position, 15);
}

void EmitSpecialPara(RtfWriterState& state, uint32_t id, int32_t value) {
    switch (id) {
        case 3:
            EmitControlWord(state, RtfKeyForValue(kRtfKeysForHorzAligns, value));
            return;
        case 11: {
            // The value names a character atom whose keyword describes the first line; one outside
            // 0 to 22 falls back to atom 3. Atom 7 gets scaps directly, as EmitSpecialChar picks
            // its word by a value that is not present here.
            const int32_t atomId = value >= 23 || value < 0 ? 3 : value;
            const uint32_t word =
                atomId == 7 ? RtfKey("scaps") : WordOf(AtomTable(kCharKind)[size_t(atomId)]);
            AppendLiteral(state, u"{\\*");
            EmitControlWord(state, RtfKey("lmvxfirstline"));
            AppendLiteral(state, u" ");
            EmitControlWord(state, word);
            AppendLiteral(state, u"}");
            return;
        }
        case 24:
            EmitTabStop(state, uint32_t(value));
            return;
        case 37:
            // With slmult 1, sl counts in 240ths of a single line, so 12700 stands for single
            // spacing and writes 240, and 19050 writes 360. Zero hands the spacing back to the
            // reader's automatic height.
            if (value != 0) {
                EmitControlAndValue(state, RtfKey("sl"),
                                    int32_t(std::trunc(float(value) * 12.0f / 12700.0f * 20.0f)));
                EmitControlAndValue(state, RtfKey("slmult"), 1);
            } else {
                EmitControlAndValue(state, RtfKey("sl"), 0);
                EmitControlAndValue(state, RtfKey("slmult"), 0);
            }
            return;
        default:
            return;
    }
}

void EmitColumnWidth(RtfWriterState& state, const AtomDesc& atom, int32_t value) {
    EmitControlAndValue(state, RtfKey("colno"), atom.element);
    EmitControlAndValue(state, RtfKey("colw"), value, 15);
}

void EmitSpecialDoc(RtfWriterState& state, uint32_t id, int32_t value, const PropsRecord& current) {
    if (id == 20 || id == 22) {
        // The sign carries the push setting: 914400 EMU is 1440 twips, and goes out as -1440 when
        // the push flag is set.
        const bool pushed = id == 20 ? current.doc.headerPush : current.doc.footerPush;
        const int32_t twips = EmuToTwips(value);
        EmitControlAndValue(state, id == 20 ? RtfKey("margt") : RtfKey("margb"), pushed ? -twips : twips);
    } else if (id == 28 && value >= 0) {
        AppendLiteral(state, u"{\\*");
        EmitControlWord(state, RtfKey("lmvxbackpic"));
        EmitPicture(state, PictureRef{uint32_t(value), 3, 0, 0}, kNoIndex);
        AppendLiteral(state, u"}\n");
    }
}

void EmitSpecial(RtfWriterState& state, uint32_t kind, const AtomDesc& atom, int32_t value,
                 const PropsRecord& current) {
    // Ids mean different things by kind: 22 is a column width in a chapter and the bottom margin
    // in a document.
    switch (kind) {
        case kCharKind:
            EmitSpecialChar(state, atom.id, value, current);
            return;
        case kParaKind:
            EmitSpecialPara(state, atom.id, value);
            return;
        case kChapterKind:
            if (atom.id == 2) {
                EmitControlWord(state, RtfKeyForValue(kRtfKeysForPageBreaks, value));
            } else if (atom.id == 6) {
                EmitControlAndValue(state, RtfKey("lmvxpgnpos"), value);
            } else if (atom.id >= 13 && atom.id <= 22) {
                EmitColumnWidth(state, atom, value);
            }
            return;
        case kTableKind:
            if (atom.id == 4) {
                EmitControlWord(state, RtfKeyForValue(kRtfKeysForTableAligns, value));
            } else if ((atom.id >= 15 && atom.id <= 24) || (atom.id >= 35 && atom.id <= 49)) {
                EmitColumnWidth(state, atom, value);
            }
            return;
        case kDocKind:
            EmitSpecialDoc(state, atom.id, value, current);
            return;
        default:
            return;
    }
}

void EmitAtom(RtfWriterState& state, uint32_t kind, const AtomDesc& atom, int32_t value,
              const PropsRecord& current) {
    const uint32_t word = WordOf(atom);
    switch (atom.rtfFormat) {
        case 0:
        case 23:
            return;
        case 2:
        case 3:
        case 15:
            EmitControlAndValue(state, word, value, atom.rtfFormat);
            return;
        case 5:
            EmitControlWord(state, RtfKeyForValue(kRtfKeysForLineStyles, value));
            return;
        case 6:
            EmitControlWord(state, RtfKeyForValue(kRtfKeysForBorders, value));
            if (value == 3 || value == 6 || (value >= 9 && value <= 15)) {
                EmitControlWord(state, kRtfKeysForLumovexBorders[size_t(value)]);
            }
            return;
        case 7:
            if (value == 0) {
                EmitControlWord(state, RtfKey("brdrhair"));
            } else {
                EmitControlAndValue(state, RtfKey("brdrw"), value, 15);
            }
            return;
        case 8:
            if (word) {
                AppendLiteral(state, u"{");
                EmitControlWord(state, word);
                AppendLiteral(state, u" ");
                if (value != 0) {
                    EmitEscapedText(state, QString(QChar(char16_t(value))));
                }
                AppendLiteral(state, u"}");
            }
            return;
        case 9:
            // An invisible colour is normally left out; the exceptions must be written so that the
            // reader drops a colour it may have from a style or earlier text.
            if (IsVisibleKolor(Kolor(value)) || ColorAlwaysWritten(kind, atom.id)) {
                EmitControlAndValue(state, word, IndexForColor(state, Kolor(value)));
            }
            return;
        case 17:
            if (value >= 0 && value <= 11) {
                EmitControlWord(state, kRtfKeysForPageNumberFormats[size_t(value)]);
            }
            return;
        case 22:
            EmitSpecial(state, kind, atom, value, current);
            return;
        default:
            EmitControlAndValue(state, word, value);
            return;
    }
}

// The value of an atom: 32 bits in a 6-byte atom, a signed 16-bit number in
// a 4-byte one, 0 otherwise.
int32_t AtomValue(const uint8_t* atom, uint32_t length) {
    // memcpy because packed atoms need not be aligned; the value starts after the two-byte header.
    // The number in a 4-byte atom is sign-extended, so 0xFFFE reads as -2.
    if (length == 6) {
        int32_t value;
        std::memcpy(&value, atom + 2, sizeof value);
        return value;
    }
    if (length == 4) {
        int16_t value;
        std::memcpy(&value, atom + 2, sizeof value);
        return value;
    }
    return 0;
}

void CopyStyleField(PropsRecord& to, const PropsRecord& from) {
    // Makes the first 16 bits of both records equal, so that the comparison after it finds no
    // change of style; frame, border and document records are left alone.
    if (from.kind != kFrameKind && from.kind != kBorderKind && from.kind != kDocKind) {
        std::memcpy(to.bytes, from.bytes, sizeof(uint16_t));
    }
}

}  // namespace

void EmitKeywordsForMolecule(RtfWriterState& state, const Molecule* molecule, const PropsRecord& current) {
    if (!molecule) {
        return;
    }
    const uint8_t* atom = molecule->atoms;
    const uint8_t* end = molecule->atoms + molecule->used;
    for (uint32_t n = 0; n < molecule->atomCount && atom < end; ++n) {
        uint16_t header;
        std::memcpy(&header, atom, sizeof header);
        // The header holds the id in its low byte, then four bits of kind and four of length:
        // 0x610F is atom 15 of kind 1, 6 bytes long.
        const uint32_t id = header & 0xFF;
        const uint32_t kind = (header >> 8) & 0xF;
        const uint32_t length = header >> 12;
        const std::span<const AtomDesc> table = AtomTable(kind);
        if (id < table.size()) {
            EmitAtom(state, kind, table[id], AtomValue(atom, length), current);
        }
        // A length below 2 still advances by the header, or the loop would read the same atom
        // again; an id outside the table is stepped over in the same way.
        atom += length < 2 ? 2 : length;
    }
}

void EmitProps(RtfWriterState& state, const PropsRecord& current, const PropsRecord& baseline) {
    Molecule* molecule = MoleculeWithDifferences(current, baseline);
    EmitKeywordsForMolecule(state, molecule, current);
    FreeMolecule(molecule);
}

static void SetBaselineBorderColors(BorderProps& border) {
    border.lineColor = kBlackKolor;
    border.innerColor = kNoKolor;
    border.backColor = kNoKolor;
}

PropsRecord ParaBaseline(const RtfWriterState& state) {
    PropsRecord base = EmptyPropsRecord(kParaKind);
    base.ownIndex = kNoIndex;
    SetBaselineBorderColors(base.para.border);
    // When only style 0 goes into the style sheet, the paragraph's own style number is put in the
    // baseline, so no keyword points to a style that is absent.
    base.para.style = (state.flags & kRtfNormalStyleOnly) ? state.para.para.style : uint16_t(kNoStyle);
    if (state.para.kind == kParaKind && state.para.para.border.kind != 0) {
        // Placeholder values keep the border's line and width in the difference even when they
        // equal those of an empty record, so both are written for a bordered paragraph.
        base.para.border.line = 7;
        base.para.border.width = 0x7FFFFFFE;
    }
    return base;
}

PropsRecord CharBaseline() {
    PropsRecord base = EmptyPropsRecord(kCharKind);
    base.ownIndex = kNoIndex;
    base.character.color = kBlackKolor;
    base.character.backColor = kNoKolor;
    // No ordinary font index matches 65535, so the font is written out after plain instead of
    // being left to the reader's default.
    base.character.font = 65535;
    return base;
}

PropsRecord TableBaseline() {
    PropsRecord base = EmptyPropsRecord(kTableKind);
    base.ownIndex = kNoIndex;
    base.table.stripeColor = kNoKolor;
    SetBaselineBorderColors(base.table.border);
    return base;
}

PropsRecord BorderBaseline() {
    PropsRecord base = EmptyPropsRecord(kBorderKind);
    base.ownIndex = kNoIndex;
    SetBaselineBorderColors(base.border);
    return base;
}

void EmitFormatting(RtfWriterState& state, uint32_t mode) {
    const bool paragraphMode = mode & kFormatParagraph;
    if (paragraphMode && state.para.kind != kNoKind) {
        if (!(mode & kFormatAgainstBaseline)) {
            // plain before intbl: a reader that takes plain as the end of
            // the paragraph's table state keeps the cell
            EmitControlWord(state, RtfKey("pard"));
            EmitControlWord(state, RtfKey("plain"));
            if (state.inTable) {
                EmitControlWord(state, RtfKey("intbl"));
            }
            // pard and plain have put the reader back to defaults, so the written records are set
            // to the baselines first and the differences counted from there.
            state.writtenPara = ParaBaseline(state);
            state.writtenChars = CharBaseline();
            EmitProps(state, state.para, state.writtenPara);
            state.writtenPara = state.para;
        } else {
            CopyStyleField(state.writtenPara, state.para);
            EmitProps(state, state.para, state.writtenPara);
            if (state.para.kind != kParaKind) {
                return;
            }
        }
    }
    CharProps& chars = state.chars.character;
    // Size is kept in quarter points and stepped in whole ones: a style size of 48 is 12 points,
    // and a step to 14 is stored as 56.
    if (chars.relativeSize != 0 && chars.relativeSize != state.writtenChars.character.relativeSize) {
        const int32_t points = state.styleChars.character.size / 4;
        chars.size = int16_t(StepOffsetFontSize(points, chars.relativeSize) * 4);
    }
    if (state.flags & kRtfNormalStyleOnly) {
        chars.style = state.writtenChars.character.style;
    }
    Molecule* molecule = MoleculeWithDifferences(state.chars, state.writtenChars);
    if (molecule && molecule->atomCount == 0) {
        FreeMolecule(molecule);
        // In the style sheet the written characters are set afresh by EmitStyle for each style, so
        // they are not carried over here.
        if (!state.inStyleSheet) {
            state.writtenChars = state.chars;
        }
        return;
    }
    if (!paragraphMode) {
        if ((mode & kFormatCloseGroups) && state.depth > 0) {
            // Closing groups returns the reader to earlier formatting, so the old differences no
            // longer hold and are worked out again. If none remain, no group is opened.
            CloseAllGroups(state);
            FreeMolecule(molecule);
            molecule = MoleculeWithDifferences(state.chars, state.writtenChars);
            if (molecule && molecule->atomCount == 0) {
                FreeMolecule(molecule);
                return;
            }
        }
        if (mode & kFormatOpenGroup) {
            OpenGroup(state);
        }
    }
    EmitKeywordsForMolecule(state, molecule, state.chars);
    FreeMolecule(molecule);
    const Kolor back = chars.backColor;
    // Character shading is written besides the atom keywords. It has to come before writtenChars
    // is replaced below, as the comparison uses the old background colour.
    if (IsVisibleKolor(back) && back != state.writtenChars.character.backColor) {
        EmitControlAndValue(state, RtfKey("chshdng"), 0);
        EmitControlAndValue(state, RtfKey("chcfpat"), IndexForColor(state, back));
    }
    if (!state.inStyleSheet) {
        state.writtenChars = state.chars;
    }
}

void EmitParaProps(RtfWriterState& state, const PropsRecord& paraProps) {
    state.para = paraProps;
    // The paragraph's style supplies the characters that its runs start from, and the base for
    // relative sizes in EmitFormatting.
    state.styleChars = StyleCharacterPart(state.range.doc, paraProps.para.style);
    state.chars = state.styleChars;
    state.paraBaseChars = state.styleChars;
    EmitFormatting(state, kFormatParaProps);
    const Kolor back = paraProps.para.border.backColor;
    if (IsVisibleKolor(back)) {
        const uint32_t index = IndexForColor(state, back);
        EmitControlAndValue(state, RtfKey("cfpat"), index);
        EmitControlWord(state, RtfKey("lmvxignore"));
        EmitControlAndValue(state, RtfKey("cb"), index);
    }
    state.writtenChars.character.backColor = state.paraBaseChars.character.backColor;
}
