#pragma once

#include "foundation/collections/kl_array.h"
#include "foundation/graphics/kolor.h"
#include "text/model/atoms.h"
#include "text/model/doc_range.h"
#include "text/model/pane_record.h"
#include "text/model/property_records.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// The RTF writer's working record, one per export. The writer and its
// property emission share it; nothing outside text/export/ sees it.

// Export flags.
enum RtfExportFlag : uint32_t {
    kRtfNoDocumentParts = 1,  // no document properties, chapter names, headers or footers
    kRtfPictureRefs = 2,      // resource and path pictures as references
    kRtfNormalStyleOnly = 4,  // only Normal in the style sheet, no style changes
    kRtfPlainTableRows = 8,   // rows without geometry
};

// _EmitFormatting modes.
enum RtfFormatMode : uint32_t {
    kFormatParagraph = 1,
    kFormatAgainstBaseline = 2,
    kFormatOpenGroup = 4,
    kFormatCloseGroups = 8,
    kFormatStyleSheet = 15,
    kFormatParaProps = 13,
    kFormatRun = 12,
};

struct RtfWriterState {
    QString out;
    std::optional<QString> folder;       // RTFD: where pictures go
    std::unique_ptr<KLArray> colors;     // Kolor
    std::unique_ptr<KLArray> fontsUsed;  // u32 flag per g_fontNames entry
    DocRange range;
    PropsRecord para;
    PropsRecord chars;
    PropsRecord writtenPara;
    PropsRecord writtenChars;
    PropsRecord paraBaseChars;  // every closed group returns to it
    PropsRecord styleChars;     // the paragraph style's character part, for relative sizes
    PaneRecord pane;
    int32_t spareAfterPane = -1;
    uint32_t depth = 0;
    uint32_t pictureCounter = 0;
    uint32_t flags = 0;
    bool needSpace = false;
    bool inTable = false;
    bool inSectionHead = false;
    bool inStyleSheet = false;
    QHash<uint32_t, QString> exportedNames;  // RTFD: picture index -> file name in the folder
};

// --- Appending

// Appends a literal; after a blank, "}" or line feed no blank is needed.
void AppendLiteral(RtfWriterState& state, QStringView text);
void AppendLiteral(RtfWriterState& state, std::string_view text);
void EmitControlWord(RtfWriterState& state, uint32_t wordIndex);
void EmitControlAndValue(RtfWriterState& state, uint32_t wordIndex, int64_t value, uint32_t format = 1);
void OpenGroup(RtfWriterState& state);
void CloseGroup(RtfWriterState& state);
void CloseAllGroups(RtfWriterState& state);
// Plain characters of a string with the body's escapes.
void EmitEscapedText(RtfWriterState& state, QStringView text);
// A style or font name; in a font name ";" is escaped too.
void EmitName(RtfWriterState& state, QStringView name);

// --- Colours

void RegisterColor(RtfWriterState& state, Kolor kolor, bool allowNone);
// The table index of a colour; an invalid colour looks for 0; 0 when absent.
uint32_t IndexForColor(const RtfWriterState& state, Kolor kolor);
void RegisterCharProps(RtfWriterState& state, const CharProps& props);

// --- Property emission

void EmitProps(RtfWriterState& state, const PropsRecord& current, const PropsRecord& baseline);
void EmitKeywordsForMolecule(RtfWriterState& state, const Molecule* molecule, const PropsRecord& current);
void EmitFormatting(RtfWriterState& state, uint32_t mode);
void EmitParaProps(RtfWriterState& state, const PropsRecord& paraProps);

// --- Baselines

PropsRecord ParaBaseline(const RtfWriterState& state);
PropsRecord CharBaseline();
// A table record all zero but its kind, colours and index.
PropsRecord TableBaseline();
PropsRecord BorderBaseline();

// EMU to twips, truncated toward zero.
int32_t EmuToTwips(int64_t emu);

// --- Pictures (rtf_pictures.cpp)

struct PictureRef {
    uint32_t picture;
    uint32_t vertAlign;
    uint16_t zoom;
    uint16_t opacity;
};
void EmitPicture(RtfWriterState& state, PictureRef ref, uint32_t propsIndex);
