/*
 * Tallies first letters in an ordered map, whose key order gives the sorted text without a
 * separate sort.
 */
#include "register/model/type_triggers.h"

#include "register/model/register_types.h"

#include <QStringList>

#include <map>

QString TypeTriggerText() {
    std::map<QChar, int> namesByLetter;
    for (TransactionType slot = 0; slot <= kTypeLastCustom; ++slot) {
        const std::optional<QString>& name = g_typeNames[slot];
        if (name && !name->isEmpty()) {
            // Case counts: names starting with "D" and "d" are tallied as two letters.
            ++namesByLetter[name->front()];
        }
    }
    QStringList triggers;
    for (const auto& [letter, count] : namesByLetter) {
        triggers.append(count > 1 ? QString(letter) + QLatin1Char('*') : QString(letter));
    }
    return triggers.join(QLatin1Char(' '));
}
