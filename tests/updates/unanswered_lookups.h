#pragma once

namespace testing_support {

// Name lookups of this process, as a resolver gives them: the test binary's
// own getaddrinfo, which every thread calls, libcurl's resolver threads too.
// A lookup of kUnansweredHost waits as long as an UnansweredLookups lives, as
// behind a DNS server that never answers (and fails at once otherwise); one
// of kUnfoundHost fails at once; every other name is looked up as usual.
inline constexpr char kUnansweredHost[] = "unanswered.pennyroll.test";
inline constexpr char kUnfoundHost[] = "unfound.pennyroll.test";

class UnansweredLookups {
  public:
    UnansweredLookups();
    // Lets the waiting lookups fail and waits until each has returned.
    ~UnansweredLookups();
    UnansweredLookups(const UnansweredLookups&) = delete;
    UnansweredLookups& operator=(const UnansweredLookups&) = delete;

    // The lookups waiting now.
    static int waiting();
};

}  // namespace testing_support
