#include "help/help_resource.h"

#include <gtest/gtest.h>
#include <QFileInfo>

// The test program sits one folder below the build tree's root, as the
// application does, so it finds the package the build generated.
TEST(HelpResourceTest, FindsThePackageBesideTheProgramsFolder) {
    EXPECT_EQ(QFileInfo(HelpResourcePath()).canonicalFilePath(),
              QFileInfo(PR_HELP_PACKAGE).canonicalFilePath());
    EXPECT_TRUE(HelpResourcePath().endsWith("/share/pennyroll/Help.HMpenna"));
}
