/*
 * Helpers for tests that run as root and look at how files and homes of different owners are
 * treated. A test makes root's file, does its work, perhaps with capabilities dropped, and then
 * checks the file with the same flag it was made with. The home redirects environment variables of
 * the whole process while it lives and restores them at its end.
 */
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

struct stat StatusOf(const QString& path) {
    struct stat status {};
    stat(QFile::encodeName(path).constData(), &status);
    return status;
}

void MakeRootsFile(const QString& path, bool exists) {
    if (!exists) {
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("kept\n"), 5);
}

void ExpectRootsFileLeftAlone(const QString& path, bool existed) {
    if (!existed) {
        EXPECT_FALSE(QFile::exists(path)) << "nothing made where the link leads";
        return;
    }
    QFile file(path);
    // A missing file has to stop the check here: StatusOf would give zeros for it, and owner 0
    // would pass for root.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept\n");
    EXPECT_EQ(StatusOf(path).st_uid, 0u);
}

void WithoutCapabilities(std::initializer_list<int> capabilities, const std::function<void()>& work) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct kept[2]{};
    ASSERT_EQ(syscall(SYS_capget, &header, kept), 0);
    __user_cap_data_struct dropped[2] = {kept[0], kept[1]};
    for (const int capability : capabilities) {
        // The 64 capability bits lie in two 32-bit words: CAP_CHOWN, number 0, is bit 0 of the
        // first. Just the effective set loses the bit.
        dropped[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    }
    ASSERT_EQ(syscall(SYS_capset, &header, dropped), 0);
    work();
    // Still permitted, so they can be taken up again.
    ASSERT_EQ(syscall(SYS_capset, &header, kept), 0);
}

namespace {

// Each variable and where it points below the home.
constexpr std::pair<const char*, const char*> kHomeFolders[] = {{"HOME", ""},
                                                                {"XDG_CONFIG_HOME", "/.config"},
                                                                {"XDG_DATA_HOME", "/.local/share"},
                                                                {"XDG_STATE_HOME", "/.local/state"},
                                                                {"XDG_CACHE_HOME", "/.cache"}};

}  // namespace

OtherUsersHome::OtherUsersHome() {
    home_ = root_.filePath(QStringLiteral("home"));
    const QByteArray home = QFile::encodeName(home_);
    // The tests stop at the first that fails, so for an ordinary user neither mkdir nor chown is
    // tried.
    valid_ = geteuid() == 0 && root_.isValid() && mkdir(home.constData(), 0755) == 0 &&
             chown(home.constData(), kOtherUser, kOtherGroup) == 0;
    if (!valid_) {
        return;
    }
    for (const auto& [variable, below] : kHomeFolders) {
        const char* value = getenv(variable);
        // An unset variable is kept as nullopt, distinct from an empty one, so the destructor can
        // unset it again.
        saved_.append({variable, value ? std::optional<QByteArray>(value) : std::nullopt});
        setenv(variable, (home + below).constData(), 1);
    }
}

OtherUsersHome::~OtherUsersHome() {
    for (const auto& [variable, value] : saved_) {
        if (value) {
            setenv(variable.constData(), value->constData(), 1);
        } else {
            unsetenv(variable.constData());
        }
    }
}

}  // namespace testing_support
