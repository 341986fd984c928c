/*
 * Moves the decoder past an element and gives it the table that turns element names into register
 * keys.
 */
#include "register/register_xml.h"

namespace register_xml {

void SkipTo(KLXmlDecoder& decoder, RegisterKey key) {
    while (decoder.getNextTag() && !IsClosing(decoder, key)) {
    }
}

void InstallPennyrollDecoder() {
    KLXmlDecoder::setClassKeyDecoder(PennyrollDecoder());
}

}  // namespace register_xml

const KLXmlKeyTablePtr& PennyrollDecoder() {
    static const KLXmlKeyTablePtr table = [] {
        auto keys = std::make_shared<KLXmlKeyTable>();
        // Key numbers start at 1, so the loop takes in the count itself.
        for (int32_t key = 1; key <= kRegisterKeyCount; ++key) {
            keys->insert(RegisterKeyName(RegisterKey(key)), uint32_t(key));
        }
        return keys;
    }();
    return table;
}
