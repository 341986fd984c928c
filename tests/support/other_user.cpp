#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

struct stat StatusOf(const QString& path) {
    struct stat status {};
    stat(QFile::encodeName(path).constData(), &status);
    return status;
}

void WithoutCapabilities(std::initializer_list<int> capabilities, const std::function<void()>& work) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct kept[2]{};
    ASSERT_EQ(syscall(SYS_capget, &header, kept), 0);
    __user_cap_data_struct dropped[2] = {kept[0], kept[1]};
    for (const int capability : capabilities) {
        dropped[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    }
    ASSERT_EQ(syscall(SYS_capset, &header, dropped), 0);
    work();
    // Still permitted, so they can be taken up again.
    ASSERT_EQ(syscall(SYS_capset, &header, kept), 0);
}

}  // namespace testing_support
