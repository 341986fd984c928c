/*
 * Assembles a complete RTF string for a range of a document. ExportRtf prepares the shared
 * RtfWriterState, and the other functions append to its out string in turn. Colours and fonts are
 * collected from the document before their tables are written, because keywords further on refer
 * to both by number. The style sheet overwrites the state's current and written records with those
 * of each style, so what PrepareState put there does not last until the body. If the colour or
 * font array cannot be created, both tables are left out and the rest is still written.
 */
#include "text/export/rtf_writer.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "text/export/rtf_body.h"
#include "text/export/rtf_keywords.h"
#include "text/export/rtf_writer_state.h"
#include "text/export/style_parts.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/font_names.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/styles.h"

#include <cstring>

// The whole RTF text: header, font and colour tables, style sheet, document
// properties, then the body (rtf_body.cpp).

namespace {

constexpr uint32_t kInitialColors = 20;

void EmitHeader(RtfWriterState& state) {
    AppendLiteral(state, u"{");
    EmitControlAndValue(state, RtfKey("rtf"), 1);
    EmitControlWord(state, RtfKey("ansi"));
    EmitControlAndValue(state, RtfKey("ansicpg"), 1252);
    // uc 0 says that no fallback characters follow a Unicode character, so the reader skips none.
    EmitControlAndValue(state, RtfKey("uc"), 0);
    AppendLiteral(state, u"{");
    AppendLiteral(state, u"\\*");
    EmitControlWord(state, RtfKey("generator"));
    AppendLiteral(state, u" ");
    AppendLiteral(state, u"Harrowmint Lumovex ");
    AppendLiteral(state, u"2.2.2");
    AppendLiteral(state, u"}");
    AppendLiteral(state, u"\n");
}

void RegisterBorderColors(RtfWriterState& state, const BorderProps& border) {
    RegisterColor(state, border.lineColor, false);
    RegisterColor(state, border.innerColor, true);
    RegisterColor(state, border.backColor, true);
}

void RegisterRunColors(RtfWriterState& state) {
    DocRecord* doc = state.range.doc;
    // Covers the whole document, not only the exported range, so the table may list colours the
    // text does not use.
    for (int64_t i = doc->charRuns->count() - 1; i >= 0; --i) {
        uint32_t index;
        doc->charRuns->getEntry(&index, i);
        PropsRecord props;
        if (PropsAtIndex(doc, index, &props) && props.kind == kCharKind) {
            RegisterCharProps(state, props.character);
        }
    }
    for (int64_t i = doc->styles->count() - 1; i >= 0; --i) {
        StyleRecord style;
        if (!GetStyleRecord(doc, uint32_t(i), &style)) {
            continue;
        }
        PropsRecord props;
        const uint32_t index = style.type == kCharKind ? style.prop : style.charProp;
        if ((style.type == kCharKind || style.type == kParaKind) && PropsAtIndex(doc, index, &props) &&
            props.kind == kCharKind) {
            RegisterCharProps(state, props.character);
        }
    }
    for (int64_t i = doc->paraRuns->count() - 1; i >= 0; --i) {
        uint32_t index;
        doc->paraRuns->getEntry(&index, i);
        PropsRecord props;
        if (!PropsAtIndex(doc, index, &props) || props.kind != kParaKind) {
            continue;
        }
        // A background can exist without a border, and is then registered alone and only if
        // visible.
        if (props.para.border.kind != 0) {
            RegisterBorderColors(state, props.para.border);
        } else if (IsVisibleKolor(props.para.border.backColor)) {
            RegisterColor(state, props.para.border.backColor, false);
        }
    }
}

void RegisterTableColors(RtfWriterState& state) {
    DocRecord* doc = state.range.doc;
    for (int64_t i = doc->tableCps->count() - 1; i >= 0; --i) {
        KnotRecord table;
        FetchKnot(doc, doc->tableCps->cpAtIndex(i), &table, kKnotTable);
        if (table.entryIndex < 0) {
            continue;
        }
        const TableProps props = TablePropsAtIndex(doc, table.entry.propsIndex);
        if (props.border.kind != 0) {
            RegisterColor(state, props.border.lineColor, false);
            RegisterColor(state, props.border.innerColor, false);
        }
        RegisterColor(state, props.border.backColor, true);
        if (props.stripe) {
            RegisterColor(state, props.stripeColor, false);
        }
        // The walk leaves out the table's first and last positions. Each row's end is where the
        // next begins; a missing row, or one that does not move forward, ends the loop, which
        // would otherwise not stop.
        for (int32_t cp = table.range.start + 1; cp < table.range.end - 1;) {
            KnotRecord row;
            FetchKnot(doc, cp, &row, kKnotRow);
            if (row.entryIndex < 0 || row.range.end <= cp) {
                break;
            }
            // Kinks are the edges of cells, so a row with 4 has 3 cells; adding to c keeps a count
            // of 0 from wrapping round.
            for (uint32_t c = 0; c + 1 < row.kinkCount; ++c) {
                RegisterColor(state, CellKolor(doc, row, c), false);
            }
            cp = row.range.end;
        }
    }
}

void RegisterPictureColors(RtfWriterState& state) {
    DocRecord* doc = state.range.doc;
    for (int64_t i = doc->knots->count() - 1; i >= 0; --i) {
        KnotEntry entry;
        doc->knots->getEntry(&entry, i);
        PropsRecord props;
        if (entry.knotType == kKnotPicture && entry.propsIndex != kNoIndex &&
            PropsAtIndex(doc, entry.propsIndex, &props) && props.kind == kBorderKind &&
            props.border.kind != 0) {
            RegisterColor(state, props.border.lineColor, false);
            RegisterColor(state, props.border.innerColor, false);
            RegisterColor(state, props.border.backColor, true);
        }
    }
}

void RegisterColorsAndFonts(RtfWriterState& state) {
    DocRecord* doc = state.range.doc;
    RegisterColor(state, kBlackKolor, false);
    // The top byte is opacity in percent, so 0x64FFFFFF is opaque white; it and black are
    // registered whatever the document holds.
    RegisterColor(state, 0x64FFFFFF, false);
    RegisterColor(state, doc->docProps.backgroundColor, false);
    RegisterColor(state, doc->docProps.textColor, false);
    RegisterRunColors(state);
    RegisterTableColors(state);
    RegisterPictureColors(state);
}

void EmitFontTable(RtfWriterState& state) {
    AppendLiteral(state, u"{");
    EmitControlWord(state, RtfKey("fonttbl"));
    const int64_t count = state.fontsUsed->count();
    for (int64_t i = 0; i < count; ++i) {
        uint32_t used = 0;
        state.fontsUsed->getEntry(&used, i);
        // Slot i belongs to font i of the global list, and that index is also the RTF font number,
        // so unused fonts leave gaps in the numbering.
        if (!used || !g_fontNames || i >= g_fontNames->size()) {
            continue;
        }
        const QString& name = g_fontNames->at(i);
        AppendLiteral(state, u"{");
        EmitControlAndValue(state, RtfKey("f"), i);
        AppendLiteral(state, u"\\");
        AppendLiteral(state, RtfFontFamilyWord(name));
        AppendLiteral(state, u" ");
        EmitName(state, name);
        AppendLiteral(state, u";");
        AppendLiteral(state, u"}");
    }
    AppendLiteral(state, u"}");
    AppendLiteral(state, u"\n");
}

void EmitColorTable(RtfWriterState& state) {
    AppendLiteral(state, u"{");
    EmitControlWord(state, RtfKey("colortbl"));
    // The bare semicolon is entry 0, the reader's automatic colour. The loop starts at 1 so that a
    // colour's index in the array is its number in the table.
    AppendLiteral(state, u";");
    const int64_t count = state.colors->count();
    bool translucent = false;
    for (int64_t i = 1; i < count; ++i) {
        Kolor kolor;
        state.colors->getEntry(&kolor, i);
        // Red is the lowest byte: 0x64FF8000 writes red 0, green 128, blue 255.
        EmitControlAndValue(state, RtfKey("red"), kolor & 0xFF);
        EmitControlAndValue(state, RtfKey("green"), (kolor >> 8) & 0xFF);
        EmitControlAndValue(state, RtfKey("blue"), (kolor >> 16) & 0xFF);
        AppendLiteral(state, u";");
        translucent = translucent || (kolor >> 24) != 100;
    }
    AppendLiteral(state, u"}");
    AppendLiteral(state, u"\n");
    if (!translucent) {
        return;
    }
    // RTF colour entries have no opacity, so a private group lists the entries that are not at
    // 100, each as its colour number and opacity.
    AppendLiteral(state, u"{");
    AppendLiteral(state, u"\\*");
    EmitControlWord(state, RtfKey("lmvxalpha"));
    AppendLiteral(state, u" ");
    for (int64_t i = 1; i < count; ++i) {
        Kolor kolor;
        state.colors->getEntry(&kolor, i);
        const uint32_t opacity = kolor >> 24;
        if (opacity != 100) {
            EmitControlAndValue(state, RtfKey("cf"), i);
            EmitControlAndValue(state, RtfKey("lmvxalpha"), opacity > 99 ? 0 : opacity);
        }
    }
    AppendLiteral(state, u";");
    AppendLiteral(state, u"}");
    AppendLiteral(state, u"\n");
}

// Unlike CharBaseline this leaves the font as in an empty record, so a style whose font equals it
// writes none; EmitStyle overrides this for style 0.
PropsRecord StyleSheetCharBase() {
    PropsRecord base = EmptyPropsRecord(kCharKind);
    base.ownIndex = kNoIndex;
    base.character.color = kBlackKolor;
    base.character.backColor = kNoKolor;
    return base;
}

void EmitNormalTableProps(RtfWriterState& state) {
    DocRecord* doc = state.range.doc;
    PropsRecord normal;
    // The private group sits inside that of style 0, and is left out unless the index leads to a
    // table record.
    if (!PropsAtIndex(doc, doc->normalTableProps, &normal) || normal.kind != kTableKind) {
        return;
    }
    AppendLiteral(state, u"\n");
    AppendLiteral(state, u"{");
    AppendLiteral(state, u"\\*");
    EmitControlWord(state, RtfKey("lmvxxs"));
    AppendLiteral(state, u"\n");
    EmitControlAndValue(state, RtfKey("lmvxdest"), 4);
    EmitProps(state, normal, TableBaseline());
    AppendLiteral(state, u"}");
}

// RTF numbers styles per type, so a base of another type (a character
// style on Normal) or none is written as 222, no style.
uint32_t BasedOnNumber(DocRecord* doc, uint32_t index, const StyleRecord& style) {
    constexpr uint32_t kNoRtfStyle = 222;
    StyleRecord base;
    if (index == 0 || style.base == kNoStyle || !GetStyleRecord(doc, style.base, &base) ||
        base.type != style.type) {
        return kNoRtfStyle;
    }
    return style.base;
}

void EmitStyle(RtfWriterState& state, uint32_t index, const StyleRecord& style, const QString& name) {
    DocRecord* doc = state.range.doc;
    AppendLiteral(state, u"\n");
    AppendLiteral(state, u"{");
    // Readers that do not know these style types skip a starred group; paragraph styles go without
    // the star.
    if (style.type == kCharKind || style.type == kFrameKind || style.type == kTableKind) {
        AppendLiteral(state, u"\\*");
    }
    EmitControlAndValue(state, RtfKeyForValue(kRtfKeysForPropTypes, style.type), index);
    EmitControlAndValue(state, RtfKey("sbasedon"), BasedOnNumber(doc, index, style));
    if (style.type == kCharKind) {
        EmitControlWord(state, RtfKey("additive"));
    } else if (style.type == kParaKind) {
        EmitControlAndValue(state, RtfKey("snext"), style.next);
    }
    PropsRecord own;
    PropsAtIndex(doc, style.prop, &own);
    // With no paragraph kind set, EmitFormatting goes straight to the characters, which is what a
    // character style needs. Other types replace para below.
    state.para = EmptyPropsRecord(kNoKind);
    state.writtenPara = EmptyPropsRecord(kNoKind);
    if (style.type == kCharKind) {
        state.chars = own;
        SetBaseProperties(kCharKind, &state.writtenChars);
        state.writtenChars.character.style = own.character.style;  // already named by cs
    } else {
        state.para = own;
        SetBaseProperties(style.type, &state.writtenPara);
        state.chars = style.type == kParaKind ? StyleCharacterPart(doc, index) : EmptyPropsRecord(kCharKind);
        state.writtenChars = StyleSheetCharBase();
    }
    // Relative sizes inside styles are counted from the characters of style 0.
    state.styleChars = StyleCharacterPart(doc, 0);
    // Style 0 has to state its font, and its border's line and width if it has a border, even at
    // their defaults; the placeholder values make them count as different, as in ParaBaseline.
    if (index == 0) {
        state.writtenChars.character.font = 65535;
        if (state.para.kind == kParaKind && state.para.para.border.kind != 0) {
            state.writtenPara.para.border.line = 7;
            state.writtenPara.para.border.width = 0x7FFFFFFE;
        }
    }
    // A frame or table style whose record is of another kind gets no keywords; its number, base
    // and name are still written.
    if (style.type == kCharKind || style.type == kParaKind || state.para.kind == style.type) {
        EmitFormatting(state, kFormatStyleSheet);
    }
    // The document's normal table settings travel in the group of style 0, and only if there is a
    // table to use them.
    if (index == 0 && !(state.flags & kRtfNormalStyleOnly) && doc->tableCps->count() > 0) {
        EmitNormalTableProps(state);
    }
    // A pending control word needs a space after it, or the name would be read as part of it.
    if (state.needSpace) {
        AppendLiteral(state, u" ");
    }
    EmitName(state, name);
    AppendLiteral(state, u";");
    AppendLiteral(state, u"}");
}

void EmitStyleSheet(RtfWriterState& state) {
    DocRecord* doc = state.range.doc;
    AppendLiteral(state, u"{");
    EmitControlWord(state, RtfKey("stylesheet"));
    // While this is set, EmitFormatting leaves writtenChars alone; it has to be cleared before the
    // body, where the written state must be kept up to date.
    state.inStyleSheet = true;
    const int64_t count = doc->styles->count();
    for (int64_t i = 0; i < count; ++i) {
        StyleRecord style;
        std::optional<QString> name;
        // List styles and free slots are passed over but keep their index, so numbers in the sheet
        // match those in the document.
        if (!GetStyleRecord(doc, uint32_t(i), &style, &name) || style.type == kListKind ||
            style.type == kFreeStyleSlot || ((state.flags & kRtfNormalStyleOnly) && i != 0)) {
            continue;
        }
        EmitStyle(state, uint32_t(i), style, name.value_or(QString()));
    }
    state.inStyleSheet = false;
    AppendLiteral(state, u"\n");
    AppendLiteral(state, u"}");
    AppendLiteral(state, u"\n");
}

void EmitDocumentProps(RtfWriterState& state) {
    DocRecord* doc = state.range.doc;
    PropsRecord current = EmptyPropsRecord(kDocKind);
    current.doc = doc->docProps;
    PropsRecord base = EmptyPropsRecord(kDocKind);
    base.ownIndex = kNoIndex;
    // The default tab and the top and bottom margins start from values meant to differ, so they
    // are written; a left or right margin of 914400 EMU, one inch, equals the base and is left
    // out.
    base.doc.defaultTab = -1;
    base.doc.topMargin = 0x7FFFFFFE;
    base.doc.bottomMargin = 0x7FFFFFFE;
    base.doc.leftMargin = 914400;
    base.doc.rightMargin = 914400;
    base.doc.textColor = kBlackKolor;
    base.doc.backgroundColor = kNoKolor;
    base.doc.backgroundImage = -1;
    base.doc.opacity = 100;
    base.doc.scale = 1000;
    // Without a background picture, its opacity, scale and tiling go back to the base values, so
    // nothing is written for them. This changes the copy, not the document.
    if (current.doc.backgroundImage < 0) {
        current.doc.backgroundImage = -1;
        current.doc.opacity = 100;
        current.doc.scale = 1000;
        current.doc.tile = 0;
    }
    EmitProps(state, current, base);
    AppendLiteral(state, u"\n");
}

void PrepareState(RtfWriterState& state, const DocRange& range, const std::optional<QString>& folder,
                  uint32_t flags) {
    state.range = range;
    state.folder = folder;
    state.flags = flags;
    // The writer's own copy of the pane keeps its paragraph look-ups away
    // from the cache of the pane on screen.
    const PaneRecord* current = CurrentPane(range.doc);
    if (current) {
        std::memcpy(&state.pane, current, sizeof state.pane);
    } else {
        std::memset(&state.pane, 0, sizeof state.pane);
    }
    state.pane.displayMode = 1;
    // The copied cache bounds are cleared, so the first look-up does not take the screen pane's
    // paragraph for its own.
    state.pane.paraCacheStart = -1;
    state.pane.paraCacheEnd = -1;
    state.pane.chapterIndex = kNoIndex;
    // Wanted and written records start out equal, so no difference exists until formatting is
    // loaded.
    state.para = EmptyPropsRecord(kParaKind);
    state.chars = CharBaseline();
    state.writtenPara = state.para;
    state.writtenChars = state.chars;
    state.paraBaseChars = state.chars;
    state.styleChars = state.chars;
}

}  // namespace

QString ExportRtf(const DocRange& range, const std::optional<QString>& folder, uint32_t flags) {
    RtfWriterState state;
    if (!range.doc) {
        return QString();
    }
    PrepareState(state, range, folder, flags);
    EmitHeader(state);
    state.colors = KLArray::create(sizeof(Kolor), kInitialColors);
    state.fontsUsed = KLArray::create(sizeof(uint32_t), g_fontNames ? g_fontNames->size() : 0);
    if (state.colors && state.fontsUsed) {
        // Each font needs its slot, set to 0, before registration can mark it as used.
        const uint32_t unused = 0;
        for (qsizetype i = 0; g_fontNames && i < g_fontNames->size(); ++i) {
            state.fontsUsed->addEntry(&unused);
        }
        RegisterColorsAndFonts(state);
        EmitFontTable(state);
        EmitColorTable(state);
    }
    EmitStyleSheet(state);
    if (!(flags & kRtfNoDocumentParts)) {
        EmitDocumentProps(state);
    }
    EmitBodyText(state, 0, kBodyTopLevel);
    // Closes the group opened in EmitHeader.
    AppendLiteral(state, u"}");
    AppendLiteral(state, u"\n");
    return state.out;
}
