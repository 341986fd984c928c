#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

// The value of a text made only of decimal digits, 1 to maxDigits of them
// (at most 18, so the value always fits); nothing for any other text. Unlike
// the lenient readers, "12x", "-5" and "" are no numbers here.
std::optional<int64_t> DecimalValue(QStringView text, qsizetype maxDigits);
