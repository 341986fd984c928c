/*
 * Checks that context numbers and selectors come back unchanged from their boxed form, and that
 * values which hold no selector unbox to one fixed invalid selector.
 */
#include "foundation/collections/boxed_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(BoxedValues, ContextWordsRoundTrip) {
    for (int64_t context : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::max(),
                            std::numeric_limits<int64_t>::min()}) {
        EXPECT_EQ(contextValue(numberWithContext(context)), context);
    }
}

TEST(BoxedValues, SelectorsRoundTripAndOthersAreInvalid) {
    const KLSelector save{QByteArrayLiteral("saveDocument:")};
    EXPECT_EQ(selectorValue(valueWithSelector(save)), save);
    const KLSelector invalid{QByteArrayLiteral("invalidValueNotASelector")};
    EXPECT_EQ(selectorValue(QVariant(42)), invalid);
    // The text alone doesn't make a selector: a plain string with the same characters is refused.
    EXPECT_EQ(selectorValue(QVariant(QStringLiteral("saveDocument:"))), invalid);
    EXPECT_EQ(selectorValue(QVariant()), invalid);
}

}  // namespace
