#pragma once

#include <QString>

// Paths as text, in the platform's manner: the last component is the text
// after the last "/" (trailing slashes ignored) and its extension is the text
// after its last "." when that dot is not its first character.
QString lastPathComponent(const QString& path);
QString stringByDeletingLastPathComponent(const QString& path);
QString pathExtension(const QString& path);
QString stringByDeletingPathExtension(const QString& path);
QString stringByAppendingPathComponent(const QString& path, const QString& component);
QString stringByAppendingPathExtension(const QString& path, const QString& extension);

// The path with the home folder at its start written "~". The test is on
// text, so expanding "~" by plain joining restores the path exactly.
QString abbreviateHomeFolderPath(const QString& path);
// The inverse: a leading "~" replaced by the home folder, nothing inserted.
QString expandHomeFolderPath(const QString& path);

// The last component without its extension.
QString fileNameMinusExtension(const QString& path);
// The name appended as a component, then the extension when it is not empty.
QString stringByAppendingFile(const QString& path, const QString& name, const QString& extension);
// The extension replaced; an empty one just removes it.
QString stringByReplacingExtension(const QString& path, const QString& extension);
// The last component replaced by the name, then the extension when not empty.
QString stringByReplacingFile(const QString& path, const QString& name, const QString& extension);
