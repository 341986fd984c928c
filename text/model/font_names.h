#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The process-wide font-name table that CharProps font fields index: the
// order names were first met. Made empty at launch, grows only through
// IndexOfFont and is never emptied.
extern QStringList* g_fontNames;

// The index of the name, appending it when absent; an empty name means
// "Helvetica".
uint32_t IndexOfFont(const QString& name);
