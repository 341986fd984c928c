#include "tests/updates/unanswered_lookups.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <dlfcn.h>
#include <netdb.h>
#include <strings.h>

namespace testing_support {
namespace {

// Never destroyed: a lookup may still wait in them as the process ends.
struct Lookups {
    std::mutex mutex;
    std::condition_variable changed;
    bool unanswered = false;
    int waiting = 0;
};

Lookups& TheLookups() {
    static Lookups* lookups = new Lookups;
    return *lookups;
}

int WaitUnanswered() {
    Lookups& lookups = TheLookups();
    std::unique_lock lock(lookups.mutex);
    ++lookups.waiting;
    lookups.changed.notify_all();
    lookups.changed.wait(lock, [&] { return !lookups.unanswered; });
    --lookups.waiting;
    lookups.changed.notify_all();
    return EAI_AGAIN;
}

}  // namespace

UnansweredLookups::UnansweredLookups() {
    std::lock_guard lock(TheLookups().mutex);
    TheLookups().unanswered = true;
}

UnansweredLookups::~UnansweredLookups() {
    Lookups& lookups = TheLookups();
    std::unique_lock lock(lookups.mutex);
    lookups.unanswered = false;
    lookups.changed.notify_all();
    lookups.changed.wait_for(lock, std::chrono::seconds(20), [&] { return lookups.waiting == 0; });
}

int UnansweredLookups::waiting() {
    std::lock_guard lock(TheLookups().mutex);
    return TheLookups().waiting;
}

}  // namespace testing_support

// Found before the C library's by every caller, since the program defines it.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
    using testing_support::kUnansweredHost;
    using testing_support::kUnfoundHost;
    if (node && strcasecmp(node, kUnansweredHost) == 0) {
        return testing_support::WaitUnanswered();
    }
    if (node && strcasecmp(node, kUnfoundHost) == 0) {
        return EAI_NONAME;
    }
    using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, result);
}
