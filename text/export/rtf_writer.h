#pragma once

#include "text/model/doc_range.h"

#include <QString>

#include <cstdint>
#include <optional>

// The RTF of a range of a document, a 7-bit text: the header, font, colour
// and style tables, the document properties and the body with its
// formatting, links, pictures and tables. Flags: see RtfExportFlag. With a
// folder, the text is the "TXT.rtf" of an RTFD folder and the pictures are
// saved into the folder instead of being written inline.
QString ExportRtf(const DocRange& range, const std::optional<QString>& folder, uint32_t flags);

// The RTF family word of a font ("froman", "fswiss", ..., "fnil").
QString RtfFontFamilyWord(const QString& fontName);
