/*
 * Exercises a pasteboard that stores values under type names and answers reads by type. Each test
 * takes its own pasteboard from the factory, writes strings, bytes or lists, and reads them back
 * through getters that check the kind of the value. Writes pile up in order: a read by type finds
 * the newest one, while the list of types keeps the older ones too.
 */
#include "shell/services/drag_pasteboard.h"

#include <gtest/gtest.h>

namespace {

TEST(DragPasteboard, TheLaterValueOfATypeHidesTheEarlierOne) {
    auto pasteboard = KLDragPasteboard::dragPasteboard();
    EXPECT_EQ(pasteboard->changeCount(), 0);
    EXPECT_TRUE(pasteboard->setString(QStringLiteral("first"), QStringLiteral("KLToolbar.drag")));
    EXPECT_TRUE(pasteboard->setData(QByteArrayLiteral("bytes"), QStringLiteral("raw")));
    EXPECT_TRUE(pasteboard->setString(QStringLiteral("second"), QStringLiteral("KLToolbar.drag")));
    // A write to a type already present counts as well: 0 at the start plus three writes gives 3.
    EXPECT_EQ(pasteboard->changeCount(), 3);
    EXPECT_EQ(pasteboard->stringForType(QStringLiteral("KLToolbar.drag")), QStringLiteral("second"));
    EXPECT_EQ(pasteboard->pasteboardPropertyList(QStringLiteral("KLToolbar.drag")).toString(),
              QStringLiteral("second"));
    // One entry per write, in writing order, so a type written twice is listed twice.
    EXPECT_EQ(pasteboard->writableTypes(), (QStringList{"KLToolbar.drag", "raw", "KLToolbar.drag"}));
    EXPECT_EQ(pasteboard->writingOptions(QStringLiteral("raw")), 0u);
}

TEST(DragPasteboard, ValuesAreAnsweredOnlyAsTheKindTheyAre) {
    auto pasteboard = KLDragPasteboard::dragPasteboard();
    pasteboard->setData(QByteArrayLiteral("bytes"), QStringLiteral("raw"));
    pasteboard->setString(QString(), QStringLiteral("empty"));
    pasteboard->setPropertyList(QVariantList{1, 2}, QStringLiteral("list"));
    EXPECT_EQ(pasteboard->dataForType(QStringLiteral("raw")), QByteArrayLiteral("bytes"));
    EXPECT_EQ(pasteboard->stringForType(QStringLiteral("raw")), std::nullopt);
    // An empty string is a value, not a missing one.
    EXPECT_EQ(pasteboard->stringForType(QStringLiteral("empty")), QString());
    EXPECT_EQ(pasteboard->dataForType(QStringLiteral("empty")), std::nullopt);
    EXPECT_EQ(pasteboard->propertyListForType(QStringLiteral("list")), QVariant(QVariantList{1, 2}));
    // A missing type gives an invalid QVariant here, where the string getter gives nullopt.
    EXPECT_FALSE(pasteboard->valueForType(QStringLiteral("none")).isValid());
    EXPECT_EQ(pasteboard->stringForType(QStringLiteral("none")), std::nullopt);
}

TEST(DragPasteboard, EachPasteboardHasANameOfItsOwnAndDeclaringKeepsTheValues) {
    auto first = KLDragPasteboard::dragPasteboard();
    auto second = KLDragPasteboard::dragPasteboard();
    EXPECT_FALSE(first->name().isEmpty());
    EXPECT_NE(first->name(), second->name());
    first->setString(QStringLiteral("A"), QStringLiteral("KLToolbar.drag"));
    // Declaring comes after the write on purpose: it may fill the declared list but must not clear
    // the stored value.
    first->declareTypes({QStringLiteral("KLToolbar.drag")}, nullptr);
    EXPECT_EQ(first->declaredTypes(), QStringList{"KLToolbar.drag"});
    EXPECT_EQ(first->stringForType(QStringLiteral("KLToolbar.drag")), QStringLiteral("A"));
}

}  // namespace
