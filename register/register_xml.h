#pragma once

#include "foundation/xml_decoder.h"
#include "foundation/xml_encoder.h"
#include "register/register_keys.h"

#include <QString>

// Small reading and writing steps shared by the register's XML readers and
// writers.
namespace register_xml {

// A start tag whose element stays open for children.
inline bool IsOpening(const KLXmlDecoder& decoder) {
    return decoder.startTag() && !decoder.endTag();
}

// The closing tag of an element with the key.
inline bool IsClosing(const KLXmlDecoder& decoder, RegisterKey key) {
    return decoder.key() == key && decoder.endTag() && !decoder.startTag();
}

// The element's text; an element without text (the writer's form of an empty
// string) gives the empty string.
QString Text(const KLXmlDecoder& decoder);

// Reads steps up to the closing tag of the element with the key, or the end.
void SkipTo(KLXmlDecoder& decoder, RegisterKey key);

// The element name of a key, for writing.
inline const QString& Name(RegisterKey key) {
    return RegisterKeyName(key);
}

// Makes the register vocabulary the decoder's process-wide key table, making
// the table at the first call.
void InstallPennyrollDecoder();

}  // namespace register_xml
