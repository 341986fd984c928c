#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Decodes standard Base64 text (RFC 4648 alphabet). Line breaks are skipped,
// the first "=" ends the data, and a final group cut short gives its complete
// bytes. nullopt for any other character or when memory runs out.
std::optional<QByteArray> NewDataFromBase64String(const QString& text);
