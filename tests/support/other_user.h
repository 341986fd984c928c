#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

#include <sys/stat.h>

namespace testing_support {

// Another user's ids, which root may give a file and an ordinary user may not.
inline constexpr uid_t kOtherUser = 4242;
inline constexpr gid_t kOtherGroup = 4243;

// The status of the file at the path (a link followed); zeros when there is none.
struct stat StatusOf(const QString& path);

// Runs `work` on this thread without the named capabilities (CAP_CHOWN,
// CAP_DAC_OVERRIDE, ...), as the program runs for an ordinary user, and takes
// them up again after it: a test run as root keeps them otherwise.
// Capabilities belong to a thread; the others keep theirs meanwhile.
void WithoutCapabilities(std::initializer_list<int> capabilities, const std::function<void()>& work);

}  // namespace testing_support
