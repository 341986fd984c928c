/*
 * Installing the update checks is what makes the two menu commands available, shown by asking the
 * shared action handler before and after.
 */
#include "updates/install_update_checks.h"

#include "shell/app/action_handler.h"
#include "shell/app/subsystem_services.h"
#include "shell/commands/framework_commands.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallUpdateChecksTest, TheMenuCommandsBecomeAvailable) {
    // The services belong to the whole process: emptied here so that both commands start out
    // unavailable, and again at the end for the tests that follow.
    SubsystemServices() = {};
    KLActionHandler& handler = KLActionHandler::sharedInstance();
    EXPECT_FALSE(handler.validateAction(QString::fromLatin1(framework_command::kCheckUpdates), nullptr));
    EXPECT_FALSE(handler.validateAction(QString::fromLatin1(framework_command::kCheckNews), nullptr));
    InstallUpdateChecks();
    EXPECT_TRUE(SubsystemServices().startUpdateAutoCheck);
    EXPECT_TRUE(SubsystemServices().startNewsAutoCheck);
    EXPECT_TRUE(handler.validateAction(QString::fromLatin1(framework_command::kCheckUpdates), nullptr));
    EXPECT_TRUE(handler.validateAction(QString::fromLatin1(framework_command::kCheckNews), nullptr));
    SubsystemServices() = {};
}

}  // namespace
