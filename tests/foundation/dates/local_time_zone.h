#pragma once

#include "foundation/dates/time_stamp.h"

#include <QByteArray>

#include <cstdlib>
#include <ctime>

// Moves local time to another zone of the C library for one test, and back.
// The tests run with TZ=UTC unless one moves it.
class LocalTimeZone {
  public:
    explicit LocalTimeZone(const char* zone) : previous_(qgetenv("TZ")) { apply(zone); }
    ~LocalTimeZone() { apply(previous_.isEmpty() ? nullptr : previous_.constData()); }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

  private:
    static void apply(const char* zone) {
        if (zone) {
            setenv("TZ", zone, 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        ForgetTimeZoneOffsets();
    }

    QByteArray previous_;
};
