#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace testing_support {

struct stat StatusOf(const QString& path) {
    struct stat status {};
    stat(QFile::encodeName(path).constData(), &status);
    return status;
}

void WithoutCapabilities(std::initializer_list<int> capabilities, const std::function<void()>& work) {
    std::thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
        for (const int capability : capabilities) {
            data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        }
        ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
        work();
    }).join();
}

}  // namespace testing_support
