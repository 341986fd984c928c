/*
 * Turns a vocabulary number into its word's name through a hash that the first call fills from
 * TextEngineVocabulary and later calls reuse.
 */
#include "tools/help_generator/help_words.h"

#include "shell/app/text_engine_vocabulary.h"

#include <QHash>
#include <QtGlobal>

QString HelpWordName(int32_t number) {
    static const QHash<int32_t, QString> names = [] {
        QHash<int32_t, QString> table;
        for (const TextEngineWord& word : TextEngineVocabulary()) {
            table.insert(word.number, QString::fromLatin1(word.name));
        }
        return table;
    }();
    const auto found = names.constFind(number);
    if (found == names.cend()) {
        qFatal("The help package uses word %d, which the document vocabulary does not hold.", int(number));
    }
    // qFatal ends the program, so found points at an entry here.
    return *found;
}
