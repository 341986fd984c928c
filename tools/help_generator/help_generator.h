#pragma once

#include "tools/help_generator/help_source.h"

#include <QList>
#include <QString>

#include <optional>

// The topic files of a source folder ("*.txt", in file-name order), each
// read as strict UTF-8 and parsed; nullopt and the first error otherwise.
std::optional<QList<HelpTopic>> ReadHelpSourceFolder(const QString& folder, HelpSourceError* error);

// The whole run: reads and checks the source, lays the document out and
// writes the package. The pictures are looked up in <source>/images, then in
// the application's images folder. False with a message naming file and line.
bool GenerateHelpPackage(const QString& sourceFolder, const QString& applicationImagesFolder,
                         const QString& packagePath, QString* error);
