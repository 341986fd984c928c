#pragma once

#include "foundation/dates/day_index.h"
#include "tests/support/scoped_locale.h"

// A default locale for one test, with the day/month order read again when it
// starts and when it ends. The program itself follows the user's locale; the
// tests run under en_US unless they say otherwise.
class DateOrderLocale : public testing_support::ScopedLocale {
  public:
    explicit DateOrderLocale(const char* name) : ScopedLocale(QString::fromLatin1(name), RereadDateOrder) {}
};
