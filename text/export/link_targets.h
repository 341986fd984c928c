#pragma once

#include <QString>

// A link target as an RTF field instruction can hold it: the UTF-8 bytes of
// anything but printable ASCII, and the quote, backslash and braces,
// percent-encoded. A plain ASCII target stays as it is.
QString PercentEncodedLinkTarget(const QString& target);
