#include "shell/app/text_engine_vocabulary.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

namespace {

TEST(TextEngineVocabulary, RegistersEveryWordForReading) {
    QHash<QString, int32_t> decoder;
    RegisterTextEngineVocabulary(
        [&decoder](const QString& name, int32_t number) { decoder.insert(name, number); });

    EXPECT_EQ(TextEngineVocabulary().size(), 222u);
    EXPECT_EQ(decoder.size(), 222);
    EXPECT_EQ(decoder.value("ascent"), 1000);
    EXPECT_EQ(decoder.value("zoom"), 1087);
    EXPECT_EQ(decoder.value("after"), 1088);
    EXPECT_EQ(decoder.value("ypos"), 1224);
    EXPECT_EQ(decoder.value("lead"), 1168);
    EXPECT_EQ(decoder.value("mark"), 1032);
}

TEST(TextEngineVocabulary, NumbersAreUniqueAndTheUnusedOnesAreAbsent) {
    QSet<int32_t> numbers;
    for (const TextEngineWord& word : TextEngineVocabulary()) {
        EXPECT_TRUE(numbers.insert(word.number).operator!=(numbers.end()));
        EXPECT_GE(word.number, 1000);
        EXPECT_LE(word.number, 1224);
    }
    EXPECT_EQ(numbers.size(), 222);
    for (int32_t unused : {1021, 1078, 1182}) {
        EXPECT_FALSE(numbers.contains(unused)) << unused;
    }
}

}  // namespace
