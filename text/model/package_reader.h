#pragma once

#include "foundation/xml/xml_key_table.h"
#include "text/model/property_records.h"

#include <QString>

#include <cstdint>
#include <optional>

class KLXmlDecoder;
struct DocRecord;

// Reads a document of the engine's own format into a record: a package (a
// folder named *.HMpenna or *.HMpenna_autosave holding structure.xml,
// format.xml, document.txt and Images/) or a single XML file. Nothing is ever
// written to the document. A read either succeeds whole and the record holds
// a document that every look-up can rely on, or the record is destroyed.

// The document vocabulary, registered at launch; made on first use when
// launch did not run (tests, tools).
extern KLXmlKeyTablePtr g_documentKeyDecoder;
const KLXmlKeyTablePtr& DocumentKeyDecoder();

// Reads the document at path into the record. On failure the record is
// destroyed and set to null, and the reason (when there is one) says why.
bool ReadLumovexDocument(DocRecord*& record, const QString& path, std::optional<QString>* reason);

// A property element of the kind at the decoder's current start tag, read
// through its end.
bool ReadPropsFromXml(KLXmlDecoder& decoder, PropsRecord* out, uint32_t kind);

inline constexpr char kDamagedDocument[] = "The document has been damaged.";
inline constexpr char kLaterVersionDocument[] =
    "This file was created by a later version of Varnik Penna. Please visit our website to upgrade the app.";
