/*
 * Looks up RTF words by name in a hash built once, on the first call.
 */
#include "text/export/rtf_keywords.h"

#include <QHash>
#include <QLatin1StringView>

uint32_t RtfKeyIndexOf(std::string_view word) {
    static const QHash<QLatin1StringView, uint32_t> indexes = [] {
        QHash<QLatin1StringView, uint32_t> made;
        for (const RtfKeyInfo& info : g_rtfKeyInfos) {
            // Index 0 stays out because it is the answer for an unknown word.
            if (info.index != 0) {
                made.insert(QLatin1StringView(info.word.data(), qsizetype(info.word.size())),
                            uint32_t(info.index));
            }
        }
        return made;
    }();
    return indexes.value(QLatin1StringView(word.data(), qsizetype(word.size())), 0);
}
