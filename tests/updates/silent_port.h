#pragma once

#include <cstdint>

namespace testing_support {

// A port on 127.0.0.1 that neither takes nor refuses a connection, as behind
// a firewall that drops: it listens with room for one waiting connection and
// holds that room itself, so the kernel leaves every further attempt without
// an answer for as long as this object lives.
class SilentPort {
  public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    uint16_t number() const { return port_; }
    // A connection to the port waits for its answer now.
    bool isBeingConnected() const;

  private:
    int listener_ = -1;
    int filler_ = -1;
    uint16_t port_ = 0;
};

}  // namespace testing_support
