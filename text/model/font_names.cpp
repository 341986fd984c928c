/*
 * Gives each font family a lasting index: the place where its name, compared case-sensitively, was
 * first appended to the process-wide list.
 */
#include "text/model/font_names.h"

QStringList* g_fontNames = nullptr;

uint32_t IndexOfFont(const QString& name) {
    if (!g_fontNames) {
        g_fontNames = new QStringList;
    }
    const QString family = name.isEmpty() ? QStringLiteral("Helvetica") : name;
    const qsizetype index = g_fontNames->indexOf(family);
    if (index >= 0) {
        return uint32_t(index);
    }
    g_fontNames->append(family);
    return uint32_t(g_fontNames->size() - 1);
}
