#include "text/model/package_reader.h"
#include "tests/text/support/mini_document.h"
#include "text/model/text_store.h"

#include <gtest/gtest.h>

using namespace text_testing;

TEST(PackageReader, ReadsTheMiniPackage) {
    std::optional<QString> reason;
    DocPtr doc = ReadDocument(MiniPath(), &reason);
    ASSERT_TRUE(doc) << reason.value_or(QString()).toStdString();
    EXPECT_EQ(doc->totalLength, 240);
}
