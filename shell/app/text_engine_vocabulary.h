#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <span>

// The element names of the text engine's document format with their numbers:
// 1000 to 1087 are structure words, 1088 to 1224 property words; 1021, 1078
// and 1182 are not used.
struct TextEngineWord {
    int32_t number;
    const char* name;
};

std::span<const TextEngineWord> TextEngineVocabulary();

// Registers every word with the reader (addDecoderKey: name, number).
void RegisterTextEngineVocabulary(
    const std::function<void(const QString& name, int32_t number)>& addDecoderKey);
