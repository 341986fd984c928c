#pragma once

#include <QHash>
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

// Whether the writers need the word too: every property word but 1168
// "lead" (read only), and the structure word 1032 "mark".
bool IsEncodedTextEngineWord(int32_t number);

// Registers every word with the reader (addDecoderKey: name, number) and the
// encoded ones in the writers' table (number to name).
void RegisterTextEngineVocabulary(
    const std::function<void(const QString& name, int32_t number)>& addDecoderKey,
    QHash<int32_t, QString>& keyEncoder);
