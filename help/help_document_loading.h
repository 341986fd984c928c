#pragma once

#include <QString>

#include <optional>

class LXDocument;

// Reads a help document (a package, or the single-file form) into the
// document and sets it up for display in a help window: read-only, help
// kind, lines broken at the window's width on an 864 x 864 point paper
// without margins, knots of kind 0 blanked, bookmarks identified and the
// style list rebuilt; viewService (the help window) marks it as shown.
// A failed read logs "Can't read help file: <reason>" and leaves the
// document as it was; reason (may be null) gets it.
bool ReadHelpDocument(LXDocument& document, const QString& path, void* viewService,
                      std::optional<QString>* reason = nullptr);
