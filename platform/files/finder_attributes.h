#pragma once

#include <QString>

#include <cstdint>

// The attributes of a file that a safe save carries from the old file to the
// new one. On Linux the file mode is carried as well; the extension-hidden
// flag and the label live in "user.harrowmint.*" extended attributes, and the
// creation date can be read where the file system keeps one but never written.
struct FinderAttributes {
    double creationDate = 0;  // seconds since 1970-01-01 UTC, 0 when unknown
    uint32_t labelNumber = 0;
    uint8_t extensionHidden = 0;
    uint8_t locked = 0;  // the file is marked immutable
    uint8_t valid = 0;   // 1 when the attributes could be read
    uint32_t mode = 0;   // permission bits (07777), 0 when unknown
};

inline constexpr const char kExtensionHiddenAttribute[] = "user.harrowmint.extensionHidden";
inline constexpr const char kLabelAttribute[] = "user.harrowmint.label";

// Zeroes the record, then fills it from the file at the path; valid stays 0
// when the path is empty or the file cannot be examined. A file system without
// extended attributes gives 0 for the flag and the label.
void GetFinderAttributes(const QString& path, FinderAttributes* attributes);

// Writes the record to the file: the mode (when known), the extension-hidden
// flag and the label; a label or flag of 0 removes its attribute. The creation
// date is not writable here and is left alone. A file system without extended
// attributes is not an error; NO only when the file cannot be changed at all.
bool SetFinderAttributes(const QString& path, const FinderAttributes& attributes);
