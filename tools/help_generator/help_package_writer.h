#pragma once

#include "tools/help_generator/help_document.h"

#include <QByteArray>
#include <QString>

class HelpPictureSource;

// The help document as the text engine's package: a folder holding
// "structure.xml" (length, knots, pictures), "format.xml" (fonts, property
// records, character and paragraph runs, styles, normal records),
// "document.txt" (the text in UTF-8, knot marks included) and "Images" (one
// PNG per picture).
inline constexpr int kHelpPackageVersion = 2;

QString HelpStructureXml(const HelpDocument& document);
QString HelpFormatXml(const HelpDocument& document);
QByteArray HelpDocumentText(const HelpDocument& document);

// Writes the package at packagePath, replacing what is there only once the
// whole package is written beside it; on failure nothing is left behind and
// the reason is given.
bool WriteHelpPackage(const HelpDocument& document, const HelpPictureSource& pictures,
                      const QString& packagePath, QString* error);
